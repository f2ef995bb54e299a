#include "platform/PictureFile.h"

#include "platform/AtomicFile.h"
#include "platform/picture/BmpEncoder.h"
#include "platform/picture/PixelBuffer.h"

namespace imageproc {

WriteResult SavePicture(const PixelBuffer& pixels, const std::string& path) {
    if (pixels.empty()) return {WriteResult::State::NotWritten, "There is no picture to save"};
    return writeFileAtomically(path, *bitmapFileSource(pixels));
}

}  // namespace imageproc
