#pragma once

class Console;
struct PlatformServices;
class QWidget;

// Fills `services` with the native services in their fixed order: camera, geolocation,
// location, folder, screen, preference store, URL opener, window; then the credential store.
// The services are children of `window`, made in that order. Each is made on its own; one that
// cannot be made (the window service without a window) stays null and writes a line naming it
// to `console` (when given), and the others go on.
//
// The camera and the geolocation are stand-ins that open the device module (QtMultimedia,
// QtPositioning) on their first call; a module that cannot be opened writes one line to
// `console` and leaves both unavailable. The transport the app makes opens the network module
// on its first request in the same way.
//
// In builds with the demo devices (QUELVAN_DEMO_DEVICES), two environment variables choose
// stand-ins for machines without the devices:
//  - QUELVAN_STILL_CAMERA names an image file: the camera serves that file as its picture;
//  - QUELVAN_NMEA_LOG names an NMEA log: positions are replayed from it.
void registerGeneratedPlugins(PlatformServices& services, QWidget* window,
                              Console* console = nullptr);
