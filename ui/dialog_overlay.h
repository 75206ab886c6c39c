#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;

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
    // A short text under the loading badge while the overlay shows; the overlay's closing
    // clears it.
    void setCaption(const QString& text);
    QString caption() const;
    int itemCount() const { return int(m_items.size()); }

signals:
    void changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void update_();
    void placeCaption();
    QList<QPointer<QWidget>> m_items;
    QLabel* m_caption;
};
