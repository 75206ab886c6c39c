/*
 * Provides the fonts, the palette and the colour arithmetic of the interface. The first font
 * request registers both faces and ties the app's family names to them by substitution. To choose
 * a readable text colour, a background is first flattened over the page colour, then black and
 * white are compared by contrast, which rests on relative luminance.
 */
#include "theme.h"

#include <cmath>
#include <QFontDatabase>
#include <QResource>
#include <QWidget>

namespace theme {

namespace {
void registerFont(const QString& file, const QString& alias) {
    // A face stored uncompressed (rcc leaves fonts so: they do not shrink enough) is handed
    // over where it lies in the library's read-only data, not copied onto the heap as reading
    // the file would (some 300 kB a face).
    const QResource resource(file);
    // fromRawData makes no copy, so the bytes must stay in place while the font is in use; a
    // compressed or invalid resource takes the file route instead.
    const int id = resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression
                       ? QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
                             reinterpret_cast<const char*>(resource.data()), resource.size()))
                       : QFontDatabase::addApplicationFont(file);
    // A failed registration gives id -1 and an empty list, so no substitution is made and Qt picks
    // a font for the alias by itself.
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    // The medium face registers as both "Roboto" and "Roboto Medium": the last name is the one
    // that picks this face.
    if (!families.isEmpty())
        QFont::insertSubstitution(alias, families.last());
}

QFont font(const QString& family, int pixelSize) {
    // The static's initialiser runs once, on the first call, and registers both faces whichever is
    // asked for.
    static const bool registered = [] {
        registerFont(QStringLiteral(":/assets/fonts/Roboto-Regular.ttf"), regularFamily);
        registerFont(QStringLiteral(":/assets/fonts/Roboto-Medium.ttf"), mediumFamily);
        return true;
    }();
    (void)registered;
    QFont font(family);
    font.setPixelSize(pixelSize);
    return font;
}

// Undoes the sRGB curve for a channel of 0 to 255. 10 becomes 0.0392 and takes the straight part,
// giving 0.0030; 11 becomes 0.0431 and takes the power.
double linearChannel(int value) {
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// `colour` as it shows when drawn over the page colour.
QColor overPage(const QColor& colour) {
    const double a = colour.alphaF();
    // Black at alpha 128 over the white page gives 255 * 0.498 = 127 in each channel; the result
    // is opaque.
    auto mix = [a](int top, int below) { return int(std::lround(top * a + below * (1 - a))); };
    return QColor(mix(colour.red(), page.red()), mix(colour.green(), page.green()),
                  mix(colour.blue(), page.blue()));
}
} // namespace

QFont regularFont(int pixelSize) {
    return font(regularFamily, pixelSize);
}

QFont mediumFont(int pixelSize) {
    return font(mediumFamily, pixelSize);
}

// Alpha is ignored, so a see-through colour must be flattened first. The three weights add up to
// 1.
double relativeLuminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * linearChannel(rgb.red()) + 0.7152 * linearChannel(rgb.green()) +
           0.0722 * linearChannel(rgb.blue());
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // The lighter colour goes on top, so the arguments' order does not matter, and 0.05 keeps the
    // divisor above zero: black and white give 1.05 / 0.05 = 21.
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

QColor readableOn(const QColor& background) {
    const QColor seen = overPage(background.toRgb());
    // Grey 128 has luminance 0.216: black scores 5.3 and white 3.9, so black is taken, as it is on
    // a tie.
    return contrastRatio(black, seen) >= contrastRatio(white, seen) ? black : white;
}

QPalette lightPalette() {
    QPalette palette;
    const QColor disabledText{0xFF9E9E9E};
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor text = disabled ? disabledText : black;
        palette.setColor(group, QPalette::Window, page);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, white);
        palette.setColor(group, QPalette::AlternateBase, lightGrey);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::PlaceholderText, iconGrey);
        palette.setColor(group, QPalette::Button, lightGrey);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::BrightText, white);
        palette.setColor(group, QPalette::Light, white);
        palette.setColor(group, QPalette::Midlight, QColor(0xFFF5F5F5));
        palette.setColor(group, QPalette::Mid, lineGrey);
        palette.setColor(group, QPalette::Dark, iconGrey);
        palette.setColor(group, QPalette::Shadow, darkGrey);
        palette.setColor(group, QPalette::Highlight, disabled ? lineGrey : darkBlue);
        palette.setColor(group, QPalette::HighlightedText, white);
        palette.setColor(group, QPalette::Link, darkBlue);
        palette.setColor(group, QPalette::LinkVisited, darkBlue);
        palette.setColor(group, QPalette::ToolTipBase, white);
        palette.setColor(group, QPalette::ToolTipText, black);
    }
    return palette;
}

void makeOpaquePage(QWidget* widget) {
    // A changed copy is set back, which keeps the widget's other colours; the fill flag is what
    // makes a child widget paint its Window colour.
    QPalette colours = widget->palette();
    colours.setColor(QPalette::Window, page);
    widget->setPalette(colours);
    widget->setAutoFillBackground(true);
}

} // namespace theme
