#pragma once

#include "core/wire_format.h"

#include <functional>
#include <QString>

class Console;
class DialogOverlay;
class QObject;
class ServiceClient;

// The sign-in's request step as the user sees it: the loading overlay is shown before the
// request and dismissed after it, whatever the outcome and even when the caller has gone;
// `done` receives the answer or a sentinel text, and only while `context` lives.
void requestStep(ServiceClient& client, DialogOverlay& overlay, Console& console,
                 const QString& path, const FormFields& fields, QObject* context,
                 std::function<void(QString)> done);
