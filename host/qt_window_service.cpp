#include "qt_window_service.h"

#include "core/platform/screen_service.h"

#include <QEvent>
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

QMargins QtWindowService::knownFrameMargins() const {
    const QRect inner = m_window->geometry();
    const QRect frame = m_window->frameGeometry();
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                    frame.right() - inner.right(), frame.bottom() - inner.bottom());
}

QMargins QtWindowService::frameMargins() const {
    const QMargins known = knownFrameMargins();
    return known.isNull() ? kEstimatedFrame : known;
}

bool QtWindowService::eventFilter(QObject* watched, QEvent* event) {
    // The frame becomes known once the shown window has been framed, which moves it.
    if (watched == m_window && event->type() == QEvent::Move) {
        const QMargins known = knownFrameMargins();
        if (!known.isNull() && known != m_fittedWith)
            refit();
    }
    return WindowService::eventFilter(watched, event);
}

void QtWindowService::refit() {
    m_fittedWith = frameMargins();
    if (m_asked.minimum.isValid() && m_asked.maximum.isValid()) {
        const QSize minimum = fitted(m_asked.minimum), maximum = fitted(m_asked.maximum);
        // Limits that do not change are left alone: the window manager hears nothing new.
        if (minimum != m_window->minimumSize() || maximum != m_window->maximumSize()) {
            m_window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            m_window->setMinimumSize(minimum);
            m_window->setMaximumSize(maximum);
        }
    }
    if (m_asked.size.isValid() && fitted(m_asked.size) != m_window->size())
        m_window->resize(fitted(m_asked.size));
    // The whole frame on the screen: pushed back from its right and bottom edges, never off
    // its top left corner.
    const QRect frame = m_window->frameGeometry();
    const QRect available = m_screens ? m_screens->availableGeometryAt(frame.center()) : QRect();
    if (available.isEmpty())
        return;
    const int left =
        qMax(available.left(), qMin(frame.left(), available.right() - frame.width() + 1));
    const int top =
        qMax(available.top(), qMin(frame.top(), available.bottom() - frame.height() + 1));
    if (left != frame.left() || top != frame.top())
        m_window->move(left, top);
}

QSize QtWindowService::fitted(const QSize& size) {
    m_fittedWith = frameMargins();
    if (m_window)
        m_window->installEventFilter(this); // once: a filter is installed only once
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
    m_asked.size = size;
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
    m_asked.minimum = size;
    m_window->setMinimumSize(fitted(size));
    return QString();
}

QString QtWindowService::setMaximumSize(const QSize& size) {
    if (!m_window)
        return kNoWindow;
    m_asked.maximum = size;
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
