#include "registration_screen.h"

#include "camera_box.h"
#include "core/console.h"
#include "core/photo.h"
#include "core/session.h"
#include "core/upload.h"
#include "location_fetcher.h"
#include "photo_capture.h"
#include "registration_view.h"
#include "ui/app_context.h"
#include "ui/app_lifecycle.h"
#include "ui/dialog_overlay.h"
#include "ui/menu.h"
#include "ui/platform/camera_service.h"
#include "ui/spinner.h"
#include "ui/theme.h"
#include "ui/title_bar.h"

#include <QFile>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

RegistrationScreen::RegistrationScreen(AppContext& context, const ScreenMode& screenMode,
                                       QWidget* parent)
    : QWidget(parent), m_context(context), m_screenMode(screenMode), m_mode(screenMode.mode),
      m_overlay(&context.overlay) {
    setObjectName(QStringLiteral("pantallaRegistro"));
    if (m_mode.photo) {
        m_capture = new PhotoCapture(
            context, [this]() -> CameraController* { return m_estado.macOSController; },
            [this] { return enPila(); }, this);
    }
    connect(&context.navigator, &Navigator::changed, this, &RegistrationScreen::alCambiarPila);
    m_submission = new RecordSubmission(context, m_mode, *this, this, this);
    m_location = new LocationFetcher(
        context, m_screenMode.permissionOnConsole, [this] { return enPila(); }, this);
    connect(m_location, &LocationFetcher::positionReceived, this,
            &RegistrationScreen::holdPosition);
    connect(m_location, &LocationFetcher::positionUnavailable, this, [this] {
        m_estado.ubicacionNoDisponible = true;
        redraw();
    });
    theme::makeOpaquePage(this);
    context.session.ver_diseno(this, [this](const Diseno& design) {
        m_design = design;
        m_hasDesign = true;
        aplicarDiseno();
    });

    m_vistas = new QStackedLayout(this);
    m_vistas->addWidget(crearVistaCarga());

    // The start steps run side by side; none waits for another.
    if (m_mode.photo)
        inicio();
    connect(&m_context.lifecycle, &AppLifecycle::resumed, this, &RegistrationScreen::alRegresar);
    if (m_mode.location && !m_mode.photo)
        getPermission();
    mostrar_campos();
}

RegistrationScreen::~RegistrationScreen() {
    // The face photo does not outlive its screen: the one held, and the one left by
    // "Cancelar". Each capture has a file of its own, so only this screen's files go, even when
    // this runs after another screen has taken its own photo.
    for (const QString& foto : {m_estado.fotoRetenida, m_fotoDejada}) {
        if (!foto.isEmpty())
            QFile::remove(foto);
    }
    // A capture still being prepared removes its file as it is written (PhotoCapture).
}

