/*
 * Assembles a PNG file in memory and reads the width back out of a PNG header. The encoder puts a
 * filter byte before each pixel row, wraps the result in a zlib stream, and writes the header,
 * data and end chunks after the signature. Two checksums are involved: Adler-32 over the raw rows
 * inside the stream, and CRC-32 over each chunk.
 */
#include "png.h"

#include <algorithm>
#include <array>

namespace demo {
namespace {

constexpr std::string_view kSignature{"\x89PNG\r\n\x1a\n", 8};

// Entry n is the CRC remainder of the single byte n, worked out bit by bit from the low end. The
// table is built on first use and lets crc32 handle a whole byte per step.
const std::array<std::uint32_t, 256>& crcTable() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1U) ? 0xEDB88320U ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

std::uint32_t crc32(std::string_view data) {
    std::uint32_t c = 0xFFFFFFFFU;
    for (unsigned char byte : data)
        c = crcTable()[(c ^ byte) & 0xFFU] ^ (c >> 8);
    return c ^ 0xFFFFFFFFU;
}

std::uint32_t adler32(std::string_view data) {
    std::uint32_t a = 1, b = 0;
    for (unsigned char byte : data) {
        // Reducing at every byte keeps both sums below 65521, so neither can overflow and b fits
        // the upper 16 bits of the result. For the single byte 97, a and b are both 98, giving
        // 0x00620062.
        a = (a + byte) % 65521U;
        b = (b + a) % 65521U;
    }
    return (b << 16) | a;
}

void putBigEndian32(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>((v >> 24) & 0xFFU));
    out.push_back(static_cast<char>((v >> 16) & 0xFFU));
    out.push_back(static_cast<char>((v >> 8) & 0xFFU));
    out.push_back(static_cast<char>(v & 0xFFU));
}

// The length counts the data alone, while the CRC covers type and data together; that is why the
// two are joined first.
void putChunk(std::string& out, std::string_view type, std::string_view data) {
    putBigEndian32(out, static_cast<std::uint32_t>(data.size()));
    std::string typed;
    typed.reserve(type.size() + data.size());
    typed.append(type);
    typed.append(data);
    out.append(typed);
    putBigEndian32(out, crc32(typed));
}

// A zlib stream made of stored (uncompressed) deflate blocks.
std::string zlibStored(std::string_view raw) {
    std::string out;
    out.push_back(static_cast<char>(0x78));
    out.push_back(static_cast<char>(0x01));
    std::size_t pos = 0;
    // The loop runs at least once, so empty input still yields the final block that a deflate
    // stream needs. A 240 x 240 picture has 961 * 240 = 230640 raw bytes and takes four blocks:
    // three of 65535 and one of 34035.
    do {
        const std::size_t len = std::min<std::size_t>(65535, raw.size() - pos);
        const bool last = pos + len == raw.size();
        out.push_back(static_cast<char>(last ? 1 : 0));
        out.push_back(static_cast<char>(len & 0xFFU));
        out.push_back(static_cast<char>((len >> 8) & 0xFFU));
        // Deflate stores the length twice, the second time with its bits inverted, low byte first
        // in both.
        out.push_back(static_cast<char>(~len & 0xFFU));
        out.push_back(static_cast<char>((~len >> 8) & 0xFFU));
        out.append(raw.substr(pos, len));
        pos += len;
    } while (pos < raw.size());
    putBigEndian32(out, adler32(raw));
    return out;
}

} // namespace

std::string encodePng(int width, int height, const std::vector<std::uint8_t>& rgba) {
    const auto w = static_cast<std::size_t>(std::max(width, 0));
    const auto h = static_cast<std::size_t>(std::max(height, 0));
    const std::size_t stride = w * 4;

    std::string raw;
    raw.reserve((stride + 1) * h);
    for (std::size_t y = 0; y < h; ++y) {
        raw.push_back('\0'); // filter type None
        // The rows are read straight from the caller's buffer, which must hold at least width *
        // height * 4 bytes.
        const auto* row = rgba.data() + y * stride;
        raw.append(reinterpret_cast<const char*>(row), stride);
    }

    std::string ihdr;
    putBigEndian32(ihdr, static_cast<std::uint32_t>(w));
    putBigEndian32(ihdr, static_cast<std::uint32_t>(h));
    ihdr.push_back(8); // bit depth
    ihdr.push_back(6); // colour type RGBA
    ihdr.push_back(0); // compression
    ihdr.push_back(0); // filter
    ihdr.push_back(0); // no interlace

    std::string png{kSignature};
    putChunk(png, "IHDR", ihdr);
    putChunk(png, "IDAT", zlibStored(raw));
    putChunk(png, "IEND", {});
    return png;
}

// The signature takes bytes 0 to 7, the chunk length 8 to 11 and the type 12 to 15, so the width
// lies at 16 to 19, high byte first. Zero and values above 0x7FFFFFFF, which PNG does not allow,
// give nothing; what is left fits an int.
std::optional<int> pngWidth(std::string_view bytes) {
    if (bytes.size() < 24 || bytes.substr(0, 8) != kSignature || bytes.substr(12, 4) != "IHDR")
        return std::nullopt;
    std::uint32_t w = 0;
    for (std::size_t i = 16; i < 20; ++i)
        w = (w << 8) | static_cast<unsigned char>(bytes[i]);
    if (w == 0 || w > 0x7FFFFFFFU)
        return std::nullopt;
    return static_cast<int>(w);
}

} // namespace demo
