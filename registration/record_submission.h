#pragma once

#include <QObject>
#include <QString>

struct AppContext;
struct RecordData;
struct RegistrationMode;
class MultipartUploader;
class QWidget;

// What sending a record asks of the screen that sends it.
class SubmissionHost {
public:
    // Whether answers may still be used (the screen still lies in the stack).
    virtual bool isOnStack() const = 0;
    virtual void mostrar_loading() = 0;
    virtual void hideLoading() = 0;
    // The message dialog of the screen's mode.
    virtual void mensaje_final(const QString& text) = 0;
    // Drops the held photo; the box shows the live camera again.
    virtual void dropPhoto() = 0;
    // Runs the start step of the photo modes again (the camera, and the position in Completo).
    virtual void inicio() = 0;

protected:
    // Copied only as a part of what implements it: never sliced through this interface.
    SubmissionHost() = default;
    SubmissionHost(const SubmissionHost&) = default;
    SubmissionHost& operator=(const SubmissionHost&) = default;
    ~SubmissionHost() = default;
};

// Sending a confirmed record to subir_media.php in the form of its mode, handling the answer,
// and starting the notice request after an accepted one.
class RecordSubmission : public QObject {
    Q_OBJECT
public:
    // `screen` ties the notice request to the screen (nullptr: to the stack).
    RecordSubmission(AppContext& context, const RegistrationMode& mode, SubmissionHost& host,
                     QWidget* screen, QObject* parent = nullptr);

    // Photo modes: uploads the record with the photo at `path` as a multipart body, without a
    // time-out. The photo file is removed and dropped after a failure, and after an answer in
    // the modes that start again then.
    void subir_imagen(const QString& word, const RecordData& record, const QString& path);
    // Modes without photo: posts the record as a form, with the 90-second time-out in the modes
    // that have it; the status is not examined and the body is the answer.
    void subir_registro(const QString& word, const RecordData& record);

    MultipartUploader* uploader() const { return m_uploader; }

private:
    // "1": the success message and the notice request; any other text is shown as it is.
    void answer(const QString& word, const RecordData& record, const QString& text);

    AppContext& m_context;
    const RegistrationMode& m_mode;
    SubmissionHost& m_host;
    QWidget* m_screen;
    MultipartUploader* m_uploader = nullptr;
};
