#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>

struct AppContext;
class Diseno;
class ImageView;
class QVBoxLayout;
class TitleBar;

// The signed-in employee's data as the service holds it: photo, name, identifier, job title,
// e-mail, telephones and address. Read-only.
class Perfil : public QWidget {
    Q_OBJECT
public:
    // The keys of the profile answer, in the order in which they are taken over.
    static const QStringList& profileKeys;

    explicit Perfil(AppContext& context, QWidget* parent = nullptr);

    bool waiting() const { return m_waiting; }
    QString dato(const QString& key) const { return m_datos.value(key); }
    TitleBar* titleBar() const { return m_titleBar; }
    ImageView* foto() const { return m_foto; }

    // Asks the service for the employee's data; the screen keeps waiting when the request or
    // the answer fails, which goes to the log of unhandled errors.
    void mostrardatos();
    // Waits for the company design and copies its icon colour, background and logo into the
    // title bar.
    void esperar_diseno();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void redraw();

    AppContext& m_context;
    bool m_waiting = true;
    QHash<QString, QString> m_datos;
    QString m_ciconos;
    QString m_cfondo;
    QString m_imglogo;
    Diseno* m_diseno = nullptr;
    TitleBar* m_titleBar;
    QVBoxLayout* m_body;
    QWidget* m_spinnerArea;
    QWidget* m_content = nullptr;
    ImageView* m_foto = nullptr;
};
