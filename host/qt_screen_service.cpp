/*
 * Looks the display up anew on each call, so screens added or removed meanwhile count.
 */
#include "qt_screen_service.h"

#include <QGuiApplication>
#include <QScreen>

QRect QtScreenService::availableGeometryAt(const QPoint& point) const {
    QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}
