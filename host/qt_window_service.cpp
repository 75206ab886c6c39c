#include "qt_window_service.h"

#include "core/platform/screen_service.h"

#include <QPalette>
#include <QStyle>
#include <QTimer>

namespace {
const QString kNoWindow = QStringLiteral("no hay ventana");
// The window manager's frame (a title bar and thin borders) while the platform does not know it
// yet, as before the window is first shown.
constexpr QMargins kEstimatedFrame(4, 40, 4, 4);
} // namespace

QtWindowService::QtWindowService(QWidget* window, ScreenService* screens, QObject* parent)
    : WindowService(parent), m_window(window), m_screens(screens) {}

void QtWindowService::ensureInitialized(QObject* context, std::function<void()> done) {
    QTimer::singleShot(0, context, std::move(done));
}

void QtWindowService::waitUntilReadyToShow(QObject* context, std::function<void()> ready) {
    // The main window exists before the app starts, so it is ready from the next turn of the
    // event loop on.
    QTimer::singleShot(0, context, std::move(ready));
}

Qt::WindowStates QtWindowService::states() const {
    return m_window ? m_window->windowState() : Qt::WindowStates();
}

bool QtWindowService::isFullScreen() const {
    return states().testFlag(Qt::WindowFullScreen);
}
bool QtWindowService::isMaximized() const {
    return states().testFlag(Qt::WindowMaximized);
}
bool QtWindowService::isMinimized() const {
    return states().testFlag(Qt::WindowMinimized);
}

QString QtWindowService::setState(Qt::WindowState state, bool on) {
    if (!m_window)
        return kNoWindow;
    Qt::WindowStates next = m_window->windowState();
    next.setFlag(state, on);
    if (next != m_window->windowState())
        m_window->setWindowState(next);
    return QString();
}

QString QtWindowService::setFullScreen(bool on) {
    return setState(Qt::WindowFullScreen, on);
}
QString QtWindowService::unmaximize() {
    return setState(Qt::WindowMaximized, false);
}
QString QtWindowService::restore() {
    return setState(Qt::WindowMinimized, false);
}

QMargins QtWindowService::frameMargins() const {
    const QRect inner = m_window->geometry();
    const QRect frame = m_window->frameGeometry();
    const QMargins known(inner.left() - frame.left(), inner.top() - frame.top(),
                         frame.right() - inner.right(), frame.bottom() - inner.bottom());
    return known.isNull() ? kEstimatedFrame : known;
}

QSize QtWindowService::fitted(const QSize& size) const {
    const QRect available =
        m_screens ? m_screens->availableGeometryAt(m_window->frameGeometry().center()) : QRect();
    if (available.isEmpty())
        return size;
    const QSize room = available.size().shrunkBy(frameMargins()).expandedTo(QSize(1, 1));
    QSize fitted = size.boundedTo(room);
    // A window cut in one direction scrolls its content that way, and the scroll bar takes its
    // breadth from the other direction: the window grows by it where the screen has the room.
    const int bar = m_window->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_window);
    if (fitted.height() < size.height())
        fitted.setWidth(qMin(size.width() + bar, room.width()));
    if (fitted.width() < size.width())
        fitted.setHeight(qMin(size.height() + bar, room.height()));
    return fitted;
}

QString QtWindowService::setSize(const QSize& size) {
    if (!m_window)
        return kNoWindow;
    if (!size.isValid())
        return QStringLiteral("tamaño no válido");
    m_window->resize(fitted(size));
    return QString();
}

QString QtWindowService::center() {
    if (!m_window)
        return kNoWindow;
    const QRect frame = m_window->frameGeometry();
    const QRect available = m_screens ? m_screens->availableGeometryAt(frame.center()) : QRect();
    if (available.isEmpty())
        return QStringLiteral("no hay pantalla");
    QRect centred = frame;
    centred.moveCenter(available.center());
    // The frame's top left corner never leaves the screen, even for a window larger than it.
    m_window->move(qMax(centred.left(), available.left()), qMax(centred.top(), available.top()));
    return QString();
}

QString QtWindowService::setMinimumSize(const QSize& size) {
    if (!m_window)
        return kNoWindow;
    m_window->setMinimumSize(fitted(size));
    return QString();
}

QString QtWindowService::setMaximumSize(const QSize& size) {
    if (!m_window)
        return kNoWindow;
    m_window->setMaximumSize(fitted(size));
    return QString();
}

QString QtWindowService::setBackgroundColor(const QColor& color) {
    if (!m_window)
        return kNoWindow;
    if (!color.isValid())
        return QStringLiteral("color no válido");
    // A see-through background leaves the painting to the app's screens, which paint their
    // own backgrounds. On X11 the attribute chooses the window's visual, so it takes full
    // effect when set before the window is first shown, which is when the app sets it.
    const bool translucent = color.alpha() < 255;
    m_window->setAttribute(Qt::WA_TranslucentBackground, translucent);
    QPalette palette = m_window->palette();
    palette.setColor(QPalette::Window, color);
    m_window->setPalette(palette);
    m_window->setAutoFillBackground(!translucent);
    return QString();
}

void QtWindowService::show(QObject* context, std::function<void(QString error)> done) {
    if (!m_window) {
        QTimer::singleShot(0, context, [done] { done(kNoWindow); });
        return;
    }
    if (isMinimized())
        m_window->showNormal();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    // Shown from here on; the answer comes on the event loop like every other wait.
    QPointer<QWidget> window = m_window;
    QTimer::singleShot(0, context, [window, done] {
        done(window && window->isVisible() ? QString() : QStringLiteral("la ventana no se mostró"));
    });
}

QString QtWindowService::focus() {
    if (!m_window)
        return kNoWindow;
    m_window->activateWindow();
    // Keyboard focus goes to the window; a control that a screen has already focused inside
    // it keeps it.
    if (!m_window->focusWidget())
        m_window->setFocus(Qt::ActiveWindowFocusReason);
    return QString();
}
