#include "home.h"

#include "core/console.h"
#include "core/service_client.h"
#include "core/session.h"
#include "core/sign_in_answer.h"
#include "layout_sucursales.h"
#include "remembered_password.h"
#include "ui/app_context.h"
#include "ui/app_title.h"
#include "ui/dialog_overlay.h"
#include "ui/icons.h"
#include "ui/image_view.h"
#include "ui/modal_dialog.h"
#include "ui/navigator.h"
#include "ui/request_step.h"
#include "ui/session_actions.h"
#include "ui/spinner.h"
#include "ui/theme.h"

#include <algorithm>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// How long the stored values wait for the spinner's first picture: a screen that is not
// painted (a window still hidden or minimised) reads them all the same.
constexpr std::chrono::milliseconds kPaintWait{500};

QString cssColor(const QColor& c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

// A field with its hint and a leading icon; the icon, which a screen reader lists as a button
// of its own, is named `iconName`.
QLineEdit* makeField(const QString& hint, const QString& icon, const QString& iconName,
                     QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(hint);
    field->setAccessibleName(hint);
    field->setFont(theme::regularFont(16));
    QAction* leading =
        field->addAction(tintedIcon(icon, theme::iconGrey), QLineEdit::LeadingPosition);
    for (QObject* shown : leading->associatedObjects())
        if (auto* button = qobject_cast<QWidget*>(shown); button && button != field)
            button->setAccessibleName(iconName);
    field->setStyleSheet(
        QStringLiteral("QLineEdit { background: white; color: black; border: 1px solid #c8c8c8;"
                       " border-radius: 4px; padding: 8px 6px; lineedit-password-character: 8226; }"
                       "QLineEdit:focus { border: %1px solid %2; padding: %3px %4px; }")
            .arg(theme::focusFrameWidth)
            .arg(theme::focusFrame.name())
            .arg(9 - theme::focusFrameWidth)
            .arg(7 - theme::focusFrameWidth));
    return field;
}
// The note under the remember option where the password cannot be kept, made once the
// credential store has said so; black or white, whichever reads on the company's colour.
QString storeNoteStyle(const QColor& background) {
    return QStringLiteral("QLabel { color: %1; padding: 0 4px; }")
        .arg(theme::readableOn(background).name());
}

QLabel* makeStoreNote(QWidget* parent) {
    auto* note =
        new QLabel(QStringLiteral("No se puede recordar la contraseña en este equipo."), parent);
    note->setObjectName(QStringLiteral("rememberNote"));
    note->setAccessibleName(note->text());
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setFont(theme::regularFont(14));
    return note;
}
} // namespace

Home::Home(AppContext& context, QWidget* parent) : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("home"));
    setAccessibleName(QStringLiteral("Inicio de sesión"));
    theme::makeOpaquePage(this);
    m_context.session.ver_diseno(this, [this](const Diseno& design) {
        m_design = design;
        m_hasDesign = true;
        applyDesign();
        finishLoadingIfReady();
    });

    m_pages = new QStackedLayout(this);
    auto* spinnerPage = new QWidget(this);
    auto* spinnerLayout = new QVBoxLayout(spinnerPage);
    m_spinner = new Spinner(36, spinnerPage);
    m_spinner->setAccessibleName(QStringLiteral("Cargando"));
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_pages->addWidget(spinnerPage);
    m_pages->setCurrentIndex(0);

    // The form and the stored values wait for the spinner's first picture: the form (fields,
    // their style sheets, icons and fonts) is not shown before the values have been read, and
    // asking the credential store opens the platform's secret-service libraries. Neither holds
    // up the window's first picture; the spinner covers both.
    m_spinner->installEventFilter(this);
    QTimer::singleShot(kPaintWait, this, &Home::startReading);
}

bool Home::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_spinner && event->type() == QEvent::Paint && !m_readStarted)
        QTimer::singleShot(0, this, &Home::startReading); // after this picture is out
    return QWidget::eventFilter(watched, event);
}

