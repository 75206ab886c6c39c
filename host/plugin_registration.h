#pragma once

class PluginRegistry;
class QWidget;

// Registers the native services with the registry in their fixed order: camera, geolocation,
// location, folder, screen, preference store, URL opener, window; then the credential store.
void registerGeneratedPlugins(PluginRegistry& registry, QWidget* window);
