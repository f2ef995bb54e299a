// TEMPORARY: stand-ins for the BMP and JPEG decoders, which are written on other branches, so
// that this branch links. Delete this file when those decoders are merged.
#include "platform/codecs/Decoders.h"

namespace imageproc::codecs {

DecodeResult decodeBmp(std::span<const std::uint8_t>, const DecodeLimits&, PixelBuffer&) {
    return DecodeResult::failed("not yet");
}

DecodeResult decodeJpeg(std::span<const std::uint8_t>, const DecodeLimits&, PixelBuffer&) {
    return DecodeResult::failed("not yet");
}

}  // namespace imageproc::codecs
