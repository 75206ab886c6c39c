/*
 * Finds a mode's screen row by using its ModeId as the index, which relies on the row order
 * checked at compile time.
 */
#include "screen_mode.h"

static_assert(coversEveryMode(kScreenModes,
                              [](const ScreenMode& screen) { return screen.mode.id; }),
              "every registration mode has one screen row, in ModeId order");

const ScreenMode& ScreenMode::of(ModeId id) {
    return kScreenModes[static_cast<std::size_t>(id)];
}

const ScreenMode* ScreenMode::of(const RegistrationMode* mode) {
    return mode ? &of(mode->id) : nullptr;
}
