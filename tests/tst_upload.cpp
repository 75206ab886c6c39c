// The record as it leaves the app: the fields of each mode on the wire, the multipart body with
// the photo, the text of the multipart answer, and the coordinates as decimal text.

#include "client_fixture.h"
#include "core/coordinates.h"
#include "core/photo.h"
#include "core/service_client.h"
#include "core/upload.h"
#include "form_fields.h"
#include "network/curl_http_transport.h"
#include "service_server.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <QFile>
#include <QHttpMultiPart>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

// Runs the upload code against a local HTTP server and checks both the bytes the server received
// and the answer handed back. Qt Test calls the slots one by one, with init and cleanup around
// them, and a slot with a matching _data function runs once per row. An upload test sets the
// canned response first, starts the upload, waits on the event loop until the callback fills a
// local optional, and only then looks at the answer or the recorded request. The coordinate and
// quoting tests call plain functions and need no request.
Q_DECLARE_METATYPE(TestHttpServer::Response::Mode)

namespace {
// The space, the accent, "&" and "=" are the characters a form body has to escape, so a missing
// escape would split or change value1.
const QString kUsuario = QStringLiteral("ana pérez&=1");

// The seven fields in the order they must be sent; the callers compare by position, so reordering
// this list breaks them. value4 and value6 match the "2" and "7" that eachModeSendsItsFields puts
// in its record, and value5 is expected to be present but empty.
FormFields expectedFields(const QString& value2, const QString& value3, const QString& mode) {
    return {{QStringLiteral("value1"), kUsuario},  {QStringLiteral("value2"), value2},
            {QStringLiteral("value3"), value3},    {QStringLiteral("value4"), QStringLiteral("2")},
            {QStringLiteral("value5"), QString()}, {QStringLiteral("value6"), QStringLiteral("7")},
            {QStringLiteral("value7"), mode}};
}

// Reads a decimal text back as a double, bit for bit.
bool readsBackAs(const QString& text, double value) {
    // Keeps the bytes alive while from_chars works on pointers into them. A character outside
    // Latin-1 turns into "?", which then fails to parse.
    const QByteArray bytes = text.toLatin1();
    double back = 0;
    const auto result = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), back);
    // The parse must also consume the whole text, so "19.0x" is refused although it starts with a
    // number. Comparing the bytes instead of using == tells -0.0 from 0.0.
    return result.ec == std::errc() && result.ptr == bytes.constData() + bytes.size() &&
           std::memcmp(&back, &value, sizeof value) == 0;
}
} // namespace

class TestUpload : public QObject, private ClientFixture {
    Q_OBJECT

private slots:
    // Runs before every test function and every data row, which is why a test can expect exactly
    // one recorded request or none.
    void init();
    void cleanup();

    void eachModeSendsItsFields_data();
    void eachModeSendsItsFields();
    void thePhotoIsSentAsItWasOnDiskWhenTheBodyWasBuilt();
    void aMissingPhotoIsAFailureAndNothingIsSent();
    void multipartAnswerText_data();
    void multipartAnswerText();
    void aRefusedUploadIsAFailure();
    void coordinates_data();
    void coordinates();
    void quotedNames_data();
    void quotedNames();

private:
    QString writePhoto();

    std::unique_ptr<QTemporaryDir> tmp;
};

void TestUpload::init() {
    tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(tmp->isValid());
    // Sets up the server and client that the tests use, so the listening check has to come after
    // it. A failed check here makes Qt Test skip the test function.
    startClient();
    QVERIFY(server->isListening());
}

void TestUpload::cleanup() {
    // The client stops before the folder goes; destroying the QTemporaryDir deletes the directory
    // together with the photo in it.
    stopClient();
    tmp.reset();
}

// Saves a plain opaque image into the temporary folder and returns its path. Tests that read the
// file back check first that the path is not empty.
QString TestUpload::writePhoto() {
    QImage capture(1920, 1080, QImage::Format_RGB32);
    capture.fill(0xFF1E88E5);
    const photo::SavedPhoto saved = photo::saveUiImageAsFile(capture, tmp->path());
    return saved.path;
}

