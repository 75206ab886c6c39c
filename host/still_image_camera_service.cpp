/*
 * Stands in for a camera with one image file. The service answers a single id and makes previews;
 * a preview paints the decoded file and builds the controller that reads the same file's bytes for
 * a capture. The preview decodes the file at each setCameraId, while each capture reads the disk
 * again, so the two differ if the file changes in between.
 */
#include "still_image_camera_service.h"

#include <QFile>
#include <QPainter>
#include <QTimer>

StillImageCameraController::StillImageCameraController(QString imageFile, QObject* parent)
    : CameraController(parent), m_imageFile(std::move(imageFile)) {}

void StillImageCameraController::takePicture(QObject* context,
                                             std::function<void(CapturedPicture, QString)> done) {
    QByteArray bytes;
    QString error;
    QFile file(m_imageFile);
    if (!file.open(QIODevice::ReadOnly)) {
        error =
            QStringLiteral("no se pudo leer la imagen %1: %2").arg(m_imageFile, file.errorString());
    } else {
        bytes = file.readAll();
        if (bytes.isEmpty())
            error = QStringLiteral("la imagen %1 está vacía").arg(m_imageFile);
    }
    // A failed read is answered from the event loop too, so done does not run inside the caller's
    // own call. Qt drops the call if context is destroyed first.
    QTimer::singleShot(0, context, [done, bytes, error] {
        done(CapturedPicture{error.isEmpty() ? bytes : QByteArray(), QImage()}, error);
    });
}

// The controller gets its path from the member because the parameter has been moved from by then;
// this relies on m_imageFile being declared before m_controller.
StillImageCameraPreview::StillImageCameraPreview(QString imageFile, QWidget* parent)
    : CameraPreview(parent), m_imageFile(std::move(imageFile)),
      m_controller(new StillImageCameraController(m_imageFile, this)) {
    // Qt no longer erases the background, so paintEvent must cover the whole rectangle itself, as
    // its first fillRect does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void StillImageCameraPreview::setCameraId(const QString& id) {
    Q_UNUSED(id); // there is only one camera
    m_image = QImage(m_imageFile);
    update();
    // Deferred, so a caller that connects to controllerReady right after this call still receives
    // it.
    QTimer::singleShot(0, this, [this] { emit controllerReady(m_controller); });
}

void StillImageCameraPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x2b, 0x2f, 0x33));
    // Null until setCameraId has run, and after it when the file cannot be decoded.
    if (m_image.isNull()) {
        painter.setPen(QColor(0xc7, 0xcc, 0xd1));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap,
                         QStringLiteral("Cámara no disponible"));
        return;
    }
    // A 400x300 image in a 200x200 widget becomes 200x150, with 25 pixels of background above and
    // below.
    QSize fitted = m_image.size().scaled(size(), Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), fitted);
    target.moveCenter(rect().center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_image);
}

StillImageCameraService::StillImageCameraService(QString imageFile, QObject* parent)
    : CameraService(parent), m_imageFile(std::move(imageFile)) {}

void StillImageCameraService::listCameras(QObject* context,
                                          std::function<void(QStringList, QString)> done) {
    QTimer::singleShot(0, context, [done] { done(QStringList{cameraId}, QString()); });
}

CameraPreview* StillImageCameraService::createPreview(QWidget* parent) {
    return new StillImageCameraPreview(m_imageFile, parent);
}
