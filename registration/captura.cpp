// The capture step of the photo modes: the tap's picture becomes the held photo "captura.png".

#include "core/photo.h"
#include "core/platform/folder_service.h"
#include "pantalla_registro.h"
#include "ui/app_context.h"
#include "ui/platform/camera_service.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <QTimer>

namespace {
// How long the overlay lies over the screen before the picture is taken.
constexpr int kEsperaFoto = 500;

// Decoding a full-resolution capture, scaling it and encoding the PNG take far longer than a
// frame: they run on a worker thread, on values only, and hand back the written file. A frame
// that the camera has already decoded needs no decoding.
photo::SavedPhoto prepararEnSegundoPlano(const CapturedPicture& captura, const QString& carpeta) {
    const photo::LoadedImage picture = captura.frame.isNull()
                                           ? photo::loadImage(captura.bytes)
                                           : photo::LoadedImage{captura.frame, QString()};
    if (!picture.ok())
        return {QString(), picture.error};
    return photo::saveUiImageAsFile(picture.image, carpeta);
}
} // namespace

void PantallaRegistro::foto(const QString& palabra, Navigator& context) {
    // Shown at once, within the tap: a second click or key press already lands on the overlay.
    mostrar_loading();
    QTimer::singleShot(kEsperaFoto, this, [this, palabra, nav = QPointer<Navigator>(&context)] {
        tomarFoto(palabra, nav);
    });
}

void PantallaRegistro::tomarFoto(const QString& palabra, QPointer<Navigator> context) {
    if (!enPila())
        return;
    CameraController* controller = m_estado.macOSController;
    if (!controller) {
        falloFoto(QStringLiteral("No hay ninguna cámara abierta."));
        return;
    }
    controller->takePicture(this, [this, palabra, context](CapturedPicture captura, QString error) {
        if (!enPila())
            return;
        if (!error.isEmpty()) {
            falloFoto(error);
            return;
        }
        if (captura.isEmpty()) {
            falloFoto(QStringLiteral("La cámara no entregó ninguna imagen."));
            return;
        }
        prepararFoto(captura, palabra, context);
    });
}

void PantallaRegistro::prepararFoto(const CapturedPicture& captura, const QString& palabra,
                                    QPointer<Navigator> context) {
    // The temporary folder is asked for at each capture.
    const QString carpeta = m_context.folder ? m_context.folder->temporaryPath() : QString();
    // The watcher belongs to the screen: a screen destroyed meanwhile never hears the result,
    // and one that has left the stack drops it.
    auto* watcher = new QFutureWatcher<photo::SavedPhoto>(this);
    connect(watcher, &QFutureWatcher<photo::SavedPhoto>::finished, this,
            [this, watcher, palabra, context] {
                const photo::SavedPhoto saved = watcher->result();
                watcher->deleteLater();
                if (!enPila())
                    return;
                if (!saved.ok()) {
                    falloFoto(saved.error);
                    return;
                }
                quitar_loading();
                m_estado.fotoRetenida = saved.path;
                ++m_estado.capturas;
                redibujar(); // the box now shows the photo
                if (context)
                    enviar_registro(palabra, *context);
            });
    m_preparacion = QtConcurrent::run(prepararEnSegundoPlano, captura, carpeta);
    watcher->setFuture(m_preparacion);
}

void PantallaRegistro::falloFoto(const QString& error) {
    // The held photo stays as it was and nothing is sent.
    quitar_loading();
    mensaje_final(QStringLiteral("Error al tomar la foto: ") + error);
}
