#pragma once

#include <functional>
#include <QCache>
#include <QImage>
#include <QObject>
#include <QThreadPool>
#include <QUrl>

class ServiceClient;

// Loads the pictures that the service names through the service client, decodes them on a
// thread of its own (service_image::decode: PNG, JPEG, GIF or WebP, checked before decoding) and
// keeps the decoded images in memory, within kCacheBytes, until the cache is emptied. Only http
// and https addresses are fetched, through up to ServiceClient::kMaxPictureRedirects redirects
// to http or https; an answer over the image size limit (over the whole chain), a picture over
// 4096 pixels a side or one that does not decode gives a null image.
class ImageLoader : public QObject {
    Q_OBJECT
public:
    // What the cache may hold, in decoded bytes.
    static constexpr qint64 kCacheBytes = qint64(32) << 20;

    explicit ImageLoader(ServiceClient& client, QObject* parent = nullptr);

    // `done` receives the image decoded at most `maxWidth` pixels wide and, when `maxPixels` is
    // over 0, in at most that many pixels, or a null image when the address, the download or the
    // decoding failed. Runs on the event loop, never when `context` is gone (a decoding under way
    // is then left to finish unheard; one not yet begun is dropped).
    void load(const QUrl& url, int maxWidth, QObject* context, std::function<void(QImage)> done,
              qint64 maxPixels = 0);
    // As load(), for a picture whose bytes are at hand (a notice's data: pictures): decoded by the
    // same decoder, within the same limits, on the same thread.
    void decode(const QByteArray& bytes, int maxWidth, QObject* context,
                std::function<void(QImage)> done, qint64 maxPixels = 0);
    // Empties the cache of decoded images.
    void clear() { m_cache.clear(); }
    // Whether a picture is being decoded now.
    bool decoding() const { return m_decoders.activeThreadCount() > 0; }

private:
    void startDecoding(const QString& key, const QByteArray& bytes, int maxWidth, qint64 maxPixels,
                       QObject* context, std::function<void(QImage)> done);

    ServiceClient& m_client;
    QCache<QString, QImage> m_cache;
    // The pictures are decoded one at a time on a pool of their own, never on Qt's global pool:
    // Qt's painting splits its work over the global pool and waits for it, so slow pictures
    // there would hold every repaint of the app up.
    QThreadPool m_decoders;
};
