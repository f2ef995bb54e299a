#include "platform/picture/RowEncoder.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "platform/picture/BmpLayout.h"
#include "platform/picture/RowEncoders.h"

namespace imageproc::codecs {

namespace {

constexpr std::int64_t kJpegLargestSide = 65500;
constexpr std::int64_t kPngLargestSide = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kBmpFileLimit = std::int64_t{1} << 32;

std::string sizeText(std::int64_t width, std::int64_t height) {
    return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

// A row encoder with the sink it writes to, which goes after it.
class SinkAndEncoder final : public RowEncoder {
public:
    explicit SinkAndEncoder(int fd) : sink_(std::make_unique<DescriptorSink>(fd)) {}
    DescriptorSink& sink() { return *sink_; }
    void take(std::unique_ptr<RowEncoder> encoder) { encoder_ = std::move(encoder); }

    RowWriteResult writeRows(const std::uint32_t* rows, std::ptrdiff_t stridePixels,
                             int count) override {
        return encoder_->writeRows(rows, stridePixels, count);
    }
    RowWriteResult finish() override { return encoder_->finish(); }

private:
    std::unique_ptr<DescriptorSink> sink_;
    std::unique_ptr<RowEncoder> encoder_;
};

// The encoder `make` gives for a sink that writes to fd.
std::unique_ptr<RowEncoder> throughDescriptor(int fd, RowWriteResult& failure,
                                              const MakeEncoder& make) {
    auto both = std::make_unique<SinkAndEncoder>(fd);
    std::unique_ptr<RowEncoder> encoder = make(both->sink(), failure);
    if (!encoder) return nullptr;
    both->take(std::move(encoder));
    return both;
}

}  // namespace

std::string sizeRefusal(RowFormat format, std::int64_t width, std::int64_t height) {
    if (width < 1 || height < 1) return "there is no picture to write";
    switch (format) {
        case RowFormat::Bmp:
            if (width > kPngLargestSide || height > kPngLargestSide ||
                bmpfile::fileBytes(width, height) >= kBmpFileLimit)
                return "a BMP of " + sizeText(width, height) +
                       " would be 4 GiB or more, more than its header can hold";
            break;
        case RowFormat::Png:
            if (width > kPngLargestSide || height > kPngLargestSide)
                return "a PNG is at most 2,147,483,647 pixels wide and high, not " +
                       sizeText(width, height);
            break;
        case RowFormat::Jpeg:
            if (width > kJpegLargestSide || height > kJpegLargestSide)
                return "a JPEG is at most 65,500 pixels wide and high, not " +
                       sizeText(width, height);
            break;
    }
    return {};
}

std::unique_ptr<RowEncoder> makeRowEncoder(RowFormat format, int fd, int width, int height,
                                           int quality, RowWriteResult& failure, int threads) {
    failure = {sizeRefusal(format, width, height), 0};
    if (!failure.ok()) return nullptr;
    switch (format) {
        case RowFormat::Bmp:
            return makeBmpRowEncoder(fd, width, height, failure);
        case RowFormat::Jpeg:
            return throughDescriptor(fd, failure, [&](ByteSink& sink, RowWriteResult& f) {
                return makeJpegRowEncoder(sink, width, height, quality, f);
            });
        case RowFormat::Png:
            break;
    }
    if (threads > 1) return makeParallelPngEncoder(fd, width, height, threads, failure);
    return throughDescriptor(fd, failure, [&](ByteSink& sink, RowWriteResult& f) {
        return makeSpngRowEncoder(sink, width, height, f);
    });
}

std::unique_ptr<RowEncoder> makeParallelPngEncoder(int fd, int width, int height, int threads,
                                                   RowWriteResult& failure) {
    failure = {sizeRefusal(RowFormat::Png, width, height), 0};
    if (!failure.ok()) return nullptr;
    return throughDescriptor(fd, failure, [&](ByteSink& sink, RowWriteResult& f) {
        return makeParallelPngRowEncoder(sink, width, height, threads, f);
    });
}

Encoded encodeWhole(const PixelView& picture, const MakeEncoder& make) {
    if (picture.pixels == nullptr || picture.width < 1 || picture.height < 1)
        return {{}, "there is no picture to write"};
    MemorySink sink;
    RowWriteResult result;
    std::unique_ptr<RowEncoder> encoder = make(sink, result);
    if (encoder) {
        const std::ptrdiff_t stride =
            picture.strideBytes / static_cast<std::ptrdiff_t>(sizeof(std::uint32_t));
        result = encoder->writeRows(picture.pixels, stride, picture.height);
        if (result.ok()) result = encoder->finish();
    }
    if (!result.ok()) return {{}, std::move(result.reason)};
    int error = 0;
    std::string bytes = sink.bytes(error);
    if (error != 0) return {{}, sinkFailure(error).reason};
    return {std::move(bytes), {}};
}

}  // namespace imageproc::codecs
