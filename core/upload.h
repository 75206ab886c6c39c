#pragma once

#include "core/platform/geolocation_service.h"
#include "core/registration_mode.h"
#include "core/service_client.h"

#include <functional>
#include <memory>
#include <optional>
#include <QObject>
#include <QString>

// The record that goes to subir_media.php, and the answer of the multipart upload.

// What the registration screen holds for one record.
struct RecordData {
    QString usuario;                     // value1: employee identifier
    std::optional<GeoPosition> position; // value2, value3: the held position (location modes)
    QString kind;                        // value4: registration kind code, "1" or "2"
    QString sucursal;                    // value6: branch identifier
    QString modeCode;                    // value7: mode code as stored, sent back unchanged
};

// The seven fields "value1" to "value7", in order. The location fields carry the held position
// in the location modes, and the mode's noPosition text while there is none ("" in Completo,
// "null" in SinFoto); they are always empty in the other modes. "value5" is always empty.
FormFields recordFields(const RegistrationMode& mode, const RecordData& record);

// A parameter of a part's Content-Disposition between double quotes. What passes as it is:
// printable ASCII but the quote, the backslash and "%", and UTF-8 beyond ASCII, as browsers
// send it; every other byte is written as %HH (upper case), as browsers write the quote and the
// line breaks. So the value never leaves its quotes or its header line, whether the service
// reads backslashes as escapes or not, and percent-decoding what lies between the quotes gives
// back the value's UTF-8.
QByteArray quotedParameter(const QString& value);

// `form-data; name="…"`, and `; filename="…"` when `fileName` is not null.
QByteArray formDataDisposition(const QString& name, const QString& fileName = QString());

// A multipart body ready to post, or why it could not be built.
struct MultipartBody {
    QList<FormPart> parts;
    QString fileName; // file name of the photo part: "captura.png"
    QString error;    // empty when built
    bool ok() const { return !parts.isEmpty(); }
};

// multipart/form-data: a text part per field of recordFields, in order, then the part
// "file" with the file name "captura.png" (whatever the file at `photoPath` is called),
// Content-Type application/octet-stream and the file's bytes as they are on disk now (read into
// memory here, so a later rewrite of the file changes nothing). A file that cannot be read gives
// the file system's error and no parts.
MultipartBody multipartBody(const RegistrationMode& mode, const RecordData& record,
                            const QString& photoPath);

// The text of a multipart upload's answer, or its failure.
using MultipartAnswer = ServiceAnswer<QString>;

// The answer as the uploader delivers it: a failed request or a status outside 200-299 is a
// failure ("El servicio respondió con el estado 500"); a body declared as JSON
// (application/json or any "+json" type) is decoded and written back as text (see
// jsonPlainText: the number 1 reads "1"), and a JSON body that does not decode is a failure;
// any other body is read as UTF-8 with malformed bytes replaced.
MultipartAnswer readMultipartAnswer(const HttpResult& result);

// The screen's uploader of records with a photo. Posts without a time-out and answers once,
// on the event loop, unless `context` is gone first.
class MultipartUploader : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(MultipartAnswer)>;

    explicit MultipartUploader(ServiceClient& client, QObject* parent = nullptr);

    // Posts a built body to a path of the service host.
    void send(const QString& path, const QList<FormPart>& body, QObject* context, Done done);
    // Builds the record's body (reading the photo file now) and posts it to subir_media.php.
    // A body that cannot be built is answered as a failure with its error, on the event loop.
    void uploadRecord(const RegistrationMode& mode, const RecordData& record,
                      const QString& photoPath, QObject* context, Done done);

private:
    ServiceClient& m_client;
};
