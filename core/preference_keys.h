/*
 * Names the entries of the preference store in one place, so that reading and writing code can
 * share the same text. The texts identify stored values: after changing one, whatever was saved
 * under the old key is no longer found through its constant.
 */
#pragma once

#include <QString>

// The keys of the preference store.
namespace keys {
inline const QString correo = QStringLiteral("correo");
inline const QString password = QStringLiteral("password"); // only ever read, to move it away
inline const QString idempresa = QStringLiteral("idempresa");
inline const QString usuario = QStringLiteral("usuario");
inline const QString tipo_checador = QStringLiteral("tipo_checador");
inline const QString sucursal = QStringLiteral("sucursal");
inline const QString nsucursal = QStringLiteral("nsucursal");
inline const QString cfondo = QStringLiteral("cfondo");
inline const QString cboton = QStringLiteral("cboton");
inline const QString ctxtboton = QStringLiteral("ctxtboton");
inline const QString ciconos = QStringLiteral("ciconos");
inline const QString imglogin = QStringLiteral("imglogin");
inline const QString imglogo = QStringLiteral("imglogo");
} // namespace keys
