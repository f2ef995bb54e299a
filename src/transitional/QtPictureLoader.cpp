// TRANSITIONAL. The picture loader's interface (platform/PictureLoader.h) over Qt's image
// readers, until the loader over the codecs (platform/PictureLoader.cpp in imageproc_codecs)
// takes its place; then this file, its library imageproc_transitional_loader and
// platform/PictureStructure.* go. It is the only part of the core that links Qt.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <cerrno>
#include <cstring>

#include "platform/PictureLoader.h"
#include "platform/PictureStructure.h"

namespace imageproc {

namespace {

using codecs::DecodeResult;
using codecs::DecodeStatus;

// A file larger than this cannot hold a picture the pixel limit lets through.
constexpr std::size_t kMaxFileBytes = 512u * 1024 * 1024;

DecodeResult refusalOfKind(const struct stat& info, bool readStreams) {
    if (S_ISDIR(info.st_mode)) return DecodeResult::failed("The file is a folder, not a picture");
    if (S_ISREG(info.st_mode)) return DecodeResult::ok();
    if (readStreams && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode))) {
        return DecodeResult::ok();
    }
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
        return DecodeResult::failed("The file is a device, not a picture");
    }
    return DecodeResult::failed("The file is not a regular file, not a picture");
}

DecodeResult readAll(int fd, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    std::size_t used = 0;
    for (;;) {
        if (bytes.size() - used < 64 * 1024) bytes.resize(used + 256 * 1024);
        const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            bytes.clear();
            return DecodeResult::failed(std::strerror(errno));
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
        if (used > kMaxFileBytes) {
            bytes.clear();
            return DecodeResult::failed("The file is too large to be a picture");
        }
    }
    bytes.resize(used);
    return DecodeResult::ok();
}

// Sets into to the picture, translucent areas composed over the picture box's background.
DecodeResult copyInto(const QImage& picture, PixelBuffer& into) {
    if (!into.resize(picture.width(), picture.height())) return codecs::outOfMemory();
    QImage target(reinterpret_cast<uchar*>(into.bits()), into.width(), into.height(),
                  into.strideBytes(), QImage::Format_RGB32);
    if (picture.hasAlphaChannel()) {
        target.fill(codecs::kPictureBackground);
        QPainter painter(&target);
        painter.drawImage(0, 0, picture);
    } else {
        const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < rgb.height(); ++y) {
            std::memcpy(into.row(y), rgb.constScanLine(y),
                        static_cast<std::size_t>(rgb.width()) * 4);
        }
    }
    return DecodeResult::ok();
}

}  // namespace

DecodeResult LoadPicture(const std::string& path, const LoadOptions& options, PixelBuffer& into,
                         std::vector<std::uint8_t>& bytes) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return DecodeResult::failed(std::strerror(errno));
    if (DecodeResult kind = refusalOfKind(info, options.readStreams); !kind.decoded()) return kind;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return DecodeResult::failed(std::strerror(errno));
    DecodeResult result = LoadPictureFrom(fd, path, options, into, bytes);
    ::close(fd);
    return result;
}

DecodeResult LoadPictureFrom(int fd, const std::string& /*name*/, const LoadOptions& options,
                             PixelBuffer& into, std::vector<std::uint8_t>& bytes) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return DecodeResult::failed(std::strerror(errno));
    if (DecodeResult kind = refusalOfKind(info, options.readStreams); !kind.decoded()) return kind;
    if (DecodeResult read = readAll(fd, bytes); !read.decoded()) return read;
    if (bytes.empty()) return DecodeResult::failed("The file is empty, not a picture");
    return DecodePicture(bytes, options.limits, into);
}

DecodeResult DecodePicture(std::span<const std::uint8_t> bytes, const codecs::DecodeLimits& limits,
                           PixelBuffer& into) {
    if (codecs::sniff(bytes) == codecs::Format::Unknown) {
        return {DecodeStatus::Unrecognised, "The file is not a picture that can be read", 0, 0};
    }
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader::setAllocationLimit(static_cast<int>(limits.maxPixelBytes / (1024 * 1024)));
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // The bitmap's header is looked at first, while the buffer is still at its start.
    QSize size = picture_structure::bitmapSize(buffer);
    if (!size.isValid()) size = reader.size();
    if (size.isValid() && size.width() > 0 && size.height() > 0) {
        DecodeResult announced = codecs::checkAnnouncedSize(size.width(), size.height(), limits);
        if (!announced.decoded()) return announced;
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        std::string error = reader.errorString().toStdString();
        if (reader.error() == QImageReader::UnknownError || error.empty()) {
            error = "The file is not a picture that can be read";
        }
        return DecodeResult::failed(error);
    }
    buffer.seek(0);
    std::string missing = picture_structure::missingData(buffer);
    if (!missing.empty()) return DecodeResult::failed(std::move(missing));
    if (limits.maxSide > 0 && (image.width() > limits.maxSide || image.height() > limits.maxSide)) {
        return {DecodeStatus::Oversized, {}, image.width(), image.height()};
    }
    return copyInto(image, into);
}

}  // namespace imageproc
