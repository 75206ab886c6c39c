#include "photo_capture.h"

#include "core/console.h"
#include "core/freed_memory.h"
#include "core/platform/folder_service.h"
#include "ui/app_context.h"
#include "ui/platform/camera_service.h"

#include <QFile>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <QTimer>

namespace {
// How long the overlay lies over the screen before the picture is taken.
constexpr int kPhotoDelay = 500;

// Decoding a full-resolution capture, scaling it and encoding the PNG take far longer than a
// frame: they run on a worker thread, on values only, and hand back the written file. A frame
// that the camera has already decoded needs no decoding.
photo::SavedPhoto prepareInBackground(const CapturedPicture& captured, const QString& folder) {
    const photo::LoadedImage loaded = captured.frame.isNull()
                                          ? photo::loadImage(captured.bytes)
                                          : photo::LoadedImage{captured.frame, QString()};
    if (!loaded.ok())
        return {QString(), loaded.error};
    return photo::saveUiImageAsFile(loaded.image, folder);
}

photo::SavedPhoto failure(const QString& error) {
    return {QString(), error};
}
} // namespace

PhotoCapture::PhotoCapture(AppContext& context, std::function<CameraController*()> camera,
                           std::function<bool()> active, QObject* parent)
    : QObject(parent), m_context(context), m_camera(std::move(camera)),
      m_active(std::move(active)) {}

PhotoCapture::~PhotoCapture() {
    if (m_preparation.isRunning()) {
        m_preparation.then([](const photo::SavedPhoto& saved) {
            if (saved.ok())
                QFile::remove(saved.path);
        });
    }
}

void PhotoCapture::listCameras(std::function<void(QString id)> first) {
    CameraService* camera = m_context.camera;
    if (!camera)
        return; // the preview shows that no camera is available
    camera->listCameras(this, [this, first](QStringList ids, QString error) {
        if (!m_active())
            return;
        if (!error.isEmpty()) {
            m_context.console.unhandled(error);
            return;
        }
        if (!ids.isEmpty())
            first(ids.first());
    });
}

void PhotoCapture::capture(std::function<void(photo::SavedPhoto)> done) {
    QTimer::singleShot(kPhotoDelay, this, [this, done] { take(done); });
}

void PhotoCapture::take(std::function<void(photo::SavedPhoto)> done) {
    if (!m_active())
        return;
    CameraController* controller = m_camera();
    if (!controller) {
        done(failure(QStringLiteral("No hay ninguna cámara abierta.")));
        return;
    }
    controller->takePicture(this, [this, done](CapturedPicture captured, QString error) {
        if (!m_active())
            return;
        if (!error.isEmpty()) {
            done(failure(error));
            return;
        }
        if (captured.isEmpty()) {
            done(failure(QStringLiteral("La cámara no entregó ninguna imagen.")));
            return;
        }
        prepare(captured, done);
    });
}

void PhotoCapture::prepare(const CapturedPicture& captured,
                           std::function<void(photo::SavedPhoto)> done) {
    // The temporary folder is asked for at each capture.
    const QString folder = m_context.folder ? m_context.folder->temporaryPath() : QString();
    // The watcher belongs to this object: when it is destroyed meanwhile, nobody hears the
    // result; when its owner is done, the result is dropped.
    auto* watcher = new QFutureWatcher<photo::SavedPhoto>(this);
    connect(watcher, &QFutureWatcher<photo::SavedPhoto>::finished, this, [this, watcher, done] {
        const photo::SavedPhoto saved = watcher->result();
        watcher->deleteLater();
        if (!m_active()) {
            // Nobody will hold or send this photo: it does not stay behind.
            if (saved.ok())
                QFile::remove(saved.path);
        } else {
            done(saved);
        }
        // The decoded capture has been freed on the worker.
        freed_memory::returnToSystemSoon();
    });
    m_preparation = QtConcurrent::run(prepareInBackground, captured, folder);
    watcher->setFuture(m_preparation);
}
