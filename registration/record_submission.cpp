#include "record_submission.h"

#include "avisero.h"
#include "core/console.h"
#include "core/image_loader.h"
#include "core/photo.h"
#include "core/registration_mode.h"
#include "core/service_answer.h"
#include "core/upload.h"
#include "ui/app_context.h"
#include "ui/app_lifecycle.h"

#include <QFile>

namespace {
QString successText(const QString& word) {
    return QStringLiteral("Tu ") + word + QStringLiteral(" se registró correctamente");
}

// What a failure shows: its text, and, when the record had gone out whole before it (no answer
// in time, the connection broken after sending, an answer cut off), that the service may have
// stored it, so that the employee looks before sending it again.
QString failureMessage(const ServiceFailure& failure, const QString& text) {
    if (!failure.requestSent)
        return text;
    return text + QStringLiteral("\nPuede que el registro se haya guardado: revise Historia antes "
                                 "de intentarlo de nuevo.");
}
} // namespace

RecordSubmission::RecordSubmission(AppContext& context, const RegistrationMode& mode,
                                   SubmissionHost& host, QWidget* screen, QObject* parent)
    : QObject(parent), m_context(context), m_mode(mode), m_host(host), m_screen(screen) {
    if (m_mode.upload() == RegistrationMode::Upload::Multipart)
        m_uploader = new MultipartUploader(context.client, this);
}

void RecordSubmission::answer(const QString& word, const RecordData& record, const QString& text) {
    if (text == QLatin1String("1")) {
        // The notice opens above the message when its answer comes.
        avisero(m_context, record.usuario, record.kind, m_screen,
                [this](const QString& failure) { m_host.mensaje_final(failure); });
        m_host.mensaje_final(successText(word));
    } else {
        m_host.mensaje_final(text);
    }
}

void RecordSubmission::subir_imagen(const QString& word, const RecordData& record,
                                    const QString& path) {
    // The confirmation dialog is already closed.
    m_host.mostrar_loading();
    // The name the service knows the photo by, not the file's own.
    const QString fileName = photo::kFileName;

    auto fail = [this, path](const QString& description, const QString& message) {
        m_context.console.line(description);
        QFile::remove(path);
        m_host.dropPhoto();
        m_host.hideLoading();
        m_host.mensaje_final(message);
    };

    // Posted with no time-out, and tied to this object: gone before the answer, it hears
    // nothing of it. Until the answer, a close of the window waits for it.
    m_uploader->uploadRecord(
        m_mode, record, path, this,
        [this, word, path, fileName, record, fail,
         inFlight = m_context.lifecycle.recordInFlight()](MultipartAnswer reply) {
            inFlight->end();
            if (!m_host.isOnStack())
                return;
            if (!reply.ok()) {
                const QString text = reply.failure().text();
                fail(text, failureMessage(reply.failure(), text));
                return;
            }
            m_host.hideLoading();
            const QString& text = reply.value();
            if (m_mode.answerOnConsole)
                m_context.console.line(QStringLiteral("Respuesta:") + text);
            answer(word, record, text);
            m_context.console.line(fileName);
            m_host.inicio(); // not waited for
            m_context.images.clear();
            QFile file(path);
            if (file.exists() && !file.remove()) {
                const QString description = path + QStringLiteral(": ") + file.errorString();
                fail(description, description);
                return;
            }
            m_host.dropPhoto();
        });
}

void RecordSubmission::subir_registro(const QString& word, const RecordData& record) {
    m_host.mostrar_loading();

    m_context.client.postForm(
        paths::uploadMedia, recordFields(m_mode, record), Timing::Timed, this,
        [this, word, record, inFlight = m_context.lifecycle.recordInFlight()](HttpResult result) {
            inFlight->end();
            if (!m_host.isOnStack())
                return;
            // The status is not examined: whatever the service says is shown.
            const ServiceAnswer<ServiceText> reply = readText(
                result, QStringLiteral("La respuesta del servicio no se pudo leer con su juego de "
                                       "caracteres."));
            if (!reply.ok()) {
                const ServiceFailure& failure = reply.failure();
                m_host.hideLoading();
                writeFailureLines(m_context.console, failure);
                m_host.mensaje_final(failureMessage(
                    failure, m_mode.genericFailure ? failure.sentinel() : failure.text()));
                return;
            }
            writeAnswerLines(m_context.console, reply.value());
            if (m_mode.overlayOffOnAnswer)
                m_host.hideLoading();
            answer(word, record, reply->body);
        });
}
