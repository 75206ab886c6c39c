#pragma once

#include "ui/designed_page.h"

#include <QHash>
#include <QString>
#include <QStringList>

class ImageView;

// The signed-in employee's data as the service holds it: photo, name, identifier, job title,
// e-mail, telephones and address. Read-only.
class Perfil : public DesignedPage {
    Q_OBJECT
public:
    explicit Perfil(AppContext& context, QWidget* parent = nullptr);

    bool waiting() const { return m_waiting; }
    QString value(const QString& key) const { return m_values.value(key); }

    // Asks the service for the employee's data; the screen keeps waiting when the request or
    // the answer fails, which goes to the log of unhandled errors.
    void mostrardatos();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void redraw();

    bool m_waiting = true;
    QHash<QString, QString> m_values;
    QWidget* m_content = nullptr;
    ImageView* m_photo = nullptr;
};
