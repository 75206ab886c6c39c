// Sending a record: the confirmation, the upload of each mode, the answer and the message.

#include "avisero.h"
#include "core/console.h"
#include "core/image_loader.h"
#include "core/upload.h"
#include "pantalla_registro.h"
#include "ui/app_context.h"
#include "ui/modal_dialog.h"

#include <QFile>
#include <QTimer>

namespace {
const QString kTitulo = QStringLiteral("Quelvan Desktop");
const QString kAceptar = QStringLiteral("Aceptar");
const QString kCancelar = QStringLiteral("Cancelar");
// After the message's "Aceptar" the form modes remove an overlay still shown this much later.
constexpr int kRetiroCarga = 250;

// With palabra "entrada" the text is "Tu entrada se registró correctamente".
QString exito(const QString& palabra) {
    return QStringLiteral("Tu ") + palabra + QStringLiteral(" se registró correctamente");
}
} // namespace

// Copies the screen's state into a value. Both uploads take it once before posting and use the
// same copy for avisero after the answer, so the notice concerns the record that was sent even if
// the state has changed since. Without m_modo.location, posicion keeps its default.
DatosRegistro PantallaRegistro::datosRegistro() const {
    DatosRegistro datos;
    datos.usuario = m_estado.usuario;
    if (m_modo.location)
        datos.posicion = m_estado.posicion; // read now: a position received meanwhile counts
    datos.tipo = m_estado.tipoRegistro ? m_estado.tipoRegistro->codigo : QString();
    datos.sucursal = m_estado.sucursal;
    datos.tipoChecador = m_estado.tipoChecador;
    return datos;
}

// Forgets the path and redraws, which brings the live picture back. The file itself is not
// touched; callers that want it gone delete it themselves.
void PantallaRegistro::soltarFoto() {
    m_estado.fotoRetenida.clear();
    redibujar();
}

void PantallaRegistro::enviar_registro(const QString& palabra, Navigator& context) {
    if (!enPila())
        return;
    quitar_loading();
    // The screen and the navigator can both be destroyed while the dialog is open, so the handler
    // holds guarded pointers and tests them before use.
    QPointer<PantallaRegistro> self(this);
    QPointer<Navigator> nav(&context);
    // The dialog is closed before its handler runs; only its buttons close it.
    showModalDialog(context, kTitulo, QStringLiteral("Realmente quieres registrar tu ") + palabra,
                    {kAceptar, kCancelar}, false, [self, nav, palabra](int boton) {
                        if (!self || !nav)
                            return;
                        // 0 is the position of kAceptar in the button list; any other value counts
                        // as a cancellation.
                        if (boton == 0) {
                            if (self->m_modo.upload == RegistrationMode::Upload::Multipart)
                                self->subir_imagen(palabra, *nav);
                            else
                                self->subir_registro(palabra, *nav);
                            return;
                        }
                        // Nothing is sent; the photo file stays until the next capture.
                        self->quitar_loading();
                        // In the other modes the photo stays held and in view after a
                        // cancellation.
                        if (self->m_modo.cancelDropsPhoto)
                            self->soltarFoto();
                    });
}

void PantallaRegistro::subir_imagen(const QString& palabra, Navigator&) {
    // The confirmation dialog is already closed.
    mostrar_loading();
    // The path is copied because fotoRetenida may be cleared before the answer; the handlers
    // delete the file through this copy.
    const QString ruta = m_estado.fotoRetenida;
    const QString nombre = nombreArchivo(ruta);
    const DatosRegistro datos = datosRegistro();

    // Common end of a failed upload: the file is deleted and the photo released, so another
    // attempt needs a new capture. It captures ruta by value and is itself copied into the answer
    // handler, which runs after this method has returned.
    auto fallo = [this, ruta](const QString& descripcion) {
        m_context.console.line(descripcion);
        QFile::remove(ruta);
        soltarFoto();
        quitar_loading();
        mensaje_final(descripcion);
    };

    // Posted with the screen as context and no time-out: a screen gone before the answer
    // hears nothing of it.
    m_uploader->subirRegistro(
        m_modo, datos, ruta, this,
        [this, palabra, ruta, nombre, datos, fallo](RespuestaMultipart respuesta) {
            if (!enPila())
                return;
            if (!respuesta.ok) {
                fallo(respuesta.error);
                return;
            }
            quitar_loading();
            const QString& texto = respuesta.texto;
            if (m_modo.answerOnConsole)
                m_context.console.line(QStringLiteral("Respuesta:") + texto);
            // The text is compared whole: exactly "1" means registered, and anything else is shown
            // to the user as the service's message.
            if (texto == QLatin1String("1")) {
                // The notice opens above the message when its answer comes.
                avisero(m_context, datos.usuario, datos.tipo, this,
                        [this](const QString& mensaje) { mensaje_final(mensaje); });
                mensaje_final(exito(palabra));
            } else {
                mensaje_final(texto);
            }
            if (m_modo.fileNameOnConsole)
                m_context.console.line(nombre);
            // Modes that stop here keep the photo held and its file on disk.
            if (!m_modo.startsAgainAfterAnswer)
                return;
            inicio(); // not waited for: it reselects the camera (and the position in Completo)
            m_context.images.clear();
            // A file that is already gone is no error. When deletion fails, fallo releases the
            // photo itself, hence the return before soltarFoto.
            QFile archivo(ruta);
            if (archivo.exists() && !archivo.remove()) {
                fallo(ruta + QStringLiteral(": ") + archivo.errorString());
                return;
            }
            soltarFoto();
        });
}

