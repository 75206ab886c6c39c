/*
 * Finds the computer's position in a chain of asynchronous steps: service enabled, permission
 * granted, then one position request. Each answer first asks m_active and ends the chain there if
 * it says no. m_bound runs beside the chain and reports positionUnavailable if no first position
 * comes in time; m_hasPosition, once set, stays set and keeps that timer from starting again.
 */
#include "location_fetcher.h"

#include "core/console.h"
#include "ui/app_context.h"
#include "ui/modal_dialog.h"

#include <QLocale>

namespace {
// One level below the service's best, and every movement reported.
constexpr LocationAccuracy kPrecision = LocationAccuracy::High;
constexpr int kDistanceFilter = 0;

// Writes the fewest digits that read back as the same double: 19.4326 gives "19.4326", without
// padding zeros.
QString decimal(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}
} // namespace

LocationFetcher::LocationFetcher(AppContext& context, bool permissionOnConsole,
                                 std::function<bool()> active, QObject* parent)
    : QObject(parent), m_context(context), m_permissionOnConsole(permissionOnConsole),
      m_active(std::move(active)) {
    m_bound.setSingleShot(true);
    m_bound.setInterval(defaultPositionBound);
    connect(&m_bound, &QTimer::timeout, this, [this] {
        if (m_active() && !m_hasPosition)
            emit positionUnavailable();
    });
}

void LocationFetcher::getPermission(std::function<void(bool ok)> done) {
    // done may be empty, and calling an empty std::function throws; the wrapper lets every path
    // below finish without testing it.
    auto finish = [done](bool ok) {
        if (done)
            done(ok);
    };
    // Every check until the first position gives the source the whole bound again.
    if (!m_hasPosition)
        m_bound.start();
    GeolocationService* geo = m_context.geolocation;
    if (!geo) {
        // The bound is already running if no position is held, so positionUnavailable still
        // follows when it expires.
        m_context.console.unhandled(QStringLiteral("No hay servicio de ubicación"));
        finish(false);
        return;
    }
    geo->isLocationServiceEnabled(this, [this, finish](bool enabled) {
        if (!m_active())
            return;
        if (!enabled) {
            // Nothing else changes: the next check looks again.
            m_context.console.line(QStringLiteral("El servicio de ubicación está desactivado."));
            // true here does not mean that a position was found: false is kept for a missing
            // service or a failed request.
            finish(true);
            return;
        }
        m_context.geolocation->checkPermission(this, [this, finish](LocationPermission permission) {
            if (!m_active())
                return;
            if (m_permissionOnConsole)
                m_context.console.line(QStringLiteral("Permiso actual de ubicación: ") +
                                       permissionName(permission));
            if (permission == LocationPermission::Denied ||
                permission == LocationPermission::DeniedForever) {
                m_context.console.line(
                    permission == LocationPermission::Denied
                        ? QStringLiteral("Permiso de ubicación denegado. Abriendo configuración...")
                        : QStringLiteral("El permiso de ubicación está permanentemente denegado."));
                // The repeated check started in here carries no done of its own; this call's done
                // runs right after, without waiting for it.
                applyRefusal();
                finish(true);
                return;
            }
            getCurrentLocation(finish);
        });
    });
}

void LocationFetcher::getCurrentLocation(std::function<void(bool ok)> done) {
    if (!m_context.geolocation) {
        if (done)
            done(false);
        return;
    }
    m_context.geolocation->getCurrentPosition(
        kPrecision, kDistanceFilter, this,
        [this, done](std::optional<GeoPosition> position, QString error) {
            if (!m_active())
                return;
            if (!position) {
                // The held position and the location flag stay as they were.
                m_context.console.unhandled(
                    error.isEmpty() ? QStringLiteral("Posición no disponible") : error);
                // A failure before the first position ends the wait at once, and stopping the
                // timer avoids a second positionUnavailable for the same check. Once a position is
                // held, the failure reaches just the console and done.
                if (!m_hasPosition) {
                    m_bound.stop();
                    emit positionUnavailable();
                }
                if (done)
                    done(false);
                return;
            }
            // Set before the signal, so a receiver that starts another check from its slot does
            // not set the bound running again.
            m_hasPosition = true;
            m_bound.stop();
            emit positionReceived(*position);
            m_context.console.line(decimal(position->latitude));
            m_context.console.line(decimal(position->longitude));
            if (done)
                done(true);
        });
}

// The counter is never lowered: the first refusal repeats the check, and the second, third and
// later ones show the dialog.
void LocationFetcher::applyRefusal() {
    if (m_permissionRetries == 0) {
        // The repeated check reaches this rule only after the raise below, so a second
        // refusal shows the dialog.
        getPermission();
        m_permissionRetries = 1;
        return;
    }
    showPermissionDialog();
}

void LocationFetcher::showPermissionDialog() {
    // The dialog has no handler, so closing it starts no new check; the permission is read again
    // at the next getPermission.
    showModalDialog(m_context.navigator, QStringLiteral("Permiso requerido"),
                    QStringLiteral("Por favor activa el permiso de ubicación en Preferencias del "
                                   "Sistema > Seguridad y privacidad > Ubicación."),
                    {QStringLiteral("Ok")}, Navigator::OutsideClick::Closes);
}
