#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "api/Imageproc.h"
#include "platform/picture/PictureInput.h"
#include "platform/picture/RowDecoder.h"

namespace imageproc::api {

// A picture file read as the command line reads its inputs (the same loader and decoders, the
// same refusals): first its header, so that the caller can make room for its pixels, then its
// rows.
class PictureReader {
public:
    // Opens the picture at path and reads its header, with the command line's limits.
    Failure open(const std::string& path, std::int64_t maxPixels = kDefaultMaxPixels);

    // The upright picture's size, once open.
    int width() const { return rows_->width(); }
    int height() const { return rows_->height(); }

    // Decodes the picture as RGB into out, width x height x 3 bytes, rows packed, and checks the
    // file to its end. Once only.
    Failure read(std::uint8_t* out, int threads = 1);

private:
    Failure refused(const codecs::DecodeResult& result) const;

    std::string path_;
    std::unique_ptr<codecs::PictureInput> input_;
    std::unique_ptr<codecs::RowDecoder> rows_;
};

}  // namespace imageproc::api
