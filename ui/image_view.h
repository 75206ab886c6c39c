#pragma once

#include <QImage>
#include <QWidget>

class ImageLoader;

// An image of a fixed width from the app's assets or from a web address, keeping its
// proportions. Until a network image has arrived, or when it fails, the area stays empty at
// the size it would take. An asset is measured at once and decoded when it is first painted
// or asked for, so that a picture on a page not shown yet costs nothing at start-up.
class ImageView : public QWidget {
    Q_OBJECT
public:
    ImageView(int width, int placeholderHeight, QWidget* parent = nullptr);

    void setResource(const QString& path);
    void setUrl(const QString& url, ImageLoader& loader);
    // The design's image rule: "" or the service's default path shows the asset, anything
    // else is a full address.
    void setDesignImage(const QString& text, const QString& serviceDefault,
                        const QString& assetPath, ImageLoader& loader);
    void setDisplayWidth(int width);

    const QImage& image() const;
    QString source() const { return m_source; }
    QSize sizeHint() const override;

signals:
    void imageChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setImage(const QImage& image);
    void decodePending() const;

    mutable QImage m_image;
    mutable QString m_pending; // an asset measured but not decoded yet
    QSize m_pendingSize;
    QString m_source;
    int m_width;
    int m_placeholderHeight;
};
