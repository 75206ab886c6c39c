#pragma once

#include <QAbstractButton>
#include <QImage>

// A button that is an image: drawn at the button's width, keeping the image's proportions.
// Its accessible name says what it stands for.
class ImageButton : public QAbstractButton {
    Q_OBJECT
public:
    ImageButton(const QString& resource, const QString& name, QWidget* parent = nullptr);

    QString resource() const { return m_resource; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QImage& scaledImage();

    QString m_resource;
    QImage m_image;
    QImage m_scaled;
};
