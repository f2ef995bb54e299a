#include <spng.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "platform/picture/Encoders.h"

namespace imageproc::codecs {

namespace {

struct ContextDeleter {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

Encoded failure(int error) {
    return {{}, std::string("cannot make the PNG data: ") + spng_strerror(error)};
}

}  // namespace

Encoded encodePng(const PixelView& picture) {
    if (picture.pixels == nullptr || picture.width < 1 || picture.height < 1)
        return {{}, "there is no picture to write"};
    const std::unique_ptr<spng_ctx, ContextDeleter> context(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!context) return {{}, "not enough memory"};
    spng_ctx* png = context.get();

    spng_ihdr header{};
    header.width = static_cast<std::uint32_t>(picture.width);
    header.height = static_cast<std::uint32_t>(picture.height);
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    int error = spng_set_option(png, SPNG_ENCODE_TO_BUFFER, 1);
    if (error == 0) error = spng_set_ihdr(png, &header);
    // Row by row, so that only one row of RGB is ever held besides the pixels.
    if (error == 0)
        error = spng_encode_image(png, nullptr, 0, SPNG_FMT_PNG,
                                  SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    if (error != 0) return failure(error);

    std::vector<unsigned char> row;
    try {
        row.resize(static_cast<std::size_t>(picture.width) * 3);
    } catch (const std::bad_alloc&) {
        return {{}, "not enough memory"};
    }
    const auto* base = reinterpret_cast<const unsigned char*>(picture.pixels);
    for (int y = 0; y < picture.height; ++y) {
        const auto* pixels = reinterpret_cast<const std::uint32_t*>(base + y * picture.strideBytes);
        for (int x = 0; x < picture.width; ++x) {
            row[3 * x] = static_cast<unsigned char>(pixels[x] >> 16);
            row[3 * x + 1] = static_cast<unsigned char>(pixels[x] >> 8);
            row[3 * x + 2] = static_cast<unsigned char>(pixels[x]);
        }
        error = spng_encode_row(png, row.data(), row.size());
        if (error != 0 && !(error == SPNG_EOI && y == picture.height - 1)) return failure(error);
    }

    std::size_t length = 0;
    void* bytes = spng_get_png_buffer(png, &length, &error);
    if (bytes == nullptr) return failure(error);
    Encoded result;
    try {
        result.bytes.assign(static_cast<const char*>(bytes), length);
    } catch (const std::bad_alloc&) {
        result.reason = "not enough memory";
    }
    std::free(bytes);
    return result;
}

}  // namespace imageproc::codecs
