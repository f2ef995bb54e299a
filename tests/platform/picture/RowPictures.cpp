#include "RowPictures.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <span>

#include "support/TempFolder.h"

namespace imageproc::codecs {

void fillNoiseAndGradients(PixelBuffer& picture, int width, int height) {
    if (!picture.resize(width, height)) return;
    std::uint32_t state = 12345;
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = picture.row(y);
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const std::uint32_t r = static_cast<std::uint32_t>(x * 255 / std::max(1, width - 1));
            const std::uint32_t g = static_cast<std::uint32_t>(y * 255 / std::max(1, height - 1));
            const std::uint32_t b = static_cast<std::uint32_t>((x + 2 * y) % 256);
            row[x] = 0xFF000000u | (y < height / 2 ? state >> 8 : r << 16 | g << 8 | b);
        }
    }
}

PixelView viewOf(const PixelBuffer& picture) {
    return {picture.bits(), picture.width(), picture.height(), picture.strideBytes()};
}

std::string writtenByRows(RowFormat format, const PixelBuffer& picture, int band,
                          RowWriteResult& failure, int threads, int quality) {
    const testing::TempFolder folder;
    const std::string path = folder.file("picture");
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        failure = {"cannot make the test's file", errno};
        return {};
    }
    {
        const auto encoder =
            threads > 1
                ? makeParallelPngEncoder(fd, picture.width(), picture.height(), threads, failure)
                : makeRowEncoder(format, fd, picture.width(), picture.height(), quality, failure);
        for (int y = 0; encoder && failure.ok() && y < picture.height(); y += band) {
            const int count = std::min(band, picture.height() - y);
            failure = encoder->writeRows(picture.row(y), picture.stride(), count);
        }
        if (encoder && failure.ok()) failure = encoder->finish();
    }
    ::close(fd);
    return testing::TempFolder::read(path);
}

bool decodesTo(const std::string& file, const PixelBuffer& picture, std::string& why) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(file.data()),
                                              file.size());
    PixelBuffer back;
    const Format format = file.starts_with("BM") ? Format::Bmp : Format::Png;
    const DecodeResult result =
        format == Format::Bmp ? decodeBmp(bytes, {}, back) : decodePng(bytes, {}, back);
    if (!result.decoded()) {
        why = result.reason;
        return false;
    }
    if (back.width() != picture.width() || back.height() != picture.height()) {
        why = "decoded as " + std::to_string(back.width()) + " x " + std::to_string(back.height());
        return false;
    }
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if ((back.row(y)[x] & 0xFFFFFFu) != (picture.row(y)[x] & 0xFFFFFFu)) {
                why = "pixel " + std::to_string(x) + ", " + std::to_string(y) + " differs";
                return false;
            }
        }
    }
    return true;
}

}  // namespace imageproc::codecs
