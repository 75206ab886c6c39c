#pragma once

#include "core/diseno.h"

#include <QToolButton>
#include <QWidget>

struct AppContext;
class ImageView;

// The side menu: a header band in the holder's design and four entries that lead to the
// profile, the calendar, the privacy policy and signing out. The holder creates it with its
// own design and slides it in with navigator.showPanel(menu, edge); the stack owns it from
// then on. The menu opens screens by route name and asks the app (SessionActions) to sign out
// or to open the privacy policy.
class Menu : public QWidget {
    Q_OBJECT
public:
    static inline const QColor red{0xFFB5252B};

    Menu(AppContext& context, const Diseno& design, QWidget* parent = nullptr);

    // The holder's design, once the holder has read it.
    void setDesign(const Diseno& design);

    // The colour of the header behind the logo.
    QColor headerColour() const;

private:
    QToolButton* addEntry(const QString& title, const QString& icon, const QColor& color,
                          std::function<void()> action);
    // Closes the panel: a back step that, while the panel is open, only closes it.
    void closePanel();
    void applyDesign();

    AppContext& m_context;
    Diseno m_design;
    QWidget* m_header;
    ImageView* m_logo;
    // In order: "Perfil", "Historia", "Política de Privacidad", "Cerrar Sesión" (menuEntry0...3).
    QList<QToolButton*> m_entries;
};
