#pragma once

#include "ui/platform/camera_service.h"

#include <memory>
#include <QHash>
#include <QPointer>

class QLabel;
class QStackedLayout;
class QVideoSink;
class MirroredVideoView;

// One opened camera as the preview drives it: started on one device, its live picture going to
// a video sink, taking still frames. QtMultimedia's camera is the one the app runs; tests and
// benchmarks open cameras of their own through their CameraDevices.
class OpenedCamera : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start() = 0;
    virtual bool isReadyForCapture() const = 0;
    // Starts one still capture and returns its id; -1 when none could start, with `error` set.
    virtual int capture(QString* error) = 0;

signals:
    void activeChanged(bool active);
    // The camera stopped working: it shows nothing more and takes no more pictures.
    void failed(const QString& error);
    // The frame of a still capture, already decoded by the camera's stack.
    void frameCaptured(int id, const QImage& frame);
    // A still capture failed; id -1 stands for every capture under way.
    void captureFailed(int id, const QString& error);
};

// The cameras of the machine, with notice when one is plugged in or out, and the opening of
// one of them. QMediaDevices and QCamera in the app; a list of the test's own in tests.
class CameraDevices : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The cameras' identifiers, in the platform's order.
    virtual QStringList ids() const = 0;
    // The platform's default camera; "" without cameras.
    virtual QString defaultId() const = 0;
    // Opens the camera `id`, not started yet, with its live picture going to `sink`; nullptr
    // with `error` set when it cannot be opened.
    virtual std::unique_ptr<OpenedCamera> open(const QString& id, QVideoSink* sink,
                                               QString* error) = 0;

signals:
    // A camera was plugged in or out.
    void changed();
};

// Takes still pictures through the preview's open camera and answers each with the frame as the
// camera's stack decoded it: nothing encodes, copies or decodes the full picture on the interface
// thread (the screen prepares the photo on a worker). Without an open camera, or with one that is
// not ready, a capture answers an error at once instead of waiting for a picture that would never
// come.
class QtCameraController : public CameraController {
    Q_OBJECT
public:
    explicit QtCameraController(QObject* parent = nullptr);
    ~QtCameraController() override;

    // The camera whose pictures are taken; nullptr when none is open. Captures under way on the
    // previous camera answer `error`.
    void setCamera(OpenedCamera* camera, const QString& error);
    OpenedCamera* camera() const { return m_camera; }

    void takePicture(QObject* context,
                     std::function<void(CapturedPicture picture, QString error)> done) override;
    // Answers every capture still under way with this error.
    void failPending(const QString& error);

private:
    struct Pending {
        QPointer<QObject> context;
        bool hasContext = false;
        std::function<void(CapturedPicture, QString)> done;
    };
    void answer(int id, const QImage& frame, const QString& error);

    QPointer<OpenedCamera> m_camera;
    QHash<int, Pending> m_pending;
};

// The live, mirrored picture of one camera, fitted whole keeping its proportions. The camera
// follows the machine's cameras: when the one in use is unplugged the preview shows "Cámara no
// disponible" (and emits `unavailable`), and when a camera appears while none is open, it opens
// it and hands over its controller again.
class QtCameraPreview : public CameraPreview {
    Q_OBJECT
public:
    explicit QtCameraPreview(CameraDevices* devices, QWidget* parent = nullptr);
    ~QtCameraPreview() override;

    // Opens the camera with this identifier; "" opens the default camera. An identifier that
    // names the camera already open (the default one included) keeps it open.
    void setCameraId(const QString& id) override;
    QtCameraController* controller() const { return m_controller; }
    // The identifier of the camera open now; "" when none is.
    QString openCameraId() const { return m_openId; }

private:
    // The camera that an identifier stands for now: itself while it is plugged in, otherwise
    // the default camera; "" when there is none.
    QString resolve(const QString& id) const;
    void open(const QString& id);
    void closeCamera(const QString& reason);
    void showUnavailable(const QString& reason);
    void devicesChanged();

    QPointer<CameraDevices> m_devices;
    QStackedLayout* m_stack;
    MirroredVideoView* m_view;
    QLabel* m_empty;
    std::unique_ptr<OpenedCamera> m_camera;
    QtCameraController* m_controller;
    QString m_openId;
    QString m_requestedId;
    bool m_requested = false;
};

// The camera service on QtMultimedia. The cameras come from QMediaDevices unless a device list
// of the caller's own is given (tests and benchmarks; the service does not own it).
class QtCameraService : public CameraService {
    Q_OBJECT
public:
    explicit QtCameraService(QObject* parent = nullptr);
    explicit QtCameraService(CameraDevices* devices, QObject* parent = nullptr);

    // The cameras' identifiers, the default camera first and the others in the platform's order.
    void listCameras(QObject* context,
                     std::function<void(QStringList ids, QString error)> done) override;
    CameraPreview* createPreview(QWidget* parent) override;
    CameraDevices* devices() const { return m_devices; }

private:
    QPointer<CameraDevices> m_devices;
};
