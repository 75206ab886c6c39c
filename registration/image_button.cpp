#include "image_button.h"

#include "ui/theme.h"

#include <QPainter>

ImageButton::ImageButton(const QString& resource, const QString& name, QWidget* parent)
    : QAbstractButton(parent), m_resource(resource), m_image(resource) {
    setText(name);
    setAccessibleName(name);
    setToolTip(name);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int ImageButton::heightForWidth(int width) const {
    if (m_image.isNull() || m_image.width() == 0)
        return qMax(1, width * 2 / 5); // the word on a plain button until an image ships
    return qMax(1, int(qint64(width) * m_image.height() / m_image.width()));
}

QSize ImageButton::sizeHint() const {
    return {160, heightForWidth(160)};
}

// The picture at the button's size, scaled once per size: a paint that scaled it would wait on
// the global thread pool, where the photo of a capture is being prepared at the same moment.
const QImage& ImageButton::scaledImage() {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (m_scaled.size() != pixels || m_scaled.devicePixelRatio() != ratio) {
        m_scaled = m_image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_scaled.setDevicePixelRatio(ratio);
    }
    return m_scaled;
}

void ImageButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown())
        painter.setOpacity(0.8);
    if (!m_image.isNull()) {
        painter.drawImage(rect(), scaledImage());
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::darkBlue);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        painter.setPen(theme::white);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
    if (hasFocus()) {
        painter.setOpacity(1);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(theme::focusFrame, theme::focusFrameWidth, Qt::DotLine));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
}
