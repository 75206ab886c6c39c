#pragma once

#include "ui/designed_page.h"

#include "core/profile_answer.h"

#include <QString>

class ImageView;
class QVBoxLayout;

// The signed-in employee's data as the service holds it: photo, name, identifier, job title,
// e-mail, telephones and address. Read-only.
class Perfil : public DesignedPage {
    Q_OBJECT
public:
    explicit Perfil(AppContext& context, QWidget* parent = nullptr);

    bool waiting() const { return m_waiting; }

    // Asks the service for the employee's data; the screen keeps waiting when the request or
    // the answer fails, which goes to the log of unhandled errors.
    void mostrardatos();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void redraw();
    // The photo, the name and the identifier, centred.
    void addHeading(QWidget* page, QVBoxLayout* column);
    // The eight rows of icon and text, each closed by a rule.
    QVBoxLayout* rows(QWidget* page) const;

    bool m_waiting = true;
    Profile m_profile;
    QWidget* m_content = nullptr;
    ImageView* m_photo = nullptr;
};
