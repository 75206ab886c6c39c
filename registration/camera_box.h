#pragma once

#include <QColor>
#include <QFrame>
#include <QPointer>

class CameraController;
class CameraPreview;
class CameraService;
class Console;
class HeldPhoto;
class QLabel;
class QToolButton;

// The camera box of the photo modes: the live picture of the camera, fitted whole into a box
// with rounded corners, and the round camera button over its lower right corner. While a photo
// is held, the box makes room for it instead of the live picture.
class CameraBox : public QFrame {
    Q_OBJECT
public:
    static constexpr int radius = 10;
    static constexpr int buttonDiameter = 40;
    static constexpr int buttonMargin = 8;

    CameraBox(CameraService* camera, const QColor& background, Console& console,
              QWidget* parent = nullptr);

    // The camera to open; "" lets the camera service choose. Called at every redraw: the same
    // identifier again does nothing, a changed one reopens the preview on that camera.
    void setCameraId(const QString& id);
    // The held photo's path; "" goes back to the live picture. The photo is read from the file
    // again when the path or the capture count changes (each capture rewrites the same path).
    void setHeldPhoto(const QString& path, int capture = 0);

    QColor background() const { return m_background; }

signals:
    // The preview has opened a camera.
    void controllerReady(CameraController* controller);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showUnavailable();
    void updateView();

    Console& m_console;
    QColor m_background;
    QPointer<CameraPreview> m_preview;
    QLabel* m_unavailableLabel;
    // Where the held photo is drawn.
    HeldPhoto* m_photoArea;
    QToolButton* m_button;
    QString m_heldPhoto;
    int m_capture = 0;
    QString m_cameraId;
    bool m_cameraIdSet = false;
    bool m_unavailable = false;
};
