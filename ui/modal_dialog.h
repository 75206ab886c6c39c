#pragma once

#include "navigator.h"

#include <QFrame>
#include <QStringList>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;

// A modal dialog's card: a title, a text in a scrollable area and a row of buttons. A text from
// the service is shown within the dialog's text budget (text_budget.h), cut with "…" past it;
// the card is as tall as its text, up to kMaxTextHeight, past which the text scrolls. The
// Navigator places it behind a barrier; the owner decides what each button does. Enter and Space
// press the focused button; Enter presses the first (default) button only when no button has
// the focus. Escape or a back request presses "Cancelar" where the dialog has one; otherwise the
// stack decides.
class ModalDialog : public QFrame, public BackHandler {
    Q_OBJECT
public:
    ModalDialog(const QString& title, const QString& text, const QStringList& buttons,
                QWidget* parent = nullptr);

    QString title() const;
    QString text() const;
    QPushButton* button(int index) const;
    // The button that Escape presses, or nullptr.
    QPushButton* cancelButton() const;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

    bool handleBackRequest(BackInput input) override;

signals:
    void buttonClicked(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    static constexpr int kWidth = 420;
    static constexpr int kMargin = 24;
    static constexpr int kMaxTextHeight = 400;

    QScrollArea* makeTextArea(const QString& text);
    QHBoxLayout* makeButtonRow(const QStringList& buttons);

    QLabel* m_title;
    QLabel* m_text = nullptr;
    QScrollArea* m_scroll = nullptr;
    QHBoxLayout* m_buttonRow = nullptr;
    QList<QPushButton*> m_buttons;
};

// Shows a dialog on the stack. `onButton` runs after the dialog has been closed by one of its
// buttons, with the button's index; a dialog closed by a click outside it (when `outside` is
// Navigator::OutsideClick::Closes) calls nothing. Returns the dialog (owned by the stack).
ModalDialog* showModalDialog(Navigator& navigator, const QString& title, const QString& text,
                             const QStringList& buttons, Navigator::OutsideClick outside,
                             std::function<void(int)> onButton = {});
