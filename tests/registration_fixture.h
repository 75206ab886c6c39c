// What the registration screen tests share: a harness with a stored session in one mode, the
// screen opened by its route, and small finders for what the stack shows.
#pragma once

#include "app_harness.h"
#include "core/preference_keys.h"
#include "core/registration_mode.h"
#include "registration/completo.h"
#include "registration/registration_screen.h"
#include "registration/screen_mode.h"
#include "registration/sinfoto.h"
#include "registration/sinnada.h"
#include "registration/sinubicacion.h"
#include "test_http_server.h"
#include "ui/modal_dialog.h"
#include "ui/navigator.h"

#include <memory>
#include <QTest>

namespace registration_test {

// The code of the mode that `route` names.
inline QString modeOf(const QString& route) {
    for (const RegistrationMode& mode : kRegistrationModes)
        if (mode.route == route)
            return mode.code;
    return QString();
}

// A harness whose store holds a signed-in employee of the mode that `route` names.
inline std::unique_ptr<AppHarness> harnessFor(const QString& route,
                                              QList<QPair<QString, QString>> extra = {}) {
    AppHarness::Options options;
    options.start = false;
    options.storedKeys = {{keys::usuario, QStringLiteral("42")},
                          {keys::tipo_checador, modeOf(route)}};
    options.storedKeys += extra;
    auto harness = std::make_unique<AppHarness>(options);
    // Nothing answers the service's requests (the promotions query) unless a test says so.
    harness->config.httpPort = harness->config.httpsPort = TestHttpServer::refusedPort();
    return harness;
}

inline RegistrationScreen* openRoute(AppHarness& harness, const QString& route) {
    harness.app();
    return qobject_cast<RegistrationScreen*>(harness.navigator().replaceRoute(route));
}

// The title of the registration screen's dialogs.
inline const QString kAppTitle = QStringLiteral("Quelvan Desktop");

inline ModalDialog* topDialog(Navigator& navigator) {
    return qobject_cast<ModalDialog*>(navigator.top());
}

// The confirmation before a record is sent: "Aceptar" and "Cancelar".
inline bool isConfirmation(ModalDialog* dialog) {
    return dialog && dialog->button(1) &&
           dialog->text().startsWith(QStringLiteral("Realmente quieres registrar tu "));
}

// A message of the screen: its one button, "Aceptar".
inline bool isMessage(ModalDialog* dialog) {
    return dialog && dialog->title() == kAppTitle && dialog->button(0) && !dialog->button(1);
}

// The modal dialogs on the stack with this title.
inline QList<ModalDialog*> dialogsTitled(Navigator& navigator, const QString& title) {
    QList<ModalDialog*> found;
    for (int i = 0; i < navigator.depth(); ++i)
        if (navigator.kindAt(i) == Navigator::Kind::Dialog)
            if (auto* dialog = qobject_cast<ModalDialog*>(navigator.at(i));
                dialog && dialog->title() == title)
                found << dialog;
    return found;
}

} // namespace registration_test
