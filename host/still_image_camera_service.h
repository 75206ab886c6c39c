#pragma once

#include "ui/platform/camera_service.h"

#include <QImage>
#include <QPointer>

// Takes "pictures" by reading the image file as it is on disk at each capture.
class StillImageCameraController : public CameraController {
    Q_OBJECT
public:
    StillImageCameraController(QString imageFile, QObject* parent);
    // Answers the file's bytes as they are on disk.
    void takePicture(QObject* context,
                     std::function<void(CapturedPicture picture, QString error)> done) override;

private:
    QString m_imageFile;
};

// Shows the image file as the live picture, fitted whole keeping its proportions; the camera
// opens at once.
class StillImageCameraPreview : public CameraPreview {
    Q_OBJECT
public:
    StillImageCameraPreview(QString imageFile, QWidget* parent = nullptr);
    void setCameraId(const QString& id) override;
    StillImageCameraController* controller() const { return m_controller; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_imageFile;
    QImage m_image;
    StillImageCameraController* m_controller;
};

// A camera that serves one image file as its live picture and its captures, for machines
// without a camera (the demo, CI). Chosen by the host when QUELVAN_STILL_CAMERA names a file.
class StillImageCameraService : public CameraService {
    Q_OBJECT
public:
    static inline const QString cameraId = QStringLiteral("still-image");

    explicit StillImageCameraService(QString imageFile, QObject* parent = nullptr);
    void listCameras(QObject* context,
                     std::function<void(QStringList ids, QString error)> done) override;
    CameraPreview* createPreview(QWidget* parent) override;
    QString imageFile() const { return m_imageFile; }

private:
    QString m_imageFile;
};
