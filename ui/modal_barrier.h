#pragma once

#include <QPointer>
#include <QWidget>

// The dimming layer behind a modal dialog or the side panel. It takes every click that misses
// its content; a dismissible barrier then asks to be closed. Tab and Shift+Tab go round the
// content's controls and never reach what lies beneath.
class ModalBarrier : public QWidget {
    Q_OBJECT
public:
    enum class Placement { Centre, LeftEdge, RightEdge };
    static constexpr int panelWidth = 304;

    ModalBarrier(QWidget* content, Placement placement, QWidget* parent = nullptr);

    void setDismissible(bool on) { m_dismissible = on; }
    QWidget* content() const { return m_content; }

signals:
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void placeContent();

    QPointer<QWidget> m_content;
    Placement m_placement;
    bool m_dismissible = false;
};
