#pragma once

#include "core/service_answer.h"

#include <array>
#include <QString>

// The employee's data as the profile answer gives it.
struct Profile {
    QString imagen; // the full web address of the employee's picture
    QString nombre;
    QString idquelvan;
    QString puesto;
    QString correo;
    QString telmovil;
    QString telfijo;
    QString pais;
    QString estado;
    QString ciudad;
    QString direccion;
};

// One key of the profile answer and the member it fills. A required key must hold a text, or the
// answer is not a profile; an optional one that is missing or holds no text reads "". Keys the
// table does not name are passed over.
struct ProfileField {
    enum class Need { Required, Optional };
    const char* key;
    QString Profile::*member;
    Need need;
};

// The keys of the profile answer, in the order in which they are taken over. The service gives
// all eleven as texts (empty ones included), so every one is required.
inline constexpr std::array<ProfileField, 11> kProfileFields{{
    {"imagen", &Profile::imagen, ProfileField::Need::Required},
    {"nombre", &Profile::nombre, ProfileField::Need::Required},
    {"idquelvan", &Profile::idquelvan, ProfileField::Need::Required},
    {"puesto", &Profile::puesto, ProfileField::Need::Required},
    {"correo", &Profile::correo, ProfileField::Need::Required},
    {"telmovil", &Profile::telmovil, ProfileField::Need::Required},
    {"telfijo", &Profile::telfijo, ProfileField::Need::Required},
    {"pais", &Profile::pais, ProfileField::Need::Required},
    {"estado", &Profile::estado, ProfileField::Need::Required},
    {"ciudad", &Profile::ciudad, ProfileField::Need::Required},
    {"direccion", &Profile::direccion, ProfileField::Need::Required},
}};

// The profile answer: a JSON object with a text under every required key. `shownBody`, when
// given, receives the decoded body once it has read as JSON: it goes to the console, even when
// a key then turns out to be missing.
ServiceAnswer<Profile> readProfile(const HttpResult& result, QString* shownBody = nullptr);
