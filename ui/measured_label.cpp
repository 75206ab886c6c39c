#include "measured_label.h"

#include <QEvent>

MeasuredLabel::Shape MeasuredLabel::shape() const {
    return {text(),   font(),   contentsMargins(), sizePolicy(), alignment(),
            margin(), indent(), maximumWidth(),    wordWrap()};
}

void MeasuredLabel::check() const {
    // A style sheet sets its font and padding when it polishes the label.
    ensurePolished();
    Shape now = shape();
    if (m_measured && now == m_shape)
        return;
    m_shape = std::move(now);
    m_measured = true;
    m_sizeHint = QSize();
    m_minimumSizeHint = QSize();
    m_heights.clear();
}

QSize MeasuredLabel::sizeHint() const {
    check();
    if (!m_sizeHint.isValid())
        m_sizeHint = QLabel::sizeHint();
    return m_sizeHint;
}

QSize MeasuredLabel::minimumSizeHint() const {
    check();
    if (!m_minimumSizeHint.isValid())
        m_minimumSizeHint = QLabel::minimumSizeHint();
    return m_minimumSizeHint;
}

int MeasuredLabel::heightForWidth(int width) const {
    check();
    for (const auto& [kept, height] : m_heights) {
        if (kept == width)
            return height;
    }
    const int height = QLabel::heightForWidth(width);
    // The widths a layout settles on are few: the oldest answer makes room.
    if (m_heights.size() == kKeptWidths)
        m_heights.remove(0);
    m_heights.append({width, height});
    return height;
}

void MeasuredLabel::changeEvent(QEvent* event) {
    // Fonts installed or removed change how the same font lays the text out.
    if (event->type() == QEvent::ApplicationFontChange)
        m_measured = false;
    QLabel::changeEvent(event);
}
