#pragma once

#include <functional>
#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

// One still picture as a camera hands it over: the encoded bytes of an image file, or a frame
// that the camera's own stack has already decoded. A frame is passed on as it is (QImage shares
// its pixels), so that nothing encodes or decodes the full picture on the interface thread.
struct CapturedPicture {
    QByteArray bytes; // encoded (TIFF, PNG, ...); empty when `frame` holds the picture
    QImage frame;     // decoded; null when `bytes` holds the picture
    bool isEmpty() const { return bytes.isEmpty() && frame.isNull(); }
};

// The controller of one opened camera. Owned by the preview that opened it.
class CameraController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Takes one still picture. `done` runs once, on the event loop, with the picture or an
    // error text; nothing runs when `context` is destroyed first.
    virtual void takePicture(QObject* context,
                             std::function<void(CapturedPicture picture, QString error)> done) = 0;
};

// The live picture of a camera, fitted whole into the widget keeping its proportions.
class CameraPreview : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Opens the camera with this identifier; "" lets the service choose. Opening a different
    // camera hands over a new controller.
    virtual void setCameraId(const QString& id) = 0;

signals:
    // Emitted every time the preview has opened a camera.
    void controllerReady(CameraController* controller);
    // Emitted when no camera can be opened; the preview then shows a calm empty state.
    void unavailable(const QString& reason);
};

class CameraService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Lists the cameras' identifiers; `done` runs once on the event loop.
    virtual void listCameras(QObject* context,
                             std::function<void(QStringList ids, QString error)> done) = 0;
    virtual CameraPreview* createPreview(QWidget* parent) = 0;
};
