#pragma once

// Small stand-ins for the devices a test machine lacks (camera, positioning), for the browser
// and, for screen tests that check no wire bytes, for the service's transport. Each records
// what it was asked and can be told to fail.

#include "core/http_transport.h"
#include "core/platform/credential_store.h"
#include "core/platform/folder_service.h"
#include "core/platform/geolocation_service.h"
#include "core/platform/url_opener.h"
#include "core/platform/window_service.h"
#include "ui/platform/camera_service.h"

#include <functional>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QUrl>

class FakeUrlOpener : public UrlOpener {
    Q_OBJECT
public:
    bool canOpenResult = true;
    mutable QList<QUrl> asked;
    QList<QUrl> opened;

    bool canOpen(const QUrl& url) const override {
        asked.append(url);
        return canOpenResult;
    }
    bool open(const QUrl& url) override {
        opened.append(url);
        return true;
    }
};

class FakeFolderService : public FolderService {
    Q_OBJECT
public:
    explicit FakeFolderService(QString folder = {}) : path(std::move(folder)) {}
    QString path;
    QString temporaryPath() const override { return path; }
};

// Answers each question on the event loop. A position request waits until the test answers
// it with `answerPosition` or `failPosition`, unless `autoPosition` is set.
class FakeGeolocation : public GeolocationService {
    Q_OBJECT
public:
    bool serviceEnabled = true;
    LocationPermission permission = LocationPermission::WhileInUse;
    std::optional<GeoPosition> autoPosition = GeoPosition{19.4326, -99.1332};

    int serviceChecks = 0;
    int permissionChecks = 0;
    int positionRequests = 0;
    LocationAccuracy lastAccuracy = LocationAccuracy::Lowest;
    int lastDistanceFilter = -1;

    void isLocationServiceEnabled(QObject* context, std::function<void(bool)> done) override;
    void checkPermission(QObject* context, std::function<void(LocationPermission)> done) override;
    void getCurrentPosition(LocationAccuracy accuracy, int distanceFilterMetres, QObject* context,
                            std::function<void(std::optional<GeoPosition>, QString)> done) override;

    // Answers the oldest pending position request.
    void answerPosition(GeoPosition position);
    void failPosition(const QString& error);
    int pendingPositions() const;

private:
    struct Pending {
        QPointer<QObject> context;
        std::function<void(std::optional<GeoPosition>, QString)> done;
    };
    QList<Pending> m_pending;
};

class FakeCameraController : public CameraController {
    Q_OBJECT
public:
    using CameraController::CameraController;
    QByteArray bytes; // what the next picture returns
    QString error;    // when set, the picture fails with this text
    int pictures = 0;
    void takePicture(QObject* context, std::function<void(CapturedPicture, QString)> done) override;

signals:
    // A picture's result has been handed to the one who asked for it.
    void delivered();
};

// A preview that shows a plain picture and hands over its controller once a camera is opened.
class FakeCameraPreview : public CameraPreview {
    Q_OBJECT
public:
    explicit FakeCameraPreview(QWidget* parent = nullptr);
    void setCameraId(const QString& id) override;
    // Opens the camera as the real preview would once its device has started.
    void openCamera();

    QString cameraId;
    FakeCameraController* controller = nullptr;
    bool autoOpen = true;
    QByteArray pictureBytes;
};

class FakeCamera : public CameraService {
    Q_OBJECT
public:
    QStringList cameras{QStringLiteral("fake-camera-0")};
    QString listError;
    int listCalls = 0;
    bool autoOpen = true;
    // Encoded bytes that every capture returns; a small PNG by default.
    QByteArray pictureBytes;
    QList<QPointer<FakeCameraPreview>> previews;

    FakeCamera();
    void listCameras(QObject* context, std::function<void(QStringList, QString)> done) override;
    CameraPreview* createPreview(QWidget* parent) override;
    // The controller of the newest preview, if it opened a camera.
    FakeCameraController* controller() const;

    static QByteArray encodedImage(const QSize& size, const char* format = "PNG");
};

// An in-memory credential store for tests that are not about the keychain itself.
class FakeCredentialStore : public CredentialStore {
    Q_OBJECT
public:
    QHash<QString, QString> items;
    QString failWith;          // when set, every call fails with this text
    bool neverAnswers = false; // when set, no call ever answers
    int writes = 0;
    int deletes = 0;

    void readSecret(const QString& account, QObject* context,
                    std::function<void(ReadResult)> done) override;
    void writeSecret(const QString& account, const QString& secret, QObject* context,
                     std::function<void(QString)> done) override;
    void deleteSecret(const QString& account, QObject* context,
                      std::function<void(QString)> done) override;
};

// Records every call in order; one call can be told to fail.
class RecordingWindowService : public WindowService {
    Q_OBJECT
public:
    QStringList calls;
    QString failingCall; // name of the call that fails
    bool fullScreen = false;
    bool maximized = false;
    bool minimized = false;

    void ensureInitialized(QObject* context, std::function<void()> done) override;
    void waitUntilReadyToShow(QObject* context, std::function<void()> ready) override;
    bool isFullScreen() const override { return fullScreen; }
    bool isMaximized() const override { return maximized; }
    bool isMinimized() const override { return minimized; }
    QString setFullScreen(bool on) override;
    QString unmaximize() override;
    QString restore() override;
    QString setSize(const QSize& size) override;
    QString center() override;
    QString setMinimumSize(const QSize& size) override;
    QString setMaximumSize(const QSize& size) override;
    QString setBackgroundColor(const QColor& color) override;
    void show(QObject* context, std::function<void(QString)> done) override;
    QString focus() override;

private:
    QString record(const QString& call);
};

// A transport for screen tests that check no wire bytes: records every request and answers
// what the test tells it, always on the event loop. A request to a path with a scripted answer
// is answered at once; any other waits until the test calls `answer`.
class FakeTransport : public HttpTransport {
    Q_OBJECT
public:
    // The answer for every request to this path (the URL's path, without its query).
    QHash<QString, HttpResult> answers;
    // Every request, in order of sending.
    QList<HttpRequest> requests;

    void send(const HttpRequest& request, QObject* context, Callback done) override;

    // Answers the oldest waiting request to `path`; false when none waits.
    bool answer(const QString& path, const HttpResult& result);
    int waiting() const { return int(m_waiting.size()); }

    // A complete answer with this status and body.
    static HttpResult answered(const QByteArray& body, int status = 200,
                               const QByteArray& contentType = QByteArray());
    // A request that failed before any answer.
    static HttpResult failed(const QString& error = QStringLiteral("Connection refused"));

private:
    struct Waiting {
        QUrl url;
        QPointer<QObject> context;
        Callback done;
    };
    void deliver(Waiting waiting, const HttpResult& result);

    QList<Waiting> m_waiting;
};
