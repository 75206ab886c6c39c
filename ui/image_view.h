#pragma once

#include <QImage>
#include <QWidget>

class ImageLoader;

// An image of a fixed width from the app's assets or from a web address, keeping its
// proportions. Until a network image has arrived, or when it fails, the area stays empty at
// the size it would take.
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

    const QImage& image() const { return m_image; }
    QString source() const { return m_source; }
    QSize sizeHint() const override;

signals:
    void imageChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setImage(const QImage& image);

    QImage m_image;
    QString m_source;
    int m_width;
    int m_placeholderHeight;
};
