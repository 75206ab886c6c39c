#include "qt_camera_service.h"

#include <QCamera>
#include <QCameraDevice>
#include <QCoreApplication>
#include <QFutureWatcher>
#include <QImage>
#include <QImageCapture>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QStackedLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>
#include <utility>

namespace {
const QString kNotReady = QStringLiteral("la cámara no está lista");
const QString kClosed = QStringLiteral("la cámara se cerró");
const QString kNoCamera = QStringLiteral("no hay ninguna cámara conectada");
const QString kUnplugged = QStringLiteral("la cámara se desconectó");
const QString kNoPicture = QStringLiteral("la cámara no devolvió ninguna imagen");
const QString kUnavailable = QStringLiteral("la cámara no está disponible");
const QString kCaptureFailed = QStringLiteral("la cámara no pudo tomar la foto");

// QtMultimedia's camera: a capture session joining the camera, its still capture and the
// preview's video sink.
class MultimediaCamera : public OpenedCamera {
public:
    MultimediaCamera(const QCameraDevice& device, QVideoSink* sink)
        : m_camera(new QCamera(device, this)), m_capture(new QImageCapture(this)) {
        m_session.setCamera(m_camera);
        m_session.setImageCapture(m_capture);
        m_session.setVideoSink(sink);
        connect(m_camera, &QCamera::activeChanged, this, &OpenedCamera::activeChanged);
        connect(m_camera, &QCamera::errorOccurred, this,
                [this](QCamera::Error error, const QString& text) {
                    if (error != QCamera::NoError)
                        emit failed(text.isEmpty() ? kUnavailable : text);
                });
        // The frame arrives decoded; it is passed on without being touched.
        connect(m_capture, &QImageCapture::imageCaptured, this, &OpenedCamera::frameCaptured);
        connect(m_capture, &QImageCapture::errorOccurred, this,
                [this](int id, QImageCapture::Error, const QString& text) {
                    emit captureFailed(id, text.isEmpty() ? kCaptureFailed : text);
                });
    }
    ~MultimediaCamera() override {
        m_camera->disconnect(this);
        m_capture->disconnect(this);
        m_camera->stop();
        m_session.setVideoSink(nullptr);
        m_session.setImageCapture(nullptr);
        m_session.setCamera(nullptr);
    }

    bool isAvailable() const { return m_camera->isAvailable(); }
    void start() override { m_camera->start(); }
    bool isReadyForCapture() const override {
        return m_capture->isAvailable() && m_capture->isReadyForCapture();
    }
    int capture(QString* error) override {
        const int id = m_capture->capture();
        if (id < 0 && error)
            *error = m_capture->errorString().isEmpty() ? kNotReady : m_capture->errorString();
        return id;
    }

private:
    QMediaCaptureSession m_session;
    QCamera* m_camera;
    QImageCapture* m_capture;
};

// The machine's cameras as QMediaDevices reports them.
class MultimediaCameraDevices : public CameraDevices {
public:
    explicit MultimediaCameraDevices(QObject* parent) : CameraDevices(parent) {
        connect(&m_media, &QMediaDevices::videoInputsChanged, this, &CameraDevices::changed);
    }
    QStringList ids() const override {
        QStringList ids;
        for (const QCameraDevice& input : QMediaDevices::videoInputs())
            ids.append(QString::fromUtf8(input.id()));
        return ids;
    }
    QString defaultId() const override {
        return QString::fromUtf8(QMediaDevices::defaultVideoInput().id());
    }
    std::unique_ptr<OpenedCamera> open(const QString& id, QVideoSink* sink,
                                       QString* error) override {
        for (const QCameraDevice& input : QMediaDevices::videoInputs()) {
            if (input.id() != id.toUtf8())
                continue;
            auto camera = std::make_unique<MultimediaCamera>(input, sink);
            if (camera->isAvailable())
                return camera;
            break;
        }
        if (error)
            *error = kUnavailable;
        return nullptr;
    }

private:
    QMediaDevices m_media;
};

// A frame of the live picture made ready to draw: decoded, scaled down to the size shown, and
// mirrored, as a self view is. Runs on a worker thread, on values only.
QImage mirroredPicture(const QVideoFrame& frame, const QSize& size) {
    QImage image = frame.toImage();
    if (image.isNull())
        return image;
    if (!size.isEmpty())
        image = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image.mirrored(true, false);
}
} // namespace