QWidget* RegistrationScreen::crearVistaCarga() {
    auto* vista = new QWidget(this);
    vista->setObjectName(QStringLiteral("loadingView"));
    auto* layout = new QVBoxLayout(vista);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_barraCarga =
        new TitleBar(m_context.images, TitleBar::Control::None, TitleBar::Control::None, vista);
    layout->addWidget(m_barraCarga);
    auto* spinner = new Spinner(36, vista);
    spinner->setObjectName(QStringLiteral("loadingSpinner"));
    spinner->setAccessibleName(QStringLiteral("Cargando"));
    layout->addStretch(1);
    layout->addWidget(spinner, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return vista;
}

void RegistrationScreen::crearVistaLista() {
    m_vista = new RegistrationView(m_context, m_screenMode, this);
    connect(m_vista, &RegistrationView::menuPulsado, this, &RegistrationScreen::abrirMenu);
    connect(m_vista, &RegistrationView::entradaPulsada, this,
            [this] { registrar(QStringLiteral("1"), QStringLiteral("Entrada")); });
    connect(m_vista, &RegistrationView::salidaPulsada, this,
            [this] { registrar(QStringLiteral("2"), QStringLiteral("Salida")); });
    if (CameraBox* caja = m_vista->cajaCamara()) {
        connect(caja, &CameraBox::controllerReady, this, [this](CameraController* controller) {
            m_estado.macOSController = controller;
            redraw();
        });
    }
    m_vistas->addWidget(m_vista);
    m_vistas->setCurrentWidget(m_vista);
    aplicarDiseno();
}

void RegistrationScreen::aplicarDiseno() {
    m_barraCarga->setDesign(m_design);
    if (m_vista)
        m_vista->titleBar()->setDesign(m_design);
    if (m_menu)
        m_menu->setDesign(m_design);
}

void RegistrationScreen::redraw() {
    if (!m_estado.cargando) {
        if (!m_vista)
            crearVistaLista();
        m_vista->aplicar(m_estado);
    }
    emit redrawn();
}

void RegistrationScreen::mostrar_campos() {
    m_context.session.read(this, [this](const Session& session) {
        if (!session.sucursal.isEmpty()) {
            m_estado.haySucursal = true;
            m_estado.session.nsucursal = session.nsucursal;
            redraw();
        }
        m_estado.session = session;
        m_estado.cargando = false;
        redraw();
    });
}

void RegistrationScreen::inicio() {
    if (!m_mode.photo)
        return;
    if (!m_mode.location) {
        listarCamaras();
        return;
    }
    // The camera list waits for the location; a failed position request skips it.
    getPermission([this](bool ok) {
        if (ok)
            listarCamaras();
    });
}

void RegistrationScreen::listarCamaras() {
    // The new identifier reaches the preview at the next redraw.
    m_capture->listCameras([this](QString id) { m_estado.camaraId = id; });
}

void RegistrationScreen::foto(const QString& palabra, Navigator& context) {
    // Shown at once, within the tap: a second click or key press already lands on the overlay.
    mostrar_loading();
    m_capture->capture(
        [this, palabra, nav = QPointer<Navigator>(&context)](photo::SavedPhoto saved) {
            if (!saved.ok()) {
                falloFoto(saved.error);
                return;
            }
            quitar_loading();
            holdPhoto(saved.path);
            if (nav)
                enviar_registro(palabra, *nav);
        });
}

void RegistrationScreen::holdPhoto(const QString& path) {
    // The new capture takes the place of the photo that "Cancelar" left.
    if (!m_fotoDejada.isEmpty() && m_fotoDejada != path)
        QFile::remove(m_fotoDejada);
    m_fotoDejada.clear();
    m_estado.fotoRetenida = path;
    ++m_estado.capturas;
    redraw(); // the box now shows the photo
}

void RegistrationScreen::falloFoto(const QString& error) {
    // The held photo stays as it was and nothing is sent.
    quitar_loading();
    mensaje_final(QStringLiteral("Error al tomar la foto: ") + error);
}

void RegistrationScreen::mostrar_loading() {
    if (!enPila())
        return;
    ++m_cargas;
    m_context.overlay.showLoading();
}

void RegistrationScreen::quitar_loading() {
    // Off the stack, the overlays it showed are gone already: what is shown is another's.
    if (enPila())
        retirarCarga();
}

bool RegistrationScreen::enPila() const {
    return m_context.navigator.contains(this);
}

void RegistrationScreen::retirarCarga() {
    if (!m_overlay || !m_overlay->isShowing())
        return;
    m_overlay->dismissTop();
    if (m_cargas > 0)
        --m_cargas;
}

void RegistrationScreen::alCambiarPila() {
    // A screen taken off the stack while its capture or upload runs never hears the end of
    // it; the overlays it showed would otherwise cover the app for good.
    if (m_cargas > 0 && !enPila()) {
        while (m_cargas > 0 && m_overlay && m_overlay->isShowing())
            retirarCarga();
        m_cargas = 0;
    }
}

void RegistrationScreen::registrar(const QString& codigo, const QString& palabra) {
    m_estado.tipoRegistro = TipoRegistro{codigo, palabra};
    redraw();
    if (m_mode.location)
        getPermission(); // a fresh position, not waited for
    if (m_mode.photo)
        foto(palabra, m_context.navigator);
    else
        enviar_registro(palabra, m_context.navigator);
}

void RegistrationScreen::getPermission(std::function<void(bool ok)> done) {
    // A new check waits for the position again ("Tomando Ubicación").
    if (m_estado.ubicacionNoDisponible) {
        m_estado.ubicacionNoDisponible = false;
        redraw();
    }
    m_location->getPermission(std::move(done));
}

void RegistrationScreen::getCurrentLocation(std::function<void(bool ok)> done) {
    m_location->getCurrentLocation(std::move(done));
}

void RegistrationScreen::holdPosition(const GeoPosition& position) {
    // The last position to arrive wins.
    m_estado.position = position;
    m_estado.ubicacionLista = true;
    redraw();
}

void RegistrationScreen::alRegresar() {
    if (!enPila())
        return;
    switch (m_screenMode.onResume) {
    case ScreenMode::OnResume::FetchPosition:
        getPermission();
        return;
    case ScreenMode::OnResume::WriteRegreso:
        m_context.console.line(QStringLiteral("regreso"));
        return;
    case ScreenMode::OnResume::Nothing:
        return;
    }
}

CameraBox* RegistrationScreen::cajaCamara() const {
    return m_vista ? m_vista->cajaCamara() : nullptr;
}

void RegistrationScreen::abrirMenu() {
    m_menu = new Menu(m_context, m_design);
    m_context.navigator.showPanel(m_menu, Qt::LeftEdge);
}
