#pragma once

#include <functional>
#include <optional>
#include <QStringList>
#include <QWidget>

#include "core/diseno.h"

struct AppContext;
struct SignInAnswer;
class ImageView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QStackedLayout;
class Spinner;

// The login screen, route "/home": forwards a stored session to its registration screen, or
// signs the employee in and stores the session and the company design.
class Home : public QWidget {
    Q_OBJECT
public:
    explicit Home(AppContext& context, QWidget* parent = nullptr);

    // Reads the stored sign-in values and forwards a stored session.
    void ver_preferencias();
    // The sign-in request step: answers with the service's text or a sentinel text.
    void ingresar(const QString& correo, const QString& pass, const QString& idemp,
                  std::function<void(QString)> done);
    // Stores a successful sign-in: the remembered fields, the employee and the design.
    void guardar_preferencias(const QString& correo, const QString& pass, const QString& idemp,
                              const SignInAnswer& answer, std::function<void()> done);
    void guardar_prefs_sucursales_configuracion(const QString& mode, const QString& sucursal,
                                                std::function<void()> done);
    void abrir_sucursales(const QStringList& branches);

    bool loading() const { return m_loading; }
    const Diseno& design() const { return m_design; }

signals:
    // Loading is off and the form is shown.
    void formShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void startReading();
    void buildForm();
    // The user, password and company fields with their icons, in `layout`.
    void addFields(QVBoxLayout* layout);
    void sizeRows();
    void applyDesign();
    void finishLoadingIfReady();
    void focusFirstEmptyField();
    void onSignIn();
    void onAnswer(const QString& correo, const QString& pass, const QString& idemp,
                  const QString& answer);
    void showFailure(const QString& text);
    void clearFields();
    // One console line per screen; with `sure`, the note under the remember option too.
    void credentialStoreUnavailable(const QString& error, bool sure = true);
    void showStoreNote();
    void readLate(const std::optional<QString>& password, const QString& error);

    AppContext& m_context;
    Diseno m_design;
    bool m_hasDesign = false;
    bool m_loading = true;
    bool m_readStarted = false;
    bool m_valuesRead = false;
    bool m_toldUnavailable = false;
    std::optional<QString> m_storedUser;
    std::optional<QString> m_storedMode;

    QStackedLayout* m_pages;
    Spinner* m_spinner;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_form = nullptr;
    ImageView* m_image = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_company = nullptr;
    QCheckBox* m_remember = nullptr;
    QLabel* m_storeNote = nullptr;
    QPushButton* m_button = nullptr;
};
