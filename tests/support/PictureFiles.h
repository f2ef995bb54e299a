#pragma once

#include <QImage>
#include <QRgb>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Picture files made by the tests themselves: encoded, cut short, or with a header that lies.

namespace imageproc::testing {

// A picture of smooth ramps whose every pixel differs from its neighbours: (x, y) has red
// x mod 256, green y mod 256 and blue (x / 256 + 4 y / 256 + 7 x + 3 y) mod 256. Lossy coders
// keep it close and compress it as they would a photo.
QImage gradientPicture(int width, int height);

// A picture of noise: every pixel a hash of its place and the seed, so that neighbours differ in
// each channel, from 0 to 255; another seed gives another picture of the same size.
QImage patternPicture(int width, int height, std::uint32_t seed = 1);

// The pixel of patternPicture at (x, y), 0xRRGGBB, for pictures too large to hold.
std::uint32_t patternPixel(int x, int y, std::uint32_t seed);

// The picture encoded by Qt as "bmp", "jpg" or "png".
std::string encoded(const QImage& picture, const char* format);

// A GIF of width x height palette indices, with an optional transparent index.
std::string gifBytes(int width, int height, const std::vector<QRgb>& palette,
                     const std::vector<std::uint8_t>& indices, int transparentIndex = -1);

// The JPEG with an EXIF block that gives the orientation (1 upright, 3 turned, 6 and 8 on a
// side), as cameras write it.
std::string withExifOrientation(const std::string& jpeg, int orientation);

// A few hundred bytes whose header announces width x height pixels.
std::string bitmapClaiming(int width, int height);
std::string gifClaiming(int width, int height);
std::string jpegClaiming(int width, int height);

// The first fraction of the bytes.
std::string cut(const std::string& bytes, double fraction);

void writeFile(const std::string& path, std::string_view bytes);
std::string readFile(const std::string& path);

}  // namespace imageproc::testing
