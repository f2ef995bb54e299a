#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The file the BMP writers make (BmpEncoder.h, RowEncoder.h): a 24-bit Windows bitmap, its rows
// bottom-up, each padded to four bytes. Internal to the writers.
namespace imageproc::bmpfile {

inline constexpr std::size_t kHeaderBytes = 14 + 40;

// A row's bytes in the file, padding included.
std::size_t rowBytes(std::int64_t width);

// The file's size: its header and every row.
std::int64_t fileBytes(std::int64_t width, std::int64_t height);

// The file and info headers, kHeaderBytes of them. The file must be under 4 GiB.
void writeHeader(unsigned char* out, int width, int height);

// One row of pixels 0xFFRRGGBB as the file holds it: blue, green, red, then zeros up to
// rowBytes(line.size()).
void packRow(std::span<const std::uint32_t> line, unsigned char* out);

}  // namespace imageproc::bmpfile
