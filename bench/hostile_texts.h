#pragma once

#include <QString>

// The longest event-loop stall while the app shows a 1 MiB answer in each text it shows from the
// service: the sign-in refusal, a record's answer, the notice's title and message, the profile's
// fields, the branches' names (on their cards and on the registration screen's band) and the
// history's records. Each text comes as words and as letters of every script in turn (the font
// fallback's worst case). Every case runs `runs` times in a fresh app over a scripted transport
// (no network); the stall is measured by a 1 ms timer from the tap or the opening that brings the
// text until 300 ms after it is on screen. Prints one row per case; returns 0 when every stall is
// under 100 ms, 1 when one is not, 2 when a case did not complete. `only`: the cases whose name
// holds it.
int measureHostileTexts(int runs, const QString& only = {});
