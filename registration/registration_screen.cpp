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
#include "ui/focus_chain.h"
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
    : QWidget(parent), m_context(context), m_screenMode(screenMode), m_overlay(&context.overlay) {
    setObjectName(QStringLiteral("registrationScreen"));
    setAccessibleName(QStringLiteral("Registro de asistencia"));
    if (m_screenMode.mode.photo) {
        m_capture = new PhotoCapture(
            context, [this]() -> CameraController* { return m_state.macOSController; },
            [this] { return isOnStack(); }, this);
    }
    connect(&context.navigator, &Navigator::changed, this, &RegistrationScreen::onStackChanged);
    m_submission = new RecordSubmission(context, m_screenMode.mode, *this, this, this);
    m_location = new LocationFetcher(
        context, m_screenMode.permissionOnConsole, [this] { return isOnStack(); }, this);
    connect(m_location, &LocationFetcher::positionReceived, this,
            &RegistrationScreen::holdPosition);
    connect(m_location, &LocationFetcher::positionUnavailable, this, [this] {
        m_state.positionUnavailable = true;
        redraw();
    });
    theme::makeOpaquePage(this);
    context.session.ver_diseno(this, [this](const Diseno& design) {
        m_design = design;
        m_hasDesign = true;
        applyDesign();
    });

    m_views = new QStackedLayout(this);
    m_views->addWidget(createLoadingView());

    // The start steps run side by side; none waits for another.
    if (m_screenMode.mode.photo)
        inicio();
    connect(&m_context.lifecycle, &AppLifecycle::resumed, this, &RegistrationScreen::onResume);
    if (m_screenMode.mode.location && !m_screenMode.mode.photo)
        getPermission();
    mostrar_campos();
}

RegistrationScreen::~RegistrationScreen() {
    // The face photo does not outlive its screen: the one held, and the one left by
    // "Cancelar". Each capture has a file of its own, so only this screen's files go, even when
    // this runs after another screen has taken its own photo.
    for (const QString& path : {m_state.heldPhoto, m_leftPhoto}) {
        if (!path.isEmpty())
            QFile::remove(path);
    }
    // A capture still being prepared removes its file as it is written (PhotoCapture).
}

