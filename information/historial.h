#pragma once

#include "core/registro.h"

#include <functional>
#include <optional>
#include <QList>
#include <QString>
#include <QWidget>

struct AppContext;
class Diseno;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class Spinner;
class TitleBar;

// The registrations of the signed-in employee on one day, fetched once when the screen opens:
// one card per record, or a line saying that there are none.
class Historial : public QWidget {
    Q_OBJECT
public:
    // `day` is the day as the calendar passes it, "yyyy-MM-dd".
    Historial(AppContext& context, const QString& day, QWidget* parent = nullptr);

    const QString& day() const { return m_day; }
    bool loading() const { return m_loading; }
    bool sinRegistros() const { return m_sinRegistros; }
    const QList<Registro>& registros() const { return m_registros; }
    TitleBar* titleBar() const { return m_titleBar; }

    // Asks the service for the day's records. `done` receives the records in the answer's
    // order, or nullopt when the answer is "null"; it does not run when the request or the
    // answer fails, which goes to the log of unhandled errors and leaves the screen loading.
    void preferencias(std::function<void(std::optional<QList<Registro>>)> done);
    // Waits for the company design and copies its icon colour, background and logo into the
    // title bar.
    void esperar_diseno();

private:
    void fail(const QString& error);
    void redraw();

    AppContext& m_context;
    QString m_day;
    bool m_loading = true;
    bool m_sinRegistros = false;
    QList<Registro> m_registros;
    QString m_ciconos;
    QString m_cfondo;
    QString m_imglogo;

    Diseno* m_diseno = nullptr;
    TitleBar* m_titleBar;
    QVBoxLayout* m_body;
    QWidget* m_spinnerArea;
    QWidget* m_content = nullptr;
};
