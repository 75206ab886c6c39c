#pragma once

#include <QWidget>

class Navigator;
class DialogOverlay;

// The root of everything the app shows: the screen stack with the dialog overlay above it.
// It keeps mouse and keyboard input away from whatever lies beneath the overlay or a modal
// barrier, and turns Escape, Alt+Left and the mouse's back button into back requests.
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
    bool isBackRequest(QEvent* event) const;

    Navigator* m_navigator;
    DialogOverlay* m_overlay;
};