void TestUpload::eachModeSendsItsFields_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("withPosition");
    QTest::addColumn<QString>("value2");
    QTest::addColumn<QString>("value3");

    // Without a position the two modes differ: code 1 sends empty coordinates, while code 2 sends
    // the word "null".
    QTest::newRow("Completo, position") << "1" << true << "19.4326"
                                        << "-99.0";
    QTest::newRow("Completo, none yet") << "1" << false << ""
                                        << "";
    QTest::newRow("SinFoto, position") << "2" << true << "19.4326"
                                       << "-99.0";
    QTest::newRow("SinFoto, none yet") << "2" << false << "null"
                                       << "null";
    // Codes 3 and 4 get a record that does have a position, to prove that the mode holds it back
    // and sends empty fields.
    QTest::newRow("SinUbicacion") << "3" << true << ""
                                  << "";
    QTest::newRow("SinNada") << "4" << true << ""
                             << "";
}

// Sends one record by the route its mode asks for, multipart or form, then checks the request in
// that same format. Both routes must deliver the same seven fields.
void TestUpload::eachModeSendsItsFields() {
    QFETCH(QString, code);
    QFETCH(bool, withPosition);
    QFETCH(QString, value2);
    QFETCH(QString, value3);

    const RegistrationMode* mode = RegistrationMode::forCode(code);
    QVERIFY(mode);
    RecordData record{kUsuario, std::nullopt, QStringLiteral("2"), QStringLiteral("7"), code};
    // The longitude is a whole number on purpose: it must arrive as "-99.0", not "-99".
    if (withPosition)
        record.position = GeoPosition{19.4326, -99.0};
    const FormFields expected = expectedFields(value2, value3, code);

    std::optional<QString> answer;
    server->on(paths::uploadMedia).body = "1";
    QByteArray photoBytes;
    if (mode->upload() == RegistrationMode::Upload::Multipart) {
        const QString path = writePhoto();
        QVERIFY(!path.isEmpty());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Read before the upload starts, to be compared with the bytes the server receives.
        photoBytes = file.readAll();
        MultipartUploader uploader(*client);
        uploader.uploadRecord(*mode, record, path, this, [&](MultipartAnswer r) {
            // A failure is stored as text too, so the comparison with "1" further down prints the
            // reason instead of a bare mismatch.
            answer = r.ok() ? r.value() : QStringLiteral("error: ") + r.failure().text();
        });
        // Waiting inside this block keeps the uploader and the captured locals alive until the
        // callback has run.
        QTRY_VERIFY(answer.has_value());
    } else {
        // The form route goes straight through the client, with recordFields supplying the names
        // and values.
        client->postForm(paths::uploadMedia, recordFields(*mode, record), Timing::Timed, this,
                         [&](HttpResult r) { answer = QString::fromUtf8(r.body); });
        QTRY_VERIFY(answer.has_value());
    }
    QCOMPARE(*answer, QStringLiteral("1"));

    const QList<RecordedRequest> requests = server->requestsTo(paths::uploadMedia);
    // One record must cause one request, so a repeated send would fail here.
    QCOMPARE(requests.size(), 1);
    const RecordedRequest& request = requests.first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.pathWithoutQuery(), paths::uploadMedia.toUtf8());

    if (mode->upload() == RegistrationMode::Upload::Form) {
        QCOMPARE(request.header("Content-Type"),
                 QByteArray("application/x-www-form-urlencoded; charset=utf-8"));
        // Checked on the raw body because parsing would hide the encoding. The space becomes "+",
        // "é" becomes its two UTF-8 bytes %C3%A9, "&" becomes %26 and "=" becomes %3D.
        QVERIFY(request.body.startsWith("value1=ana+p%C3%A9rez%26%3D1&value2="));
        QCOMPARE(parseForm(request.body), expected);
        return;
    }

    QVERIFY(request.header("Content-Type").startsWith("multipart/form-data; boundary="));
    bool ok = false;
    const QList<MultipartPart> parts = TestHttpServer::parseMultipart(request, &ok);
    QVERIFY(ok);
    // The seven fields plus the photo, which comes last.
    QCOMPARE(parts.size(), 8);
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(QString::fromUtf8(parts[i].name), expected[i].first);
        QCOMPARE(parts[i].data, expected[i].second.toUtf8());
        // A plain field must carry neither a file name nor a content type; only the photo part has
        // them.
        QVERIFY(parts[i].filename.isEmpty());
        QVERIFY(parts[i].contentType.isEmpty());
    }
    const MultipartPart& file = parts.last();
    QCOMPARE(file.name, QByteArray("file"));
    QCOMPARE(file.filename, QByteArray("captura.png"));
    QCOMPARE(file.contentType, QByteArray("application/octet-stream"));
    QCOMPARE(file.data, photoBytes);
}

