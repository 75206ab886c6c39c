#pragma once

#include "core/platform/screen_service.h"

// A display of the test's own size: every point lies on it.
class FixedScreenService : public ScreenService {
public:
    explicit FixedScreenService(const QRect& available) : m_available(available) {}
    QRect availableGeometryAt(const QPoint&) const override { return m_available; }

private:
    QRect m_available;
};
