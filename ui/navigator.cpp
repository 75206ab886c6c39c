#include "navigator.h"

#include "focus_chain.h"
#include "modal_barrier.h"
#include "theme.h"

#include <QAccessible>
#include <QResizeEvent>

Navigator::Navigator(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("navigator"));
}

Navigator::~Navigator() {
    // Children are deleted by QWidget; drop the bookkeeping first.
    m_entries.clear();
}

void Navigator::setRoutes(QHash<QString, Factory> routes) {
    m_routes = std::move(routes);
}

QWidget* Navigator::createRoute(const QString& name) {
    const auto it = m_routes.constFind(name);
    if (it == m_routes.constEnd())
        return nullptr;
    return (*it)();
}

QWidget* Navigator::pushRoute(const QString& name) {
    emit routePushed(name);
    QWidget* screen = createRoute(name);
    if (screen)
        push({screen, screen, Kind::Page, name});
    return screen;
}

QWidget* Navigator::replaceRoute(const QString& name) {
    emit stackReplaced(name);
    QWidget* screen = createRoute(name);
    if (!screen)
        return nullptr;
    while (!m_entries.empty())
        removeAt(int(m_entries.size()) - 1);
    push({screen, screen, Kind::Page, name});
    return screen;
}

void Navigator::pushScreen(QWidget* screen) {
    push({screen, screen, Kind::Page, {}});
}

void Navigator::pushFullScreenDialog(QWidget* screen) {
    push({screen, screen, Kind::FullScreenDialog, {}});
}

void Navigator::showDialog(QWidget* dialog, OutsideClick outside) {
    const bool barrierDismissible = outside == OutsideClick::Closes;
    auto* barrier = new ModalBarrier(dialog, ModalBarrier::Placement::Centre, this);
    barrier->setDismissible(barrierDismissible);
    connect(barrier, &ModalBarrier::dismissRequested, this, [this, dialog] { remove(dialog); });
    push({barrier, dialog, Kind::Dialog, {}, barrierDismissible});
}

void Navigator::showPanel(QWidget* panel, Qt::Edge edge) {
    auto placement = edge == Qt::RightEdge ? ModalBarrier::Placement::RightEdge
                                           : ModalBarrier::Placement::LeftEdge;
    auto* barrier = new ModalBarrier(panel, placement, this);
    barrier->setDismissible(true);
    connect(barrier, &ModalBarrier::dismissRequested, this, [this, panel] { remove(panel); });
    push({barrier, panel, Kind::Panel, {}, true});
}

void Navigator::push(Entry entry) {
    if (entry.kind == Kind::Page || entry.kind == Kind::FullScreenDialog) {
        // Pages are opaque: the main window is see-through and shows whatever a page leaves
        // unpainted, and its transparent window colour reaches every page that does not set
        // one of its own. A page that fills itself with an opaque colour of its own keeps it.
        QWidget* layer = entry.layer;
        const bool ownOpaqueFill = layer->autoFillBackground() &&
                                   layer->testAttribute(Qt::WA_SetPalette) &&
                                   layer->palette().color(QPalette::Window).alpha() == 255;
        if (!ownOpaqueFill)
            theme::makeOpaquePage(layer);
    }
    entry.layer->setParent(this);
    entry.layer->setGeometry(rect());
    m_entries.push_back(entry);
    relayout();
    focusEntry(entry);
    announce(entry);
    emit changed();
}

void Navigator::pop() {
    if (m_entries.size() <= 1)
        return;
    removeAt(int(m_entries.size()) - 1);
    relayout();
    focusTop();
    emit changed();
}

void Navigator::remove(QWidget* content) {
    for (int i = int(m_entries.size()) - 1; i >= 0; --i) {
        if (m_entries[size_t(i)].content == content) {
            const bool wasTop = i == int(m_entries.size()) - 1;
            removeAt(i);
            relayout();
            if (wasTop)
                focusTop();
            emit changed();
            return;
        }
    }
}

void Navigator::focusTop() {
    if (m_entries.empty())
        return;
    focusEntry(m_entries.back());
    announce(m_entries.back());
}

