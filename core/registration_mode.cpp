/*
 * Finds rows of kRegistrationModes. of() uses the ModeId as an index, which relies on the row
 * order asserted at compile time; forCode() searches for an exact code and gives null when none
 * matches.
 */
#include "registration_mode.h"

static_assert(coversEveryMode(kRegistrationModes,
                              [](const RegistrationMode& mode) { return mode.id; }),
              "every registration mode has one row, in ModeId order");

const RegistrationMode& RegistrationMode::of(ModeId id) {
    return kRegistrationModes[static_cast<std::size_t>(id)];
}

const RegistrationMode* RegistrationMode::forCode(const QString& code) {
    for (const RegistrationMode& mode : kRegistrationModes)
        if (mode.code == code)
            return &mode;
    return nullptr;
}
