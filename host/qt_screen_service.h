#pragma once

#include "core/platform/screen_service.h"

// The displays as QGuiApplication knows them.
class QtScreenService : public ScreenService {
    Q_OBJECT
public:
    using ScreenService::ScreenService;
    // The available geometry of the screen under the point, or of the primary screen when no
    // screen holds it; an empty rectangle when the platform reports no screen at all.
    QRect availableGeometryAt(const QPoint& point) const override;
};
