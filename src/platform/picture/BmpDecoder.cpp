// The BMP reader: the headers, then the palette and the rows, stored as they are or
// run-length encoded (BmpFormat.h names the parts).

#include <cstdint>
#include <span>
#include <utility>

#include "platform/picture/BmpFormat.h"
#include "platform/picture/Decoders.h"
#include "platform/picture/PixelBuffer.h"

namespace imageproc::codecs {

DecodeResult decodeBmp(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                       PixelBuffer& out) {
    using namespace bmp;
    Header header;
    Refusal refusal = readHeaders(bytes, header);
    if (!refusal.empty()) return DecodeResult::failed(std::move(refusal));

    DecodeResult size = checkAnnouncedSize(header.width, header.height, limits);
    if (!size.decoded()) return size;

    Layout layout;
    refusal = readLayout(bytes, header, layout);
    if (!refusal.empty()) return DecodeResult::failed(std::move(refusal));
    const Palette colours = readPalette(bytes, layout);
    const Bytes pixels = bytes.subspan(layout.pixelsAt);
    const bool runs = header.compression == kRle8 || header.compression == kRle4;
    // A file whose rows are cut off is refused before their memory is taken.
    const auto rowsBytes = static_cast<std::uint64_t>(rowBytesOf(header) * header.height);
    if (!runs && !holds(pixels, 0, rowsBytes)) return DecodeResult::failed(endsEarly());

    if (!out.resize(static_cast<int>(header.width), static_cast<int>(header.height)))
        return outOfMemory();
    if (!runs) {
        readRows(pixels, header, colours, out);
        return DecodeResult::ok();
    }
    refusal = readRuns(pixels, header.compression == kRle4, colours, out);
    if (!refusal.empty()) return DecodeResult::failed(std::move(refusal));
    return DecodeResult::ok();
}

}  // namespace imageproc::codecs
