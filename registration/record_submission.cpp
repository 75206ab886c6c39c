#include "record_submission.h"

#include "avisero.h"
#include "core/console.h"
#include "core/image_loader.h"
#include "core/photo.h"
#include "core/registration_mode.h"
#include "core/upload.h"
#include "ui/app_context.h"

#include <QFile>

namespace {
QString exito(const QString& palabra) {
    return QStringLiteral("Tu ") + palabra + QStringLiteral(" se registró correctamente");
}
} // namespace

RecordSubmission::RecordSubmission(AppContext& context, const RegistrationMode& mode,
                                   SubmissionHost& host, QWidget* screen, QObject* parent)
    : QObject(parent), m_context(context), m_mode(mode), m_host(host), m_screen(screen) {
    if (m_mode.upload() == RegistrationMode::Upload::Multipart)
        m_uploader = new MultipartUploader(context.client, this);
}

void RecordSubmission::answer(const QString& palabra, const RecordData& record,
                              const QString& text) {
    if (text == QLatin1String("1")) {
        // The notice opens above the message when its answer comes.
        avisero(m_context, record.usuario, record.kind, m_screen,
                [this](const QString& mensaje) { m_host.showMessage(mensaje); });
        m_host.showMessage(exito(palabra));
    } else {
        m_host.showMessage(text);
    }
}

void RecordSubmission::subir_imagen(const QString& palabra, const RecordData& record,
                                    const QString& ruta) {
    // The confirmation dialog is already closed.
    m_host.showLoading();
    // The name the service knows the photo by, not the file's own.
    const QString nombre = photo::kFileName;

    auto fallo = [this, ruta](const QString& descripcion) {
        m_context.console.line(descripcion);
        QFile::remove(ruta);
        m_host.dropPhoto();
        m_host.hideLoading();
        m_host.showMessage(descripcion);
    };

    // Posted with no time-out, and tied to this object: gone before the answer, it hears
    // nothing of it.
    m_uploader->uploadRecord(m_mode, record, ruta, this,
                             [this, palabra, ruta, nombre, record, fallo](UploadAnswer respuesta) {
                                 if (!m_host.submissionActive())
                                     return;
                                 if (!respuesta.ok) {
                                     fallo(respuesta.error);
                                     return;
                                 }
                                 m_host.hideLoading();
                                 const QString& text = respuesta.text;
                                 if (m_mode.answerOnConsole)
                                     m_context.console.line(QStringLiteral("Respuesta:") + text);
                                 answer(palabra, record, text);
                                 m_context.console.line(nombre);
                                 m_host.startAgain(); // not waited for
                                 m_context.images.clear();
                                 QFile archivo(ruta);
                                 if (archivo.exists() && !archivo.remove()) {
                                     fallo(ruta + QStringLiteral(": ") + archivo.errorString());
                                     return;
                                 }
                                 m_host.dropPhoto();
                             });
}

void RecordSubmission::subir_registro(const QString& palabra, const RecordData& record) {
    m_host.showLoading();

    auto fallo = [this](const QString& descripcion) {
        m_host.hideLoading();
        m_context.console.line(kHttpConnectionError);
        m_host.showMessage(m_mode.genericFailure ? kHttpConnectionError : descripcion);
    };

    m_context.client.postForm(
        paths::uploadMedia, recordFields(m_mode, record), true, this,
        [this, palabra, record, fallo](HttpResult result) {
            if (!m_host.submissionActive())
                return;
            if (result.outcome == HttpResult::Outcome::TimedOut) {
                m_host.hideLoading();
                m_context.console.line(kConnectionTimeout);
                m_host.showMessage(kConnectionTimeout);
                return;
            }
            if (!result.answered()) {
                fallo(result.error.isEmpty() ? kHttpConnectionError : result.error);
                return;
            }
            // The status is not examined: whatever the service says is shown.
            const std::optional<QString> cuerpo = decodeText(result.body, result.contentType);
            if (!cuerpo) {
                fallo(QStringLiteral("La respuesta del servicio no se pudo leer con su juego de "
                                     "caracteres."));
                return;
            }
            m_context.console.line(QStringLiteral("Response status: %1").arg(result.status));
            m_context.console.line(QStringLiteral("Response body: ") + *cuerpo);
            if (m_mode.overlayOffOnAnswer)
                m_host.hideLoading();
            answer(palabra, record, *cuerpo);
        });
}
