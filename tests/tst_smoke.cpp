// Starts the real QuelvanDesktop on an X server with the demo devices, and checks from the
// outside, as the window manager sees it, that its window is 950 by 750 and cannot be resized;
// then closes the window as a user would and checks that the application quits.
//
// The X server is an Xvfb of the test's own, started with -noreset: a server that resets when
// its last client leaves drops the connections that are being set up at that moment, so a
// client leaving just as the app connects would make the app fail to start. Without Xvfb the
// server named by DISPLAY is used. The test keeps a connection of its own open throughout,
// which also keeps a server started without -noreset from resetting.
//
// Each step has a bound well inside CTest's time-out. A step that fails reports what the test
// saw: the app's state, exit status and output, its windows and the server's window tree, and
// how long each step took.

#include <memory>
#include <optional>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#ifdef QUELVAN_HAVE_XCB
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/prctl.h>
#include <xcb/xcb.h>
#endif

namespace {
const QString kSourceDir = QStringLiteral(QUELVAN_SOURCE_DIR);
const QString kExecutable = QStringLiteral(QUELVAN_DESKTOP_EXE);

// The bounds of the steps. Their sum, with the end of the processes, stays far below the
// 300 s after which CTest ends the test.
constexpr int kServerMs = 20000; // the X server accepts connections
constexpr int kWindowMs = 30000; // from the start to the window shown at its final size
constexpr int kCloseMs = 30000;  // from the first close request to the end of the process
constexpr int kToolMs = 10000;   // one run of xprop or xwininfo

#ifdef QUELVAN_HAVE_XCB
// The X server and the app end with the test even when the test itself is ended (by CTest's
// time-out or QtTest's watchdog) before it could end them.
void endWithTheTest(QProcess& process) {
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}
#endif

bool waitUntilFinished(QProcess& process, int timeoutMs) {
    return QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; },
                           timeoutMs);
}

// Ends a process that is still running: politely first, then for good.
void endProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!waitUntilFinished(process, 5000)) {
        process.kill();
        waitUntilFinished(process, 5000);
    }
}

QString describeEnd(const QProcess& process) {
    if (process.error() == QProcess::FailedToStart)
        return QStringLiteral("not started (%1)").arg(process.errorString());
    if (process.state() != QProcess::NotRunning)
        return QStringLiteral("still running");
    if (process.exitStatus() == QProcess::CrashExit)
        return QStringLiteral("ended by a signal (%1)").arg(process.errorString());
    return QStringLiteral("exited with code %1").arg(process.exitCode());
}

#ifdef QUELVAN_HAVE_XCB
// A top-level window as the server has it.
struct TopLevel {
    xcb_window_t id = 0;
    quint32 pid = 0; // _NET_WM_PID, 0 when the window has none
    bool viewable = false;
    int width = 0;
    int height = 0;
    QString name;

    QString describe() const {
        return QStringLiteral("0x%1 \"%2\" pid %3 %4x%5 %6")
            .arg(id, 0, 16)
            .arg(name)
            .arg(pid)
            .arg(width)
            .arg(height)
            .arg(viewable ? QStringLiteral("viewable") : QStringLiteral("not viewable"));
    }
};

// A connection of the test's own to the X server.
class XConnection {
public:
    explicit XConnection(const QByteArray& display) {
        int screen = 0;
        m_connection = xcb_connect(display.constData(), &screen);
        if (xcb_connection_has_error(m_connection))
            return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < screen && it.rem; ++i)
            xcb_screen_next(&it);
        if (it.rem)
            m_root = it.data->root;
        m_pid = atom("_NET_WM_PID");
        m_protocols = atom("WM_PROTOCOLS");
        m_delete = atom("WM_DELETE_WINDOW");
    }
    ~XConnection() { xcb_disconnect(m_connection); }
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    bool ok() const { return !xcb_connection_has_error(m_connection) && m_root != 0; }

    // The children of the root window, in stacking order.
    QList<TopLevel> topLevels() {
        QList<TopLevel> result;
        if (!ok())
            return result;
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr);
        if (!tree)
            return result;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
            result << describe(children[i]);
        std::free(tree);
        return result;
    }

    // Asks the window to close, as the window manager's close button does.
    void sendDeleteWindow(xcb_window_t window) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = m_protocols;
        event.data.data32[0] = m_delete;
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(m_connection);
    }

