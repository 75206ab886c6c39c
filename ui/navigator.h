#pragma once

#include <functional>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

// What asks the top entry to go back: a back request proper (the Back key, Alt+Left, the
// mouse's back button), or Escape, which closes what has a back control, a close mark or a
// "Cancelar", and never more.
enum class BackInput { BackRequest, Escape };

// A screen that wants a say in back requests and Escape.
class BackHandler {
public:
    virtual ~BackHandler() = default;
    // Returns true when the screen handled the input itself; false lets the stack pop it.
    virtual bool handleBackRequest(BackInput input) = 0;

protected:
    BackHandler() = default;
    Q_DISABLE_COPY_MOVE(BackHandler)
};

// The one screen stack of the app: pages, full-screen dialog pages, modal dialogs and the side
// panel, in order. Entries above a dialog or the panel cover it; popping them shows it again,
// still waiting. The stack owns every entry and deletes it when it leaves.
class Navigator : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Page, FullScreenDialog, Dialog, Panel };
    using Factory = std::function<QWidget*()>;

    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    void setRoutes(QHash<QString, Factory> routes);

    // push route X: opens the screen named X above the current one.
    QWidget* pushRoute(const QString& name);
    // replace the stack by route X: opens X and discards everything below, dialogs included.
    QWidget* replaceRoute(const QString& name);
    // push screen S (as a page) / push screen S as a full-screen dialog.
    void pushScreen(QWidget* screen);
    void pushFullScreenDialog(QWidget* screen);
    // What a click outside a dialog does.
    enum class OutsideClick { Ignored, Closes };
    // Shows a modal dialog centred over the stack behind a dimming barrier, which closes the
    // dialog on a click outside it when `outside` says so.
    void showDialog(QWidget* dialog, OutsideClick outside);
    // Slides a panel in on the given edge (Qt::LeftEdge or Qt::RightEdge).
    void showPanel(QWidget* panel, Qt::Edge edge);

    // pop: closes the topmost screen or dialog. Does nothing on the last entry.
    void pop();
    // Closes one given entry wherever it is in the stack.
    void remove(QWidget* content);

    // A back request or Escape addressed to the top entry.
    void back(BackInput input = BackInput::BackRequest);

    int depth() const { return int(m_entries.size()); }
    QWidget* top() const;
    QWidget* at(int index) const;
    Kind kindAt(int index) const;
    QString routeAt(int index) const;
    bool contains(const QWidget* content) const;
    // The widget that currently receives input: the top entry's layer.
    QWidget* activeLayer() const;
    // Gives the keyboard focus to the top entry: back to the control that last had it there,
    // otherwise to the entry itself (a dialog passes it on to its first button).
    void focusTop();

signals:
    void routePushed(const QString& name);
    void stackReplaced(const QString& name);
    // Emitted after every change of the stack.
    void changed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Entry {
        QPointer<QWidget> layer;   // what lies in the stack: the page or the barrier
        QPointer<QWidget> content; // the screen, dialog or panel itself
        Kind kind;
        QString route;
        bool dismissible = false;
    };
    QWidget* createRoute(const QString& name);
    void push(Entry entry);
    void removeAt(int index);
    void relayout();
    static void focusEntry(const Entry& entry);
    static void announce(const Entry& entry);

    QHash<QString, Factory> m_routes;
    std::vector<Entry> m_entries;
};
