// Just enough JSON writing for the service's answers: objects whose values are all texts.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace demo {

using JsonFields = std::vector<std::pair<std::string, std::string>>;

// A JSON string literal; UTF-8 passes through, quotes, backslashes and controls are escaped.
inline std::string jsonString(std::string_view text) {
    std::string out{"\""};
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
    }
    out.push_back('"');
    return out;
}

// {"key":"value",...} in the given order.
inline std::string jsonObject(const JsonFields& fields) {
    std::string out{"{"};
    for (const auto& [key, value] : fields) {
        if (out.size() > 1)
            out.push_back(',');
        out += jsonString(key) + ':' + jsonString(value);
    }
    out.push_back('}');
    return out;
}

} // namespace demo
