#pragma once

#include "core/registro.h"
#include "ui/designed_page.h"

#include <functional>
#include <optional>
#include <QList>
#include <QString>

// The registrations of the signed-in employee on one day, fetched once when the screen opens:
// one card per record, or a line saying that there are none.
class QVBoxLayout;

class Historial : public DesignedPage {
    Q_OBJECT
public:
    // `day` is the day as the calendar passes it, "yyyy-MM-dd".
    Historial(AppContext& context, const QString& day, QWidget* parent = nullptr);

    const QString& day() const { return m_day; }
    bool loading() const { return m_loading; }
    bool noRecords() const { return m_noRecords; }
    const QList<Registro>& records() const { return m_records; }
    // How many records the answer listed: more than records() when over the cap.
    qsizetype listed() const { return m_listed; }

    // Asks the service for the day's records. `done` receives the records in the answer's
    // order, or nullopt when the answer is "null"; it does not run when the request or the
    // answer fails, which goes to the log of unhandled errors and leaves the screen loading.
    void preferencias(std::function<void(std::optional<QList<Registro>>)> done);

private:
    void fail(const QString& error);
    void redraw();
    // Adds the cards of the records from `from` on, kCardsPerStep at a time, one step per turn of
    // the event loop, the list laid out once per step: the cards of a long day, with their
    // texts, would hold the interface thread for most of a second if laid out at once.
    void addCards(QVBoxLayout* cards, QWidget* list, qsizetype from);
    static constexpr qsizetype kCardsPerStep = 5;

    QString m_day;
    bool m_loading = true;
    bool m_noRecords = false;
    QList<Registro> m_records;
    qsizetype m_listed = 0;
    QWidget* m_content = nullptr;
};