// Calls multipartBody and send separately instead of uploadRecord, which leaves a point in between
// where the file can be changed.
void TestUpload::thePhotoIsSentAsItWasOnDiskWhenTheBodyWasBuilt() {
    const QString path = writePhoto();
    QVERIFY(!path.isEmpty());
    QFile original(path);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    original.close();

    RecordData record{QStringLiteral("42"), std::nullopt, QStringLiteral("1"), QStringLiteral("7"),
                      QStringLiteral("3")};
    MultipartBody built = multipartBody(RegistrationMode::sinUbicacion(), record, path);
    QVERIFY2(built.ok(), qPrintable(built.error));
    QCOMPARE(built.fileName, QStringLiteral("captura.png"));

    // The next capture rewrites the file while the upload is under way; the photo sent is the
    // one the record was built with.
    QFile rewritten(path);
    QVERIFY(rewritten.open(QIODevice::WriteOnly | QIODevice::Truncate));
    rewritten.write("otra foto");
    // Closing flushes the new bytes, so the file on disk no longer matches the built body when
    // send starts.
    rewritten.close();

    server->on(paths::uploadMedia).body = "1";
    std::optional<MultipartAnswer> answer;
    MultipartUploader uploader(*client);
    uploader.send(paths::uploadMedia, built.parts, this, [&](MultipartAnswer r) { answer = r; });
    QTRY_VERIFY(answer.has_value());
    QVERIFY(answer->ok());

    bool ok = false;
    const QList<MultipartPart> parts =
        TestHttpServer::parseMultipart(server->requestsTo(paths::uploadMedia).value(0), &ok);
    QVERIFY(ok);
    // The photo follows fields 0 to 6, hence index 7. value() gives an empty part when the list is
    // too short, so the comparison fails instead of reading out of range.
    QCOMPARE(parts.value(7).data, before);
}

void TestUpload::aMissingPhotoIsAFailureAndNothingIsSent() {
    // Only a path: nothing is written there, and the folder is new for this test.
    const QString path = tmp->filePath(QStringLiteral("captura.png"));
    RecordData record{QStringLiteral("42"), std::nullopt, QStringLiteral("1"), QStringLiteral("7"),
                      QStringLiteral("1")};
    std::optional<MultipartAnswer> answer;
    MultipartUploader uploader(*client);
    uploader.uploadRecord(RegistrationMode::completo(), record, path, this,
                          [&](MultipartAnswer r) { answer = r; });
    QVERIFY(!answer.has_value()); // answered on the event loop, like every upload
    QTRY_VERIFY(answer.has_value());
    QVERIFY(!answer->ok());
    // The message has to start with the path, so that the user of the text can tell which file
    // failed.
    QVERIFY2(answer->failure().text().startsWith(path + QStringLiteral(": ")),
             qPrintable(answer->failure().text()));
    // Looks at requests to any path, and only after the callback, when an upload would already
    // have shown up.
    QVERIFY(server->requests().isEmpty());
}