void Home::startReading() {
    if (m_readStarted)
        return;
    m_readStarted = true;
    m_spinner->removeEventFilter(this);
    ver_preferencias();
}

void Home::buildForm() {
    if (m_form)
        return;
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("homeScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(true);

    m_form = new QWidget;
    m_form->setObjectName(QStringLiteral("homeForm"));
    auto* layout = new QVBoxLayout(m_form);
    layout->setContentsMargins(0, 32, 0, 32);
    layout->setSpacing(16);

    m_image = new ImageView(316, 160, m_form);
    m_image->setObjectName(QStringLiteral("loginImage"));
    m_image->setAccessibleName(QStringLiteral("Imagen de la empresa"));
    layout->addWidget(m_image, 0, Qt::AlignHCenter);

    addFields(layout);

    m_remember =
        new QCheckBox(QStringLiteral("Recordar los datos del último usuario logueado"), m_form);
    m_remember->setObjectName(QStringLiteral("rememberBox"));
    m_remember->setAccessibleName(m_remember->text());
    m_remember->setFont(theme::regularFont(16));
    m_remember->setChecked(true);
    layout->addWidget(m_remember, 0, Qt::AlignHCenter);

    m_button = new QPushButton(QStringLiteral("Ingresar"), m_form);
    m_button->setObjectName(QStringLiteral("signInButton"));
    m_button->setAccessibleName(m_button->text());
    m_button->setFont(theme::regularFont(16));
    // Enter presses it when it has the focus, as Space does.
    m_button->setAutoDefault(true);
    m_button->setDefault(false);
    m_button->setCursor(Qt::PointingHandCursor);
    connect(m_button, &QPushButton::clicked, this, &Home::onSignIn);
    // Enter in a field does not sign in: only "Ingresar" does, by click, Enter or Space.
    layout->addWidget(m_button, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    m_scroll->setWidget(m_form);
    m_pages->addWidget(m_scroll);
    sizeRows();
    applyDesign();
}

void Home::addFields(QVBoxLayout* layout) {
    m_user = makeField(QStringLiteral("Correo / No Empleado"), QStringLiteral("person"),
                       QStringLiteral("Icono de usuario"), m_form);
    m_user->setObjectName(QStringLiteral("userField"));
    m_password = makeField(QStringLiteral("Contraseña"), QStringLiteral("padlock"),
                           QStringLiteral("Icono de contraseña"), m_form);
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->setEchoMode(QLineEdit::Password);
    m_company = makeField(QStringLiteral("Id de Empresa"), QStringLiteral("shield"),
                          QStringLiteral("Icono de empresa"), m_form);
    m_company->setObjectName(QStringLiteral("companyField"));
    layout->addWidget(m_user, 0, Qt::AlignHCenter);
    layout->addWidget(m_password, 0, Qt::AlignHCenter);
    layout->addWidget(m_company, 0, Qt::AlignHCenter);
}

void Home::applyDesign() {
    if (!m_form)
        return; // the form takes the design when it is built
    const QColor background = m_design.background;
    const QColor button = m_design.button;
    const QColor text = m_design.buttonText;
    QPalette palette = m_scroll->viewport()->palette();
    palette.setColor(QPalette::Window, background);
    m_scroll->viewport()->setPalette(palette);
    // The remember text, and the frame that shows its focus, take black or white, whichever
    // reads on the company's colour.
    const QString remember = theme::readableOn(background).name();
    m_remember->setStyleSheet(
        QStringLiteral("QCheckBox { color: %1; padding: 2px 4px; border-radius: 4px;"
                       " border: %2px solid transparent; }"
                       "QCheckBox:focus { border-color: %1; }")
            .arg(remember)
            .arg(theme::focusFrameWidth));
    if (m_storeNote)
        m_storeNote->setStyleSheet(storeNoteStyle(background));
    m_button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                                           " border-radius: 4px; padding: 12px; }"
                                           "QPushButton:focus { border: 2px solid %2; }")
                                .arg(cssColor(button), cssColor(text)));
    m_image->setDesignImage(m_design.imglogin, QStringLiteral("imagenes/login.png"),
                            QStringLiteral(":/assets/login.png"), m_context.images);
}

