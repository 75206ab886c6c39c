#pragma once

#include <QLabel>

// The grey band with a centred dark blue title (size 18, "rregular") at the top of the
// employee information screens.
class BandaTitulo : public QLabel {
    Q_OBJECT
public:
    explicit BandaTitulo(const QString& text, QWidget* parent = nullptr);
};
