#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

// One row of a 12-column grid. Each child takes a run of columns; a child may take only a
// fraction of its cell's width, centred in it. The row is as high as its tallest visible child;
// hidden children take no room.
class TwelveColumnRow : public QWidget {
    Q_OBJECT
public:
    explicit TwelveColumnRow(QWidget* parent = nullptr);

    // Places `widget` on the columns [first, first + span) of 12.
    void place(QWidget* widget, int first, int span, double fraction = 1.0);
    // Lays the children out again after one of them changed size or visibility.
    void relayout();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Cell {
        QPointer<QWidget> widget;
        int first;
        int span;
        double fraction;
    };
    QRect cellGeometry(const Cell& cell, int width) const;
    static int heightOf(const QWidget* widget, int width);
    void placeChildren();

    QList<Cell> m_cells;
};
