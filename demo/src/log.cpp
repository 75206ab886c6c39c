/*
 * Writes log lines one at a time under a mutex shared by all callers, and turns arbitrary bytes
 * into printable ASCII for them.
 */
#include "log.h"

#include <iostream>
#include <mutex>

namespace demo {

void logLine(const std::string& line) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::cout << line << std::endl;
}

std::string logSafe(std::string_view text, std::size_t maxBytes) {
    static const char hex[] = "0123456789ABCDEF";
    const bool cut = text.size() > maxBytes;
    std::string out;
    out.reserve(std::min(text.size(), maxBytes) + 3);
    for (const char c : text.substr(0, maxBytes)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte <= 0x7E && byte != '\\') {
            out.push_back(c);
        } else {
            // A newline, 0x0A, becomes the four characters \x0A; maxBytes limits the input, so
            // escaped output can be longer.
            out += "\\x";
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 0xF]);
        }
    }
    if (cut)
        out += "...";
    return out;
}

} // namespace demo
