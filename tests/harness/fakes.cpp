/*
 * Stands in for positioning, camera, credentials, window and HTTP transport, with results set by
 * the test and calls counted or recorded. Callbacks are run by later() or, for the transport, by
 * deliver(), so they arrive from the event loop after the call has returned; positions released by
 * answerPosition() or failPosition() arrive at once instead. Some values are copied when the call
 * is made and others read when the answer runs, which matters to a test that changes them in
 * between.
 */
#include "fakes.h"

#include <QBuffer>
#include <QPainter>
#include <QTimer>

namespace {
// A zero timer runs `f` on a later pass of the event loop, and drops it if `context` is destroyed
// first.
template <class F> void later(QObject* context, F&& f) {
    QTimer::singleShot(0, context, std::forward<F>(f));
}
} // namespace

void FakeGeolocation::isLocationServiceEnabled(QObject* context, std::function<void(bool)> done) {
    ++serviceChecks;
    // serviceEnabled is read when the answer runs, so a change made before the event loop turns
    // still counts. The fake must outlive the answer.
    later(context, [this, done] { done(serviceEnabled); });
}

void FakeGeolocation::checkPermission(QObject* context,
                                      std::function<void(LocationPermission)> done) {
    ++permissionChecks;
    later(context, [this, done] { done(permission); });
}

void FakeGeolocation::getCurrentPosition(
    LocationAccuracy accuracy, int distanceFilterMetres, QObject* context,
    std::function<void(std::optional<GeoPosition>, QString)> done) {
    ++positionRequests;
    lastAccuracy = accuracy;
    lastDistanceFilter = distanceFilterMetres;
    if (autoPosition) {
        // Copied now, so a later change of autoPosition does not alter this answer.
        const GeoPosition position = *autoPosition;
        later(context, [done, position] { done(position, QString()); });
        return;
    }
    m_pending.append({context, std::move(done)});
}

// Answers one request, the oldest with a context, and drops those before it whose context is null.
// With three waiting and the first one's context gone, the second is answered and the third stays.
// With none waiting, the position is not kept for later.
void FakeGeolocation::answerPosition(GeoPosition position) {
    while (!m_pending.isEmpty()) {
        // Taken off the queue before its callback runs, so the callback can ask for a new
        // position, which then waits its turn.
        Pending pending = m_pending.takeFirst();
        if (pending.context) {
            pending.done(position, QString());
            return;
        }
    }
}

void FakeGeolocation::failPosition(const QString& error) {
    while (!m_pending.isEmpty()) {
        Pending pending = m_pending.takeFirst();
        if (pending.context) {
            pending.done(std::nullopt, error);
            return;
        }
    }
}

// Also counts requests whose context has gone, until an answer or a failure reaches them.
int FakeGeolocation::pendingPositions() const {
    return int(m_pending.size());
}

void FakeCameraController::takePicture(QObject* context,
                                       std::function<void(CapturedPicture, QString)> done) {
    ++pictures;
    // Picture and error are fixed at the moment of the call. The answer hangs on the caller's
    // context, so it is given even if this controller has been deleted by then.
    const QByteArray result = bytes;
    const QString failure = error;
    later(context, [self = QPointer<FakeCameraController>(this), done, result, failure] {
        if (!failure.isEmpty())
            done(CapturedPicture(), failure);
        else
            done(CapturedPicture{result, QImage()}, QString());
        // The callback may have deleted the controller, so it is checked again before the signal.
        if (self)
            emit self->delivered();
    });
}

FakeCameraPreview::FakeCameraPreview(QWidget* parent) : CameraPreview(parent) {
    setObjectName(QStringLiteral("cameraPreview"));
    setAutoFillBackground(true);
}

// Does nothing when the same camera is already open. With autoOpen off it only notes the id, and a
// controller appears once openCamera() is called.
void FakeCameraPreview::setCameraId(const QString& id) {
    if (controller && id == cameraId)
        return;
    cameraId = id;
    if (autoOpen)
        QTimer::singleShot(0, this, &FakeCameraPreview::openCamera);
}

void FakeCameraPreview::openCamera() {
    delete controller;
    controller = new FakeCameraController(this);
    // Set before the signal, so a listener can take a picture at once.
    controller->bytes = pictureBytes;
    emit controllerReady(controller);
}

FakeCamera::FakeCamera() {
    pictureBytes = encodedImage(QSize(1920, 1080));
}

void FakeCamera::listCameras(QObject* context, std::function<void(QStringList, QString)> done) {
    ++listCalls;
    const QStringList ids = cameras;
    const QString error = listError;
    later(context, [done, ids, error] { done(error.isEmpty() ? ids : QStringList(), error); });
}

CameraPreview* FakeCamera::createPreview(QWidget* parent) {
    auto* preview = new FakeCameraPreview(parent);
    // The settings are copied into the preview here, so changing them on the camera affects only
    // previews created afterwards.
    preview->autoOpen = autoOpen;
    preview->pictureBytes = pictureBytes;
    previews.append(preview);
    return preview;
}

// Searches from the newest preview to the oldest, passes over those that are gone or not yet open,
// and gives null if none has a controller.
FakeCameraController* FakeCamera::controller() const {
    for (auto it = previews.crbegin(); it != previews.crend(); ++it)
        if (*it && (*it)->controller)
            return (*it)->controller;
    return nullptr;
}

QByteArray FakeCamera::encodedImage(const QSize& size, const char* format) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    // A new QImage has undefined pixels, so the first fill covers it all. The second colours the
    // top left quarter, 960x540 of a 1920x1080 picture, so a mirrored or turned copy differs from
    // the original.
    painter.fillRect(image.rect(), QColor(0x33, 0x66, 0x99));
    painter.fillRect(QRect(QPoint(0, 0), size / 2), QColor(0xee, 0xaa, 0x22));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