QWidget* RegistrationScreen::createLoadingView() {
    auto* view = new QWidget(this);
    view->setObjectName(QStringLiteral("loadingView"));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_loadingBar =
        new TitleBar(m_context.images, TitleBar::Control::None, TitleBar::Control::None, view);
    layout->addWidget(m_loadingBar);
    auto* spinner = new Spinner(36, view);
    spinner->setObjectName(QStringLiteral("loadingSpinner"));
    spinner->setAccessibleName(QStringLiteral("Cargando"));
    layout->addStretch(1);
    layout->addWidget(spinner, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return view;
}

void RegistrationScreen::createReadyView() {
    m_view = new RegistrationView(m_context, m_screenMode, this);
    connect(m_view, &RegistrationView::menuClicked, this, &RegistrationScreen::openMenu);
    connect(m_view, &RegistrationView::entryClicked, this,
            [this] { startRecord(QStringLiteral("1"), QStringLiteral("Entrada")); });
    connect(m_view, &RegistrationView::exitClicked, this,
            [this] { startRecord(QStringLiteral("2"), QStringLiteral("Salida")); });
    if (CameraBox* box = m_view->cameraBox()) {
        connect(box, &CameraBox::controllerReady, this, [this](CameraController* controller) {
            m_state.macOSController = controller;
            redraw();
        });
    }
    m_views->addWidget(m_view);
    m_views->setCurrentWidget(m_view);
    // The loading view has no control: the ready view's first one takes the focus.
    focus_chain::adopt(this, focus_chain::first(m_view));
    applyDesign();
}

void RegistrationScreen::applyDesign() {
    m_loadingBar->setDesign(m_design);
    if (m_view)
        m_view->titleBar()->setDesign(m_design);
    if (m_menu)
        m_menu->setDesign(m_design);
}

void RegistrationScreen::redraw() {
    if (!m_state.loading) {
        if (!m_view)
            createReadyView();
        m_view->apply(m_state);
    }
    emit redrawn();
}

void RegistrationScreen::mostrar_campos() {
    m_context.session.read(this, [this](const Session& session) {
        if (!session.sucursal.isEmpty()) {
            m_state.hasBranch = true;
            m_state.session.nsucursal = session.nsucursal;
            redraw();
        }
        m_state.session = session;
        m_state.loading = false;
        redraw();
    });
}

void RegistrationScreen::inicio() {
    if (!m_screenMode.mode.photo)
        return;
    if (!m_screenMode.mode.location) {
        listCameras();
        return;
    }
    // The camera list waits for the location; a failed position request skips it.
    getPermission([this](bool ok) {
        if (ok)
            listCameras();
    });
}

void RegistrationScreen::listCameras() {
    // The new identifier reaches the preview at the next redraw.
    m_capture->listCameras([this](QString id) { m_state.cameraId = id; });
}

void RegistrationScreen::foto(const QString& word, Navigator& stack) {
    // Shown at once, within the tap: a second click or key press already lands on the overlay.
    mostrar_loading();
    m_capture->capture([this, word, nav = QPointer<Navigator>(&stack)](photo::SavedPhoto saved) {
        if (!saved.ok()) {
            photoFailed(saved.error);
            return;
        }
        hideLoading();
        holdPhoto(saved.path);
        if (nav)
            enviar_registro(word, *nav);
    });
}

void RegistrationScreen::holdPhoto(const QString& path) {
    // The new capture takes the place of the photo that "Cancelar" left.
    if (!m_leftPhoto.isEmpty() && m_leftPhoto != path)
        QFile::remove(m_leftPhoto);
    m_leftPhoto.clear();
    m_state.heldPhoto = path;
    ++m_state.captures;
    redraw(); // the box now shows the photo
}

void RegistrationScreen::photoFailed(const QString& error) {
    // The held photo stays as it was and nothing is sent.
    hideLoading();
    mensaje_final(QStringLiteral("Error al tomar la foto: ") + error);
}

void RegistrationScreen::mostrar_loading() {
    if (!isOnStack())
        return;
    ++m_loadings;
    m_context.overlay.showLoading();
}

void RegistrationScreen::hideLoading() {
    // Off the stack, the overlays it showed are gone already: what is shown is another's.
    if (isOnStack())
        dismissOwnOverlay();
}

bool RegistrationScreen::isOnStack() const {
    return m_context.navigator.contains(this);
}

void RegistrationScreen::dismissOwnOverlay() {
    if (!m_overlay || !m_overlay->isShowing())
        return;
    m_overlay->dismissTop();
    if (m_loadings > 0)
        --m_loadings;
}

void RegistrationScreen::onStackChanged() {
    // A screen taken off the stack while its capture or upload runs never hears the end of
    // it; the overlays it showed would otherwise cover the app for good.
    if (m_loadings > 0 && !isOnStack()) {
        while (m_loadings > 0 && m_overlay && m_overlay->isShowing())
            dismissOwnOverlay();
        m_loadings = 0;
    }
}

void RegistrationScreen::startRecord(const QString& code, const QString& word) {
    m_state.recordKind = RecordKind{code, word};
    redraw();
    if (m_screenMode.mode.location)
        getPermission(); // a fresh position, not waited for
    if (m_screenMode.mode.photo)
        foto(word, m_context.navigator);
    else
        enviar_registro(word, m_context.navigator);
}

void RegistrationScreen::getPermission(std::function<void(bool ok)> done) {
    // A new check waits for the position again ("Tomando Ubicación").
    if (m_state.positionUnavailable) {
        m_state.positionUnavailable = false;
        redraw();
    }
    m_location->getPermission(std::move(done));
}

void RegistrationScreen::getCurrentLocation(std::function<void(bool ok)> done) {
    m_location->getCurrentLocation(std::move(done));
}

void RegistrationScreen::holdPosition(const GeoPosition& position) {
    // The last position to arrive wins.
    m_state.position = position;
    m_state.hasPosition = true;
    redraw();
}

bool RegistrationScreen::handleBackRequest(BackInput input) {
    if (m_state.loading || input != BackInput::BackRequest)
        return false;
    m_context.lifecycle.requestQuit();
    return true;
}

void RegistrationScreen::onResume() {
    if (!isOnStack())
        return;
    switch (m_screenMode.onResume) {
    case ScreenMode::OnResume::FetchPosition:
        getPermission();
        return;
    case ScreenMode::OnResume::WriteReturnLine:
        m_context.console.line(QStringLiteral("regreso"));
        return;
    case ScreenMode::OnResume::Nothing:
        return;
    }
}

void RegistrationScreen::openMenu() {
    m_menu = new Menu(m_context, m_design);
    m_context.navigator.showPanel(m_menu, Qt::LeftEdge);
}