// The live picture of the open camera, mirrored. Each frame is decoded and scaled on a worker
// thread; while one is being prepared, newer frames replace each other and only the newest is
// prepared next, so a slow machine shows fewer frames instead of falling behind or blocking.
// While the view is hidden (a photo is held, or no camera is there) no frame is prepared.
class MirroredVideoView : public QWidget {
public:
    explicit MirroredVideoView(QWidget* parent) : QWidget(parent), m_sink(new QVideoSink(this)) {
        setObjectName(QStringLiteral("cameraPicture"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
            m_next = frame;
            if (!m_preparing && isVisible())
                prepareNext();
        });
        connect(&m_watcher, &QFutureWatcher<QImage>::finished, this, [this] {
            m_preparing = false;
            if (m_preparingGeneration == m_generation) {
                m_picture = m_watcher.result();
                update();
            }
            if (m_next.isValid() && isVisible())
                prepareNext();
        });
    }

    QVideoSink* sink() const { return m_sink; }
    // Forgets the picture of a camera that has closed.
    void clear() {
        ++m_generation;
        m_next = QVideoFrame();
        m_picture = QImage();
        update();
    }

protected:
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        if (m_next.isValid() && !m_preparing)
            prepareNext();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0x2b, 0x2f, 0x33));
        if (m_picture.isNull())
            return;
        QRect target(QPoint(0, 0), m_picture.size().scaled(size(), Qt::KeepAspectRatio));
        target.moveCenter(rect().center());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_picture);
    }

private:
    void prepareNext() {
        const QVideoFrame frame = std::exchange(m_next, QVideoFrame());
        m_preparing = true;
        m_preparingGeneration = m_generation;
        m_watcher.setFuture(
            QtConcurrent::run(mirroredPicture, frame, size() * devicePixelRatioF()));
    }

    QVideoSink* m_sink;
    QFutureWatcher<QImage> m_watcher;
    QVideoFrame m_next;
    QImage m_picture;
    bool m_preparing = false;
    int m_generation = 0;
    int m_preparingGeneration = 0;
};

QtCameraController::QtCameraController(QObject* parent) : CameraController(parent) {}

QtCameraController::~QtCameraController() {
    // Nobody waits for ever: captures under way are answered after this controller is gone.
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
        const Pending pending = it.value();
        auto done = pending.done;
        if (!pending.hasContext) // a caller without a screen: answered while the app runs
            QTimer::singleShot(0, QCoreApplication::instance(), [done] { done({}, kClosed); });
        else if (pending.context)
            QTimer::singleShot(0, pending.context.data(), [done] { done({}, kClosed); });
    }
}

void QtCameraController::setCamera(OpenedCamera* camera, const QString& error) {
    if (camera == m_camera)
        return;
    failPending(error);
    if (m_camera)
        m_camera->disconnect(this);
    m_camera = camera;
    if (!camera)
        return;
    connect(camera, &OpenedCamera::frameCaptured, this,
            [this](int id, const QImage& frame) { answer(id, frame, QString()); });
    connect(camera, &OpenedCamera::captureFailed, this, [this](int id, const QString& text) {
        if (id < 0)
            failPending(text);
        else
            answer(id, QImage(), text);
    });
}