private:
    xcb_atom_t atom(const char* name) {
        const auto cookie = xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(m_connection, cookie, nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    }

    TopLevel describe(xcb_window_t window) {
        TopLevel top;
        top.id = window;
        const auto pidCookie =
            xcb_get_property(m_connection, 0, window, m_pid, XCB_ATOM_CARDINAL, 0, 1);
        const auto nameCookie = xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_NAME,
                                                 XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
        const auto attributesCookie = xcb_get_window_attributes(m_connection, window);
        const auto geometryCookie = xcb_get_geometry(m_connection, window);
        if (auto* reply = xcb_get_property_reply(m_connection, pidCookie, nullptr)) {
            if (reply->format == 32 && xcb_get_property_value_length(reply) == 4)
                top.pid = *static_cast<const quint32*>(xcb_get_property_value(reply));
            std::free(reply);
        }
        if (auto* reply = xcb_get_property_reply(m_connection, nameCookie, nullptr)) {
            top.name = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
                                         xcb_get_property_value_length(reply));
            std::free(reply);
        }
        if (auto* reply =
                xcb_get_window_attributes_reply(m_connection, attributesCookie, nullptr)) {
            top.viewable = reply->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(reply);
        }
        if (auto* reply = xcb_get_geometry_reply(m_connection, geometryCookie, nullptr)) {
            top.width = reply->width;
            top.height = reply->height;
            std::free(reply);
        }
        return top;
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_pid = XCB_ATOM_NONE;
    xcb_atom_t m_protocols = XCB_ATOM_NONE;
    xcb_atom_t m_delete = XCB_ATOM_NONE;
};
#endif
} // namespace

class TestSmoke : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void windowIsFixedAt950By750AndClosingQuits();

private:
    // Runs an X tool against the display; its standard output, or what went wrong.
    QString runTool(const QString& tool, const QStringList& arguments, bool* ok = nullptr);
    // Notes a step and how long it took.
    void step(const QString& what, const QElapsedTimer& since);
    // What the test saw, for a failure's message.
    QString report(const QProcess* app, const QString& output);

    QTemporaryDir m_dir;
    QByteArray m_display;
    std::unique_ptr<QProcess> m_xvfb;
    QStringList m_steps;
    QElapsedTimer m_since; // since the app's start
    qint64 m_pid = 0;
#ifdef QUELVAN_HAVE_XCB
    std::unique_ptr<XConnection> m_x;
    QList<TopLevel> m_seen; // the app's windows at the last look
#endif
};

void TestSmoke::initTestCase() {
    QVERIFY(m_dir.isValid());
    QVERIFY2(QFile::exists(kExecutable), qPrintable(kExecutable));
#ifndef QUELVAN_HAVE_XCB
    QSKIP("built without the xcb headers: the app's window cannot be found nor closed");
#else
    if (QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
        QSKIP("xwininfo and xprop (x11-utils) are needed");

    QElapsedTimer since;
    since.start();
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        m_display = qgetenv("DISPLAY");
        if (m_display.isEmpty())
            QSKIP("no Xvfb and no X server (DISPLAY is unset)");
    } else {
        // Xvfb picks a free display and writes its number on the descriptor given once it
        // accepts connections.
        m_xvfb = std::make_unique<QProcess>();
        m_xvfb->setProcessChannelMode(QProcess::SeparateChannels);
        endWithTheTest(*m_xvfb);
        m_xvfb->start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"),
                             QStringLiteral("-noreset"), QStringLiteral("-screen"),
                             QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                             QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QByteArray number;
        const bool answered = QTest::qWaitFor(
            [&] {
                number += m_xvfb->readAllStandardOutput();
                return number.contains('\n') || m_xvfb->state() == QProcess::NotRunning;
            },
            kServerMs);
        QVERIFY2(answered && !number.trimmed().isEmpty(),
                 qPrintable(QStringLiteral("Xvfb gave no display number within %1 ms; it is %2; "
                                           "its output: %3")
                                .arg(since.elapsed())
                                .arg(describeEnd(*m_xvfb))
                                .arg(QString::fromLocal8Bit(m_xvfb->readAllStandardError()))));
        m_display = ':' + number.trimmed();
    }
    m_x = std::make_unique<XConnection>(m_display);
    QVERIFY2(m_x->ok(), qPrintable(QStringLiteral("cannot connect to the X server ") +
                                   QString::fromLocal8Bit(m_display)));
    step(QStringLiteral("X server %1 ready").arg(QString::fromLocal8Bit(m_display)), since);
#endif
}

void TestSmoke::cleanupTestCase() {
#ifdef QUELVAN_HAVE_XCB
    m_x.reset();
#endif
    if (m_xvfb)
        endProcess(*m_xvfb);
}

QString TestSmoke::runTool(const QString& tool, const QStringList& arguments, bool* ok) {
    if (ok)
        *ok = false;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLocal8Bit(m_display));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStandardPaths::findExecutable(tool), arguments);
    if (!waitUntilFinished(process, kToolMs)) {
        endProcess(process);
        return QStringLiteral("(%1 did not finish within %2 ms)").arg(tool).arg(kToolMs);
    }
    const QString output = QString::fromLocal8Bit(process.readAll());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("(%1 %2) %3").arg(tool, describeEnd(process), output);
    if (ok)
        *ok = true;
    return output;
}

void TestSmoke::step(const QString& what, const QElapsedTimer& since) {
    m_steps << QStringLiteral("%1 after %2 ms").arg(what).arg(since.elapsed());
    qInfo("%s", qPrintable(m_steps.last()));
}

