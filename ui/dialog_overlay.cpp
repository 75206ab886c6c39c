/*
 * Keeps a stack of loading badges over a dimming mask and shows the overlay for as long as the
 * stack has items. showLoading and dismissTop change the stack and then call update_, which
 * centres the badges, leaves only the topmost visible, takes the focus and emits changed(). The
 * caption is a separate label placed below the centre, cleared when the stack empties.
 */
#include "dialog_overlay.h"

#include "accessible_role.h"
#include "spinner.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// The white circular badge, 60 by 60 with a 5-unit inner margin, holding a spinner.
class LoadingBadge : public QWidget {
public:
    explicit LoadingBadge(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("loadingBadge"));
        setFixedSize(60, 60);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(5, 5, 5, 5);
        // The margins leave 50 of the 60 units, so the centred 30-unit spinner has 15 units of
        // white on each side.
        auto* spinner = new Spinner(30, this);
        layout->addWidget(spinner, 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(rect());
    }
};
} // namespace

DialogOverlay::DialogOverlay(QWidget* parent) : QWidget(parent), m_caption(new QLabel(this)) {
    setObjectName(QStringLiteral("dialogOverlay"));
    // The overlay holds the focus while it shows: a screen reader says what it is.
    accessible_role::set(this, QAccessible::Dialog);
    setAccessibleName(QStringLiteral("Cargando"));
    // Without a system background the widgets beneath stay visible through the translucent mask.
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    m_caption->setObjectName(QStringLiteral("overlayCaption"));
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setStyleSheet(QStringLiteral("color: white; font-size: 16px;"));
    m_caption->hide();
    hide();
}

void DialogOverlay::setCaption(const QString& text) {
    m_caption->setText(text);
    m_caption->setAccessibleName(text);
    // Depends on the stack at the time of the call: with no items the text is stored but the label
    // stays hidden.
    m_caption->setVisible(isShowing() && !text.isEmpty());
    placeCaption();
}

QString DialogOverlay::caption() const {
    return m_caption->text();
}

void DialogOverlay::placeCaption() {
    constexpr int kBadgeHalf = 30;
    // The top edge lies 8 units below the badge: at a height of 300 the badge ends at 150 + 30 =
    // 180 and the caption starts at 188.
    m_caption->setGeometry(0, height() / 2 + kBadgeHalf + 8, width(),
                           m_caption->sizeHint().height());
}

void DialogOverlay::showLoading() {
    auto* badge = new LoadingBadge(this);
    badge->setAccessibleName(QStringLiteral("Cargando"));
    m_items.append(badge);
    update_();
}

void DialogOverlay::dismissTop() {
    if (m_items.isEmpty())
        return;
    // The item leaves the list before update_ runs, so the one below it becomes the top; the
    // widget itself is deleted later, from the event loop.
    QPointer<QWidget> item = m_items.takeLast();
    if (item)
        item->deleteLater();
    update_();
}

void DialogOverlay::update_() {
    const bool showing = !m_items.isEmpty();
    for (int i = 0; i < m_items.size(); ++i) {
        // The list holds guarded pointers, so an item destroyed elsewhere reads as null and is
        // skipped.
        if (!m_items[i])
            continue;
        // The badges are in no layout and are centred by hand: in a 400 by 300 overlay a 60-unit
        // badge goes to (170, 120).
        m_items[i]->move((width() - m_items[i]->width()) / 2,
                         (height() - m_items[i]->height()) / 2);
        m_items[i]->setVisible(i == m_items.size() - 1);
    }
    setVisible(showing);
    // The stack is already empty here, so this call also hides the label, and the next loading
    // starts without the old text.
    if (!showing)
        setCaption(QString());
    if (showing) {
        // Raised above its siblings and focused only once visible, so that key presses go to the
        // overlay and not to the screen below.
        raise();
        setFocus(Qt::OtherFocusReason);
    }
    update();
    emit changed();
}

void DialogOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Positions are absolute, so a new size needs the same centring again for the items and the
    // caption.
    for (const auto& item : m_items)
        if (item)
            item->move((width() - item->width()) / 2, (height() - item->height()) / 2);
    placeCaption();
}

void DialogOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // 0x66 is 102 of 255, a black mask of 40 % opacity.
    painter.fillRect(rect(), QColor(0, 0, 0, 0x66));
}

void DialogOverlay::mousePressEvent(QMouseEvent* event) {
    // The mask takes every click; nothing beneath it is reachable.
    event->accept();
}
