#pragma once

#include "navigator.h"

#include <optional>
#include <QWidget>

class DialogOverlay;

// The root of everything the app shows: the screen stack with the dialog overlay above it.
// It keeps mouse and keyboard input away from whatever lies beneath the overlay or a modal
// barrier, and turns the Back key, Alt+Left and the mouse's back button into back requests, and
// Escape into the narrower request that closes only what has a back control, a close mark or a
// "Cancelar".
class Shell : public QWidget {
    Q_OBJECT
public:
    explicit Shell(QWidget* parent = nullptr);
    ~Shell() override;

    Navigator& navigator() const { return *m_navigator; }
    DialogOverlay& overlay() const { return *m_overlay; }

    // The widget that may receive input now: the overlay while it shows something, otherwise
    // the top entry of the stack.
    QWidget* activeLayer() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static std::optional<BackInput> backInputOf(QEvent* event);

    Navigator* m_navigator;
    DialogOverlay* m_overlay;
};