QString TestSmoke::report(const QProcess* app, const QString& output) {
    QString text;
    text += QStringLiteral("\n--- steps:\n") + m_steps.join(QLatin1Char('\n'));
    if (app) {
        text += QStringLiteral("\n--- failed %1 ms after the app's start").arg(m_since.elapsed());
        text += QStringLiteral("\n--- the app (process %1): %2; its output:\n%3")
                    .arg(m_pid)
                    .arg(describeEnd(*app), output);
    }
#ifdef QUELVAN_HAVE_XCB
    text += QStringLiteral("\n--- its windows at the last look:");
    for (const TopLevel& top : std::as_const(m_seen))
        text += QStringLiteral("\n") + top.describe();
#endif
    text += QStringLiteral("\n--- xwininfo -root -tree:\n") +
            runTool(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    return text;
}

void TestSmoke::windowIsFixedAt950By750AndClosingQuits() {
#ifdef QUELVAN_HAVE_XCB
    const QString image = m_dir.filePath(QStringLiteral("camera.png"));
    const QString log = m_dir.filePath(QStringLiteral("demo.nmea"));
    QVERIFY(QFile::copy(kSourceDir + QStringLiteral("/tools/demo-devices/camera.png"), image));
    QVERIFY(QFile::copy(kSourceDir + QStringLiteral("/tools/demo-devices/demo.nmea"), log));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), QString::fromLocal8Bit(m_display));
    env.insert(QStringLiteral("QUELVAN_STILL_CAMERA"), image);
    env.insert(QStringLiteral("QUELVAN_NMEA_LOG"), log);
    env.remove(QStringLiteral("QUELVAN_EXIT_WHEN_READY"));
    env.remove(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
    // Its own settings, and no session bus: nothing of the user's is read or touched, and no
    // bus is launched for it.
    env.insert(QStringLiteral("HOME"), m_dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + m_dir.filePath(QStringLiteral("no-bus")));

    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::MergedChannels);
    endWithTheTest(app);
    QString output;
    auto readOutput = [&app, &output] { output += QString::fromLocal8Bit(app.readAll()); };
    connect(&app, &QProcess::readyRead, this, readOutput);
    auto ended = qScopeGuard([&app] { endProcess(app); });
    m_since.start();
    app.start(kExecutable);
    m_pid = app.processId();

    // The app prepares its window on its own: wait until its window (found by the app's
    // process id, whatever its title) is shown at its final size, or until the app has ended.
    const quint32 pid = quint32(m_pid);
    std::optional<TopLevel> window;
    const bool settled = QTest::qWaitFor(
        [&] {
            if (app.state() == QProcess::NotRunning)
                return true;
            m_seen.clear();
            for (const TopLevel& top : m_x->topLevels())
                if (pid != 0 && top.pid == pid)
                    m_seen << top;
            for (const TopLevel& top : std::as_const(m_seen))
                if (top.viewable && top.width == 950 && top.height == 750)
                    window = top;
            return window.has_value();
        },
        kWindowMs);
    readOutput();
    QVERIFY2(app.state() != QProcess::NotRunning,
             qPrintable(QStringLiteral("the app ended before its window was shown") +
                        report(&app, output)));
    QVERIFY2(settled && window,
             qPrintable(QStringLiteral("no window of the app was shown at 950 by 750") +
                        report(&app, output)));
    step(QStringLiteral("window %1 shown").arg(window->describe()), m_since);

    bool ok = false;
    const QString hints =
        runTool(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QStringLiteral("0x%1").arg(window->id, 0, 16),
                 QStringLiteral("WM_NORMAL_HINTS")},
                &ok);
    QVERIFY2(ok, qPrintable(hints + report(&app, output)));
    QVERIFY2(hints.contains(QStringLiteral("minimum size: 950 by 750")), qPrintable(hints));
    QVERIFY2(hints.contains(QStringLiteral("maximum size: 950 by 750")), qPrintable(hints));
    step(QStringLiteral("size hints read"), m_since);

    // Closing the last window quits the application. Under a bare X server without a window
    // manager the first request now and then goes unanswered, so it is repeated, as a user
    // clicks the close button again.
    QElapsedTimer sinceRequest;
    const bool quit = QTest::qWaitFor(
        [&] {
            if (app.state() == QProcess::NotRunning)
                return true;
            if (!sinceRequest.isValid() || sinceRequest.elapsed() >= 500) {
                m_x->sendDeleteWindow(window->id);
                sinceRequest.start();
            }
            return false;
        },
        kCloseMs);
    readOutput();
    QVERIFY2(quit, qPrintable(QStringLiteral("the app did not quit when its window was closed") +
                              report(&app, output)));
    step(QStringLiteral("the app quit"), m_since);
    QVERIFY2(app.exitStatus() == QProcess::NormalExit && app.exitCode() == 0,
             qPrintable(report(&app, output)));
    QVERIFY2(!output.contains(QStringLiteral("Error al preparar la ventana")),
             qPrintable(report(&app, output)));
#else
    QSKIP("built without the xcb headers");
#endif
}

QTEST_GUILESS_MAIN(TestSmoke)
#include "tst_smoke.moc"
