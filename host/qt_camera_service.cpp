#include "qt_camera_service.h"

#include <QCamera>
#include <QCameraDevice>
#include <QImage>
#include <QImageCapture>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QStackedLayout>
#include <QTimer>
#include <QVideoWidget>

namespace {
const QString kNotReady = QStringLiteral("la cámara no está lista");
const QString kClosed = QStringLiteral("la cámara se cerró");
const QString kNoPicture = QStringLiteral("la cámara no devolvió ninguna imagen");
} // namespace

QtCameraController::QtCameraController(QImageCapture* capture, QObject* parent)
    : CameraController(parent), m_capture(capture) {
    // The frame arrives decoded; it is passed on untouched (QImage shares its pixels).
    connect(capture, &QImageCapture::imageCaptured, this,
            [this](int id, const QImage& frame) { answer(id, frame, QString()); });
    connect(capture, &QImageCapture::errorOccurred, this,
            [this](int id, QImageCapture::Error, const QString& text) {
                const QString error =
                    text.isEmpty() ? QStringLiteral("la cámara no pudo tomar la foto") : text;
                if (m_pending.contains(id))
                    answer(id, {}, error);
                else if (id < 0)
                    failPending(error);
            });
}

QtCameraController::~QtCameraController() {
    // Nobody waits for ever: captures under way are answered after this controller is gone.
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
        const Pending pending = it.value();
        auto done = pending.done;
        if (!pending.hasContext)
            QTimer::singleShot(0, [done] { done({}, kClosed); });
        else if (pending.context)
            QTimer::singleShot(0, pending.context.data(), [done] { done({}, kClosed); });
    }
}

void QtCameraController::takePicture(QObject* context,
                                     std::function<void(CapturedPicture, QString)> done) {
    auto later = [context, done](const QString& error) {
        QTimer::singleShot(0, context, [done, error] { done({}, error); });
    };
    if (!m_capture || !m_capture->isAvailable() || !m_capture->isReadyForCapture()) {
        later(kNotReady);
        return;
    }
    const int id = m_capture->capture();
    if (id < 0) {
        const QString text = m_capture->errorString();
        later(text.isEmpty() ? kNotReady : text);
        return;
    }
    m_pending.insert(id, Pending{context, context != nullptr, std::move(done)});
}

void QtCameraController::answer(int id, const QImage& frame, const QString& error) {
    const auto it = m_pending.constFind(id);
    if (it == m_pending.cend())
        return;
    const Pending pending = it.value();
    m_pending.erase(it);
    if (!pending.context && pending.hasContext)
        return;
    if (!error.isEmpty())
        pending.done({}, error);
    else if (frame.isNull())
        pending.done({}, kNoPicture);
    else
        pending.done(CapturedPicture{QByteArray(), frame}, QString());
}

void QtCameraController::failPending(const QString& error) {
    const QList<int> ids = m_pending.keys();
    for (int id : ids)
        answer(id, {}, error);
}

QtCameraPreview::QtCameraPreview(QWidget* parent) : CameraPreview(parent) {
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_video = new QVideoWidget(this);
    m_video->setAspectRatioMode(Qt::KeepAspectRatio);
    m_empty = new QLabel(QStringLiteral("Cámara no disponible"), this);
    m_empty->setObjectName(QStringLiteral("cameraUnavailable"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setStyleSheet(QStringLiteral("background: #2b2f33; color: #c7ccd1;"));
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_video);
    m_stack->setCurrentWidget(m_empty);
}

QtCameraPreview::~QtCameraPreview() {
    // Captures under way are answered by the controller's destructor, on the event loop, so
    // that no answer reaches a screen that is being destroyed around this preview.
    if (m_camera) {
        m_camera->disconnect(this);
        if (m_session)
            m_session->setCamera(nullptr);
        m_camera.reset();
    }
}

void QtCameraPreview::setCameraId(const QString& id) {
    if (m_requested && id == m_requestedId && m_camera)
        return;
    m_requested = true;
    m_requestedId = id;
    open(id);
}

void QtCameraPreview::closeCamera() {
    if (m_controller)
        m_controller->failPending(kClosed);
    if (m_camera) {
        m_camera->disconnect(this);
        m_camera->stop();
        if (m_session)
            m_session->setCamera(nullptr);
        m_camera.reset();
    }
}

void QtCameraPreview::showUnavailable(const QString& reason) {
    m_stack->setCurrentWidget(m_empty);
    QTimer::singleShot(0, this, [this, reason] { emit unavailable(reason); });
}

void QtCameraPreview::open(const QString& id) {
    closeCamera();
    QCameraDevice device;
    const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
    if (id.isEmpty()) {
        device = QMediaDevices::defaultVideoInput();
    } else {
        for (const QCameraDevice& input : inputs)
            if (input.id() == id.toUtf8())
                device = input;
    }
    if (inputs.isEmpty() || device.isNull()) {
        showUnavailable(QStringLiteral("no hay cámaras disponibles"));
        return;
    }

    if (!m_session) {
        m_session = std::make_unique<QMediaCaptureSession>();
        m_capture = new QImageCapture(this);
        m_session->setImageCapture(m_capture);
        m_session->setVideoOutput(m_video);
        m_controller = new QtCameraController(m_capture, this);
    }
    m_camera = std::make_unique<QCamera>(device);
    if (!m_camera->isAvailable()) {
        m_camera.reset();
        showUnavailable(QStringLiteral("la cámara no está disponible"));
        return;
    }
    connect(m_camera.get(), &QCamera::activeChanged, this, [this](bool active) {
        if (active) {
            m_stack->setCurrentWidget(m_video);
            emit controllerReady(m_controller);
        } else if (m_controller) {
            m_controller->failPending(kClosed);
        }
    });
    connect(m_camera.get(), &QCamera::errorOccurred, this,
            [this](QCamera::Error error, const QString& text) {
                if (error == QCamera::NoError)
                    return;
                if (m_controller)
                    m_controller->failPending(text.isEmpty() ? kClosed : text);
                showUnavailable(text.isEmpty() ? QStringLiteral("la cámara no está disponible")
                                               : text);
            });
    m_session->setCamera(m_camera.get());
    m_camera->start();
}

void QtCameraService::listCameras(QObject* context,
                                  std::function<void(QStringList, QString)> done) {
    QStringList ids;
    const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
    for (const QCameraDevice& input : inputs)
        ids.append(QString::fromUtf8(input.id()));
    QTimer::singleShot(0, context, [done, ids] { done(ids, QString()); });
}

CameraPreview* QtCameraService::createPreview(QWidget* parent) {
    return new QtCameraPreview(parent);
}