// The rows fix three rules. A 2xx status is a success and the others here are failures whatever
// the body says. A JSON type, including one ending in +json, is parsed and written out again.
// Other bodies are decoded as UTF-8 and kept as they are.
void TestUpload::multipartAnswerText_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text"); // the answer's text, or the failure's description

    const QByteArray plain = "text/plain";
    const QByteArray html = "text/html; charset=UTF-8";
    const QByteArray json = "application/json";
    QTest::newRow("1") << 200 << html << QByteArray("1") << true << "1";
    // Plain text keeps its newline, whereas the JSON body " 2.5 " below loses its spaces.
    QTest::newRow("1 and a newline") << 200 << html << QByteArray("1\n") << true << "1\n";
    QTest::newRow("a message") << 200 << html << QByteArray("Ya registraste tu Entrada hoy") << true
                               << "Ya registraste tu Entrada hoy";
    QTest::newRow("no content type") << 200 << QByteArray() << QByteArray("1") << true << "1";
    QTest::newRow("json number 1") << 200 << json << QByteArray("1") << true << "1";
    QTest::newRow("json number 2.5") << 200 << json << QByteArray(" 2.5 ") << true << "2.5";
    // A JSON string is given without its quotes, but an object comes back as compact JSON.
    QTest::newRow("json text") << 200 << QByteArray("application/json; charset=utf-8")
                               << QByteArray("\"Tu registro ya existe\"") << true
                               << "Tu registro ya existe";
    QTest::newRow("json object") << 200 << json << QByteArray("{ \"respuesta\" : 1 }") << true
                                 << "{\"respuesta\":1}";
    QTest::newRow("+json object") << 200 << QByteArray("application/problem+json")
                                  << QByteArray("{\"a\": [1, \"b\"]}") << true
                                  << "{\"a\":[1,\"b\"]}";
    QTest::newRow("json true") << 200 << json << QByteArray("true") << true << "true";
    QTest::newRow("json null") << 200 << json << QByteArray("null") << true << "null";
    // Only the start of the message is given; the test compares failures by prefix, so the
    // parser's detail may follow.
    QTest::newRow("json broken") << 200 << json << QByteArray("{\"a\":") << false
                                 << "La respuesta JSON del servicio no es válida: ";
    // The byte E9 opens a three-byte UTF-8 sequence, but a space follows, so it is replaced by
    // U+FFFD and the rest of the text survives.
    QTest::newRow("invalid utf-8 replaced")
        << 200 << plain << QByteArray("caf\xe9 ok") << true << QStringLiteral("caf\uFFFD ok");
    QTest::newRow("latin-1 charset still read as utf-8")
        << 200 << QByteArray("text/plain; charset=iso-8859-1") << QByteArray("caf\xe9") << true
        << QStringLiteral("caf\uFFFD");
    QTest::newRow("utf-8 accents") << 200 << plain << QByteArray("Tu Entrada se registr\xc3\xb3")
                                   << true << QStringLiteral("Tu Entrada se registró");
    QTest::newRow("201") << 201 << plain << QByteArray("1") << true << "1";
    // The body "1" means success in the rows above, yet the status decides first.
    QTest::newRow("500 with 1") << 500 << plain << QByteArray("1") << false
                                << "El servicio respondió con el estado 500";
    QTest::newRow("404") << 404 << plain << QByteArray("Not Found") << false
                         << "El servicio respondió con el estado 404";
    // An empty body is a valid answer with empty text, not a failure.
    QTest::newRow("204 empty") << 204 << plain << QByteArray() << true << "";
    QTest::newRow("503") << 503 << plain << QByteArray("Servicio no disponible") << false
                         << "El servicio respondió con el estado 503";
}

void TestUpload::multipartAnswerText() {
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QString, text);

    // A reference to the server's own entry, so the assignments below change what it will answer.
    TestHttpServer::Response& response = server->on(paths::uploadMedia);
    response.status = status;
    response.reason = "Status";
    // An empty value means that the header is left out altogether, not sent blank.
    if (!contentType.isEmpty())
        response.headers.append({"Content-Type", contentType});
    response.body = body;

    RecordData record{QStringLiteral("42"), GeoPosition{19.0, -99.0}, QStringLiteral("1"),
                      QStringLiteral("7"), QStringLiteral("1")};
    std::optional<MultipartAnswer> answer;
    MultipartUploader uploader(*client);
    uploader.uploadRecord(RegistrationMode::completo(), record, writePhoto(), this,
                          [&](MultipartAnswer r) { answer = r; });
    QTRY_VERIFY(answer.has_value());
    QCOMPARE(answer->ok(), ok);
    if (ok) {
        QCOMPARE(answer->value(), text);
        // failure() may be read on a success as well, and its description must then be empty.
        QVERIFY(answer->failure().description.isEmpty());
    } else {
        QVERIFY2(answer->failure().text().startsWith(text), qPrintable(answer->failure().text()));
    }
}

void TestUpload::aRefusedUploadIsAFailure() {
    ServiceConfig config = server->serviceConfig();
    // Only the port changes in this copy of the configuration, so the attempt ends at a refused
    // connection. The fixture's own client still reaches the server for the second half.
    config.httpsPort = TestHttpServer::refusedPort();
    ServiceClient refused(config, std::make_unique<CurlHttpTransport>());
    MultipartUploader uploader(refused);
    RecordData record{QStringLiteral("42"), std::nullopt, QStringLiteral("1"), QStringLiteral("7"),
                      QStringLiteral("3")};
    std::optional<MultipartAnswer> answer;
    uploader.uploadRecord(RegistrationMode::sinUbicacion(), record, writePhoto(), this,
                          [&](MultipartAnswer r) { answer = r; });
    QTRY_VERIFY(answer.has_value());
    QVERIFY(!answer->ok());
    // The wording is left open; the test only asks for a message that is not blank.
    QVERIFY(!answer->failure().text().trimmed().isEmpty());

    // A connection that breaks off before any answer fails the same way.
    server->on(paths::uploadMedia).mode = TestHttpServer::Response::CloseImmediately;
    // Without this reset the next wait would end at once on the first answer.
    answer.reset();
    // This uploader is a temporary that is gone at the end of the statement, before the answer
    // arrives, so an upload under way must not depend on its uploader.
    MultipartUploader(*client).uploadRecord(RegistrationMode::sinUbicacion(), record, writePhoto(),
                                            this, [&](MultipartAnswer r) { answer = r; });
    QTRY_VERIFY(answer.has_value());
    QVERIFY(!answer->ok());
    QVERIFY(!answer->failure().text().trimmed().isEmpty());
}

