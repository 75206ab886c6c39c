#pragma once

#include <functional>
#include <QColor>
#include <QString>
#include <QWidget>

#include "core/notice_answer.h"

struct AppContext;
class Diseno;
class InertHtmlView;
class QLabel;
class QPushButton;
class TitleBar;

// The notice request, started by a registration screen right after an accepted record, without
// waiting for it. Posts "usuario" and "es" (the registration kind code) to avisero.php with the
// 90-second time-out and no loading overlay, writes the value of "respuesta" to the console and,
// when it is the text "1", opens the Avisero screen as a full-screen dialog above whatever is on
// top. A time-out writes and shows "Connection Timeout"; any other failure writes "Http
// Connection Error" and shows its own description; both first remove a loading overlay that is
// still shown. `mensaje_final` is the message dialog of the caller's mode. Nothing runs once
// `screen` is gone.
void avisero(AppContext& context, const QString& usuario, const QString& es, QObject* screen,
             std::function<void(QString)> mensaje_final);

// The notice screen: the design's title bar with a close mark, then a scrollable body with the
// title band, the HTML message and the "Cerrar" button. Closing returns to what lay beneath.
class Avisero : public QWidget {
    Q_OBJECT
public:
    Avisero(AppContext& context, Aviso aviso, QWidget* parent = nullptr);

    // Start step: creates the company design, waits for it and copies its icon colour, logo
    // and background colour into the title bar.
    void esperar_diseno();
    // Closes the screen (the "Cerrar" button and the close mark).
    void cerrar();

    const Aviso& aviso() const { return m_aviso; }
    QString ciconos() const { return m_ciconos; }
    QString cfondo() const { return m_cfondo; }
    QString imglogo() const { return m_imglogo; }
    QColor colorTitulo() const { return m_colorTitulo; }
    QColor colorFondoTitulo() const { return m_colorFondo; }

    TitleBar* titleBar() const { return m_titleBar; }
    QLabel* bandaTitulo() const { return m_banda; }
    InertHtmlView* vistaMensaje() const { return m_mensaje; }
    QPushButton* botonCerrar() const { return m_cerrar; }

signals:
    // The design has been copied into the screen.
    void disenoAplicado();

private:
    AppContext& m_context;
    Aviso m_aviso;
    QColor m_colorTitulo;
    QColor m_colorFondo;
    QString m_ciconos;
    QString m_cfondo;
    QString m_imglogo;
    Diseno* m_diseno = nullptr;

    TitleBar* m_titleBar;
    QLabel* m_banda;
    InertHtmlView* m_mensaje;
    QPushButton* m_cerrar;
};
