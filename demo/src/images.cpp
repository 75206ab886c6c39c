/*
 * Paints small RGBA pictures pixel by pixel in memory and returns them as PNG bytes. Each public
 * draw function makes its own Canvas, fills the background, lays down shapes, then text, and ends
 * in encodePng, so calls share nothing but the constant letter table. Later shapes replace earlier
 * pixels outright, which makes the drawing order matter. Positions are fixed in pixels for each
 * picture size, and the two labelled pictures pick their text scale from the label's length.
 */
#include "images.h"

#include "png.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace demo {
namespace {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// Every '#' is dropped wherever it stands, and six characters must remain. "#F2A900" is read as
// 0xF2A900, which the shifts split into 242, 169 and 0. A wrong length, or text on which stoul
// throws, gives the fixed fallback colour, so callers need no error path.
Rgba parseColour(const std::string& text) {
    std::string hex;
    for (char c : text)
        if (c != '#')
            hex.push_back(c);
    if (hex.size() != 6)
        return {0x03, 0x3F, 0x75, 255};
    try {
        const unsigned long v = std::stoul(hex, nullptr, 16);
        return {static_cast<std::uint8_t>((v >> 16) & 0xFFU),
                static_cast<std::uint8_t>((v >> 8) & 0xFFU), static_cast<std::uint8_t>(v & 0xFFU),
                255};
    } catch (const std::exception&) {
        return {0x03, 0x3F, 0x75, 255};
    }
}

// 5 x 7 capital letters; each row holds five bits, the leftmost pixel in bit 4.
constexpr std::array<std::array<std::uint8_t, 7>, 26> kLetters{{
    {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}, {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E},
    {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}, {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E},
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}, {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10},
    {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}, {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},
    {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}, {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C},
    {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}, {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F},
    {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}, {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11},
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10},
    {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}, {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11},
    {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}, {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04},
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04},
    {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}, {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11},
    {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F},
}};

class Canvas {
public:
    Canvas(int width, int height) : w_(width), h_(height), px_(std::size_t(width * height) * 4) {}

    // Replaces the pixel, alpha included, without blending. Coordinates outside the canvas are
    // ignored, so shapes and labels may run over an edge and are clipped there.
    void set(int x, int y, Rgba c) {
        if (x < 0 || y < 0 || x >= w_ || y >= h_)
            return;
        auto* p = &px_[(std::size_t(y) * std::size_t(w_) + std::size_t(x)) * 4];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = c.a;
    }

    void fill(Rgba c) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x)
                set(x, y, c);
    }

    void disc(double cx, double cy, double radius, Rgba c) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x)
                if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= radius)
                    set(x, y, c);
    }

    // A straight stroke of the given half width from (x0, y0) to (x1, y1).
    void stroke(double x0, double y0, double x1, double y1, double halfWidth, Rgba c) {
        const double dx = x1 - x0, dy = y1 - y0;
        const double len2 = dx * dx + dy * dy;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                const double px = x + 0.5 - x0, py = y + 0.5 - y0;
                // t is the place along the stroke nearest to the pixel centre, 0 at the start and
                // 1 at the end. Clamping it rounds off both ends; a stroke of zero length keeps t
                // at 0 instead of dividing by zero, and draws a dot.
                double t = len2 > 0 ? (px * dx + py * dy) / len2 : 0;
                t = std::clamp(t, 0.0, 1.0);
                if (std::hypot(px - t * dx, py - t * dy) <= halfWidth)
                    set(x, y, c);
            }
    }

    // Capital letters and spaces only; other characters are skipped.
    static int textWidth(const std::string& text, int scale) {
        // A character takes six columns, five of glyph and one of gap, and the last gap is taken
        // off: seven characters at scale 4 give 7 * 24 - 4 = 164. Without the check an empty text
        // would measure less than zero.
        return text.empty() ? 0 : int(text.size()) * 6 * scale - scale;
    }

    void text(const std::string& text, int left, int top, int scale, Rgba c) {
        int x = left;
        for (char ch : text) {
            if (ch >= 'A' && ch <= 'Z') {
                const auto& glyph = kLetters[std::size_t(ch - 'A')];
                for (int row = 0; row < 7; ++row)
                    for (int col = 0; col < 5; ++col)
                        if (glyph[std::size_t(row)] & (0x10 >> col))
                            for (int dy = 0; dy < scale; ++dy)
                                for (int dx = 0; dx < scale; ++dx)
                                    set(x + col * scale + dx, top + row * scale + dy, c);
            }
            // Skipped characters advance as well, which keeps the drawn text in step with
            // textWidth, where every byte counts.
            x += 6 * scale;
        }
    }

    std::string png() const { return encodePng(w_, h_, px_); }

private:
    int w_, h_;
    std::vector<std::uint8_t> px_;
};

// Twelve rays, 30 degrees apart, run from 1.3 to 1.75 radii and so leave a gap around the disc.
// With radius 16 they reach 28 pixels from the centre, plus a rounded end of 1.44.
void sun(Canvas& canvas, double cx, double cy, double radius, Rgba colour) {
    for (int i = 0; i < 12; ++i) {
        const double angle = i * std::numbers::pi / 6;
        canvas.stroke(cx + std::cos(angle) * radius * 1.3, cy + std::sin(angle) * radius * 1.3,
                      cx + std::cos(angle) * radius * 1.75, cy + std::sin(angle) * radius * 1.75,
                      radius * 0.09, colour);
    }
    canvas.disc(cx, cy, radius, colour);
}

} // namespace

std::string drawLogo(const std::string& label, const std::string& textColour,
                     const std::string& accentColour) {
    Canvas canvas(240, 80);
    canvas.fill({0, 0, 0, 0});
    sun(canvas, 36, 40, 16, parseColour(accentColour));
    // Six characters measure 140 at scale 4 and keep it; seven measure 164 and drop to 3.
    const int scale = Canvas::textWidth(label, 4) <= 160 ? 4 : 3;
    canvas.text(label, 76, 40 - 7 * scale / 2, scale, parseColour(textColour));
    return canvas.png();
}

std::string drawLoginImage(const std::string& label, const std::string& textColour,
                           const std::string& accentColour) {
    Canvas canvas(320, 240);
    canvas.fill({0, 0, 0, 0});
    sun(canvas, 160, 95, 45, parseColour(accentColour));
    const int scale = Canvas::textWidth(label, 6) <= 300 ? 6 : 4;
    // The width is measured again at the chosen scale, or the smaller text would sit off centre.
    // At scale 6 the top is 240 - 42 - 12 = 186, just below the lowest ray, which ends near 178.
    canvas.text(label, (320 - Canvas::textWidth(label, scale)) / 2, 240 - 7 * scale - 12, scale,
                parseColour(textColour));
    return canvas.png();
}

std::string drawProfilePhoto(const std::string& initials, const std::string& colour) {
    Canvas canvas(240, 240);
    canvas.fill({0xEC, 0xEF, 0xF1, 255});
    canvas.disc(120, 120, 110, parseColour(colour));
    const int scale = 10;
    canvas.text(initials, (240 - Canvas::textWidth(initials, scale)) / 2, 120 - 7 * scale / 2,
                scale, {255, 255, 255, 255});
    return canvas.png();
}

} // namespace demo
