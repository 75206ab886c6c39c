#include "shell.h"

#include "dialog_overlay.h"
#include "navigator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

Shell::Shell(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("shell"));
    m_navigator = new Navigator(this);
    m_overlay = new DialogOverlay(this);
    connect(m_overlay, &DialogOverlay::changed, this, [this] {
        if (!m_overlay->isShowing())
            m_navigator->focusTop();
    });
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

bool Shell::isBackRequest(QEvent* event) const {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier)
            return true;
        if (key->key() == Qt::Key_Left && key->modifiers() == Qt::AltModifier)
            return true;
        if (key->key() == Qt::Key_Back)
            return true;
    }
    if (event->type() == QEvent::MouseButtonPress)
        return static_cast<QMouseEvent*>(event)->button() == Qt::BackButton;
    return false;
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
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != window() || !isAncestorOf(widget))
        return false; // popups, other windows and the host's own frame are not ours to guard
    QWidget* layer = activeLayer();
    const bool allowed = layer && (widget == layer || layer->isAncestorOf(widget));

    if (event->type() != QEvent::ShortcutOverride && isBackRequest(event)) {
        // One back request per press, handled by the stack unless the overlay is up.
        if (!m_overlay->isShowing())
            m_navigator->back();
        return true;
    }
    return !allowed;
}
