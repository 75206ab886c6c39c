#pragma once

#include "ui/navigator.h"

#include <QHash>

struct AppContext;

// The table of named screens. Each opening creates a new instance of its screen.
QHash<QString, Navigator::Factory> routeTable(AppContext& context);
