/*
 * Turns a picture's address, or its bytes, into a decoded image for a callback. load() and
 * decode() first look in one shared cache; on a miss load() has the client fetch the bytes, and
 * both end in startDecoding(), which decodes on the pool's one thread. The result returns to the
 * context's thread, where a good image is cached before the callback gets it. A failure arrives as
 * a null image and is not cached, so the next request tries again.
 */
#include "image_loader.h"

#include "core/freed_memory.h"
#include "core/image_decoding.h"
#include "core/service_client.h"

#include <QCryptographicHash>
#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <QTimer>

static_assert(service_image::kMaxBytes == ServiceClient::kMaxImageBytes,
              "the decoder refuses what the client would read");

namespace {
// The limits are in the key because one picture decoded at two widths is two images: width 320
// without a pixel limit gives "320 0 " and the address.
QString cacheKey(const QUrl& url, int maxWidth, qint64 maxPixels) {
    return QString::number(maxWidth) + QLatin1Char(' ') + QString::number(maxPixels) +
           QLatin1Char(' ') + url.toString(QUrl::FullyEncoded);
}

// The cache counts kibibytes.
int costOf(const QImage& image) {
    return int(qMax<qint64>(1, image.sizeInBytes() / 1024));
}
} // namespace

ImageLoader::ImageLoader(ServiceClient& client, QObject* parent)
    : QObject(parent), m_client(client), m_cache(int(kCacheBytes / 1024)) {
    service_image::applyAllocationLimit();
    m_decoders.setMaxThreadCount(1);
}

void ImageLoader::load(const QUrl& url, int maxWidth, QObject* context,
                       std::function<void(QImage)> done, qint64 maxPixels) {
    const QString key = cacheKey(url, maxWidth, maxPixels);
    if (const QImage* cached = m_cache.object(key)) {
        // A copy that shares the pixels: the cache may delete its entry before the timer fires.
        const QImage image = *cached;
        QTimer::singleShot(0, context, [done, image] { done(image); });
        return;
    }
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        QTimer::singleShot(0, context, [done] { done(QImage()); });
        return;
    }
    // The loader may be destroyed during the download while the context lives on; `done` then
    // still gets its null image.
    QPointer<ImageLoader> self(this);
    m_client.getPicture(
        url, context, [self, key, maxWidth, maxPixels, context, done](HttpResult result) {
            const ServiceAnswer<QByteArray> body = readBody(result, StatusRule::SuccessOnly);
            if (!self || !body.ok()) {
                done(QImage());
                return;
            }
            self->startDecoding(key, body.value(), maxWidth, maxPixels, context, done);
        });
}

void ImageLoader::decode(const QByteArray& bytes, int maxWidth, QObject* context,
                         std::function<void(QImage)> done, qint64 maxPixels) {
    // An encoded address holds no blank, so " data " keeps these keys apart from those of load().
    const QString key =
        QString::number(maxWidth) + QLatin1Char(' ') + QString::number(maxPixels) +
        QStringLiteral(" data ") +
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    if (const QImage* cached = m_cache.object(key)) {
        const QImage image = *cached;
        QTimer::singleShot(0, context, [done, image] { done(image); });
        return;
    }
    startDecoding(key, bytes, maxWidth, maxPixels, context, std::move(done));
}

// Decoded on the loader's thread. The watcher belongs to the context: once the context is gone,
// nobody hears the result, and a decoding not yet begun is dropped.
void ImageLoader::startDecoding(const QString& key, const QByteArray& bytes, int maxWidth,
                                qint64 maxPixels, QObject* context,
                                std::function<void(QImage)> done) {
    using Watcher = QFutureWatcher<service_image::Decoded>;
    auto* watcher = new Watcher(context);
    QPointer<ImageLoader> self(this);
    QObject::connect(watcher, &Watcher::finished, context, [self, key, watcher, done] {
        const QImage image = watcher->result().image;
        watcher->deleteLater();
        // insert() deletes at once an image that costs more than the whole cache (over 32768 KiB);
        // `done` has its own copy.
        if (self && !image.isNull())
            self->m_cache.insert(key, new QImage(image), costOf(image));
        done(image);
        // What the decoder used on the way has been freed on the loader's thread.
        freed_memory::returnToSystemSoon();
    });
    QFuture<service_image::Decoded> decoding =
        QtConcurrent::run(&m_decoders, &service_image::decode, bytes, maxWidth, maxPixels);
    // The lambda holds its own handle on the decoding, since the watcher is already going. After a
    // normal finish the cancel changes nothing.
    QObject::connect(watcher, &QObject::destroyed, [decoding]() mutable { decoding.cancel(); });
    // Set last, so that even a decoding that has already ended finds `finished` connected.
    watcher->setFuture(decoding);
}
