#pragma once

#include <QColor>
#include <QDate>
#include <QWidget>

struct AppContext;
class Diseno;
class TitleBar;
class VistaCalendario;

// A month calendar from which the history of a picked day is opened.
class Calendario : public QWidget {
    Q_OBJECT
public:
    explicit Calendario(AppContext& context, QWidget* parent = nullptr);

    VistaCalendario* vista() const { return m_vista; }
    TitleBar* titleBar() const { return m_titleBar; }
    QDate selectedDay() const;

    // Waits for the company design and copies its icon colour, background and logo into the
    // title bar.
    void esperar_diseno();
    // A day handed over by the grid: selects it, recolours today and opens its history.
    void diaElegido(const QDate& date);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fitHeight();

    AppContext& m_context;
    QString m_ciconos;
    QString m_cfondo;
    QString m_imglogo;
    Diseno* m_diseno = nullptr;
    TitleBar* m_titleBar;
    VistaCalendario* m_vista;
};
