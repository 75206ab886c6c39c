#include "theme.h"

namespace theme {

namespace {
QFont font(const QString& family, int pixelSize) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    return font;
}
} // namespace

QFont regularFont(int pixelSize) {
    return font(regularFamily, pixelSize);
}

QFont mediumFont(int pixelSize) {
    return font(mediumFamily, pixelSize);
}

} // namespace theme
