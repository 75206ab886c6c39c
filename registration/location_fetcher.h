#pragma once

#include "core/platform/geolocation_service.h"

#include <chrono>
#include <functional>
#include <QObject>
#include <QTimer>

struct AppContext;

// The location steps of the registration modes that carry a position (Completo, SinFoto): the
// service and permission checks, the refusal rule with its one silent repeat and its dialog,
// and the position requests. The screen holds the position it reports.
class LocationFetcher : public QObject {
    Q_OBJECT
public:
    // `active` tells whether an answer may still be used: once it says no, answers are dropped
    // and nothing more is started or shown. `permissionOnConsole`: the permission state read is
    // written to the console.
    LocationFetcher(AppContext& context, bool permissionOnConsole, std::function<bool()> active,
                    QObject* parent = nullptr);

    // Checks the location service and the permission and, when the permission is there,
    // fetches one position. `done` runs once at the end with false when the position request
    // failed (the error then also goes to the log of unhandled errors).
    void getPermission(std::function<void(bool ok)> done = {});
    // Requests one position; positionReceived reports it before `done` runs.
    void getCurrentLocation(std::function<void(bool ok)> done = {});

    // Raised to 1 at the first refusal: the second one shows the permission dialog.
    int permissionRetries() const { return m_permissionRetries; }

    // How long a check may wait for the first position before positionUnavailable; tests
    // shorten it.
    static constexpr std::chrono::milliseconds defaultPositionBound{30'000};
    void setPositionBound(std::chrono::milliseconds bound) { m_bound.setInterval(bound); }
    std::chrono::milliseconds positionBound() const { return m_bound.intervalAsDuration(); }

signals:
    // A position has arrived; the last one to arrive wins. Its coordinates go to the console
    // once the receivers have taken it.
    void positionReceived(GeoPosition position);
    // No first position within the bound of a check, or a position request failed: on a
    // computer without a position source nothing else would ever tell. A position that
    // arrives later is still received.
    void positionUnavailable();

private:
    void applyRefusal();
    void showPermissionDialog();

    AppContext& m_context;
    bool m_permissionOnConsole;
    std::function<bool()> m_active;
    int m_permissionRetries = 0;
    bool m_hasPosition = false;
    QTimer m_bound; // runs from a check until the first position
};