// The texts are the shortest digits that read back as the same double, with at least one digit on
// both sides of the point and never an exponent.
void TestUpload::coordinates_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("whole") << 19.0 << "19.0";
    QTest::newRow("negative whole") << -99.0 << "-99.0";
    QTest::newRow("zero") << 0.0 << "0.0";
    QTest::newRow("negative zero") << -0.0 << "-0.0";
    QTest::newRow("latitude") << 19.4326 << "19.4326";
    QTest::newRow("longitude") << -99.1332 << "-99.1332";
    // The sum is not the double nearest to 0.3, so "0.3" would read back as a different value and
    // all seventeen digits are needed.
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("limit") << 180.0 << "180.0";
    QTest::newRow("one third") << 1.0 / 3 << "0.3333333333333333";
    QTest::newRow("seventeen digits") << -99.13320000000002 << "-99.13320000000002";
    QTest::newRow("0.001") << 0.001 << "0.001";
    QTest::newRow("below 0.001") << 0.0001 << "0.0001";
    QTest::newRow("negative below 0.001") << -0.0002 << "-0.0002";
    QTest::newRow("1e-7") << 1e-7 << "0.0000001";
    QTest::newRow("small with many digits") << 0.00012345678901234567 << "0.00012345678901234567";
    QTest::newRow("negative small with many digits") << -0.000987654321 << "-0.000987654321";
    // A 1 with 21 zeros, then ".0": large values are written out in full too.
    QTest::newRow("1e21") << 1e21 << "1000000000000000000000.0";
    // The smallest positive double: 323 zeros after the point put the 5 in the 324th decimal
    // place.
    QTest::newRow("smallest") << 5e-324
                              << QStringLiteral("0.") + QString(323, QLatin1Char('0')) + "5";
}

void TestUpload::coordinates() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(coordinateText(value), text);
    // Proves the round trip separately from the expected text, sign of zero included.
    QVERIFY(readsBackAs(coordinateText(value), value));
}

// A name between the quotes of a part's header: what is not printable ASCII (or UTF-8 beyond
// it) goes as %HH, and so do the quote, the backslash and "%", so that the name never leaves its
// quotes or its line, however the service reads backslashes, and percent-decoding gives it back.
void TestUpload::quotedNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("quoted");
    QTest::newRow("a field") << "value1" << QByteArray(R"("value1")");
    QTest::newRow("the photo") << "captura.png" << QByteArray(R"("captura.png")");
    // Left raw, the inner quote would close the name and the rest would read as a second filename
    // parameter.
    QTest::newRow("a quote") << R"(a"; filename="x)" << QByteArray(R"("a%22; filename=%22x")");
    QTest::newRow("line breaks") << "a\r\nContent-Type: x"
                                 << QByteArray(R"("a%0D%0AContent-Type: x")");
    QTest::newRow("a backslash before the quote") << R"(a\)" << QByteArray(R"("a%5C")");
    // The "%" itself becomes %25, giving 50%2522. Otherwise decoding would turn the name 50%22
    // into 50 and a quote.
    QTest::newRow("percent") << "50%22" << QByteArray(R"("50%2522")");
    QTest::newRow("controls") << QString::fromUtf8("\t\x1b\x7f") << QByteArray(R"("%09%1B%7F")");
    // Characters beyond ASCII stay as UTF-8 bytes, even an invisible one such as U+202E. The
    // expected literal is split because the "a" after \xb1 is a hex digit and would be read as
    // part of the escape.
    QTest::newRow("beyond ASCII") << QStringLiteral("se\u00f1al\u202e")
                                  << QByteArray("\"se\xc3\xb1"
                                                "al\xe2\x80\xae\"");
}

void TestUpload::quotedNames() {
    QFETCH(QString, name);
    QFETCH(QByteArray, quoted);
    QCOMPARE(quotedParameter(name), quoted);
    // Drops the surrounding quotes, then decodes, to show that no name is lost or altered by the
    // quoting.
    QCOMPARE(QByteArray::fromPercentEncoding(quoted.mid(1, quoted.size() - 2)), name.toUtf8());
    QCOMPARE(formDataDisposition(name, name), "form-data; name=" + quoted + "; filename=" + quoted);
}

// Supplies the application object the event loop waits rely on. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestUpload)
#include "tst_upload.moc"
