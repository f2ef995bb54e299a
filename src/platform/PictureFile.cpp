#include "platform/PictureFile.h"

#include "platform/OutputFile.h"
#include "platform/picture/BmpEncoder.h"
#include "platform/picture/Encoders.h"
#include "platform/picture/FormatOfName.h"
#include "platform/picture/PixelBuffer.h"
#include "platform/picture/RowEncoder.h"

namespace imageproc {

namespace {

WriteResult notWritten(const codecs::RowWriteResult& failure) {
    return {WriteResult::State::NotWritten, failure.reason, failure.error};
}

// A PNG or JPEG as the command line writes it: the rows through its encoder into an output
// file that takes the name only once it is whole.
WriteResult encodedThroughRows(const PixelBuffer& pixels, codecs::RowFormat format,
                               const std::string& path) {
    OutputFile file;
    if (WriteResult opened = file.open(path); !opened.written()) return opened;
    codecs::RowWriteResult failure;
    const auto encoder = codecs::makeRowEncoder(format, file.fd(), pixels.width(), pixels.height(),
                                                codecs::kDefaultJpegQuality, failure);
    if (!encoder) return notWritten(failure);
    if (failure = encoder->writeRows(pixels.row(0), pixels.stride(), pixels.height());
        !failure.ok())
        return notWritten(failure);
    if (failure = encoder->finish(); !failure.ok()) return notWritten(failure);
    return file.commit();
}

}  // namespace

WriteResult SavePicture(const PixelBuffer& pixels, const std::string& path) {
    if (pixels.empty()) return {WriteResult::State::NotWritten, "There is no picture to save"};
    const std::optional<codecs::RowFormat> format = codecs::formatOfName(path);
    if (!format) return {WriteResult::State::NotWritten, std::string(codecs::kUnwrittenExtension)};
    if (*format == codecs::RowFormat::Bmp)
        return writeFileAtomically(path, *bitmapFileSource(pixels));
    return encodedThroughRows(pixels, *format, path);
}

}  // namespace imageproc
