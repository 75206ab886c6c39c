/*
 * Fetches one day's records and builds the screen once from the answer. The constructor starts
 * preferencias, which reads the session, posts the form, stores the answer's flags and count and
 * then calls done; that callback stores the records and calls redraw. redraw builds the content a
 * single time, and addCards fills its list over several turns of the event loop. A failure goes to
 * the console and leaves m_loading set, so no content is drawn.
 */
#include "historial.h"

#include "core/console.h"
#include "core/service_client.h"
#include "core/session.h"
#include "record_card.h"
#include "ui/app_context.h"
#include "ui/focus_chain.h"
#include "ui/theme.h"
#include "ui/title_band.h"

#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

Historial::Historial(AppContext& context, const QString& day, QWidget* parent)
    : DesignedPage(context, {.spinner = true}, parent), m_day(day) {
    setObjectName(QStringLiteral("historial"));
    setAccessibleName(QStringLiteral("Historial del día %1").arg(m_day));
    preferencias([this](std::optional<QList<Registro>> records) {
        // With nullopt the list stays empty, and redraw still runs to show the line for a day
        // without records.
        if (records)
            m_records += *records;
        redraw();
    });
    esperar_diseno();
}

void Historial::preferencias(std::function<void(std::optional<QList<Registro>>)> done) {
    m_context.session.read(this, [this, done](const Session& session) {
        const FormFields fields{{QStringLiteral("usuario"), session.usuario},
                                {QStringLiteral("fecha"), m_day}};
        m_context.client.postForm(
            paths::history, fields, Timing::Untimed, this, [this, done](HttpResult result) {
                const ServiceAnswer<HistoryAnswer> answer = readHistory(result);
                if (!answer.ok())
                    return fail(answer.failure().text());
                // These three are set before done runs, because redraw returns at once while
                // m_loading is true and reads the other two.
                m_loading = false;
                m_noRecords = answer->noRecords;
                m_listed = answer->listed;
                if (answer->noRecords)
                    return done(std::nullopt);
                done(answer->records);
            });
    });
}

void Historial::addCards(QVBoxLayout* cards, QWidget* list, qsizetype from) {
    // With 12 records the steps add cards 0 to 4, 5 to 9 and 10 to 11, qMin cutting the last one
    // short.
    const qsizetype to = qMin(from + kCardsPerStep, m_records.size());
    // Each card shown on its own would lay the whole list out again: the list's layout waits
    // until the step's cards are all in, and lays them out once.
    cards->setEnabled(false);
    for (qsizetype i = from; i < to; ++i) {
        auto* card = new RecordCard(m_records[i], list);
        // Index i puts the card after the earlier ones and before the stretch that redraw placed
        // at the end.
        cards->insertWidget(int(i), card);
        // A child made under a visible parent starts hidden, and a layout gives hidden widgets no
        // room, so later cards are shown before activate. Those of a list not yet visible appear
        // along with it.
        if (list->isVisible())
            card->show();
    }
    cards->setEnabled(true);
    cards->activate();
    // With the list as context, the remaining steps are dropped if it is destroyed, so the
    // captured pointers are not used after it.
    if (to < m_records.size())
        QTimer::singleShot(0, list, [this, cards, list, to] { addCards(cards, list, to); });
}

void Historial::fail(const QString& error) {
    m_context.console.unhandled(error);
}

void Historial::redraw() {
    // The content is built once: a later call changes nothing on screen, even if the records have
    // changed.
    if (m_loading || m_content)
        return;
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("content"));
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* dayBand = new TitleBand(m_day, m_content);
    dayBand->setObjectName(QStringLiteral("day"));
    column->addWidget(dayBand);

    if (m_noRecords) {
        auto* none = new QLabel(QStringLiteral("No tienes ningún registro este día"), m_content);
        none->setObjectName(QStringLiteral("noRecords"));
        none->setFont(theme::regularFont(16));
        none->setAlignment(Qt::AlignCenter);
        none->setContentsMargins(0, 16, 0, 16);
        column->addWidget(none);
    }
    // With 300 listed and 200 kept, the line reads 300 for %1 and 200 for %2; when both counts are
    // equal it is left out.
    if (m_listed > m_records.size()) {
        auto* tooMany = new QLabel(QStringLiteral("Este día tiene %1 registros; se muestran los "
                                                  "primeros %2.")
                                       .arg(m_listed)
                                       .arg(m_records.size()),
                                   m_content);
        tooMany->setObjectName(QStringLiteral("tooManyRecords"));
        tooMany->setTextFormat(Qt::PlainText);
        tooMany->setFont(theme::regularFont(16));
        tooMany->setAlignment(Qt::AlignCenter);
        tooMany->setWordWrap(true);
        tooMany->setContentsMargins(16, 16, 16, 16);
        column->addWidget(tooMany);
    }

    auto* scroll = new QScrollArea(m_content);
    scroll->setObjectName(QStringLiteral("list"));
    scroll->setAccessibleName(QStringLiteral("Registros del día"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent, as setWidget below hands it to the scroll area, which then owns it.
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("cards"));
    auto* cards = new QVBoxLayout(list);
    cards->setContentsMargins(16, 12, 16, 12);
    cards->setSpacing(12);
    // Takes the spare height, so a few cards stay together at the top.
    cards->addStretch(1);
    addCards(cards, list, 0);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    showContent(m_content);
    focus_chain::adopt(this, scroll, titleBar());
}
