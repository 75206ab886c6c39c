#pragma once

#include <QLabel>
#include <QMargins>
#include <QSizePolicy>
#include <QVarLengthArray>

// A word-wrapped label that lays its text out once per width it is asked about. QLabel keeps
// no height for a width and forgets its size hints at every polish or style change, so a page
// of many labels (a day's history) or one long label (a dialog's text) would lay the same text
// out tens of times as its layouts settle: each answer is kept here until the text, the font or
// anything else that shapes the text changes. The answers are QLabel's own.
class MeasuredLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    // What the kept answers were measured for.
    struct Shape {
        QString text;
        QFont font;
        QMargins margins;
        QSizePolicy policy;
        Qt::Alignment alignment;
        int margin = 0;
        int indent = -1;
        int maximumWidth = 0;
        bool wordWrap = false;
        bool operator==(const Shape&) const = default;
    };
    Shape shape() const;
    // Forgets the answers when the label has changed since they were measured.
    void check() const;

    static constexpr int kKeptWidths = 4;
    mutable Shape m_shape;
    mutable bool m_measured = false;
    mutable QSize m_sizeHint;
    mutable QSize m_minimumSizeHint;
    mutable QVarLengthArray<QPair<int, int>, kKeptWidths> m_heights; // width, height
};
