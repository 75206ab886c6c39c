#pragma once

#include <QString>

// The app's name as the user sees it: the window's title and the title of its message dialogs.
inline const QString appTitle = QStringLiteral("Quelvan Desktop");
