#pragma once

#include "core/platform/location_service.h"

// The location service of the native set. Nothing in the app calls it; it is registered so
// that the set of native services is complete.
class QtLocationService : public LocationService {
    Q_OBJECT
public:
    using LocationService::LocationService;
};
