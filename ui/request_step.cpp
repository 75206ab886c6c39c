#include "request_step.h"

#include "core/service_client.h"
#include "ui/dialog_overlay.h"

#include <QPointer>

void requestStep(ServiceClient& client, DialogOverlay& overlay, Console& console,
                 const QString& path, const FormFields& fields, QObject* context,
                 std::function<void(QString)> done) {
    overlay.showLoading();
    QPointer<DialogOverlay> guard(&overlay);
    QPointer<QObject> caller(context);
    // Tracked with the client as context, so that the overlay it showed is dismissed even when
    // the caller has gone in the meantime; only `done` needs the caller.
    client.postFormForText(path, fields, console, &client,
                           [guard, caller, done = std::move(done)](const QString& text) {
                               if (guard)
                                   guard->dismissTop();
                               if (caller)
                                   done(text);
                           });
}
