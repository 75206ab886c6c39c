/*
 * Builds a list of cases, each holding the service's answers and the steps that bring a long text
 * on screen, and measures how long the event loop stands still while the app shows it. Every run
 * makes a new app over canned answers and drives it from a 1 ms timer. A tick first records the
 * time since the tick before, then lets the phase machine take at most one step: prepare, act, see
 * the text shown, settle. The longest gap among a case's runs makes its row, and the worst row
 * decides the result.
 */
#include "hostile_texts.h"
#include "bench_services.h"
#include "bench_support.h"

#include "app/app.h"
#include "core/console.h"
#include "core/http_transport.h"
#include "core/platform/folder_service.h"
#include "core/platform/url_opener.h"
#include "core/preference_keys.h"
#include "core/service_client.h"
#include "host/settings_preference_store.h"
#include "information/historial.h"
#include "information/record_card.h"
#include "registration/avisero.h"
#include "registration/image_button.h"
#include "registration/registration_screen.h"
#include "registration/registration_view.h"
#include "ui/app_context.h"
#include "ui/modal_dialog.h"
#include "ui/navigator.h"
#include "ui/platform/platform_services.h"
#include "ui/shell.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <vector>

namespace {

// A bound to stay under: a stall of exactly 100.0 ms counts as missed and makes the result 1.
constexpr double kTargetMs = 100.0;
// 1,048,576 bytes for a whole answer; the text inside gets a little less (`room` in casesFor).
constexpr qsizetype kAnswerLimit = qsizetype(1) << 20;
// Gaps still count for this long after the text is first seen, so that layout and painting that
// come late weigh in the figure.
constexpr int kSettleMs = 300;

// Processor time of the calling thread alone, in ms: 2 s and 500,000,000 ns give 2500. Only
// differences between two readings mean anything, and both must be taken on the interface thread.
double threadMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Answers every request at once, on the event loop, with the body scripted for its path (empty
// for any other path).
class ScriptedTransport : public HttpTransport {
public:
    explicit ScriptedTransport(QHash<QString, QByteArray> bodies) : m_bodies(std::move(bodies)) {}
    void send(const HttpRequest& request, QObject* context, Callback done) override {
        HttpResult result;
        result.outcome = HttpResult::Outcome::Answered;
        result.status = 200;
        result.contentType = "text/html; charset=UTF-8";
        result.body = m_bodies.value(request.url.path());
        // The zero timer makes `done` run only after send() has returned. A context destroyed
        // before then cancels the call; without a context the transport takes that part, so the
        // callback cannot fire once the transport is gone.
        QTimer::singleShot(0, context ? context : this,
                           [done = std::move(done), result] { done(result); });
    }

private:
    QHash<QString, QByteArray> m_bodies;
};

// --- The texts -----------------------------------------------------------------------------------

// `unit` repeated to `bytes` bytes of UTF-8.
QString filled(const QString& unit, qsizetype bytes) {
    // Measured in UTF-8 because the limit is in bytes, while QString counts UTF-16 units. Only
    // whole units go in, so no letter is split and the result may fall short of `bytes`: 1,044,480
    // bytes of "palabra " (8 bytes) make 130,560 copies. The unit must not be empty, since its
    // size is the divisor.
    const qsizetype unitBytes = unit.toUtf8().size();
    QString out;
    out.reserve(unit.size() * (bytes / unitBytes + 1));
    for (qsizetype i = 0; i < bytes / unitBytes; ++i)
        out += unit;
    return out;
}

// QJsonDocument is made from an array or from an object, not from a QJsonValue, hence the two
// branches. A value of any other type would come out as an empty object.
QByteArray json(const QJsonValue& value) {
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// --- The cases -----------------------------------------------------------------------------------

struct Case {
    QString name;
    QList<QPair<QString, QString>> stored; // preference keys before the app starts
    QHash<QString, QByteArray> bodies;     // the service's answers, by path
    QString route;                         // opened before measuring; empty: "/home"
    // Runs before measuring, once the route is open; the case is ready when it holds.
    std::function<void(Navigator&)> prepare;
    // Also guards `act`: advance() calls the two one after the other in the same tick, so `act`
    // may use the dialog or button found here without checking for null again.
    std::function<bool(Navigator&)> ready;
    // Measured from here until `shown` holds, and kSettleMs on.
    std::function<void(Navigator&, AppContext&)> act;
    // Polled on each tick while measuring, and its own cost falls inside the next gap, so it has
    // to stay cheap.
    std::function<bool(Navigator&)> shown;
};

// Searches the whole subtree for an exact match of the text and passes over hidden buttons. Null
// means not there yet, which the `ready` tests use as their false.
QAbstractButton* buttonTitled(QWidget* in, const QString& text) {
    if (!in)
        return nullptr;
    for (QAbstractButton* button : in->findChildren<QAbstractButton*>())
        if (button->text() == text && button->isVisible())
            return button;
    return nullptr;
}

ModalDialog* topDialog(Navigator& navigator) {
    return qobject_cast<ModalDialog*>(navigator.top());
}

// A visible label or button of `in` holds a long text, or one the budget cut.
bool showsServiceText(QWidget* in) {
    if (!in || !in->isVisible())
        return false;
    // A text the budget cut may be shorter than 100 characters, so an ending "…" (U+2026) counts
    // as well: a 60-character label passes with it and fails without it.
    auto isServiceText = [](const QString& text) {
        return text.size() > 100 || text.endsWith(QChar(0x2026));
    };
    for (QLabel* label : in->findChildren<QLabel*>())
        if (label->isVisible() && isServiceText(label->text()))
            return true;
    for (QAbstractButton* button : in->findChildren<QAbstractButton*>())
        if (button->isVisible() && isServiceText(button->text()))
            return true;
    return false;
}

// Lets a case open "/sinnada" without passing through the login. The sign-in cases store nothing,
// so that they start at the form.
const QList<QPair<QString, QString>> kSinNadaSession = {
    {keys::usuario, QStringLiteral("7")},
    {keys::tipo_checador, QStringLiteral("4")},
    {keys::sucursal, QStringLiteral("3")},
};

// A record in mode "4" (no photo, no position): the tap on "Entrada", then "Aceptar" measured.
Case recordCase(const QString& name, const QByteArray& upload, const QByteArray& notice,
                std::function<bool(Navigator&)> shown) {
    Case c;
    c.name = name;
    c.stored = kSinNadaSession;
    c.bodies = {{paths::uploadMedia, upload}, {paths::notice, notice}};
    c.route = QStringLiteral("/sinnada");
    c.prepare = [](Navigator& nav) {
        if (auto* screen = qobject_cast<RegistrationScreen*>(nav.top()))
            if (auto* entry = screen->findChild<ImageButton*>(QStringLiteral("entryButton")))
                entry->click();
    };
    // The confirmation is told from the answer's dialog by its second button, which the answer's
    // lacks (dialogShown in casesFor). Without that difference the confirmation, still on top,
    // would pass for the answer.
    c.ready = [](Navigator& nav) { return topDialog(nav) && topDialog(nav)->button(1); };
    c.act = [](Navigator& nav, AppContext&) { topDialog(nav)->button(0)->click(); };
    c.shown = std::move(shown);
    return c;
}

QByteArray noticeJson(const QString& titulo, const QString& mensaje) {
    return json(QJsonObject{{"respuesta", "1"},
                            {"coltit", "#FFFFFF"},
                            {"fondotit", "#1E88E5"},
                            {"titulo", titulo},
                            {"mensaje", mensaje}});
}

// The sign-in from the login form, "Ingresar" measured.
Case signInCase(const QString& name, const QByteArray& answer,
                std::function<bool(Navigator&)> shown) {
    Case c;
    c.name = name;
    c.bodies = {{paths::signIn, answer}};
    c.prepare = [](Navigator&) {};
    // The pointer converts to bool: ready as soon as the form shows the button.
    c.ready = [](Navigator& nav) { return buttonTitled(nav.top(), QStringLiteral("Ingresar")); };
    c.act = [](Navigator& nav, AppContext&) {
        buttonTitled(nav.top(), QStringLiteral("Ingresar"))->click();
    };
    c.shown = std::move(shown);
    return c;
}

// A screen opened by the measured step, which asks for its text.
Case openingCase(const QString& name, QHash<QString, QByteArray> bodies,
                 std::function<void(Navigator&, AppContext&)> open) {
    Case c;
    c.name = name;
    c.stored = kSinNadaSession;
    c.bodies = std::move(bodies);
    c.route = QStringLiteral("/sinnada");
    c.prepare = [](Navigator&) {};
    c.ready = [](Navigator& nav) { return qobject_cast<RegistrationScreen*>(nav.top()); };
    c.act = std::move(open);
    // Suits a screen that shows the text in one label or button. The history cases replace it,
    // because one long text on screen does not mean that all their cards are there.
    c.shown = [](Navigator& nav) { return showsServiceText(nav.top()); };
    return c;
}

// Eleven keys, matched by `room / 11` in casesFor: 1,044,480 / 11 leaves 94,952 bytes for each
// field. A key added here needs that divisor changed too, or the answer outgrows its limit.
QByteArray profileJson(const QString& each) {
    QJsonObject profile;
    for (const char* key : {"imagen", "nombre", "idquelvan", "puesto", "correo", "telmovil",
                            "telfijo", "pais", "estado", "ciudad", "direccion"})
        profile.insert(QLatin1String(key), each);
    return json(profile);
}

// Seven texts go into each record, hence `room / 7` in casesFor. The ids count up from 0, so
// records differ even where their texts are the same.
QByteArray historyJson(const QString& text, int records) {
    QJsonArray list;
    for (int i = 0; i < records; ++i) {
        QJsonObject record;
        for (const char* key :
             {"nombre", "fecha", "registro", "hora", "diferencia", "sucursal", "direccion"})
            record.insert(QLatin1String(key), text);
        record.insert(QStringLiteral("id"), QString::number(i));
        record.insert(QStringLiteral("colre"), QStringLiteral("#C62828"));
        record.insert(QStringLiteral("coldif"), QStringLiteral("#2E7D32"));
        list.append(record);
    }
    return json(list);
}

// The history: one record of `long` texts, and as many records as the screen shows, each text
// as long as a record keeps.
std::vector<Case> historyCases(const QString& kind, const QString& unit, const QString& longText) {
    std::vector<Case> cases;
    const auto openHistory = [](Navigator& nav, AppContext& context) {
        nav.pushScreen(new Historial(context, QStringLiteral("2026-01-05")));
    };
    const auto historyShown = [](Navigator& nav) {
        auto* history = qobject_cast<Historial*>(nav.top());
        // Every card: a long day's come a few at a time.
        return history && !history->loading() && history->isVisible() &&
               history->findChildren<RecordCard*>().size() == history->records().size();
    };
    Case one = openingCase("history, one record of " + kind,
                           {{paths::history, historyJson(longText, 1)}}, openHistory);
    one.shown = historyShown;
    cases.push_back(one);
    // As many records as the screen shows, each text as long as a record keeps.
    QString record;
    // Overshoots if need be, and left(200) below trims the excess: 25 copies of "palabra " are
    // exactly 200 characters, while a longer unit is cut.
    while (record.size() < 200)
        record += unit;
    Case full = openingCase("history, 200 records of 200-character " + kind,
                            {{paths::history, historyJson(record.left(200), 200)}}, openHistory);
    full.shown = historyShown;
    cases.push_back(full);
    return cases;
}

// Gives the same list for whichever kind of text, so the rows of two kinds can be compared. Each
// name carries both the place and the kind, which lets the `only` filter pick either: "notice"
// takes the title and message cases, "words" every case of that kind.
std::vector<Case> casesFor(const QString& kind, const QString& unit) {
    // Room left for what surrounds the text in each answer.
    const qsizetype room = kAnswerLimit - 4096;
    const QString whole = filled(unit, room);
    const auto dialogShown = [](Navigator& nav) {
        return topDialog(nav) && !topDialog(nav)->button(1) && topDialog(nav)->isVisible();
    };
    const auto noticeShown = [](Navigator& nav) {
        return qobject_cast<Avisero*>(nav.top()) && nav.top()->isVisible();
    };
    std::vector<Case> cases;
    cases.push_back(signInCase("sign-in refusal, " + kind, whole.toUtf8(), dialogShown));
    cases.push_back(recordCase("record answer, " + kind, whole.toUtf8(), {}, dialogShown));
    // The upload answers "1" here, after which the case waits for the notice; in the case above
    // the same upload answers with the long text, which ends in a dialog.
    cases.push_back(recordCase("notice title, " + kind, "1",
                               noticeJson(whole, QStringLiteral("<p>Hola</p>")), noticeShown));
    cases.push_back(recordCase("notice message, " + kind, "1",
                               noticeJson(QStringLiteral("Aviso"), whole), noticeShown));
    cases.push_back(
        openingCase("profile, every field " + kind,
                    {{paths::profileData, profileJson(filled(unit, room / 11))}},
                    [](Navigator& nav, AppContext&) { nav.pushRoute(QStringLiteral("/perfil")); }));
    // Accepted, several branches: fields 0 to 10, the design's left empty.
    const QStringList signedIn = {QStringLiteral("1"),
                                  QStringLiteral("7"),
                                  {},
                                  {},
                                  {},
                                  {},
                                  {},
                                  {},
                                  QStringLiteral("4"),
                                  QStringLiteral("1"),
                                  whole + QStringLiteral("**4**3---")};
    // Empty fields keep their separators, which holds the branch in field 10: "1##7", fourteen #
    // signs for the gap, then "4##1##" and the branch.
    const QByteArray branches = signedIn.join(QStringLiteral("##")).toUtf8();
    cases.push_back(signInCase("branch name on its card, " + kind, branches,
                               [](Navigator& nav) { return showsServiceText(nav.top()); }));
    Case band = openingCase(
        "branch name on the registration band, " + kind, {},
        [](Navigator& nav, AppContext&) { nav.replaceRoute(QStringLiteral("/sinnada")); });
    // Added to the session openingCase has already stored. The text comes from this key and not
    // from an answer, so the case scripts no body.
    band.stored.append({keys::nsucursal, whole});
    cases.push_back(band);
    for (Case& c : historyCases(kind, unit, whole.left(room / 7)))
        cases.push_back(std::move(c));
    return cases;
}

// --- Measuring ----------------------------------------------------------------------------------

struct Stall {
    // Time between two ticks, the timer's own interval of about 1 ms included. A wall of 90 with a
    // cpu of 30 means that for 60 ms the thread was waiting or off the processor.
    double wall = 0;
    double cpu = 0; // the interface thread's own time within the longest gap
};

// A fresh app for one run: its own settings with the case's stored keys, the scripted
// transport, and the case's route open (or the login screen).
struct RunApp {
    RunApp(const Case& c, const QString& folder)
        : dir(folder + QStringLiteral("/run-XXXXXX")),
          preferences(dir.filePath(QStringLiteral("settings.ini"))), temp(dir.path()) {
        for (const auto& [key, value] : c.stored)
            preferences.write(key, value);
        preferences.flush();
        services.folder = &temp;
        services.preferences = &preferences;
        services.urlOpener = &browser;
        config.httpPort = 9;
        config.httpsPort = 9;
        view.resize(950, 750);
        app = std::make_unique<App>(
            services, config, &view, today,
            App::Options{.followApplicationState = false, .prepareWindow = false}, &console,
            std::make_unique<ScriptedTransport>(c.bodies));
        // Has to be shown for the cases to complete: isVisible(), which their tests rely on, is
        // false for every child of a hidden window.
        view.show();
        // A case without a route takes the app's own start, which the sign-in cases need to reach
        // the form.
        if (!c.route.isEmpty())
            app->shell().navigator().replaceRoute(c.route);
        else
            app->start();
    }
    // The order of these members matters. `dir` comes first because the settings and the temporary
    // folder use its path; `app` comes last so that it is destroyed first, while the services,
    // clock, console and view it was given still exist.
    QTemporaryDir dir;
    SettingsPreferenceStore preferences;
    TempFolder temp;
    NoBrowser browser;
    PlatformServices services;
    ServiceConfig config;
    Console console{nullptr};
    SystemClock today;
    QWidget view;
    std::unique_ptr<App> app;
};

enum class Phase { Opening, Preparing, Measuring, Settling, Done };

// The case's next phase, at a tick `elapsed` ms after the app was made; `measureFrom` restarts
// the gaps at the measured step.
Phase advance(Phase phase, const Case& c, App& app, qint64 elapsed, QElapsedTimer& settle,
              const std::function<void()>& measureFrom) {
    Navigator& nav = app.shell().navigator();
    switch (phase) {
    case Phase::Opening: // the design and the start steps settle first
        if (elapsed <= 400)
            return phase;
        c.prepare(nav);
        return Phase::Preparing;
    case Phase::Preparing:
        if (!c.ready(nav))
            return phase;
        // Restarting here leaves the ready() check out of the figure. The act runs inside this
        // tick, so a step that blocks for 80 ms shows up in the gap the next tick sees.
        measureFrom();
        c.act(nav, app.context());
        return Phase::Measuring;
    case Phase::Measuring:
        if (!c.shown(nav))
            return phase;
        settle.start();
        return Phase::Settling;
    case Phase::Settling:
        return settle.elapsed() >= kSettleMs ? Phase::Done : phase;
    // A tick that still arrives after the loop was told to exit changes nothing.
    case Phase::Done:
        break;
    }
    return phase;
}

// One run of a case in a fresh app; nullopt when a step did not complete in ten minutes.
std::optional<Stall> runCase(const Case& c, const QString& folder) {
    RunApp run(c, folder);
    Phase phase = Phase::Opening;
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer settle;
    Stall stall;
    double last = 0, lastCpu = 0;
    auto measureFrom = [&] {
        last = clock.nsecsElapsed() / 1e6;
        lastCpu = threadMs();
    };
    // A blocked event loop delivers no ticks, and missed ones are not made up one by one, so a
    // stall appears as a single late tick: ticks at 500 ms and then 590 ms give a gap of 90.
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(1);
    QObject::connect(&ticks, &QTimer::timeout, &ticks, [&] {
        const double now = clock.nsecsElapsed() / 1e6;
        const double cpu = threadMs();
        // Read before advance() changes the phase: the gap ending at the tick that finds the text
        // shown still counts, the one ending at the tick that acts does not.
        const bool measuring = phase == Phase::Measuring || phase == Phase::Settling;
        // `cpu` goes with the longest wall gap and is no maximum of its own.
        if (measuring && now - last > stall.wall)
            stall = {now - last, cpu - lastCpu};
        last = now;
        lastCpu = cpu;
        phase = advance(phase, c, *run.app, clock.elapsed(), settle, measureFrom);
        if (phase == Phase::Done)
            QCoreApplication::exit(0);
        else if (clock.elapsed() > 600000)
            QCoreApplication::exit(2);
    });
    ticks.start();
    // 0 comes from a finished case, 2 from the time limit. The clock started after the app was
    // built, so building it counts towards neither the limit nor the opening wait.
    const int result = QCoreApplication::exec();
    ticks.stop();
    if (result != 0)
        return std::nullopt;
    return stall;
}

} // namespace

int measureHostileTexts(int runs, const QString& only) {
    // Parent of each run's own folder.
    QTemporaryDir folder;
    if (!folder.isValid())
        return 2;
    std::printf("\nhostile texts: 1 MiB answers in every text the app shows\n");
    std::printf("%-64s %14s %10s\n", "case", "longest ms", "busy ms");
    double worst = 0;
    // Every script first: the font fallback's cost is paid once per script and process.
    std::vector<Case> cases = casesFor(QStringLiteral("every script"), bench::everyScript());
    for (Case& c : casesFor(QStringLiteral("words"), QStringLiteral("palabra ")))
        cases.push_back(std::move(c));
    for (const Case& c : cases) {
        // An empty `only` is found in every name, so every case runs.
        if (!c.name.contains(only))
            continue;
        Stall longest;
        for (int run = 0; run < runs; ++run) {
            const std::optional<Stall> stall = runCase(c, folder.path());
            // One incomplete run ends the whole measurement, since a worst figure that lacks a
            // case could read as met.
            if (!stall) {
                std::fprintf(stderr, "%s: did not complete\n", qPrintable(c.name));
                return 2;
            }
            if (stall->wall > longest.wall)
                longest = *stall;
        }
        worst = std::max(worst, longest.wall);
        std::printf("%-64s %14.1f %10.1f\n", qPrintable(c.name), longest.wall, longest.cpu);
        std::fflush(stdout);
    }
    std::printf("longest event-loop stall showing a hostile text: %.1f ms (target < %.0f ms): %s\n",
                worst, kTargetMs, worst < kTargetMs ? "met" : "MISSED");
    return worst < kTargetMs ? 0 : 1;
}
