// The pictures that the demo service serves: company logos and sign-in images, and the
// employees' profile photos, drawn at run time and encoded as PNG.
#pragma once

#include <string>

namespace demo {

// Colours are "#RRGGBB" texts; anything unreadable draws as dark blue.

// A 240 x 80 logo: a sun emblem in the accent colour and the label in the text colour, on a
// transparent background (it sits on the company's title bar).
std::string drawLogo(const std::string& label, const std::string& textColour,
                     const std::string& accentColour);

// A 320 x 240 picture for the sign-in page: a large emblem above the label.
std::string drawLoginImage(const std::string& label, const std::string& textColour,
                           const std::string& accentColour);

// A 240 x 240 photo stand-in: the initials on a coloured disc.
std::string drawProfilePhoto(const std::string& initials, const std::string& colour);

} // namespace demo
