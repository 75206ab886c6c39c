// Draws the app's own images at twice their logical size, with the app's Roboto fonts, and
// writes them as PNG files into assets/images/, and the login form's icons at the sizes it shows
// them into assets/icons/. Optionally renders every icon of assets/icons/
// onto one contact sheet, to check that they render and recolour cleanly.
#include <QCommandLineParser>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSvgRenderer>
#include <QtMath>

#include <cstdio>

namespace {

constexpr qreal kScale = 2.0;

const QColor kDarkBlue(0x03, 0x3F, 0x75);
const QColor kMidBlue(0x1B, 0x6F, 0xB5);
const QColor kLightBlue(0xCF, 0xE3, 0xF6);
const QColor kPaleBlue(0xEA, 0xF3, 0xFC);
const QColor kAmber(0xF5, 0xA6, 0x23);
const QColor kWhiteish(0xF4, 0xF8, 0xFC);

QString g_regular;
QString g_medium;

QImage canvas(int logicalWidth, int logicalHeight) {
    QImage image(qRound(logicalWidth * kScale), qRound(logicalHeight * kScale),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(kScale);
    image.fill(Qt::transparent);
    return image;
}

enum class Face { Regular, Medium };

// Both font files name their family "Roboto"; the weight picks the file.
QFont font(Face face, qreal pixelSize) {
    QFont f(face == Face::Medium ? g_medium : g_regular);
    f.setWeight(face == Face::Medium ? QFont::Medium : QFont::Normal);
    f.setPixelSize(qRound(pixelSize)); // logical pixels; the painter scales them
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// A text as an outline, so that it is placed exactly and drawn with the same antialiasing as
// the shapes around it.
QPainterPath textPath(const QString& text, const QFont& f, QPointF centre) {
    QPainterPath path;
    path.addText(0, 0, f, text);
    const QRectF box = path.boundingRect();
    path.translate(centre - box.center());
    return path;
}

bool save(const QImage& image, const QString& folder, const QString& name) {
    const QString file = QDir(folder).filePath(name);
    if (!image.save(file, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("wrote %s (%dx%d)\n", qPrintable(file), image.width(), image.height());
    return true;
}

// Soft shadow: a stack of faint shapes, each a little larger than the last.
void softShadow(QPainter& p, const QPainterPath& shape, QPointF offset, int steps, qreal spread,
                int alpha) {
    p.save();
    p.setPen(Qt::NoPen);
    for (int i = steps; i >= 1; --i) {
        const qreal grow = spread * i / steps;
        QPainterPathStroker stroker;
        stroker.setWidth(grow * 2);
        stroker.setJoinStyle(Qt::RoundJoin);
        QPainterPath layer = stroker.createStroke(shape).united(shape);
        layer.translate(offset);
        p.setBrush(QColor(0, 0, 0, alpha / steps));
        p.drawPath(layer);
    }
    p.restore();
}

// A clock face: hands at the given time, hour marks all round.
void drawClockHands(QPainter& p, QPointF c, qreal r, qreal hour, qreal minute, const QColor& ink,
                    qreal hourWidth, qreal minuteWidth) {
    const auto at = [&](qreal turns, qreal length) {
        const qreal a = turns * 2 * M_PI - M_PI / 2;
        return c + QPointF(std::cos(a), std::sin(a)) * length;
    };
    p.setPen(QPen(ink, hourWidth, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c, at((hour + minute / 60.0) / 12.0, r * 0.50));
    p.setPen(QPen(ink, minuteWidth, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c, at(minute / 60.0, r * 0.72));
}

void drawHourMarks(QPainter& p, QPointF c, qreal r, const QColor& ink, qreal major, qreal minor) {
    for (int i = 0; i < 12; ++i) {
        const bool quarter = i % 3 == 0;
        const qreal a = i * M_PI / 6;
        const QPointF dir(std::sin(a), -std::cos(a));
        const qreal outer = r * 0.86;
        const qreal inner = quarter ? r * 0.70 : r * 0.77;
        p.setPen(QPen(ink, quarter ? major : minor, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c + dir * inner, c + dir * outer);
    }
}

// logo.png: a stylised clock and the word "Quelvan", light on transparent

QImage drawLogo() {
    QImage image = canvas(120, 40);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    const QPointF c(19, 20);
    const qreal r = 14.5;
    // The ring leaves a gap at the top right that ends in an arrow head: time moving on.
    p.setPen(QPen(kWhiteish, 3.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const QRectF ring(c.x() - r, c.y() - r, 2 * r, 2 * r);
    p.drawArc(ring, 60 * 16, 300 * 16);
    const qreal endAngle = qDegreesToRadians(60.0);
    const QPointF tip = c + QPointF(std::cos(endAngle), -std::sin(endAngle)) * r;
    QPainterPath head;
    const QPointF along(std::sin(endAngle), std::cos(endAngle)); // clockwise tangent
    const QPointF out(std::cos(endAngle), -std::sin(endAngle));
    head.moveTo(tip + along * 4.6);
    head.lineTo(tip - along * 1.2 + out * 3.8);
    head.lineTo(tip - along * 1.2 - out * 3.8);
    head.closeSubpath();
    p.setPen(QPen(kWhiteish, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(kWhiteish);
    p.drawPath(head);

    drawClockHands(p, c, r, 10, 10, kWhiteish, 3.0, 2.4);
    p.setPen(Qt::NoPen);
    p.setBrush(kAmber);
    p.drawEllipse(c, 2.6, 2.6);

    // The word fills the rest of the width.
    const qreal left = 40;
    const qreal available = 120 - left - 1;
    qreal size = 22;
    QFont f = font(Face::Medium, size);
    while (QFontMetricsF(f).horizontalAdvance(QStringLiteral("Quelvan")) > available && size > 8)
        f = font(Face::Medium, --size);
    QPainterPath word;
    word.addText(0, 0, f, QStringLiteral("Quelvan"));
    const QRectF box = word.boundingRect();
    // Centre the cap height on the clock's centre line; the descender-less word sits evenly.
    word.translate(left - box.left(), c.y() - box.center().y());
    p.setPen(Qt::NoPen);
    p.setBrush(kWhiteish);
    p.drawPath(word);
    return image;
}

// login.png: a clock face with an employee badge, above the login form. Drawn 300 by 200 and
// stored at the size the form shows it, a third of the window's 950 (316 pixels wide), and at
// twice that for high-density screens (login@2x.png), so that showing it scales nothing.
constexpr QSize kLoginPixels(316, 211);

QImage drawLogin(int factor) {
    QImage image(kLoginPixels * factor, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(qreal(image.width()) / 300);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // Backdrop: a soft blob with a few floating dots.
    QPainterPath blob;
    blob.moveTo(40, 120);
    blob.cubicTo(30, 60, 100, 18, 165, 24);
    blob.cubicTo(235, 30, 285, 70, 276, 126);
    blob.cubicTo(268, 176, 200, 192, 140, 188);
    blob.cubicTo(80, 184, 48, 168, 40, 120);
    QLinearGradient backdrop(0, 20, 0, 190);
    backdrop.setColorAt(0, kPaleBlue);
    backdrop.setColorAt(1, QColor(0xDD, 0xEB, 0xF8));
    p.setPen(Qt::NoPen);
    p.setBrush(backdrop);
    p.drawPath(blob);

    p.setBrush(kLightBlue);
    p.drawEllipse(QPointF(36, 58), 7, 7);
    p.drawEllipse(QPointF(268, 44), 5, 5);
    p.setBrush(QColor(kAmber.red(), kAmber.green(), kAmber.blue(), 200));
    p.drawEllipse(QPointF(252, 168), 4, 4);
    p.drawEllipse(QPointF(56, 164), 3, 3);
    // Two small sparkles.
    const auto sparkle = [&](QPointF at, qreal size, const QColor& colour) {
        QPainterPath star;
        star.moveTo(at + QPointF(0, -size));
        star.quadTo(at, at + QPointF(size, 0));
        star.quadTo(at, at + QPointF(0, size));
        star.quadTo(at, at + QPointF(-size, 0));
        star.quadTo(at, at + QPointF(0, -size));
        p.setBrush(colour);
        p.drawPath(star);
    };
    sparkle(QPointF(232, 30), 7, kMidBlue);
    sparkle(QPointF(62, 34), 5, kAmber);

    // The clock.
    const QPointF c(128, 100);
    const qreal r = 66;
    QPainterPath face;
    face.addEllipse(c, r, r);
    softShadow(p, face, QPointF(0, 5), 8, 6, 70);
    p.setBrush(kDarkBlue);
    p.drawEllipse(c, r, r);
    QRadialGradient dial(c - QPointF(18, 22), r * 1.3);
    dial.setColorAt(0, Qt::white);
    dial.setColorAt(1, QColor(0xE6, 0xEF, 0xF8));
    p.setBrush(dial);
    p.drawEllipse(c, r - 8, r - 8);
    drawHourMarks(p, c, r - 8, kDarkBlue, 4.2, 2.2);
    drawClockHands(p, c, r - 8, 9, 0, kDarkBlue, 6.5, 4.8);
    // Second hand in the accent colour.
    p.setPen(QPen(kAmber, 2.2, Qt::SolidLine, Qt::RoundCap));
    const qreal sa = qDegreesToRadians(130.0);
    p.drawLine(c - QPointF(std::sin(sa), -std::cos(sa)) * 10,
               c + QPointF(std::sin(sa), -std::cos(sa)) * (r - 18));
    p.setPen(Qt::NoPen);
    p.setBrush(kAmber);
    p.drawEllipse(c, 5.5, 5.5);
    p.setBrush(Qt::white);
    p.drawEllipse(c, 2, 2);

    // The employee badge, tilted a little, in front of the clock's lower right.
    p.save();
    p.translate(206, 128);
    p.rotate(-7);
    const QRectF card(-44, -34, 88, 68);
    QPainterPath cardPath;
    cardPath.addRoundedRect(card, 9, 9);
    softShadow(p, cardPath, QPointF(0, 4), 8, 5, 80);
    p.setBrush(Qt::white);
    p.drawPath(cardPath);
    // Coloured top band, clipped to the card.
    p.save();
    p.setClipPath(cardPath);
    p.setBrush(kMidBlue);
    p.drawRect(QRectF(card.left(), card.top(), card.width(), 15));
    p.restore();
    // Slot for the lanyard clip.
    p.setBrush(kPaleBlue);
    p.drawRoundedRect(QRectF(-10, -30, 20, 6), 3, 3);
    // Photo: a person on a light disc.
    const QPointF face2(-20, 8);
    p.setBrush(kLightBlue);
    p.drawEllipse(face2, 15, 15);
    p.save();
    QPainterPath photo;
    photo.addEllipse(face2, 15, 15);
    p.setClipPath(photo);
    p.setBrush(kDarkBlue);
    p.drawEllipse(face2 + QPointF(0, -4), 6, 6);
    p.drawEllipse(QRectF(face2.x() - 12, face2.y() + 5, 24, 22));
    p.restore();
    // Name and number lines.
    p.setBrush(QColor(0xC5, 0xD3, 0xE2));
    p.drawRoundedRect(QRectF(1, -4, 34, 6), 3, 3);
    p.drawRoundedRect(QRectF(1, 7, 24, 6), 3, 3);
    p.setBrush(QColor(0xE1, 0xE9, 0xF2));
    p.drawRoundedRect(QRectF(1, 18, 30, 5), 2.5, 2.5);
    p.restore();

    // A green check: the registration went through.
    const QPointF check(246, 96);
    QPainterPath tick;
    tick.addEllipse(check, 13, 13);
    softShadow(p, tick, QPointF(0, 3), 6, 4, 60);
    p.setBrush(QColor(0x2E, 0xB0, 0x67));
    p.drawEllipse(check, 13, 13);
    p.setPen(QPen(Qt::white, 3.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath mark;
    mark.moveTo(check + QPointF(-6, 0.5));
    mark.lineTo(check + QPointF(-1.8, 4.8));
    mark.lineTo(check + QPointF(6, -4.2));
    p.drawPath(mark);
    return image;
}

// btnentrada.png and btnsalida.png

// A door frame with the door swung open, and an arrow through it: into the door for an entry,
// out of it for an exit.
QImage drawButton(const QString& word, const QColor& light, const QColor& dark, bool entering) {
    QImage image = canvas(150, 150);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    const QPointF c(75, 72);
    const qreal r = 66;
    QPainterPath disc;
    disc.addEllipse(c, r, r);
    softShadow(p, disc, QPointF(0, 3), 8, 4, 90);
    QLinearGradient fill(0, c.y() - r, 0, c.y() + r);
    fill.setColorAt(0, light);
    fill.setColorAt(1, dark);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(disc);
    // A thin lighter rim and a soft highlight on the upper half.
    p.setPen(QPen(QColor(255, 255, 255, 60), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r - 1.5, r - 1.5);
    QLinearGradient gloss(0, c.y() - r, 0, c.y());
    gloss.setColorAt(0, QColor(255, 255, 255, 70));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    p.drawEllipse(QRectF(c.x() - r * 0.8, c.y() - r + 3, r * 1.6, r * 1.05));

    // The door: its frame on the far side of the arrow.
    const qreal top = 30;
    const qreal bottom = 86;
    const qreal frameWidth = 32;
    const qreal frameLeft = entering ? 82 : 36;
    const QRectF frame(frameLeft, top, frameWidth, bottom - top);
    p.setBrush(QColor(0, 0, 0, 55)); // the dark doorway
    p.drawRect(frame);
    p.setPen(QPen(Qt::white, 4.5, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath framePath;
    framePath.moveTo(frame.bottomLeft());
    framePath.lineTo(frame.topLeft());
    framePath.lineTo(frame.topRight());
    framePath.lineTo(frame.bottomRight());
    p.drawPath(framePath);
    p.drawLine(QPointF(frame.left() - 6, bottom), QPointF(frame.right() + 6, bottom));

    // The open door leaf, hinged on the side away from the arrow's path.
    const qreal hinge = entering ? frame.right() : frame.left();
    const qreal swing = entering ? -16 : 16;
    QPainterPath leaf;
    leaf.moveTo(hinge, top + 1);
    leaf.lineTo(hinge + swing, top + 7);
    leaf.lineTo(hinge + swing, bottom + 4);
    leaf.lineTo(hinge, bottom - 1);
    leaf.closeSubpath();
    p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawPath(leaf);
    p.setPen(Qt::NoPen);
    p.setBrush(dark);
    p.drawEllipse(QPointF(hinge + swing * 0.72, (top + bottom) / 2 + 5), 2, 2);

    // The arrow.
    const qreal y = 60;
    const qreal from = entering ? 28 : 52;
    const qreal to = entering ? 90 : 118;
    QPainterPath arrow;
    const qreal shaft = 5;
    const qreal headLength = 15;
    const qreal headHalf = 12;
    arrow.moveTo(from, y - shaft);
    arrow.lineTo(to - headLength, y - shaft);
    arrow.lineTo(to - headLength, y - headHalf);
    arrow.lineTo(to, y);
    arrow.lineTo(to - headLength, y + headHalf);
    arrow.lineTo(to - headLength, y + shaft);
    arrow.lineTo(from, y + shaft);
    arrow.closeSubpath();
    // A halo in the button colour separates the arrow from the door behind it.
    p.setPen(QPen(entering ? light : dark, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arrow);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawPath(arrow);

    // The word.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 45));
    const QFont f = font(Face::Medium, 21);
    p.drawPath(textPath(word, f, QPointF(75, 113.8)));
    p.setBrush(Qt::white);
    p.drawPath(textPath(word, f, QPointF(75, 112.5)));
    return image;
}

// Icon contact sheet

QImage drawIconSheet(const QString& iconFolder, bool* ok) {
    const QStringList names = {
        QStringLiteral("person"),     QStringLiteral("padlock"), QStringLiteral("shield"),
        QStringLiteral("calendar"),   QStringLiteral("close"),   QStringLiteral("menu"),
        QStringLiteral("back"),       QStringLiteral("camera"),  QStringLiteral("envelope"),
        QStringLiteral("smartphone"), QStringLiteral("phone"),   QStringLiteral("globe"),
        QStringLiteral("building"),   QStringLiteral("city"),    QStringLiteral("pin"),
        QStringLiteral("star")};
    const int cell = 96;
    const int columns = 8;
    const int rows = int((names.size() + columns - 1) / columns);
    QImage sheet = canvas(cell * columns, cell * rows * 2);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    *ok = true;
    for (qsizetype i = 0; i < names.size(); ++i) {
        QSvgRenderer renderer(QDir(iconFolder).filePath(names[i] + QStringLiteral(".svg")));
        if (!renderer.isValid()) {
            std::fprintf(stderr, "icon %s does not render\n", qPrintable(names[i]));
            *ok = false;
            continue;
        }
        const int x = int(i % columns) * cell;
        const int y = int(i / columns) * cell;
        // As drawn (black), large and at its natural 24 units.
        renderer.render(&p, QRectF(x + 12, y + 8, 48, 48));
        renderer.render(&p, QRectF(x + 66, y + 20, 24, 24));
        p.setPen(Qt::darkGray);
        p.setFont(font(Face::Regular, 12));
        p.drawText(QRectF(x, y + 62, cell, 20), Qt::AlignCenter, names[i]);
        // Recoloured on the app's dark blue, the way the title bar shows icons.
        QImage icon(48 * int(kScale), 48 * int(kScale), QImage::Format_ARGB32_Premultiplied);
        icon.setDevicePixelRatio(kScale);
        icon.fill(Qt::transparent);
        {
            QPainter ip(&icon);
            ip.setRenderHint(QPainter::Antialiasing);
            renderer.render(&ip, QRectF(0, 0, 48, 48));
            ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
            ip.fillRect(QRectF(0, 0, 48, 48), kWhiteish);
        }
        const int y2 = y + rows * cell;
        p.fillRect(QRectF(x + 2, y2 + 2, cell - 4, cell - 4), kDarkBlue);
        p.drawImage(QPointF(x + 24, y2 + 16), icon);
    }
    return sheet;
}

// The login form's icons, kept drawn at the sizes the form shows them (24 pixels, and 48 on
// high-density screens) so that the form comes up without the SVG renderer: black on
// transparent, drawn from their SVG as the app draws every other icon (Qt's SVG image plug-in).
bool writeIconMasks(const QString& iconFolder) {
    bool ok = true;
    for (const char* name : {"person", "padlock", "shield"}) {
        for (const int pixels : {24, 48}) {
            QImageReader reader(
                QDir(iconFolder).filePath(QStringLiteral("%1.svg").arg(QLatin1String(name))));
            reader.setScaledSize(QSize(pixels, pixels));
            const QImage mask = reader.read().convertToFormat(QImage::Format_ARGB32);
            ok = !mask.isNull() &&
                 save(mask, iconFolder,
                      QStringLiteral("%1@%2px.png").arg(QLatin1String(name)).arg(pixels)) &&
                 ok;
        }
    }
    return ok;
}

// The images on the backgrounds the app shows them on: the logo on the title bar's dark blue,
// the rest on white. Each is shown at its pixel size.
QImage drawPreview(const QImage& login, const QImage& logo, const QImage& entryImage,
                   const QImage& exitImage) {
    const int margin = 20;
    const int width = login.width() + entryImage.width() + exitImage.width() + 4 * margin;
    const int height = logo.height() + login.height() + 4 * margin;
    QImage sheet(width, height, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    p.fillRect(0, 0, width, logo.height() + 2 * margin, kDarkBlue);
    const auto place = [&](const QImage& image, int x, int y) {
        QImage copy = image;
        copy.setDevicePixelRatio(1.0);
        p.drawImage(x, y, copy);
    };
    place(logo, (width - logo.width()) / 2, margin);
    const int y = logo.height() + 3 * margin;
    place(login, margin, y);
    place(entryImage, login.width() + 2 * margin, y);
    place(exitImage, login.width() + entryImage.width() + 3 * margin, y);
    return sheet;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Draws the app's images into assets/images."));
    parser.addHelpOption();
    QCommandLineOption assetsOption(QStringLiteral("assets"),
                                    QStringLiteral("The assets folder (default: the source's)."),
                                    QStringLiteral("folder"), QStringLiteral(ASSETS_DIR));
    QCommandLineOption sheetOption(QStringLiteral("icon-sheet"),
                                   QStringLiteral("Also render every icon onto this PNG file."),
                                   QStringLiteral("file"));
    QCommandLineOption previewOption(
        QStringLiteral("preview"),
        QStringLiteral("Also write the images on their usual backgrounds to this PNG file."),
        QStringLiteral("file"));
    QCommandLineOption outOption(QStringLiteral("out"),
                                 QStringLiteral("Write the images here instead of assets/images."),
                                 QStringLiteral("folder"));
    parser.addOptions({assetsOption, sheetOption, previewOption, outOption});
    parser.process(app);

    const QDir assets(parser.value(assetsOption));
    const auto load = [&](const QString& file) {
        const int id = QFontDatabase::addApplicationFont(assets.filePath(file));
        return id < 0 ? QString() : QFontDatabase::applicationFontFamilies(id).value(0);
    };
    g_regular = load(QStringLiteral("fonts/Roboto-Regular.ttf"));
    g_medium = load(QStringLiteral("fonts/Roboto-Medium.ttf"));
    if (g_regular.isEmpty() || g_medium.isEmpty()) {
        std::fprintf(stderr, "cannot load the Roboto fonts from %s/fonts\n",
                     qPrintable(assets.path()));
        return 1;
    }

    const QString out = parser.isSet(outOption) ? parser.value(outOption)
                                                : assets.filePath(QStringLiteral("images"));
    QDir().mkpath(out);
    const QImage login = drawLogin(1);
    const QImage login2x = drawLogin(2);
    const QImage logo = drawLogo();
    const QImage entryImage = drawButton(QStringLiteral("Entrada"), QColor(0x3C, 0xC2, 0x78),
                                         QColor(0x17, 0x85, 0x4A), true);
    const QImage exitImage = drawButton(QStringLiteral("Salida"), QColor(0xF7, 0x7A, 0x3A),
                                        QColor(0xD2, 0x34, 0x2B), false);
    bool ok = save(login, out, QStringLiteral("login.png")) &&
              save(login2x, out, QStringLiteral("login@2x.png")) &&
              save(logo, out, QStringLiteral("logo.png")) &&
              save(entryImage, out, QStringLiteral("btnentrada.png")) &&
              save(exitImage, out, QStringLiteral("btnsalida.png")) &&
              writeIconMasks(assets.filePath(QStringLiteral("icons")));

    if (ok && parser.isSet(previewOption)) {
        ok = drawPreview(login2x, logo, entryImage, exitImage)
                 .save(parser.value(previewOption), "PNG");
        std::printf("wrote %s\n", qPrintable(parser.value(previewOption)));
    }
    if (ok && parser.isSet(sheetOption)) {
        bool iconsOk = false;
        const QImage sheet = drawIconSheet(assets.filePath(QStringLiteral("icons")), &iconsOk);
        ok = sheet.save(parser.value(sheetOption), "PNG") && iconsOk;
        std::printf("wrote %s\n", qPrintable(parser.value(sheetOption)));
    }
    return ok ? 0 : 1;
}
