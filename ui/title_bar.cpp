/*
 * Lays out a bar of fixed height with a button slot at either end and the logo between two equal
 * stretches, and paints the background itself. The controls given at construction decide for good
 * which buttons exist, so either pointer may stay null; clicks leave as the bar's own signals.
 * Colours enter through setColors, directly or from setDesign, and each call renews icons and
 * focus frames and repaints the bar.
 */
#include "title_bar.h"

#include "core/diseno.h"
#include "icons.h"
#include "image_view.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

namespace {
// The name also starts the button's object name, so Back gives "backButton"; None gives an empty
// string.
QString iconName(TitleBar::Control control) {
    switch (control) {
    case TitleBar::Control::Back:
        return QStringLiteral("back");
    case TitleBar::Control::Close:
        return QStringLiteral("close");
    case TitleBar::Control::Menu:
        return QStringLiteral("menu");
    case TitleBar::Control::None:
        break;
    }
    return QString();
}

QString spokenName(TitleBar::Control control) {
    switch (control) {
    case TitleBar::Control::Back:
        return QStringLiteral("Regresar");
    case TitleBar::Control::Close:
        return QStringLiteral("Cerrar");
    case TitleBar::Control::Menu:
        return QStringLiteral("Menú");
    case TitleBar::Control::None:
        break;
    }
    return QString();
}
} // namespace

// `images` is kept by reference and must outlive the bar. The control kinds are stored because the
// icons are made again at every colour change.
TitleBar::TitleBar(ImageLoader& images, Control leading, Control trailing, QWidget* parent)
    : QWidget(parent), m_images(images), m_leadingKind(leading), m_trailingKind(trailing),
      m_background(theme::darkBlue), m_icons(theme::white) {
    setObjectName(QStringLiteral("titleBar"));
    setFixedHeight(barHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);

    m_leading = makeButton(leading);
    m_trailing = makeButton(trailing);
    if (m_leading)
        connect(m_leading, &QToolButton::clicked, this, &TitleBar::leadingClicked);
    if (m_trailing)
        connect(m_trailing, &QToolButton::clicked, this, &TitleBar::trailingClicked);

    m_logo = new ImageView(120, 40, this);
    m_logo->setObjectName(QStringLiteral("logo"));
    m_logo->setAccessibleName(QStringLiteral("Logotipo"));
    m_logo->setResource(QStringLiteral(":/assets/logo.png"));

    // Both ends keep the same width so that the logo stays in the centre.
    auto* left = new QWidget(this);
    auto* right = new QWidget(this);
    // A slot keeps its 48 pixels even when its control is None; a button takes 40 of them.
    left->setFixedWidth(48);
    right->setFixedWidth(48);
    auto* leftLayout = new QHBoxLayout(left);
    auto* rightLayout = new QHBoxLayout(right);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    // Adding the button to this layout moves it from the bar to the slot widget, which then owns
    // it.
    if (m_leading)
        leftLayout->addWidget(m_leading);
    if (m_trailing)
        rightLayout->addWidget(m_trailing);
    layout->addWidget(left);
    layout->addStretch(1);
    layout->addWidget(m_logo, 0, Qt::AlignCenter);
    layout->addStretch(1);
    layout->addWidget(right);
    // Comes last because it needs the buttons; it gives them their first icons, in the default
    // colours.
    refreshIcons();
}

// Returns null for None, so callers test the result. The button has no icon until refreshIcons
// runs.
QToolButton* TitleBar::makeButton(Control control) {
    if (control == Control::None)
        return nullptr;
    auto* button = new QToolButton(this);
    button->setObjectName(iconName(control) + QStringLiteral("Button"));
    button->setAccessibleName(spokenName(control));
    button->setToolTip(spokenName(control));
    button->setAutoRaise(true);
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(40, 40);
    button->setCursor(Qt::PointingHandCursor);
    // A tool button takes focus by Tab only unless told otherwise; this adds focus by click.
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

void TitleBar::setDesign(const Diseno& design) {
    setColors(design.icons, design.background);
    m_logo->setDesignImage(design.imglogo, QStringLiteral("imagenes/logo.png"),
                           QStringLiteral(":/assets/logo.png"), m_images);
}

void TitleBar::setAssetLogo() {
    m_logo->setResource(QStringLiteral(":/assets/logo.png"));
}

// Both colours are stored before the refresh, which reads the icon colour for the icons and the
// background for the focus frame.
void TitleBar::setColors(const QColor& icons, const QColor& background) {
    m_icons = icons;
    m_background = background;
    refreshIcons();
    update();
}

// The style sheet and icons hold fixed colours, so they are rebuilt here after a change. The
// unfocused border is transparent but equally wide, so the icon does not shift when focus arrives.
void TitleBar::refreshIcons() {
    // The focus frame takes black or white, whichever reads on the bar's colour.
    const QString frame =
        QStringLiteral("QToolButton { border: %1px solid transparent; border-radius: 6px; }"
                       "QToolButton:focus { border-color: %2; }")
            .arg(theme::focusFrameWidth)
            .arg(theme::readableOn(m_background).name());
    for (QToolButton* button : {m_leading, m_trailing})
        if (button)
            button->setStyleSheet(frame);
    if (m_leading)
        m_leading->setIcon(tintedIcon(iconName(m_leadingKind), m_icons));
    if (m_trailing)
        m_trailing->setIcon(tintedIcon(iconName(m_trailingKind), m_icons));
}

// A see-through background lets what lies beneath the bar show, which readableOn allows for when
// it picks the frame's colour.
void TitleBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
}
