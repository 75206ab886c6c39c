#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

// The layer above the whole screen stack: the loading overlay (a white circular badge with a
// spinner over a dimming mask). Items stack; dismissing closes the topmost one.
class DialogOverlay : public QWidget {
    Q_OBJECT
public:
    explicit DialogOverlay(QWidget* parent = nullptr);

    // Shows the loading overlay and returns at once.
    void showLoading();
    // Closes the topmost item; does nothing when nothing is shown.
    void dismissTop();
    bool isShowing() const { return !m_items.isEmpty(); }
    int itemCount() const { return int(m_items.size()); }

signals:
    void changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void update_();
    QList<QPointer<QWidget>> m_items;
};
