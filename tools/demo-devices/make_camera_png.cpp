// Draws tools/demo-devices/camera.png, the picture of the demo's still-image camera: a
// synthetic webcam view of an office (1280 x 720). Run by hand when the picture changes:
//   g++ -std=c++20 -fPIC make_camera_png.cpp $(pkg-config --cflags --libs Qt6Gui) -o
//   /tmp/make_camera_png QT_QPA_PLATFORM=offscreen /tmp/make_camera_png camera.png
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

int main(int argc, char* argv[]) {
    QGuiApplication application(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("camera.png");
    QImage image(1280, 720, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // Wall with warm light from the left.
    QLinearGradient wall(0, 0, 1280, 0);
    wall.setColorAt(0, QColor(0xe9, 0xdc, 0xc6));
    wall.setColorAt(1, QColor(0xb9, 0xb4, 0xa8));
    p.fillRect(image.rect(), wall);

    // Window with sky and blinds.
    QRect window(90, 90, 360, 300);
    QLinearGradient sky(0, window.top(), 0, window.bottom());
    sky.setColorAt(0, QColor(0x8e, 0xc5, 0xf0));
    sky.setColorAt(1, QColor(0xd8, 0xec, 0xf7));
    p.fillRect(window, sky);
    p.setPen(QPen(QColor(255, 255, 255, 150), 3));
    for (int y = window.top() + 12; y < window.bottom(); y += 22)
        p.drawLine(window.left(), y, window.right(), y);
    p.setPen(QPen(QColor(0xf4, 0xf1, 0xea), 14));
    p.setBrush(Qt::NoBrush);
    p.drawRect(window);

    // A plant on the shelf and a wall clock.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x8a, 0x5a, 0x3c));
    p.drawRect(1020, 330, 90, 70);
    p.setBrush(QColor(0x4f, 0x8a, 0x4b));
    for (int i = 0; i < 6; ++i)
        p.drawEllipse(QPointF(1065 + (i - 2.5) * 22, 300 - (i % 3) * 28), 34, 52);
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(0x44, 0x44, 0x44), 6));
    p.drawEllipse(QPointF(860, 150), 62, 62);
    p.drawLine(QPointF(860, 150), QPointF(860, 108));
    p.drawLine(QPointF(860, 150), QPointF(892, 162));

    // The person: shoulders, neck, head, hair.
    p.setPen(Qt::NoPen);
    QPainterPath body;
    body.moveTo(380, 720);
    body.cubicTo(400, 560, 500, 500, 640, 500);
    body.cubicTo(780, 500, 880, 560, 900, 720);
    body.closeSubpath();
    p.setBrush(QColor(0x1f, 0x4e, 0x79));
    p.drawPath(body);
    p.setBrush(QColor(0xd9, 0xa6, 0x84));
    p.drawRect(605, 430, 70, 90);
    p.drawEllipse(QPointF(640, 360), 105, 128);
    p.setBrush(QColor(0x3b, 0x2a, 0x22));
    QPainterPath hair;
    hair.moveTo(535, 360);
    hair.cubicTo(520, 220, 760, 200, 745, 350);
    hair.cubicTo(720, 280, 600, 270, 535, 360);
    p.drawPath(hair);
    p.setBrush(QColor(0x2b, 0x2b, 0x2b));
    p.drawEllipse(QPointF(603, 360), 9, 11);
    p.drawEllipse(QPointF(677, 360), 9, 11);
    p.setPen(QPen(QColor(0x9c, 0x5b, 0x4f), 5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(605, 380, 70, 50), 200 * 16, 140 * 16);

    // Soft vignette, as small webcams have.
    QRadialGradient vignette(640, 360, 820);
    vignette.setColorAt(0.55, QColor(0, 0, 0, 0));
    vignette.setColorAt(1, QColor(0, 0, 0, 120));
    p.fillRect(image.rect(), vignette);

    // Camera overlay.
    p.setPen(Qt::white);
    QFont font;
    font.setPixelSize(26);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(32, 24, 400, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("CAM 1"));
    p.setBrush(QColor(0xe5, 0x39, 0x35));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(1236, 44), 10, 10);
    p.end();
    return image.save(out, "PNG") ? 0 : 1;
}