void FakeCredentialStore::readSecret(const QString& account, QObject* context,
                                     std::function<void(ReadResult)> done) {
    // The callback is dropped without an answer, which lets a test reach the caller's own time
    // limit.
    if (neverAnswers)
        return;
    ReadResult result;
    // A set error wins over a stored secret. An unknown account sets neither value nor error, so
    // it can be told from a failure.
    if (!failWith.isEmpty())
        result.error = failWith;
    else if (items.contains(account))
        result.value = items.value(account);
    later(context, [done, result] { done(result); });
}

void FakeCredentialStore::writeSecret(const QString& account, const QString& secret,
                                      QObject* context, std::function<void(QString)> done) {
    ++writes;
    if (neverAnswers)
        return;
    // The secret is stored during the call, before the callback reports it; with an error set, the
    // items stay as they were.
    if (failWith.isEmpty())
        items.insert(account, secret);
    const QString error = failWith;
    later(context, [done, error] { done(error); });
}

void FakeCredentialStore::deleteSecret(const QString& account, QObject* context,
                                       std::function<void(QString)> done) {
    ++deletes;
    if (neverAnswers)
        return;
    // Deleting an account that is not stored counts as a success.
    if (failWith.isEmpty())
        items.remove(account);
    const QString error = failWith;
    later(context, [done, error] { done(error); });
}

// failingCall is compared with the whole recorded text, arguments included: "setSize(950x750)"
// makes only that size fail, with "setSize(950x750) failed" as the error. An empty string means
// success.
QString RecordingWindowService::record(const QString& call) {
    calls.append(call);
    return call == failingCall ? QStringLiteral("%1 failed").arg(call) : QString();
}

void RecordingWindowService::ensureInitialized(QObject* context, std::function<void()> done) {
    // Appended directly and not through record(), because this callback has no way to report an
    // error.
    calls.append(QStringLiteral("ensureInitialized"));
    later(context, done);
}

void RecordingWindowService::waitUntilReadyToShow(QObject* context, std::function<void()> ready) {
    calls.append(QStringLiteral("waitUntilReadyToShow"));
    later(context, ready);
}

QString RecordingWindowService::setFullScreen(bool on) {
    return record(on ? QStringLiteral("setFullScreen(true)")
                     : QStringLiteral("setFullScreen(false)"));
}
QString RecordingWindowService::unmaximize() {
    return record(QStringLiteral("unmaximize"));
}
QString RecordingWindowService::restore() {
    return record(QStringLiteral("restore"));
}
QString RecordingWindowService::setSize(const QSize& size) {
    return record(QStringLiteral("setSize(%1x%2)").arg(size.width()).arg(size.height()));
}
QString RecordingWindowService::center() {
    return record(QStringLiteral("center"));
}
QString RecordingWindowService::setMinimumSize(const QSize& size) {
    return record(QStringLiteral("setMinimumSize(%1x%2)").arg(size.width()).arg(size.height()));
}
QString RecordingWindowService::setMaximumSize(const QSize& size) {
    return record(QStringLiteral("setMaximumSize(%1x%2)").arg(size.width()).arg(size.height()));
}
QString RecordingWindowService::setBackgroundColor(const QColor& color) {
    // Only the alpha value is recorded, so colours that differ in red, green or blue alone give
    // the same text.
    return record(QStringLiteral("setBackgroundColor(%1)").arg(color.alpha()));
}
void RecordingWindowService::show(QObject* context, std::function<void(QString)> done) {
    const QString error = record(QStringLiteral("show"));
    later(context, [done, error] { done(error); });
}
QString RecordingWindowService::focus() {
    return record(QStringLiteral("focus"));
}

void FakeTransport::send(const HttpRequest& request, QObject* context, Callback done) {
    requests.append(request);
    Waiting waiting{request.url, context, std::move(done)};
    // Scripted answers are found by path alone, whatever the host or query, and stay in place for
    // repeated requests. Other requests wait for answer().
    if (const auto scripted = answers.constFind(request.url.path()); scripted != answers.cend())
        return deliver(std::move(waiting), *scripted);
    m_waiting.append(std::move(waiting));
}

// Releases the oldest waiting request for `path`, so two requests to one path need two calls.
// False means that none was waiting.
bool FakeTransport::answer(const QString& path, const HttpResult& result) {
    for (qsizetype i = 0; i < m_waiting.size(); ++i) {
        if (m_waiting[i].url.path() == path) {
            deliver(m_waiting.takeAt(i), result);
            return true;
        }
    }
    return false;
}

void FakeTransport::deliver(Waiting waiting, const HttpResult& result) {
    // The timer hangs on the transport and not on the caller, so requestEnded is emitted even when
    // the caller has gone; only the callback needs its context. The result is copied, so the
    // scripted one may change meanwhile.
    QTimer::singleShot(0, this, [this, waiting = std::move(waiting), result] {
        emit requestEnded(waiting.url, false);
        if (waiting.context)
            waiting.done(result);
    });
}

HttpResult FakeTransport::answered(const QByteArray& body, int status,
                                   const QByteArray& contentType) {
    HttpResult result;
    result.outcome = HttpResult::Outcome::Answered;
    result.status = status;
    result.body = body;
    result.contentType = contentType;
    return result;
}

HttpResult FakeTransport::failed(const QString& error) {
    HttpResult result;
    result.outcome = HttpResult::Outcome::Failed;
    result.error = error;
    return result;
}