void Home::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    sizeRows();
}

void Home::sizeRows() {
    if (!m_form)
        return;
    const int w = width();
    m_image->setDisplayWidth(w / 3);
    for (QWidget* row : {static_cast<QWidget*>(m_user), static_cast<QWidget*>(m_password),
                         static_cast<QWidget*>(m_company), static_cast<QWidget*>(m_remember)})
        row->setFixedWidth(w * 2 / 3);
    if (m_storeNote)
        m_storeNote->setFixedWidth(w * 2 / 3);
    m_button->setFixedWidth(w / 2);
}

void Home::mousePressEvent(QMouseEvent* event) {
    // A click on the page outside the fields takes the keyboard focus away.
    if (QWidget* focused = focusWidget(); focused && qobject_cast<QLineEdit*>(focused))
        focused->clearFocus();
    event->accept();
}

void Home::ver_preferencias() {
    buildForm(); // the values read go into it
    remembered_password::read(
        &m_context.session, m_context.credentials, this,
        [this](remembered_password::Result password) {
            if (!password.error.isEmpty())
                credentialStoreUnavailable(password.error, !password.unanswered);
            m_context.session.readSignIn(this, [this, password](const StoredSignIn& stored) {
                m_storedUser = stored.usuario;
                m_storedMode = stored.modeCode;
                if (stored.correo)
                    m_user->setText(*stored.correo);
                if (password.password) {
                    // A stored session never passes through the sign-in: the password read
                    // back is masked from here on, as a typed one is.
                    m_context.console.addSecret(*password.password);
                    m_password->setText(*password.password);
                }
                if (stored.idempresa)
                    m_company->setText(*stored.idempresa);
                m_valuesRead = true;

                if (m_storedUser && !m_storedUser->isEmpty())
                    m_context.sessionActions.openRegistrationScreen(
                        m_storedMode.value_or(QString()));
                m_context.console.line(QStringLiteral("usuario: ") +
                                       m_storedUser.value_or(QString()));
                m_context.console.line(QStringLiteral("tipo_checador: ") +
                                       m_storedMode.value_or(QString()));
                finishLoadingIfReady();
            });
        },
        std::min(m_context.credentialWait, remembered_password::kFormWaitLimit),
        [this](const remembered_password::Result& late) { readLate(late.password, late.error); });
}

void Home::readLate(const std::optional<QString>& password, const QString& error) {
    if (!error.isEmpty()) {
        credentialStoreUnavailable(error);
        return;
    }
    // It fills an empty field only: never over what the employee typed meanwhile.
    if (!password || !m_password->text().isEmpty())
        return;
    m_context.console.addSecret(*password);
    m_password->setText(*password);
}

void Home::finishLoadingIfReady() {
    if (!m_loading || !m_valuesRead || !m_hasDesign)
        return;
    m_loading = false;
    m_pages->setCurrentIndex(1);
    focusFirstEmptyField();
    emit formShown();
}

