#pragma once

#include "core/diseno.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QWidget;

// The app's own look: the palette that every screen draws with and the app's two fonts. The
// company design may replace the blue, the teal and the white of the title bar, the login page
// and its button at run time; these are the values it falls back to.
namespace theme {

// The app's dark blue: the default title bar and login page, titles and marks.
inline const QColor darkBlue = QColor::fromRgba(appDarkBlue);
// The default colour of the sign-in button.
inline const QColor teal{0xFF18C2B2};
inline const QColor white{0xFFFFFFFF};
inline const QColor black{0xFF000000};

// The greys, from light to dark.
inline const QColor lightGrey{0xFFEEEEEE}; // menu entries, table headings
inline const QColor bandGrey{0xFFE0E0E0};  // title bands
inline const QColor lineGrey{0xFFBDBDBD};  // thin lines and borders
inline const QColor iconGrey{0xFF757575};  // icons beside texts
inline const QColor darkGrey{0xFF424242};  // body texts, the menu header's line

// Every page stands on this opaque light colour, so that nothing of the desktop shows through
// the see-through main window.
inline const QColor page = white;
// The frame that marks the control with the keyboard focus on the light page.
inline const QColor focusFrame = darkBlue;
inline constexpr int focusFrameWidth = 2;

// The app's two fonts, registered under these families by the first call of either factory.
// Registering reads the system's whole font list, which a first picture without text (the
// login screen's spinner) does not need: every text of the app takes its font from these.
inline const QString regularFamily = QStringLiteral("rregular");
inline const QString mediumFamily = QStringLiteral("rmedium");

QFont regularFont(int pixelSize);
QFont mediumFont(int pixelSize);

// The relative luminance of a colour (0 for black, 1 for white), from its sRGB channels.
double relativeLuminance(const QColor& colour);
// How far apart two opaque colours read, from 1 (the same) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);
// Black or white, whichever reads better on `background`. A see-through background is taken
// as drawn over the page colour, which is what lies beneath every company colour.
QColor readableOn(const QColor& background);

// The app's light palette: light window, base and button colours, dark texts, the dark blue as
// highlight. Set on the application at start, it keeps dialogs, fields, labels and the calendar
// readable whatever the desktop's own palette is.
QPalette lightPalette();

// Makes `widget` paint its whole area in the opaque page colour before its children.
void makeOpaquePage(QWidget* widget);

} // namespace theme
