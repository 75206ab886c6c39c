/*
 * Builds the side menu as one column, a painted header band with the logo above flat buttons, and
 * ties each button to what it opens. A click closes the panel first, then hands over to the
 * navigator or the session actions, both reached through the context. The design comes in at
 * construction and again through setDesign; applyDesign carries it to the band and the logo both
 * times.
 */
#include "menu.h"

#include "app_context.h"
#include "core/console.h"
#include "core/service_client.h"
#include "icons.h"
#include "image_view.h"
#include "navigator.h"
#include "session_actions.h"
#include "theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {
// The header band: the design's background colour closed by a dark grey line.
class MenuHeader : public QWidget {
public:
    // Also added to the header layout's bottom margin, which keeps the logo clear of the line.
    static constexpr int lineWidth = 3;
    using QWidget::QWidget;
    QColor background{theme::darkBlue};

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), background);
        painter.fillRect(QRect(0, height() - lineWidth, width(), lineWidth), theme::darkGrey);
    }
};

} // namespace

Menu::Menu(AppContext& context, const Diseno& design, QWidget* parent)
    : QWidget(parent), m_context(context), m_design(design) {
    setObjectName(QStringLiteral("menu"));
    setAccessibleName(QStringLiteral("Menú"));
    // A plain child widget paints no background of its own: without the fill, what lies behind
    // would show through below the entries.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new MenuHeader(this);
    header->setObjectName(QStringLiteral("menuHeader"));
    m_header = header;
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(16, 32, 16, 24 + MenuHeader::lineWidth);
    m_logo = new ImageView(120, 40, header);
    m_logo->setObjectName(QStringLiteral("menuLogo"));
    m_logo->setAccessibleName(QStringLiteral("Logotipo"));
    headerLayout->addWidget(m_logo, 0, Qt::AlignCenter);
    layout->addWidget(header);

    addEntry(QStringLiteral("Perfil"), QStringLiteral("person"), theme::darkGrey, [this] {
        // Fetched before closePanel, as in the entries below: closing gives the menu up, so
        // nothing after it may read the menu's members.
        Navigator& navigator = m_context.navigator;
        closePanel();
        navigator.pushRoute(QStringLiteral("/perfil"));
    });
    addEntry(QStringLiteral("Historia"), QStringLiteral("calendar"), theme::darkGrey, [this] {
        Navigator& navigator = m_context.navigator;
        closePanel();
        navigator.pushRoute(QStringLiteral("/calendario"));
    });
    addEntry(QStringLiteral("Política de Privacidad"), QStringLiteral("padlock"), theme::darkGrey,
             [this] {
                 SessionActions& actions = m_context.sessionActions;
                 closePanel();
                 actions.abrirliga(paths::privacy);
             });
    addEntry(QStringLiteral("Cerrar Sesión"), QStringLiteral("close"), red, [this] {
        SessionActions& actions = m_context.sessionActions;
        closePanel();
        actions.signOut();
    });
    layout->addStretch(1);
    // Comes last because it needs the header and the logo to exist.
    applyDesign();
}

QToolButton* Menu::addEntry(const QString& title, const QString& icon, const QColor& color,
                            std::function<void()> action) {
    auto* entry = new QToolButton(this);
    entry->setObjectName(QStringLiteral("menuEntry%1").arg(m_entries.size()));
    entry->setText(title);
    entry->setAccessibleName(title);
    // An entry in another colour tints its icon like its text; a dark grey one takes the icon
    // grey.
    const bool ownColour = color != theme::darkGrey;
    entry->setIcon(tintedIcon(icon, ownColour ? color : theme::iconGrey));
    entry->setIconSize(QSize(24, 24));
    entry->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    entry->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    entry->setMinimumHeight(56);
    entry->setCursor(Qt::PointingHandCursor);
    entry->setFocusPolicy(Qt::StrongFocus);
    entry->setFont(theme::regularFont(16));
    // The focus frame's width is taken off the left padding, so the text does not shift sideways
    // when the frame appears: a frame of 2 would leave a padding of 14, together the usual 16.
    // Each single arg call fills the lowest number left, so their order must follow %5, %6, %7.
    entry->setStyleSheet(
        QStringLiteral("QToolButton { background: %2; color: %1; border: none;"
                       " border-bottom: 1px solid %3; padding-left: 16px; text-align: left; }"
                       "QToolButton:focus { background: %4; border: %5px solid %6;"
                       " padding-left: %7px; }")
            .arg(color.name(), theme::lightGrey.name(), theme::lineGrey.name(),
                 theme::bandGrey.name())
            .arg(theme::focusFrameWidth)
            .arg(theme::focusFrame.name())
            .arg(16 - theme::focusFrameWidth));
    connect(entry, &QToolButton::clicked, this, std::move(action));
    layout()->addWidget(entry);
    m_entries.append(entry);
    return entry;
}

void Menu::closePanel() {
    if (m_context.navigator.contains(this))
        m_context.navigator.remove(this);
}

QColor Menu::headerColour() const {
    // The cast holds because the constructor puts nothing but a MenuHeader in m_header.
    return static_cast<MenuHeader*>(m_header)->background;
}

void Menu::setDesign(const Diseno& design) {
    m_design = design;
    applyDesign();
}

void Menu::applyDesign() {
    static_cast<MenuHeader*>(m_header)->background = m_design.background;
    // The colour is a plain field, so the band must be told to repaint.
    m_header->update();
    // The view compares the source first, so an unchanged logo is not loaded again.
    m_logo->setDesignImage(m_design.imglogo, QStringLiteral("imagenes/logo.png"),
                           QStringLiteral(":/assets/logo.png"), m_context.images);
}
