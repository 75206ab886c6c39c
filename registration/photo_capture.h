#pragma once

#include "core/photo.h"

#include <functional>
#include <QFuture>
#include <QObject>

struct AppContext;
struct CapturedPicture;
class CameraController;

// The capture step of the photo modes (Completo, SinUbicacion): the first camera to open, and
// the tap's picture prepared as a photo file of its own in the temporary folder.
class PhotoCapture : public QObject {
    Q_OBJECT
public:
    // `camera` gives the controller of the camera the preview has open at the moment of the
    // picture. `active` tells whether an answer may still be used: once it says no, answers are
    // dropped and nothing more is started.
    PhotoCapture(AppContext& context, std::function<CameraController*()> camera,
                 std::function<bool()> active, QObject* parent = nullptr);
    // A photo still being prepared is removed as soon as it is written; so is one prepared after
    // `active` has said no.
    ~PhotoCapture() override;

    // Lists the cameras; `first` runs with the first identifier, if there is one. A failure goes
    // to the log of unhandled errors.
    void listCameras(std::function<void(QString id)> first);

    // After a short wait that lets the loading overlay settle, takes the picture and prepares
    // the photo file: decoding, scaling, encoding and writing run on a worker thread, whose
    // result comes back through a watcher owned by this object. `done` runs once with the file's
    // path or the failure's text (no camera open, the camera's error, an empty picture, a
    // picture that cannot be decoded or written).
    void capture(std::function<void(photo::SavedPhoto)> done);

private:
    void take(std::function<void(photo::SavedPhoto)> done);
    void prepare(const CapturedPicture& captured, std::function<void(photo::SavedPhoto)> done);

    AppContext& m_context;
    std::function<CameraController*()> m_camera;
    std::function<bool()> m_active;
    QFuture<photo::SavedPhoto> m_preparation;
};
