#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// HTML's named character references as encoders write them: the HTML 4 set (which PHP's
// htmlentities and the browsers' legacy parsing know) and the newer names of ASCII punctuation.
namespace html_entities {

// The longest name in the set ("thetasym").
inline constexpr std::size_t kLongestName = 8;

// The character `name` stands for (without "&" and ";"), or nothing when it is none of the set.
std::optional<char32_t> named(std::string_view name);

} // namespace html_entities
