#include "menu.h"

#include "app_context.h"
#include "core/console.h"
#include "core/diseno.h"
#include "core/platform/preference_store.h"
#include "core/platform/url_opener.h"
#include "core/preference_keys.h"
#include "core/service_client.h"
#include "icons.h"
#include "image_view.h"
#include "navigator.h"
#include "theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {
// The header band: the design's background colour closed by a dark grey line.
class CabeceraMenu : public QWidget {
public:
    static constexpr int linea = 3;
    using QWidget::QWidget;
    QColor fondo{theme::darkBlue};

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), fondo);
        painter.fillRect(QRect(0, height() - linea, width(), linea), theme::darkGrey);
    }
};

} // namespace

Menu::Menu(AppContext& context, Diseno* diseno, QWidget* parent)
    : QWidget(parent), m_context(context), m_diseno(diseno) {
    setObjectName(QStringLiteral("menu"));
    setAccessibleName(QStringLiteral("Menú"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* cabecera = new CabeceraMenu(this);
    cabecera->setObjectName(QStringLiteral("menuHeader"));
    m_cabecera = cabecera;
    auto* cabeceraLayout = new QVBoxLayout(cabecera);
    cabeceraLayout->setContentsMargins(16, 32, 16, 24 + CabeceraMenu::linea);
    m_logo = new ImageView(120, 40, cabecera);
    m_logo->setObjectName(QStringLiteral("menuLogo"));
    m_logo->setAccessibleName(QStringLiteral("Logotipo"));
    cabeceraLayout->addWidget(m_logo, 0, Qt::AlignCenter);
    layout->addWidget(cabecera);

    agregarEntrada(QStringLiteral("Perfil"), QStringLiteral("person"), theme::darkGrey, [this] {
        Navigator& navigator = m_context.navigator;
        cerrar();
        navigator.pushRoute(QStringLiteral("/perfil"));
    });
    agregarEntrada(QStringLiteral("Historia"), QStringLiteral("calendar"), theme::darkGrey, [this] {
        Navigator& navigator = m_context.navigator;
        cerrar();
        navigator.pushRoute(QStringLiteral("/calendario"));
    });
    agregarEntrada(QStringLiteral("Política de Privacidad"), QStringLiteral("padlock"),
                   theme::darkGrey, [this] {
                       cerrar();
                       abrirliga();
                   });
    agregarEntrada(QStringLiteral("Cerrar Sesión"), QStringLiteral("close"), rojo, [this] {
        Navigator& navigator = m_context.navigator;
        cerrar();
        borrar_prefs();
        // The login screen reads the store when it opens: "usuario" is gone by then.
        navigator.replaceRoute(QStringLiteral("/home"));
    });
    layout->addStretch(1);

    if (m_diseno)
        connect(m_diseno, &Diseno::listo, this, &Menu::leerDiseno);
    leerDiseno();
}

QToolButton* Menu::agregarEntrada(const QString& titulo, const QString& icono, const QColor& color,
                                  std::function<void()> accion) {
    auto* entrada = new QToolButton(this);
    entrada->setObjectName(QStringLiteral("menuEntry%1").arg(m_entradas.size()));
    entrada->setText(titulo);
    entrada->setAccessibleName(titulo);
    const bool propioColor = color != theme::darkGrey;
    entrada->setIcon(tintedIcon(icono, propioColor ? color : theme::iconGrey));
    entrada->setIconSize(QSize(24, 24));
    entrada->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    entrada->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    entrada->setMinimumHeight(56);
    entrada->setCursor(Qt::PointingHandCursor);
    entrada->setFocusPolicy(Qt::StrongFocus);
    entrada->setFont(theme::regularFont(16));
    entrada->setStyleSheet(
        QStringLiteral("QToolButton { background: %2; color: %1; border: none;"
                       " border-bottom: 1px solid %3; padding-left: 16px; text-align: left; }"
                       "QToolButton:focus { background: %4; }")
            .arg(color.name(), theme::lightGrey.name(), theme::lineGrey.name(),
                 theme::bandGrey.name()));
    connect(entrada, &QToolButton::clicked, this, std::move(accion));
    layout()->addWidget(entrada);
    m_entradas.append(entrada);
    return entrada;
}

void Menu::cerrar() {
    if (m_context.navigator.contains(this))
        m_context.navigator.remove(this);
}

void Menu::borrar_prefs() {
    PreferenceStore* store = m_context.preferences;
    if (!store)
        return;
    store->remove(keys::usuario);
    if (!store->flush())
        m_context.errors.unhandled(QStringLiteral("No se pudo guardar la sesión cerrada"));
}

void Menu::abrirliga() {
    const QUrl url = m_context.client.config().httpsUrl(paths::privacidad);
    UrlOpener* opener = m_context.urlOpener;
    if (opener && opener->canOpen(url)) {
        opener->open(url);
        return;
    }
    m_context.errors.unhandled(QStringLiteral("Could not launch ") + url.toString());
}

QColor Menu::colorCabecera() const {
    return static_cast<CabeceraMenu*>(m_cabecera)->fondo;
}

void Menu::showEvent(QShowEvent* event) {
    leerDiseno();
    QWidget::showEvent(event);
}

void Menu::leerDiseno() {
    const QString cfondo = m_diseno ? m_diseno->cfondo : Diseno::defaultFondo;
    const QString imglogo = m_diseno ? m_diseno->imglogo : QString();
    static_cast<CabeceraMenu*>(m_cabecera)->fondo = colorOr(cfondo, theme::darkBlue);
    m_cabecera->update();
    m_logo->setDesignImage(imglogo, QStringLiteral("imagenes/logo.png"),
                           QStringLiteral(":/assets/logo.png"), m_context.images);
}
