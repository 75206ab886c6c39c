#pragma once

#include <QPointer>
#include <QToolButton>
#include <QWidget>

struct AppContext;
class Diseno;
class ImageView;

// The side menu: a header band in the holder's design and four entries that lead to the
// profile, the calendar, the privacy policy and signing out. The holder creates it with its
// own design and slides it in with navigator.showPanel(menu, edge); the stack owns it from
// then on.
class Menu : public QWidget {
    Q_OBJECT
public:
    static inline const QColor rojo{0xFFB5252B};

    Menu(AppContext& context, Diseno* diseno, QWidget* parent = nullptr);

    // Removes the signed-in employee from the preference store, and nothing else.
    void borrar_prefs();
    // Opens the privacy policy in the browser.
    void abrirliga();

    // The entries in order: "Perfil", "Historia", "Política de Privacidad", "Cerrar Sesión".
    QList<QToolButton*> entradas() const { return m_entradas; }
    QColor colorCabecera() const;
    ImageView* logo() const { return m_logo; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QToolButton* addEntry(const QString& title, const QString& icon, const QColor& color,
                          std::function<void()> action);
    // Closes the panel: a back step that, while the panel is open, only closes it.
    void closePanel();
    // Reads the holder's design again.
    void readDesign();

    AppContext& m_context;
    QPointer<Diseno> m_diseno;
    QWidget* m_header;
    ImageView* m_logo;
    QList<QToolButton*> m_entradas;
};
