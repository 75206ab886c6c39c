/*
 * Lays the navigator and the dialog overlay over the same area and filters the whole application's
 * input to decide which of them may receive it. An event is matched to this window first, then to
 * the active layer; a back press is consumed here and reaches the navigator only while the overlay
 * is hidden. Once the overlay reports a change and shows nothing, focus returns to the stack's top
 * entry.
 */
#include "shell.h"

#include "dialog_overlay.h"
#include "navigator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

Shell::Shell(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("shell"));
    m_navigator = new Navigator(this);
    // Created after the navigator, because later siblings are painted above earlier ones.
    m_overlay = new DialogOverlay(this);
    connect(m_overlay, &DialogOverlay::changed, this, [this] {
        if (!m_overlay->isShowing())
            m_navigator->focusTop();
    });
    // The filter sits on the application because one on the shell alone would not see events sent
    // to its descendants.
    qApp->installEventFilter(this);
}

Shell::~Shell() {
    qApp->removeEventFilter(this);
}

void Shell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_navigator->setGeometry(rect());
    m_overlay->setGeometry(rect());
}

QWidget* Shell::activeLayer() const {
    if (m_overlay->isShowing())
        return m_overlay;
    return m_navigator->activeLayer();
}

std::optional<BackInput> Shell::backInputOf(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier)
            return BackInput::Escape;
        if (key->key() == Qt::Key_Back || key->matches(QKeySequence::Back))
            return BackInput::BackRequest;
    }
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::BackButton)
        return BackInput::BackRequest;
    return std::nullopt;
}

bool Shell::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        break;
    default:
        return false;
    }
    // Qt's window object gets native input first and is no QWidget, so it passes; the event is
    // judged when it reaches a widget.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != window() || !isAncestorOf(widget))
        return false; // popups, other windows and the host's own frame are not ours to guard
    QWidget* layer = activeLayer();
    // With no active layer nothing is allowed, and input inside the shell is swallowed.
    const bool allowed = layer && (widget == layer || layer->isAncestorOf(widget));

    if (const std::optional<BackInput> input = backInputOf(event)) {
        // One back request per press, handled by the stack unless the overlay is up.
        if (!m_overlay->isShowing())
            m_navigator->back(*input);
        return true;
    }
    return !allowed;
}
