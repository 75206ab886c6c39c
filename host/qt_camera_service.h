#pragma once

#include "ui/platform/camera_service.h"

#include <memory>
#include <QHash>
#include <QPointer>

class QCamera;
class QImageCapture;
class QLabel;
class QMediaCaptureSession;
class QStackedLayout;
class QVideoWidget;

// Takes still pictures through the preview's QImageCapture and answers each with the frame as
// QtMultimedia decoded it: nothing encodes, copies or decodes the full picture on the interface
// thread (the screen prepares the photo on a worker). QtMultimedia may never answer a capture
// when no camera is ready, so the controller checks readiness itself and answers an error
// instead of waiting.
class QtCameraController : public CameraController {
    Q_OBJECT
public:
    QtCameraController(QImageCapture* capture, QObject* parent);
    ~QtCameraController() override;

    void takePicture(QObject* context,
                     std::function<void(CapturedPicture picture, QString error)> done) override;
    // Answers every capture still under way with this error (the camera has closed).
    void failPending(const QString& error);

private:
    struct Pending {
        QPointer<QObject> context;
        bool hasContext = false;
        std::function<void(CapturedPicture, QString)> done;
    };
    void answer(int id, const QImage& frame, const QString& error);

    QPointer<QImageCapture> m_capture;
    QHash<int, Pending> m_pending;
};

// The live picture of one camera in a QVideoWidget, fitted whole keeping its proportions.
// Without a camera it shows a calm empty state and emits `unavailable`.
class QtCameraPreview : public CameraPreview {
    Q_OBJECT
public:
    explicit QtCameraPreview(QWidget* parent = nullptr);
    ~QtCameraPreview() override;

    void setCameraId(const QString& id) override;
    QtCameraController* controller() const { return m_controller; }

private:
    void open(const QString& id);
    void closeCamera();
    void showUnavailable(const QString& reason);

    QStackedLayout* m_stack;
    QVideoWidget* m_video;
    QLabel* m_empty;
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QCamera> m_camera;
    QImageCapture* m_capture = nullptr;
    QtCameraController* m_controller = nullptr;
    QString m_requestedId;
    bool m_requested = false;
};

// The camera service on QtMultimedia.
class QtCameraService : public CameraService {
    Q_OBJECT
public:
    using CameraService::CameraService;
    void listCameras(QObject* context,
                     std::function<void(QStringList ids, QString error)> done) override;
    CameraPreview* createPreview(QWidget* parent) override;
};
