#pragma once

#include <QImage>
#include <string>

namespace imageproc {

// The loader refuses pictures whose decoded pixels would need more than this many megabytes
// (about 8000 x 8000 pixels), from their header alone, before it allocates them.
inline constexpr int kPictureAllocationLimitMb = 256;

struct LoadedPicture {
    QImage image;       // null when the load failed
    std::string error;  // the loader's description of the failure
};

// Loads a picture file of any format the loader knows, upright as its EXIF orientation says.
LoadedPicture LoadPicture(const std::string& path);

// The bytes of a Windows bitmap file of the image: 24 bits per pixel, uncompressed.
std::string bitmapFileBytes(const QImage& image);

// Writes the image to path as a Windows bitmap, never leaving a half-written file. Returns the
// reason on failure, empty on success.
std::string SavePicture(const QImage& image, const std::string& path);

}  // namespace imageproc