void Home::focusFirstEmptyField() {
    // The caret starts where there is something to type: the user field, or the password when
    // a remembered user fills the first; with every field filled, on "Ingresar". A screen opened
    // over the form meanwhile keeps the focus it has.
    if (m_context.navigator.depth() > 0 && m_context.navigator.top() != this)
        return;
    for (QLineEdit* field : {m_user, m_password, m_company}) {
        if (field->text().isEmpty()) {
            field->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    m_button->setFocus(Qt::OtherFocusReason);
}

void Home::ingresar(const QString& correo, const QString& pass, const QString& idemp,
                    std::function<void(QString)> done) {
    const FormFields fields{{QStringLiteral("correo"), correo},
                            {QStringLiteral("pass"), pass},
                            {QStringLiteral("idemp"), idemp}};
    requestStep(m_context.client, m_context.overlay, m_context.console, paths::signIn, fields, this,
                std::move(done));
}

void Home::onSignIn() {
    // The texts exactly as typed: no trimming, no check for empty values.
    const QString correo = m_user->text();
    const QString pass = m_password->text();
    const QString idemp = m_company->text();
    // The password never reaches a log, even when the service echoes what it was sent.
    m_context.console.addSecret(pass);
    ingresar(correo, pass, idemp, [this, correo, pass, idemp](const QString& answer) {
        onAnswer(correo, pass, idemp, answer);
    });
}

void Home::onAnswer(const QString& correo, const QString& pass, const QString& idemp,
                    const QString& answer) {
    const SignInAnswer reply = readSignInAnswer(answer);
    clearFields();
    if (!reply.accepted()) {
        if (reply.outcome != SignInAnswer::Outcome::Refused)
            m_context.console.line(reply.message);
        showFailure(reply.message);
        return;
    }
    guardar_preferencias(correo, pass, idemp, reply, [this, reply] {
        if (reply.severalBranches) {
            abrir_sucursales(reply.branchEntries);
            return;
        }
        const QString mode = reply.mode;
        guardar_prefs_sucursales_configuracion(mode, reply.sucursal, [this, mode] {
            m_context.sessionActions.openRegistrationScreen(mode);
        });
    });
}

void Home::showFailure(const QString& text) {
    DialogOverlay* overlay = &m_context.overlay;
    showModalDialog(m_context.navigator, appTitle, text, {QStringLiteral("Aceptar")},
                    Navigator::OutsideClick::Ignored, [overlay](int) { overlay->dismissTop(); });
}

void Home::clearFields() {
    m_user->clear();
    m_password->clear();
    m_company->clear();
}

void Home::showStoreNote() {
    auto* layout = qobject_cast<QVBoxLayout*>(m_form->layout());
    if (m_storeNote || !layout)
        return;
    // Made when needed only: a start whose store works pays nothing for it.
    m_storeNote = makeStoreNote(m_form);
    m_storeNote->setStyleSheet(storeNoteStyle(m_design.background));
    m_storeNote->setFixedWidth(width() * 2 / 3);
    layout->insertWidget(layout->indexOf(m_remember) + 1, m_storeNote, 0, Qt::AlignHCenter);
    m_storeNote->show(); // on a form already shown as well
}

void Home::credentialStoreUnavailable(const QString& error, bool sure) {
    // A store that has not answered yet may be waiting for its unlock prompt: no note then.
    if (sure)
        showStoreNote();
    if (m_toldUnavailable)
        return; // one line per login screen
    m_toldUnavailable = true;
    m_context.console.line(remembered_password::unavailableLine(error));
}

void Home::guardar_preferencias(const QString& correo, const QString& pass, const QString& idemp,
                                const SignInAnswer& answer, std::function<void()> done) {
    const bool remember = m_remember->isChecked();
    m_context.session.rememberUser(remember ? correo : QString());
    remembered_password::store(
        m_context.credentials, pass, remember, this,
        [this, remember, idemp, employee = answer.usuario, companyDesign = answer.design,
         done](const QString& error) {
            if (!error.isEmpty())
                credentialStoreUnavailable(error);
            m_context.session.rememberCompany(remember ? idemp : QString());
            m_context.session.saveSignIn(employee, companyDesign);
            done();
        },
        m_context.credentialWait);
}

void Home::guardar_prefs_sucursales_configuracion(const QString& mode, const QString& sucursal,
                                                  std::function<void()> done) {
    m_context.session.saveBranch(mode, sucursal, QString());
    done();
}

void Home::abrir_sucursales(const QStringList& branches) {
    m_context.navigator.pushFullScreenDialog(new Layout_Sucursales(m_context, branches));
}
