#pragma once

#include <functional>
#include <QStringList>

#include "core/sign_in_answer.h"
#include "ui/designed_page.h"

class QPushButton;
class QVBoxLayout;

// The branch selection, pushed by the login screen as a full-screen dialog: one card per
// branch, "Ninguna" first; choosing one stores its mode, identifier and name and opens the
// registration screen of its mode. Closed without a choice, it signs the employee out again, so
// that the next start never pairs this employee with the branch of an earlier one.
class Layout_Sucursales : public DesignedPage {
    Q_OBJECT
public:
    using Branch = ::Branch;

    // `received`: the branch list of the sign-in answer, already split at "---".
    Layout_Sucursales(AppContext& context, QStringList received, QWidget* parent = nullptr);
    // Leaving without a choice (the close mark, Escape, a back request, the app ending) takes
    // the employee that the sign-in stored out again: a session stays whole or goes whole.
    ~Layout_Sucursales() override;

    // The first three segments of the entry shown at `position`; missing segments read as "".
    Branch separar(int position) const;
    void guardar_prefs_sucursales_configuracion(const QString& mode, const QString& sucursal,
                                                const QString& nsucursal,
                                                std::function<void()> done);

    const QStringList& entries() const { return m_entries; }

signals:
    // The design has been copied and the cards drawn.
    void redrawn();

protected:
    void designRead() override;

private:
    void choose(int position);
    void redraw();

    QStringList m_received;
    QStringList m_entries;
    bool m_entriesPrepared = false;
    bool m_branchStored = false;

    QWidget* m_list;
    QVBoxLayout* m_listLayout;
    QList<QPushButton*> m_cards;
};