void PantallaRegistro::subir_registro(const QString& palabra, Navigator&) {
    mostrar_loading();
    const DatosRegistro datos = datosRegistro();

    // The console gets the general connection text in every case, while the user sees the specific
    // description unless the mode sets genericFailure. Unlike the failure path of subir_imagen, it
    // leaves the held photo alone.
    auto fallo = [this](const QString& descripcion) {
        quitar_loading();
        m_context.console.line(kHttpConnectionError);
        mensaje_final(m_modo.genericFailure ? kHttpConnectionError : descripcion);
    };

    m_context.client.postForm(
        paths::subirMedia, camposRegistro(m_modo, datos), m_modo.timesOut, this,
        [this, palabra, datos, fallo](HttpResult result) {
            if (!enPila())
                return;
            // A time-out has its own text and bypasses fallo, so genericFailure does not alter it.
            if (result.outcome == HttpResult::Outcome::TimedOut) {
                quitar_loading();
                m_context.console.line(kConnectionTimeout);
                mensaje_final(kConnectionTimeout);
                return;
            }
            if (!result.answered()) {
                fallo(result.error.isEmpty() ? kHttpConnectionError : result.error);
                return;
            }
            // The status is not examined: whatever the service says is shown.
            const std::optional<QString> cuerpo = decodeText(result.body, result.contentType);
            // No value means the bytes could not be decoded; without this test the code below
            // would dereference an empty optional.
            if (!cuerpo) {
                fallo(QStringLiteral("La respuesta del servicio no se pudo leer con su juego de "
                                     "caracteres."));
                return;
            }
            if (m_modo.statusOnConsole) {
                m_context.console.line(QStringLiteral("Response status: %1").arg(result.status));
                m_context.console.line(QStringLiteral("Response body: ") + *cuerpo);
            }
            // If this flag is off, the overlay is still up when the message opens, and
            // mensaje_final takes it away if messageClearsOverlay is set.
            if (m_modo.overlayOffOnAnswer)
                quitar_loading();
            if (*cuerpo == QLatin1String("1")) {
                avisero(m_context, datos.usuario, datos.tipo, this,
                        [this](const QString& mensaje) { mensaje_final(mensaje); });
                mensaje_final(exito(palabra));
            } else {
                mensaje_final(*cuerpo);
            }
        });
}

// Shows the closing message of an upload, a notice or a failed capture. Answers may come late, so
// a screen that has left the stack shows nothing.
void PantallaRegistro::mensaje_final(const QString& texto) {
    if (!enPila())
        return;
    // Copied so that the handler can test it without reaching into the screen.
    const bool retira = m_modo.messageClearsOverlay;
    if (retira)
        quitar_loading();
    QPointer<PantallaRegistro> self(this);
    showModalDialog(m_context.navigator, kTitulo, texto, {kAceptar}, false, [self, retira](int) {
        if (!self || !retira)
            return;
        PantallaRegistro* pantalla = self;
        // The screen is the timer's context, so its destruction within the 250 ms cancels the call
        // and the plain pointer is never used afterwards.
        QTimer::singleShot(kRetiroCarga, pantalla, [pantalla] {
            pantalla->quitar_loading();
            pantalla->redibujar();
        });
    });
}