void Navigator::focusEntry(const Entry& entry) {
    const bool page = entry.kind == Kind::Page || entry.kind == Kind::FullScreenDialog;
    QWidget* target = page ? entry.layer.data() : entry.content.data();
    if (!target)
        return;
    // A page may have placed the focus itself (the login form's first empty field) or have
    // lost it to a dialog above it: that control gets it back.
    QWidget* last = target->focusWidget();
    if (last && last != target && target->isAncestorOf(last) && last->isVisibleTo(target) &&
        last->isEnabled() && last->focusPolicy() != Qt::NoFocus) {
        last->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Otherwise the entry's own choice (its focus proxy, a dialog's first button, or the
    // control it opens on: the calendar's grid), or its first control top to bottom; the entry
    // itself, which a screen reader would only call a nameless frame, only when it has no
    // control at all.
    QWidget* first = target->focusProxy() ? target : focus_chain::opening(target);
    (first ? first : target)->setFocus(Qt::OtherFocusReason);
}

void Navigator::announce(const Entry& entry) {
    // The entry that now has the focus tells a screen reader its name: the screen's title,
    // the dialog's or the panel's.
    QWidget* content = entry.content;
    if (!content || content->accessibleName().isEmpty())
        return;
    QAccessibleEvent event(content, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void Navigator::removeAt(int index) {
    Entry entry = m_entries[size_t(index)];
    m_entries.erase(m_entries.begin() + index);
    if (entry.layer) {
        entry.layer->hide();
        // Deleted once control returns to the event loop: the entry may be closing itself
        // from one of its own handlers.
        entry.layer->deleteLater();
    }
}

void Navigator::back(BackInput input) {
    if (m_entries.empty())
        return;
    const Entry& entry = m_entries.back();
    switch (entry.kind) {
    case Kind::Panel:
        pop();
        return;
    case Kind::Dialog:
        // A dialog may answer it itself (by its "Cancelar"); otherwise dialogs that only their
        // buttons close ignore back requests.
        if (auto* handler = dynamic_cast<BackHandler*>(entry.content.data());
            handler && handler->handleBackRequest(input))
            return;
        if (entry.dismissible)
            pop();
        return;
    case Kind::Page:
    case Kind::FullScreenDialog:
        if (auto* handler = dynamic_cast<BackHandler*>(entry.content.data());
            handler && handler->handleBackRequest(input))
            return;
        if (m_entries.size() > 1)
            pop();
        return;
    }
}

QWidget* Navigator::top() const {
    return m_entries.empty() ? nullptr : m_entries.back().content;
}

QWidget* Navigator::at(int index) const {
    return m_entries.at(size_t(index)).content;
}

Navigator::Kind Navigator::kindAt(int index) const {
    return m_entries.at(size_t(index)).kind;
}

QString Navigator::routeAt(int index) const {
    return m_entries.at(size_t(index)).route;
}

bool Navigator::contains(const QWidget* content) const {
    for (const Entry& entry : m_entries)
        if (entry.content == content)
            return true;
    return false;
}

QWidget* Navigator::activeLayer() const {
    return m_entries.empty() ? nullptr : m_entries.back().layer.data();
}

void Navigator::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (const Entry& entry : m_entries)
        if (entry.layer)
            entry.layer->setGeometry(rect());
}

void Navigator::relayout() {
    // Everything from the topmost page (or full-screen dialog page) upwards is visible; what
    // lies below it is hidden.
    int firstVisible = 0;
    for (int i = int(m_entries.size()) - 1; i >= 0; --i) {
        const Kind kind = m_entries[size_t(i)].kind;
        if (kind == Kind::Page || kind == Kind::FullScreenDialog) {
            firstVisible = i;
            break;
        }
    }
    for (int i = 0; i < int(m_entries.size()); ++i) {
        QWidget* layer = m_entries[size_t(i)].layer;
        if (!layer)
            continue;
        layer->setVisible(i >= firstVisible);
        layer->raise();
    }
}
