// The location steps of the registration screens that carry a position (Completo, SinFoto).
#include "pantalla_registro.h"

#include "core/console.h"
#include "core/platform/geolocation_service.h"
#include "ui/app_context.h"
#include "ui/modal_dialog.h"

#include <QLocale>

namespace {
// One level below the service's best, and every movement reported.
constexpr LocationAccuracy kPrecision = LocationAccuracy::High;
constexpr int kFiltroDistancia = 0;

// Gives the shortest text that reads back as the same double: 19.4 becomes "19.4", without
// trailing digits.
QString decimal(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}
} // namespace

// Goes from the service switch to the permission and then to the position, each step starting in
// the callback of the one before. `done` receives false when there is no service or the position
// request fails; true does not promise a position, since a switched-off service and a refused
// permission also report it. Once the screen has left the stack, `done` is not called at all.
void PantallaRegistro::getPermission(std::function<void(bool ok)> done) {
    // Calling an empty std::function throws, and `done` is empty by default.
    auto terminar = [done](bool ok) {
        if (done)
            done(ok);
    };
    GeolocationService* geo = m_context.geolocation;
    if (!geo) {
        m_context.errors.unhandled(QStringLiteral("No hay servicio de ubicación"));
        terminar(false);
        return;
    }
    geo->isLocationServiceEnabled(this, [this, terminar](bool encendido) {
        if (!enPila())
            return;
        if (!encendido) {
            // Nothing else changes: the next check looks again.
            m_context.console.line(QStringLiteral("El servicio de ubicación está desactivado."));
            terminar(true);
            return;
        }
        m_context.geolocation->checkPermission(this, [this, terminar](LocationPermission permiso) {
            if (!enPila())
                return;
            if (m_modo.permissionOnConsole)
                m_context.console.line(QStringLiteral("Permiso actual de ubicación: ") +
                                       permissionName(permiso));
            if (permiso == LocationPermission::Denied) {
                m_context.console.line(
                    QStringLiteral("Permiso de ubicación denegado. Abriendo configuración..."));
                // The repeated check that this may start carries no `done`, so the caller is
                // answered once, by the next line.
                aplicarRechazo();
                terminar(true);
                return;
            }
            if (permiso == LocationPermission::DeniedForever) {
                m_context.console.line(
                    QStringLiteral("El permiso de ubicación está permanentemente denegado."));
                aplicarRechazo();
                terminar(true);
                return;
            }
            // From here the position request answers the caller, with success or failure.
            getCurrentLocation(terminar);
        });
    });
}

void PantallaRegistro::getCurrentLocation(std::function<void(bool ok)> done) {
    if (!m_context.geolocation) {
        if (done)
            done(false);
        return;
    }
    m_context.geolocation->getCurrentPosition(
        kPrecision, kFiltroDistancia, this,
        [this, done](std::optional<GeoPosition> posicion, QString error) {
            if (!enPila())
                return;
            if (!posicion) {
                // The held position and the location flag stay as they were.
                m_context.errors.unhandled(
                    error.isEmpty() ? QStringLiteral("Posición no disponible") : error);
                if (done)
                    done(false);
                return;
            }
            // The last position to arrive wins.
            m_estado.posicion = *posicion;
            // Position and flag are both set before redibujar, so the redraw finds them together,
            // and `done` runs after that with the position already held.
            m_estado.ubicacionLista = true;
            redibujar();
            m_context.console.line(decimal(posicion->latitude));
            m_context.console.line(decimal(posicion->longitude));
            if (done)
                done(true);
        });
}

// With the counter at 0, the first refusal starts one more check and raises it to 1; a refusal of
// that check finds 1 and opens the dialog. Neither branch lowers the counter, so further refusals
// go straight to the dialog while it stays raised.
void PantallaRegistro::aplicarRechazo() {
    if (m_estado.reintentosPermiso == 0) {
        // The repeated check reaches this rule only after the raise below, so a second
        // refusal shows the dialog.
        getPermission();
        m_estado.reintentosPermiso = 1;
        return;
    }
    mostrarDialogoPermiso();
}

void PantallaRegistro::mostrarDialogoPermiso() {
    // No handler is passed for the button, so "Ok" does not start another check from here.
    showModalDialog(m_context.navigator, QStringLiteral("Permiso requerido"),
                    QStringLiteral("Por favor activa el permiso de ubicación en Preferencias del "
                                   "Sistema > Seguridad y privacidad > Ubicación."),
                    {QStringLiteral("Ok")}, true);
}
