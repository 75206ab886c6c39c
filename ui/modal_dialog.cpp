#include "modal_dialog.h"

#include "accessible_role.h"
#include "measured_label.h"
#include "navigator.h"
#include "text_budget.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

ModalDialog::ModalDialog(const QString& title, const QString& text, const QStringList& buttons,
                         QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("modalDialog"));
    // Announced as a dialog, by its title, with its text as what it says.
    accessible_role::set(this, QAccessible::Dialog);
    setAccessibleName(title);
    setAutoFillBackground(true);
    // The card and its texts carry their own colours: the desktop's palette never makes them
    // light on light or dark on dark.
    setStyleSheet(QStringLiteral("#modalDialog { background: %1; border-radius: 12px; }"
                                 "#dialogTitle { color: %2; }"
                                 "#dialogText { color: %3; }")
                      .arg(theme::page.name(), theme::black.name(), theme::darkGrey.name()));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, 20, kMargin, 12);
    layout->setSpacing(12);

    m_title = new QLabel(title, this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("dialogTitle"));
    m_title->setFont(theme::mediumFont(20));
    layout->addWidget(m_title);
    // The service's texts come here too (a refused sign-in, a record's answer, a failure): the
    // card shows them within the dialog's budget.
    const QString shown = text_budget::fit(text, text_budget::kDialog);
    setAccessibleDescription(shown);
    layout->addWidget(makeTextArea(shown), 1);
    m_buttonRow = makeButtonRow(buttons);
    layout->addLayout(m_buttonRow);
    if (!m_buttons.isEmpty())
        setFocusProxy(m_buttons.first());
}

QScrollArea* ModalDialog::makeTextArea(const QString& text) {
    m_text = new MeasuredLabel(text, this);
    m_text->setObjectName(QStringLiteral("dialogText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setFont(theme::regularFont(16));
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("dialogScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_text);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The card shows through: the area and its text draw no background of their own. A style
    // sheet on the area would say the same, but Qt's style sheet cache then keeps an entry for
    // every such area's viewport after the dialog is gone, a few hundred bytes a dialog.
    m_scroll->viewport()->setAutoFillBackground(false);
    return m_scroll;
}

QHBoxLayout* ModalDialog::makeButtonRow(const QStringList& buttons) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (int i = 0; i < buttons.size(); ++i) {
        auto* button = new QPushButton(buttons[i], this);
        button->setObjectName(QStringLiteral("dialogButton%1").arg(i));
        button->setAccessibleName(buttons[i]);
        button->setFlat(true);
        button->setAutoDefault(false);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(
            QStringLiteral(
                "QPushButton { color: %1; background: %2; padding: 6px 10px; font-size: 15px;"
                " border: %3px solid %2; border-radius: 4px; outline: none; }"
                "QPushButton:focus { background: #e3edf7; border-color: %4; }")
                .arg(theme::darkBlue.name(), theme::page.name())
                .arg(theme::focusFrameWidth)
                .arg(theme::focusFrame.name()));
        connect(button, &QPushButton::clicked, this, [this, i] { emit buttonClicked(i); });
        row->addWidget(button);
        m_buttons.append(button);
    }
    return row;
}

QString ModalDialog::title() const {
    return m_title->text();
}
QString ModalDialog::text() const {
    return m_text->text();
}
QPushButton* ModalDialog::button(int index) const {
    return m_buttons.value(index);
}

QPushButton* ModalDialog::cancelButton() const {
    for (QPushButton* button : m_buttons)
        if (button->text() == QLatin1String("Cancelar"))
            return button;
    return nullptr;
}

bool ModalDialog::handleBackRequest(BackInput) {
    if (QPushButton* cancel = cancelButton()) {
        cancel->click();
        return true;
    }
    return false;
}

void ModalDialog::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && modifiers == Qt::NoModifier && !m_buttons.isEmpty()) {
        // The buttons leave Enter to the card: it presses the focused button, as Space does,
        // and the default (first) one only when no button has the focus.
        QPushButton* target = m_buttons.first();
        for (QPushButton* button : std::as_const(m_buttons))
            if (button == focusWidget())
                target = button;
        target->click();
        return;
    }
    QFrame::keyPressEvent(event);
}

bool ModalDialog::focusNextPrevChild(bool next) {
    // Tab and Shift+Tab go round the buttons and never leave the dialog for what lies beneath
    // its barrier.
    if (m_buttons.isEmpty())
        return QFrame::focusNextPrevChild(next);
    const int count = int(m_buttons.size());
    const int current = int(m_buttons.indexOf(qobject_cast<QPushButton*>(focusWidget())));
    const int target =
        current < 0 ? (next ? 0 : count - 1) : (current + (next ? 1 : count - 1)) % count;
    m_buttons[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// As wide as the card, and as tall as its text at that width, up to the height past which the
// text scrolls.
QSize ModalDialog::sizeHint() const {
    return {kWidth, heightForWidth(kWidth)};
}

bool ModalDialog::hasHeightForWidth() const {
    return true;
}

// As tall as the text at the width its label gets in a card `width` wide, up to the height past
// which the text scrolls: the barrier gives a narrow window a narrower card, whose text takes
// more lines.
int ModalDialog::heightForWidth(int width) const {
    const QMargins margins = layout()->contentsMargins();
    const int spacing = layout()->spacing();
    // The text's height leaves room for the scroll bar, which the scroll area shows as soon as
    // the text only just fits; and the area is never given less than it needs itself, which
    // would squeeze the buttons.
    const int textWidth = qMax(1, width - margins.left() - margins.right() -
                                      m_scroll->verticalScrollBar()->sizeHint().width());
    const int textHeight = qBound(m_scroll->minimumSizeHint().height(),
                                  m_text->heightForWidth(textWidth), kMaxTextHeight);
    return margins.top() + m_title->sizeHint().height() + spacing + textHeight + spacing +
           m_buttonRow->sizeHint().height() + margins.bottom();
}

ModalDialog* showModalDialog(Navigator& navigator, const QString& title, const QString& text,
                             const QStringList& buttons, Navigator::OutsideClick outside,
                             std::function<void(int)> onButton) {
    auto* dialog = new ModalDialog(title, text, buttons);
    QPointer<Navigator> nav(&navigator);
    QObject::connect(dialog, &ModalDialog::buttonClicked, &navigator,
                     [nav, dialog, onButton](int index) {
                         if (!nav || !nav->contains(dialog))
                             return; // already closed: a second click does nothing
                         nav->remove(dialog);
                         if (onButton)
                             onButton(index);
                     });
    navigator.showDialog(dialog, outside);
    return dialog;
}
