#pragma once

#include <QObject>

class Console;
class WindowService;

// Prepares the one window through the window service, in a fixed order: leave full screen,
// un-maximise, restore; 950 by 750; centre; minimum then maximum 950 by 750; full screen off;
// transparent background; then show and focus. A failing call ends the preparation there with
// a console line, and the window is still shown and focused; the app goes on.
void prepareWindow(WindowService& window, Console& console, QObject* context);
