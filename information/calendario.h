#pragma once

#include "ui/designed_page.h"

#include <QDate>

class VistaCalendario;

// A month calendar from which the history of a picked day is opened.
class Calendario : public DesignedPage {
    Q_OBJECT
public:
    explicit Calendario(AppContext& context, QWidget* parent = nullptr);

    VistaCalendario* vista() const { return m_vista; }
    QDate selectedDay() const;

    // A day handed over by the grid: selects it, recolours today and opens its history.
    void diaElegido(const QDate& date);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fitHeight();

    VistaCalendario* m_vista;
};
