#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/picture/Decoders.h"
#include "platform/picture/GifCodes.h"
#include "platform/picture/PictureRows.h"
#include "platform/picture/PixelBuffer.h"
#include "platform/picture/Refusals.h"

// The first frame of a GIF over giflib, read record by record through a callback over the
// picture's input, so that an animation's later frames are never decoded, and decoded whole. The
// picture is the logical screen, as the toolkit's reader gave it: the frame drawn at its place, the
// rest of the screen in the background colour (the picture box's background when the frame has a
// transparent index).

namespace imageproc::codecs {

namespace {

// The file's bytes as giflib reads them, in order; what it has read ends at offset.
struct Source {
    const PictureInput* input;
    std::int64_t offset = 0;
};

int readSource(GifFileType* gif, GifByteType* into, int length) {
    auto* source = static_cast<Source*>(gif->UserData);
    const std::int64_t got =
        source->input->read(source->offset, {into, static_cast<std::size_t>(std::max(length, 0))});
    if (got < 0) return 0;  // giflib takes a short read for a failed one
    source->offset += got;
    return static_cast<int>(got);
}

// The byte at `at`, or -1 past the end of the file.
int byteAt(const PictureInput& input, std::int64_t at) {
    std::uint8_t byte = 0;
    return input.read(at, {&byte, 1}) == 1 ? byte : -1;
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifFile = std::unique_ptr<GifFileType, GifCloser>;

DecodeResult damaged(std::string_view what) {
    return DecodeResult::failed(refusal::damaged("GIF", what));
}

DecodeResult damagedData(std::string_view what) {
    return DecodeResult::failed(refusal::damagedData("GIF", what));
}

DecodeResult giflibFailure(int error) {
    switch (error) {
        case D_GIF_ERR_READ_FAILED:
        case D_GIF_ERR_NO_SCRN_DSCR:
        case D_GIF_ERR_NO_IMAG_DSCR:
            return DecodeResult::failed(refusal::cutOff("GIF"));
        case D_GIF_ERR_IMAGE_DEFECT:
            return damagedData("has an LZW code beyond the table");
        case D_GIF_ERR_EOF_TOO_SOON:
            return damagedData("ends before the picture is whole");
        case D_GIF_ERR_WRONG_RECORD:
            return damaged("data has a block of unknown kind");
        case D_GIF_ERR_DATA_TOO_BIG:
            return damagedData("holds more pixels than its frame");
        case D_GIF_ERR_NOT_ENOUGH_MEM:
            return outOfMemory();
        default: {
            const char* text = GifErrorString(error);
            return DecodeResult::failed(
                refusal::inCodecWords("GIF", text ? text : "unknown error"));
        }
    }
}

struct Palette {
    std::array<std::uint32_t, 256> colour;
};

// An index past the palette shows black; the transparent index the picture box's background.
Palette paletteOf(const ColorMapObject* map, int transparent) {
    Palette palette;
    palette.colour.fill(PixelBuffer::kOpaque);
    const int count = map ? std::min(map->ColorCount, 256) : 0;
    for (int i = 0; i < count; ++i) {
        const GifColorType& c = map->Colors[i];
        palette.colour[i] = PixelBuffer::kOpaque | std::uint32_t{c.Red} << 16 |
                            std::uint32_t{c.Green} << 8 | c.Blue;
    }
    if (transparent >= 0) palette.colour[transparent] = kPictureBackground;
    return palette;
}

// The screen outside the first frame: the picture box's background when the frame has a
// transparent index, else the screen's background colour from the global palette, else black.
std::uint32_t screenBackground(const GifFileType& gif, int transparent) {
    if (transparent >= 0) return kPictureBackground;
    const ColorMapObject* global = gif.SColorMap;
    if (global && gif.SBackGroundColor < global->ColorCount) {
        const GifColorType& c = global->Colors[gif.SBackGroundColor];
        return PixelBuffer::kOpaque | std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 |
               c.Blue;
    }
    return PixelBuffer::kOpaque;
}

DecodeResult decodeFrame(GifFileType& gif, const Source& source, int transparent,
                         const DecodeLimits& limits, PixelBuffer& out) {
    const GifImageDesc& frame = gif.Image;
    const std::int64_t left = frame.Left, top = frame.Top;
    const std::int64_t frameWidth = frame.Width, frameHeight = frame.Height;
    // A screen of size 0 takes the frame's extent.
    const std::int64_t width = gif.SWidth > 0 ? gif.SWidth : left + frameWidth;
    const std::int64_t height = gif.SHeight > 0 ? gif.SHeight : top + frameHeight;
    if (DecodeResult check = checkAnnouncedSize(width, height, limits); !check.decoded())
        return check;
    // The frame is decoded whole even where the screen clips it: its size bounds the work.
    if (frameWidth > 0 && frameHeight > 0) {
        DecodeLimits frameLimits = limits;
        frameLimits.maxSide = 0;
        if (DecodeResult check = checkAnnouncedSize(frameWidth, frameHeight, frameLimits);
            !check.decoded())
            return check;
        const int minCodeSize = byteAt(*source.input, source.offset - 1);
        if (!gif::lzwCodesValid(*source.input, source.offset, minCodeSize,
                                frameWidth * frameHeight))
            return damagedData("has an LZW code beyond the table");
    }
    if (!out.resize(static_cast<int>(width), static_cast<int>(height))) return outOfMemory();
    const bool coversScreen = left == 0 && top == 0 && frameWidth >= width && frameHeight >= height;
    if (!coversScreen) out.fill(screenBackground(gif, transparent));

    const Palette palette = paletteOf(frame.ColorMap ? frame.ColorMap : gif.SColorMap, transparent);
    std::vector<GifPixelType> line(static_cast<std::size_t>(frameWidth));
    const std::int64_t shown = left < width ? std::min(frameWidth, width - left) : 0;
    const auto putRow = [&](std::int64_t y) -> bool {
        if (DGifGetLine(&gif, line.data(), static_cast<int>(frameWidth)) == GIF_ERROR) return false;
        if (top + y >= height) return true;
        std::uint32_t* row = out.row(static_cast<int>(top + y)) + left;
        for (std::int64_t x = 0; x < shown; ++x)
            row[x] = palette.colour[line[x]];
        return true;
    };
    if (frameWidth > 0 && frameHeight > 0) {
        if (frame.Interlace) {
            static constexpr int kStart[] = {0, 4, 2, 1};
            static constexpr int kStep[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass) {
                for (std::int64_t y = kStart[pass]; y < frameHeight; y += kStep[pass])
                    if (!putRow(y)) return giflibFailure(gif.Error);
            }
        } else {
            for (std::int64_t y = 0; y < frameHeight; ++y)
                if (!putRow(y)) return giflibFailure(gif.Error);
        }
    }
    return DecodeResult::ok();
}

// giflib reads the minimum code size with the frame's descriptor and refuses some sizes as a
// read failure, so it is checked here first, from the descriptor at `record`.
bool minCodeSizeAllowed(const PictureInput& input, std::int64_t record) {
    constexpr std::int64_t kDescriptor = 9;
    const int flags = byteAt(input, record + 8);
    if (flags < 0) return true;  // cut short: giflib says so
    const std::int64_t palette = (flags & 0x80) ? 3 * (2 << (flags & 7)) : 0;
    const int size = byteAt(input, record + kDescriptor + palette);
    if (size < 0) return true;
    return size >= 2 && size <= 8;
}

// Whether the screen descriptor and the global palette it announces lie whole in the file.
// giflib reports every failure to take them as a missing descriptor, the memory for the palette
// it could not have among them: when they are all there, that is what failed.
bool screenWhole(const PictureInput& input) {
    constexpr std::int64_t kHeader = 13;  // signature, screen size, flags, background, aspect
    const int flags = byteAt(input, 10);
    if (flags < 0) return false;
    const std::int64_t palette = (flags & 0x80) ? 3 * (2 << (flags & 7)) : 0;
    return byteAt(input, kHeader + palette - 1) >= 0;
}

DecodeResult decodeGifFrom(const PictureInput& input, const DecodeLimits& limits,
                           PixelBuffer& out) {
    Source source{&input, 0};
    int error = 0;
    GifFile gif(DGifOpen(&source, readSource, &error));
    if (!gif && error == D_GIF_ERR_NO_SCRN_DSCR && screenWhole(input)) return outOfMemory();
    if (!gif) return giflibFailure(error);

    int transparent = -1;  // from a graphic control extension before the first frame
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) return giflibFailure(gif->Error);
        switch (type) {
            case IMAGE_DESC_RECORD_TYPE: {
                if (!minCodeSizeAllowed(input, source.offset))
                    return damaged("data has an LZW minimum code size outside 2 to 8");
                if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return giflibFailure(gif->Error);
                return decodeFrame(*gif, source, transparent, limits, out);
            }
            case EXTENSION_RECORD_TYPE: {
                int code = 0;
                GifByteType* block = nullptr;
                if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR)
                    return giflibFailure(gif->Error);
                if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                    transparent = (block[1] & 1) ? block[4] : -1;
                while (block) {
                    if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR)
                        return giflibFailure(gif->Error);
                }
                break;
            }
            case TERMINATE_RECORD_TYPE:
                return DecodeResult::failed(refusal::noPicture("GIF", "has no image"));
            default:
                return giflibFailure(D_GIF_ERR_WRONG_RECORD);
        }
    }
}

// The first frame, decoded when the decoder is opened: its size is the screen's, or the frame's
// extent when the screen has none.
class GifRows final : public WholeRows {
public:
    GifRows(const PictureInput& input, const DecodeLimits& limits)
        : input_(input), limits_(limits) {}
    DecodeResult open() { return decodeNow(); }

private:
    DecodeResult decodeWhole(PixelBuffer& out) override {
        return decodeGifFrom(input_, limits_, out);
    }

    const PictureInput& input_;
    DecodeLimits limits_;
};

}  // namespace

OpenedPictureRows openGifRows(const PictureInput& input, const DecodeLimits& limits) {
    return openedBy(std::make_unique<GifRows>(input, limits));
}

DecodeResult decodeGif(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                       PixelBuffer& out) {
    return decodeGifFrom(MemoryInput(bytes), limits, out);
}

}  // namespace imageproc::codecs
