#include <spng.h>

#include <new>
#include <vector>

#include "platform/NotEnoughMemory.h"
#include "platform/picture/Encoders.h"
#include "platform/picture/RowEncoders.h"
#include "platform/picture/SpngContext.h"

namespace imageproc::codecs {

namespace {

// 8-bit RGB, a row at a time, so that only one row of RGB is ever held besides the pixels; the
// file goes to the sink as libspng makes it.
class SpngRowEncoder final : public RowEncoder {
public:
    SpngRowEncoder(ByteSink& sink, int width, int height)
        : sink_(sink), width_(width), height_(height), context_(SPNG_CTX_ENCODER) {}

    RowWriteResult start() {
        if (!context_) return {std::string(kNotEnoughMemory), ENOMEM};
        spng_ctx* png = context_.get();
        spng_ihdr header{};
        header.width = static_cast<std::uint32_t>(width_);
        header.height = static_cast<std::uint32_t>(height_);
        header.bit_depth = 8;
        header.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
        int error = spng_set_png_stream(png, put, this);
        if (error == 0) error = spng_set_ihdr(png, &header);
        if (error == 0)
            error = spng_encode_image(png, nullptr, 0, SPNG_FMT_PNG,
                                      SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
        if (error != 0) return failure(error);
        try {
            row_.resize(static_cast<std::size_t>(width_) * 3);
        } catch (const std::bad_alloc&) {
            return {std::string(kNotEnoughMemory), ENOMEM};
        }
        return {};
    }

    RowWriteResult writeRows(const std::uint32_t* rows, std::ptrdiff_t stridePixels,
                             int count) override {
        if (count < 0 || count > height_ - next_) return {"more rows than the picture has", 0};
        for (int i = 0; i < count; ++i, ++next_) {
            rgbRow(rows + i * stridePixels, width_, row_.data());
            const int error = spng_encode_row(context_.get(), row_.data(), row_.size());
            // The last row ends the image, and with it the file.
            if (error != 0 && !(error == SPNG_EOI && next_ == height_ - 1)) return failure(error);
        }
        return {};
    }

    RowWriteResult finish() override {
        if (next_ != height_) return {"fewer rows than the picture has", 0};
        return {};
    }

private:
    static int put(spng_ctx* /*context*/, void* user, void* data, std::size_t length) {
        auto* self = static_cast<SpngRowEncoder*>(user);
        self->sinkError_ = self->sink_.put(data, length);
        return self->sinkError_ == 0 ? 0 : SPNG_IO_ERROR;
    }

    RowWriteResult failure(int error) const {
        if (sinkError_ != 0) return sinkFailure(sinkError_);
        if (context_.outOfMemory(error)) return {std::string(kNotEnoughMemory), ENOMEM};
        return {std::string("cannot make the PNG data: ") + spng_strerror(error), 0};
    }

    ByteSink& sink_;
    int width_;
    int height_;
    int next_ = 0;
    int sinkError_ = 0;
    SpngContext context_;
    std::vector<unsigned char> row_;
};

}  // namespace

void rgbRow(const std::uint32_t* pixels, int width, unsigned char* out) {
    for (int x = 0; x < width; ++x) {
        out[3 * x] = static_cast<unsigned char>(pixels[x] >> 16);
        out[3 * x + 1] = static_cast<unsigned char>(pixels[x] >> 8);
        out[3 * x + 2] = static_cast<unsigned char>(pixels[x]);
    }
}

std::unique_ptr<RowEncoder> makeSpngRowEncoder(ByteSink& sink, int width, int height,
                                               RowWriteResult& failure) {
    auto encoder = std::make_unique<SpngRowEncoder>(sink, width, height);
    failure = encoder->start();
    if (!failure.ok()) return nullptr;
    return encoder;
}

Encoded encodePng(const PixelView& picture) {
    return encodeWhole(picture, [&](ByteSink& sink, RowWriteResult& failure) {
        return makeSpngRowEncoder(sink, picture.width, picture.height, failure);
    });
}

}  // namespace imageproc::codecs
