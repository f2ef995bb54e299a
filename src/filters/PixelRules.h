#pragma once

#include <cstdint>

#include "platform/Random.h"
#include "platform/numbers.h"
#include "state/ImgMod.h"

// The pixel rules of the fixed filters. Each maps the row y and column x of an output pixel to
// its three channels, reading the pixel store only; the frame calls them inside its ranges, so
// every neighbour they read lies inside the image. Channel sums and differences stay far inside
// 16 bits (Open Image stores channels from -1 to 255), so they are formed in int.
//
// Each rule also has a row form, row(y, first, last, line), which writes the colours of columns
// first to last of row y to a scan line at once, exactly as composing operator()'s channels and
// setting the pixels one by one would; the frame takes it whenever the row lies on its surface.
// The row forms work on the store's channels as 16-bit lanes, in loops the compiler vectorises;
// they are exact for every channel from -1 to 255.

namespace imageproc {

// The mean of the 3 x 3 block, rounded to nearest; s / 9 is never a tie.
struct SmoothRule {
    const ImgMod& img;

    Rgb16 operator()(int y, int x) const {
        const auto& above = img.PixelStore[y - 1];
        const auto& here = img.PixelStore[y];
        const auto& below = img.PixelStore[y + 1];
        Rgb16 out;
        for (int c = 0; c < 3; ++c) {
            const int sum = above[x - 1].c[c] + above[x].c[c] + above[x + 1].c[c] +
                            here[x - 1].c[c] + here[x].c[c] + here[x + 1].c[c] + below[x - 1].c[c] +
                            below[x].c[c] + below[x + 1].c[c];
            out.c[c] = numbers::toInt16(sum / 9.0);
        }
        return out;
    }

    void row(std::int32_t y, std::int32_t first, std::int32_t last, std::uint32_t* line) const;
};

// The pixel pushed away from its upper-left neighbour: 1.5 S - 0.5 upper-left, ties to even,
// then limited to 0..255.
inline std::int16_t sharpenChannel(std::int16_t self, std::int16_t upperLeft) {
    const int d = self - upperLeft;
    std::int16_t v = numbers::toInt16(d * 0.5 + self);
    if (v > 255) v = 255;
    if (v < 0) v = 0;
    return v;
}

struct SharpenRule {
    const ImgMod& img;

    Rgb16 operator()(int y, int x) const {
        const Rgb16& self = img.PixelStore[y][x];
        const Rgb16& upperLeft = img.PixelStore[y - 1][x - 1];
        return {{sharpenChannel(self.c[0], upperLeft.c[0]),
                 sharpenChannel(self.c[1], upperLeft.c[1]),
                 sharpenChannel(self.c[2], upperLeft.c[2])}};
    }

    void row(std::int32_t y, std::int32_t first, std::int32_t last, std::uint32_t* line) const;
};

// |S - lower-right + 128|, not limited: 256 to 383 count as 255 in the colour.
inline std::int16_t embossChannel(std::int16_t self, std::int16_t lowerRight) {
    const auto e = static_cast<std::int16_t>(self - lowerRight + 128);
    return static_cast<std::int16_t>(e < 0 ? -e : e);
}

struct EmbossRule {
    const ImgMod& img;

    Rgb16 operator()(int y, int x) const {
        const Rgb16& self = img.PixelStore[y][x];
        const Rgb16& lowerRight = img.PixelStore[y + 1][x + 1];
        return {{embossChannel(self.c[0], lowerRight.c[0]),
                 embossChannel(self.c[1], lowerRight.c[1]),
                 embossChannel(self.c[2], lowerRight.c[2])}};
    }

    void row(std::int32_t y, std::int32_t first, std::int32_t last, std::uint32_t* line) const;
};

// Keeps 128..255 and inverts everything else (255 - v).
inline std::int16_t solarizeChannel(std::int16_t v) {
    if (v >= 128 && v <= 255) return v;
    return static_cast<std::int16_t>(255 - v);
}

struct SolarizeRule {
    const ImgMod& img;

    Rgb16 operator()(int y, int x) const {
        const Rgb16& v = img.PixelStore[y][x];
        return {{solarizeChannel(v.c[0]), solarizeChannel(v.c[1]), solarizeChannel(v.c[2])}};
    }

    void row(std::int32_t y, std::int32_t first, std::int32_t last, std::uint32_t* line) const;
};

// A draw r in [0, 1) as an offset of -2 to 2: r x 4 - 2 rounded to nearest, ties to even, so
// -2 and 2 are half as likely as the others.
inline std::int16_t diffuseOffset(float r) {
    return numbers::toInt16(r * 4.0 - 2);
}

// Diffuse's row form in its first step: for each of `pixels` pixels, from its two draws (row
// offset, then column offset, pixel after pixel), the distance in bytes from the pixel's own
// store record to the one the offsets pick.
void diffuseDistances(const float* draws, std::int32_t pixels, std::int32_t* distance);

// The colour of a store pixel picked at random within two rows and two columns; two draws per
// pixel, the row offset first.
struct DiffuseRule {
    const ImgMod& img;
    Random& random;

    Rgb16 operator()(int y, int x) const {
        const std::int16_t dy = diffuseOffset(random.next());
        const std::int16_t dx = diffuseOffset(random.next());
        return img.PixelStore[y + dy][x + dx];
    }

    void row(std::int32_t y, std::int32_t first, std::int32_t last, std::uint32_t* line) const;
};

}  // namespace imageproc
