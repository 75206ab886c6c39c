#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// The app's own look: the palette that every screen draws with and the app's two fonts. The
// company design may replace the blue, the teal and the white of the title bar, the login page
// and its button at run time; these are the values it falls back to.
namespace theme {

// The app's dark blue: the default title bar and login page, titles and marks.
inline const QColor darkBlue{0xFF033F75};
// The default colour of the sign-in button.
inline const QColor teal{0xFF18C2B2};
inline const QColor white{0xFFFFFFFF};

// The greys, from light to dark.
inline const QColor lightGrey{0xFFEEEEEE}; // menu entries, table headings
inline const QColor bandGrey{0xFFE0E0E0};  // title bands
inline const QColor lineGrey{0xFFBDBDBD};  // thin lines and borders
inline const QColor iconGrey{0xFF757575};  // icons beside texts
inline const QColor darkGrey{0xFF424242};  // body texts, the menu header's line

// The app's fonts, registered at start under these families.
inline const QString regularFamily = QStringLiteral("rregular");
inline const QString mediumFamily = QStringLiteral("rmedium");

QFont regularFont(int pixelSize);
QFont mediumFont(int pixelSize);

} // namespace theme
