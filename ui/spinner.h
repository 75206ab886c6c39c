#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

// A circular activity indicator: an arc that turns while the spinner is visible.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int diameter = 36, QWidget* parent = nullptr);
    void setColor(const QColor& color);
    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer m_timer;
    int m_angle = 0;
    int m_diameter;
    QColor m_color;
};
