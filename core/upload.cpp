/*
 * Builds the multipart post for one registration record and turns the service's reply into text or
 * a failure. uploadRecord has multipartBody read the photo and gather the parts, taking the text
 * values from recordFields and the part headers from formDataDisposition; send then posts them and
 * passes the result through readMultipartAnswer to the callback. The whole body exists before
 * anything is posted, so an unreadable photo ends the upload without a request. The uploader keeps
 * only a reference to its client, which must outlive it.
 */
#include "upload.h"

#include "coordinates.h"
#include "json_text.h"
#include "photo.h"

#include <QFile>
#include <QPointer>
#include <QTimer>

FormFields recordFields(const RegistrationMode& mode, const RecordData& record) {
    // Both texts stay empty in a mode without location; their fields are still sent, so the list
    // keeps its seven entries.
    QString latitudeText;
    QString longitudeText;
    if (mode.location) {
        if (record.position) {
            latitudeText = coordinateText(record.position->latitude);
            longitudeText = coordinateText(record.position->longitude);
        } else {
            latitudeText = longitudeText = mode.noPosition;
        }
    }
    return {
        {QStringLiteral("value1"), record.usuario},  {QStringLiteral("value2"), latitudeText},
        {QStringLiteral("value3"), longitudeText},   {QStringLiteral("value4"), record.kind},
        {QStringLiteral("value5"), QString()},       {QStringLiteral("value6"), record.sucursal},
        {QStringLiteral("value7"), record.modeCode},
    };
}

QByteArray quotedParameter(const QString& value) {
    QByteArray quoted;
    quoted.reserve(value.size() + 2);
    quoted += '"';
    const QByteArray utf8 = value.toUtf8();
    for (const char c : utf8) {
        // Plain char may be signed: without the cast, UTF-8 bytes from 0x80 up would compare as
        // negative and fail both ranges below.
        const uchar byte = uchar(c);
        // Printable ASCII but the quote, the backslash and the percent sign; UTF-8 beyond ASCII
        // as browsers send it. Everything else as %HH.
        const bool passes =
            (byte >= 0x20 && byte < 0x7f && byte != '"' && byte != '\\' && byte != '%') ||
            byte >= 0x80;
        if (passes) {
            quoted += c;
        } else {
            quoted += '%';
            // Padding keeps two digits for small bytes: a line feed gives "a", then "0a", then
            // "0A", so it is written as %0A, while a quote becomes %22.
            quoted += QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
        }
    }
    quoted += '"';
    return quoted;
}

QByteArray formDataDisposition(const QString& name, const QString& fileName) {
    QByteArray disposition = "form-data; name=" + quotedParameter(name);
    // Null and empty differ here: an empty but non-null name still writes filename="", while the
    // text fields leave the argument out and get no filename at all.
    if (!fileName.isNull())
        disposition += "; filename=" + quotedParameter(fileName);
    return disposition;
}

namespace {
bool isJsonType(const QByteArray& contentType) {
    // Parameters and case are dropped before comparing, so "Application/JSON; charset=utf-8"
    // counts as JSON. An empty header still splits into one empty piece, so first() is valid.
    const QByteArray type = contentType.split(';').first().trimmed().toLower();
    return type == "application/json" || type.endsWith("+json");
}
} // namespace

MultipartBody multipartBody(const RegistrationMode& mode, const RecordData& record,
                            const QString& photoPath) {
    MultipartBody result;
    QFile file(photoPath);
    if (photoPath.isEmpty()) {
        result.error = QStringLiteral("No hay una foto para enviar.");
        return result;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = photoPath + QStringLiteral(": ") + file.errorString();
        return result;
    }
    const QByteArray bytes = file.readAll();
    // readAll has no failure result of its own; without this check a read error midway would pass
    // as a shorter photo.
    if (file.error() != QFileDevice::NoError) {
        result.error = photoPath + QStringLiteral(": ") + file.errorString();
        return result;
    }

    QList<FormPart> parts;
    for (const auto& [name, value] : recordFields(mode, record))
        parts.append({formDataDisposition(name), {}, value.toUtf8()});
    // The service knows the photo as "captura.png", whatever the file's own name.
    result.fileName = photo::kFileName;
    parts.append({formDataDisposition(QStringLiteral("file"), result.fileName),
                  "application/octet-stream", bytes});
    result.parts = std::move(parts);
    return result;
}

MultipartAnswer readMultipartAnswer(const HttpResult& result) {
    const ServiceAnswer<QByteArray> body = readBody(result, StatusRule::SuccessOnly);
    if (!body.ok())
        return body.failure();
    // The declared type decides, not the content: a text/plain body holding {"a":1} is returned
    // unparsed.
    if (!isJsonType(result.contentType))
        return QString::fromUtf8(body.value()); // malformed bytes become U+FFFD
    QString parseError;
    const std::optional<QJsonValue> value = parseJsonValue(body.value(), &parseError);
    if (!value)
        return ServiceFailure::content(
            QStringLiteral("La respuesta JSON del servicio no es válida: ") + parseError);
    return jsonPlainText(*value);
}

MultipartUploader::MultipartUploader(ServiceClient& client, QObject* parent)
    : QObject(parent), m_client(client) {}

void MultipartUploader::send(const QString& path, const QList<FormPart>& body, QObject* context,
                             Done done) {
    m_client.postMultipart(
        path, body, Timing::Untimed, context ? context : this,
        [done = std::move(done)](HttpResult result) { done(readMultipartAnswer(result)); });
}

void MultipartUploader::uploadRecord(const RegistrationMode& mode, const RecordData& record,
                                     const QString& photoPath, QObject* context, Done done) {
    MultipartBody built = multipartBody(mode, record, photoPath);
    if (!built.ok()) {
        const ServiceFailure failure{ServiceFailure::Cause::Request, built.error};
        // The zero timer defers the callback until control is back in the event loop, so it never
        // runs inside this call, and Qt drops it if the receiver is destroyed first.
        QTimer::singleShot(0, context ? context : this,
                           [failure, done = std::move(done)] { done(failure); });
        return;
    }
    send(paths::uploadMedia, built.parts, context, std::move(done));
}
