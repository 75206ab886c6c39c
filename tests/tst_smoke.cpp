// Starts the real QuelvanDesktop on an X server with the demo devices, and checks from the
// outside, as the window manager sees it, that its window is 950 by 750 and cannot be resized;
// then closes the window as a user would and checks that the application quits.
//
// Uses the X server named by DISPLAY (e.g. under xvfb-run), or starts its own Xvfb; skips only
// when neither an X server nor Xvfb is there.

#include <memory>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#ifdef QUELVAN_HAVE_XCB
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>
#endif

namespace {
const QString kSourceDir = QStringLiteral(QUELVAN_SOURCE_DIR);
const QString kExecutable = QStringLiteral(QUELVAN_DESKTOP_EXE);
const QString kTitle = QStringLiteral("Quelvan Desktop");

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

#ifdef QUELVAN_HAVE_XCB
// Asks the window to close, as the window manager's close button does.
bool sendDeleteWindow(const QByteArray& display, quint32 window) {
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(display.constData(), &screen);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    auto atom = [connection](const char* name) {
        const auto cookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    };
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
    xcb_disconnect(connection);
    return true;
}
#endif
} // namespace

class TestSmoke : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void windowIsFixedAt950By750AndClosingQuits();

private:
    // Runs an X tool against the display; its standard output, or nothing when it failed.
    std::optional<QString> runTool(const QString& program, const QStringList& arguments);

    QTemporaryDir m_dir;
    QByteArray m_display;
    std::unique_ptr<QProcess> m_xvfb;
};

void TestSmoke::initTestCase() {
    QVERIFY(m_dir.isValid());
    QVERIFY2(QFile::exists(kExecutable), qPrintable(kExecutable));
    if (QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
        QSKIP("xwininfo and xprop (x11-utils) are needed");

    m_display = qgetenv("DISPLAY");
    if (!m_display.isEmpty())
        return;
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        QSKIP("no X server (DISPLAY is unset) and no Xvfb");
    // Xvfb picks a free display and writes its number on the descriptor given.
    m_xvfb = std::make_unique<QProcess>();
    m_xvfb->setProcessChannelMode(QProcess::SeparateChannels);
    m_xvfb->start(xvfb,
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                   QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp")});
    QByteArray number;
    QTRY_VERIFY_WITH_TIMEOUT((number += m_xvfb->readAllStandardOutput()).contains('\n') ||
                                 m_xvfb->state() == QProcess::NotRunning,
                             20000);
    QVERIFY2(number.trimmed().toInt() >= 0 && !number.trimmed().isEmpty(),
             m_xvfb->readAllStandardError().constData());
    m_display = ':' + number.trimmed();
}

void TestSmoke::cleanupTestCase() {
    if (m_xvfb)
        endProcess(*m_xvfb);
}

std::optional<QString> TestSmoke::runTool(const QString& program, const QStringList& arguments) {
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLocal8Bit(m_display));
    tool.setProcessEnvironment(env);
    tool.start(program, arguments);
    if (!waitUntilFinished(tool, 10000)) {
        endProcess(tool);
        return std::nullopt;
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
}

void TestSmoke::windowIsFixedAt950By750AndClosingQuits() {
    const QString image = m_dir.filePath(QStringLiteral("camera.png"));
    const QString log = m_dir.filePath(QStringLiteral("demo.nmea"));
    QVERIFY(QFile::copy(kSourceDir + QStringLiteral("/tools/demo-devices/camera.png"), image));
    QVERIFY(QFile::copy(kSourceDir + QStringLiteral("/tools/demo-devices/demo.nmea"), log));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), QString::fromLocal8Bit(m_display));
    env.insert(QStringLiteral("QUELVAN_STILL_CAMERA"), image);
    env.insert(QStringLiteral("QUELVAN_NMEA_LOG"), log);
    env.remove(QStringLiteral("QUELVAN_EXIT_AFTER_FIRST_SCREEN"));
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
    QString output;
    connect(&app, &QProcess::readyRead, this,
            [&app, &output] { output += QString::fromLocal8Bit(app.readAll()); });
    auto ended = qScopeGuard([&app] { endProcess(app); });
    app.start(kExecutable);
    QVERIFY2(app.waitForStarted(10000), qPrintable(app.errorString()));

    // The app prepares its window on its own: wait until it is shown at its final size.
    QString info;
    const QString xwininfo = QStandardPaths::findExecutable(QStringLiteral("xwininfo"));
    QTRY_VERIFY2_WITH_TIMEOUT(
        [&] {
            info = runTool(xwininfo, {QStringLiteral("-name"), kTitle}).value_or(QString());
            return info.contains(QStringLiteral("IsViewable")) &&
                   info.contains(QStringLiteral("Width: 950")) &&
                   info.contains(QStringLiteral("Height: 750"));
        }(),
        qPrintable(info + output), 60000);

    const QRegularExpressionMatch id =
        QRegularExpression(QStringLiteral("Window id: (0x[0-9a-fA-F]+)")).match(info);
    QVERIFY2(id.hasMatch(), qPrintable(info));
    const QString hints =
        runTool(QStandardPaths::findExecutable(QStringLiteral("xprop")),
                {QStringLiteral("-id"), id.captured(1), QStringLiteral("WM_NORMAL_HINTS")})
            .value_or(QString());
    QVERIFY2(hints.contains(QStringLiteral("minimum size: 950 by 750")), qPrintable(hints));
    QVERIFY2(hints.contains(QStringLiteral("maximum size: 950 by 750")), qPrintable(hints));

#ifdef QUELVAN_HAVE_XCB
    bool ok = false;
    const quint32 window = id.captured(1).toUInt(&ok, 16);
    QVERIFY(ok);
    // Closing the last window quits the application. Under a bare X server without a window
    // manager the first request now and then goes unanswered, so it is repeated, as a user
    // clicks the close button again.
    QElapsedTimer sinceRequest;
    QTRY_VERIFY2_WITH_TIMEOUT(
        [&] {
            if (app.state() != QProcess::NotRunning &&
                (!sinceRequest.isValid() || sinceRequest.elapsed() >= 500)) {
                sendDeleteWindow(m_display, window);
                sinceRequest.start();
            }
            return app.state() == QProcess::NotRunning;
        }(),
        "the application did not quit when its window was closed", 30000);
    output += QString::fromLocal8Bit(app.readAll());
    QVERIFY2(app.exitStatus() == QProcess::NormalExit, qPrintable(output));
    QVERIFY2(app.exitCode() == 0, qPrintable(QString::number(app.exitCode()) + ' ' + output));
    QVERIFY2(!output.contains(QStringLiteral("Error al preparar la ventana")), qPrintable(output));
#else
    QSKIP("built without xcb headers: the window cannot be asked to close");
#endif
}

QTEST_GUILESS_MAIN(TestSmoke)
#include "tst_smoke.moc"
