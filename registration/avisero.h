#pragma once

#include <functional>
#include <QColor>
#include <QString>

#include "core/notice_answer.h"
#include "ui/designed_page.h"

struct AppContext;
class InertHtmlView;
class QLabel;
class QPushButton;

// The notice request, started by a registration screen right after an accepted record, without
// waiting for it. Posts "usuario" and "es" (the registration kind code) to avisero.php with the
// 90-second time-out and no loading overlay, writes the value of "respuesta" to the console and,
// when it is the text "1", opens the Avisero screen as a full-screen dialog above whatever is on
// top. A time-out writes and shows "Connection Timeout"; any other failure writes "Http
// Connection Error" and shows its own description; both first remove a loading overlay that is
// still shown. `mensaje_final` is the message dialog of the caller's mode. Nothing runs once
// `screen` has left the stack or is gone.
void avisero(AppContext& context, const QString& usuario, const QString& es, QWidget* screen,
             std::function<void(QString)> mensaje_final);

// The notice screen: the design's title bar with a close mark, then a scrollable body with the
// title band, the HTML message and the "Cerrar" button. Closing returns to what lay beneath.
class Avisero : public DesignedPage {
    Q_OBJECT
public:
    Avisero(AppContext& context, Notice notice, QWidget* parent = nullptr);

    // Closes the screen (the "Cerrar" button and the close mark).
    void dismiss();

    const Notice& notice() const { return m_notice; }
    QColor titleColor() const { return m_titleColor; }
    QColor titleBackground() const { return m_titleBackground; }

private:
    QWidget* createContent();
    QLabel* createTitleBand(QWidget* content);
    InertHtmlView* createMessageView(QWidget* content);
    QPushButton* createCloseButton(QWidget* content);

    Notice m_notice;
    QColor m_titleColor;
    QColor m_titleBackground;

    QLabel* m_titleBand;
    InertHtmlView* m_messageView;
    QPushButton* m_closeButton;
};
