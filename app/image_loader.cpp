/*
 * Serves images from a cache keyed by the full URL, and downloads on a miss. Only images that
 * decoded are stored, so a failed URL is requested again on its next load.
 */
#include "image_loader.h"

#include "session/service_client.h"

#include <QPointer>
#include <QTimer>

ImageLoader::ImageLoader(ServiceClient& client, QObject* parent)
    : QObject(parent), m_client(client) {}

void ImageLoader::load(const QUrl& url, QObject* context, std::function<void(QImage)> done) {
    if (const auto it = m_cache.constFind(url); it != m_cache.constEnd()) {
        const QImage image = *it;
        // Even a cached image goes through the event loop, so `done` never runs inside load().
        QTimer::singleShot(0, context, [done, image] { done(image); });
        return;
    }
    if (!url.isValid() || url.scheme().isEmpty()) {
        QTimer::singleShot(0, context, [done] { done(QImage()); });
        return;
    }
    QPointer<ImageLoader> self(this);
    m_client.get(url, false, context, [self, url, done](HttpResult result) {
        QImage image;
        if (result.answered() && result.status >= 200 && result.status < 300)
            image.loadFromData(result.body);
        // The loader may be gone by the time the answer comes; `done` still gets its image then,
        // but nothing is cached.
        if (self && !image.isNull())
            self->m_cache.insert(url, image);
        done(image);
    });
}
