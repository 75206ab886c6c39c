// The service's log: one line per event on standard output.
#pragma once

#include <string>
#include <string_view>

namespace demo {

// Writes one line to standard output, whole, even when both servers log at once.
void logLine(const std::string& line);

// A client's text as the log shows it: printable ASCII as it is, every other byte (control
// characters, DEL, anything outside ASCII) and the backslash itself as \xNN, so that no text
// from a request can start a new line or send the terminal an escape sequence. Texts longer
// than maxBytes are cut and end in "...".
std::string logSafe(std::string_view text, std::size_t maxBytes = 512);

} // namespace demo
