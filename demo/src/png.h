// Minimal PNG support for the demo service: an encoder for 8-bit RGBA pictures that needs no
// compression library (the image data goes into stored deflate blocks), and a reader of the
// width in a PNG header.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace demo {

// Encodes width x height RGBA pixels (4 bytes each, rows top to bottom) as a PNG file.
std::string encodePng(int width, int height, const std::vector<std::uint8_t>& rgba);

// The width from the IHDR chunk when the bytes start like a PNG file, otherwise nothing.
std::optional<int> pngWidth(std::string_view bytes);

} // namespace demo
