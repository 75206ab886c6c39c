#pragma once

#include <functional>
#include <QStringList>
#include <QWidget>

#include "core/sign_in_answer.h"

struct AppContext;
class Diseno;
class QPushButton;
class QVBoxLayout;
class TitleBar;

// The branch selection, pushed by the login screen as a full-screen dialog: one card per
// branch, "Ninguna" first; choosing one stores its mode, identifier and name and opens the
// registration screen of its mode.
class Layout_Sucursales : public QWidget {
    Q_OBJECT
public:
    using Sucursal = ::Sucursal;

    // `recibidas`: the branch list of the sign-in answer, already split at "---".
    Layout_Sucursales(AppContext& context, QStringList recibidas, QWidget* parent = nullptr);

    // Waits for the design, then copies the title bar's values and, the first time, prepares
    // the entries shown.
    void esperar_diseno();
    // The first three segments of the entry shown at `posicion`; missing segments read as "".
    Sucursal separar(int posicion) const;
    void guardar_prefs_sucursales_configuracion(const QString& modo, const QString& sucursal,
                                                const QString& nombre, std::function<void()> done);

    const QStringList& entradas() const { return m_entradas; }
    QList<QPushButton*> cards() const { return m_cards; }
    TitleBar* titleBar() const { return m_titleBar; }

signals:
    // The design has been copied and the cards drawn.
    void redrawn();

private:
    void elegir(int posicion);
    void redraw();

    AppContext& m_context;
    QStringList m_recibidas;
    QStringList m_entradas;
    bool m_preparadas = false;
    QString m_ciconos;
    QString m_cfondo;
    QString m_imglogo;
    Diseno* m_diseno = nullptr;

    TitleBar* m_titleBar;
    QWidget* m_list;
    QVBoxLayout* m_listLayout;
    QList<QPushButton*> m_cards;
};
