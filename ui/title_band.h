#pragma once

#include <QLabel>

// The grey band with a centred title across the top of a page's body: the title in dark blue,
// "rregular" at size 18, shown as plain text and wrapped when it is longer than the width. A
// band in another shade (the registration screen's branch band) sets its own colours.
class TitleBand : public QLabel {
    Q_OBJECT
public:
    explicit TitleBand(const QString& text, QWidget* parent = nullptr);

    void setColors(const QColor& background, const QColor& foreground);
};