void QtCameraController::takePicture(QObject* context,
                                     std::function<void(CapturedPicture, QString)> done) {
    auto later = [context, done](const QString& error) {
        QTimer::singleShot(0, context, [done, error] { done({}, error); });
    };
    if (!m_camera) {
        later(kNoCamera);
        return;
    }
    if (!m_camera->isReadyForCapture()) {
        later(kNotReady);
        return;
    }
    QString error;
    const int id = m_camera->capture(&error);
    if (id < 0) {
        later(error.isEmpty() ? kNotReady : error);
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
        answer(id, QImage(), error);
}

QtCameraPreview::QtCameraPreview(CameraDevices* devices, QWidget* parent)
    : CameraPreview(parent), m_devices(devices), m_controller(new QtCameraController(this)) {
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_view = new MirroredVideoView(this);
    m_empty = new QLabel(QStringLiteral("Cámara no disponible"), this);
    m_empty->setObjectName(QStringLiteral("cameraUnavailable"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setStyleSheet(QStringLiteral("background: #2b2f33; color: #c7ccd1;"));
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_view);
    m_stack->setCurrentWidget(m_empty);
    if (m_devices)
        connect(m_devices, &CameraDevices::changed, this, &QtCameraPreview::devicesChanged);
}

QtCameraPreview::~QtCameraPreview() {
    // Captures under way are answered by the controller's destructor, on the event loop, so
    // that no answer reaches a screen that is being destroyed around this preview.
    if (m_camera) {
        m_camera->disconnect();
        m_camera.reset();
    }
}

QString QtCameraPreview::resolve(const QString& id) const {
    if (!m_devices)
        return QString();
    if (!id.isEmpty() && m_devices->ids().contains(id))
        return id;
    return m_devices->defaultId();
}

void QtCameraPreview::setCameraId(const QString& id) {
    m_requested = true;
    m_requestedId = id;
    // The identifier of the camera already open, or "" while the default camera is open, keeps
    // it: reopening would leave no camera ready for a capture that follows at once.
    const QString camera = resolve(id);
    if (m_camera && camera == m_openId)
        return;
    open(camera);
}

void QtCameraPreview::closeCamera(const QString& reason) {
    m_controller->setCamera(nullptr, reason);
    if (m_camera) {
        m_camera->disconnect(this);
        m_camera.reset();
    }
    m_openId.clear();
    m_view->clear();
}

void QtCameraPreview::showUnavailable(const QString& reason) {
    m_stack->setCurrentWidget(m_empty);
    // Told on the event loop, unless a camera has opened meanwhile.
    QTimer::singleShot(0, this, [this, reason] {
        if (!m_camera)
            emit unavailable(reason);
    });
}

void QtCameraPreview::open(const QString& id) {
    closeCamera(kClosed);
    if (id.isEmpty()) {
        showUnavailable(QStringLiteral("no hay cámaras disponibles"));
        return;
    }
    QString error;
    m_camera = m_devices->open(id, m_view->sink(), &error);
    if (!m_camera) {
        showUnavailable(error.isEmpty() ? kUnavailable : error);
        return;
    }
    m_openId = id;
    OpenedCamera* camera = m_camera.get();
    connect(camera, &OpenedCamera::activeChanged, this, [this, camera](bool active) {
        if (active) {
            m_controller->setCamera(camera, kClosed);
            m_stack->setCurrentWidget(m_view);
            emit controllerReady(m_controller);
        } else {
            m_controller->setCamera(nullptr, kClosed);
        }
    });
    connect(camera, &OpenedCamera::failed, this, [this, camera](const QString& text) {
        // Captures answer at once; the camera itself is let go once its signal has returned.
        m_controller->setCamera(nullptr, text);
        QTimer::singleShot(0, this, [this, camera, text] {
            if (m_camera.get() != camera)
                return;
            closeCamera(text);
            showUnavailable(text);
        });
    });
    camera->start();
}

void QtCameraPreview::devicesChanged() {
    if (!m_requested || !m_devices)
        return;
    const QStringList ids = m_devices->ids();
    if (m_camera) {
        // The camera in use was unplugged: captures under way and to come answer at once.
        if (!ids.contains(m_openId)) {
            closeCamera(kUnplugged);
            showUnavailable(kUnplugged);
        }
        return;
    }
    // No camera open: one that has appeared (or come back) makes the preview live again.
    const QString camera = resolve(m_requestedId);
    if (!camera.isEmpty())
        open(camera);
}

QtCameraService::QtCameraService(QObject* parent)
    : CameraService(parent), m_devices(new MultimediaCameraDevices(this)) {}

QtCameraService::QtCameraService(CameraDevices* devices, QObject* parent)
    : CameraService(parent), m_devices(devices) {}

void QtCameraService::listCameras(QObject* context,
                                  std::function<void(QStringList, QString)> done) {
    QStringList ids = m_devices ? m_devices->ids() : QStringList();
    // The default camera first: the screen takes the first camera listed, and the preview has
    // opened the default one before the list is asked for, so that naming it keeps it open.
    const QString preferred = m_devices ? m_devices->defaultId() : QString();
    if (ids.removeAll(preferred) > 0)
        ids.prepend(preferred);
    QTimer::singleShot(0, context, [done, ids] { done(ids, QString()); });
}

CameraPreview* QtCameraService::createPreview(QWidget* parent) {
    return new QtCameraPreview(m_devices, parent);
}
