#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// HTML's named character references as encoders write them: the HTML 4 set (which PHP's
// htmlentities and the browsers' legacy parsing know) and the newer names of ASCII punctuation
// and of the characters that show nothing ("&ZeroWidthSpace;", "&NoBreak;").
namespace html_entities {

// The longest name in the set ("ZeroWidthSpace").
inline constexpr std::size_t kLongestName = 14;

// The character `name` stands for (without "&" and ";"), or nothing when it is none of the set.
std::optional<char32_t> named(std::string_view name);

} // namespace html_entities
