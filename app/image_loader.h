#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QUrl>
#include <functional>

class ServiceClient;

// Loads network images through the service client and keeps the decoded images in memory
// until the cache is emptied.
class ImageLoader : public QObject {
    Q_OBJECT
public:
    explicit ImageLoader(ServiceClient& client, QObject* parent = nullptr);

    // `done` receives the decoded image, or a null image when the download or the decoding
    // failed. Runs on the event loop, never when `context` is gone.
    void load(const QUrl& url, QObject* context, std::function<void(QImage)> done);
    // Empties the cache of decoded images.
    void clear() { m_cache.clear(); }
    int cachedCount() const { return int(m_cache.size()); }

private:
    ServiceClient& m_client;
    QHash<QUrl, QImage> m_cache;
};
