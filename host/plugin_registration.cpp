#include "plugin_registration.h"

#include "settings_preference_store.h"
#include "app/platform/plugin_registry.h"

#include <QWidget>

void registerGeneratedPlugins(PluginRegistry& registry, QWidget* window) {
    registry.registerService(QString::fromLatin1(services::preferences),
                             new SettingsPreferenceStore(window));
}
