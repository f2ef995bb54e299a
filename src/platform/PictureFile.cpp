#include "platform/PictureFile.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <cstdint>

#include "platform/AtomicFile.h"
#include "platform/PictureStructure.h"

namespace imageproc {

namespace {

LoadedPicture failed(std::string description) {
    return {{}, std::move(description)};
}

// The size the file's header announces, when its reader or its structure tells it. The
// bitmap's header is looked at first, while the file is still at its start.
QSize announcedSize(QImageReader& reader, QFile& file) {
    const QSize bitmap = picture_structure::bitmapSize(file);
    if (bitmap.isValid()) return bitmap;
    return reader.size();
}

bool exceedsLimit(QSize size) {
    const std::int64_t bytes = std::int64_t{size.width()} * size.height() * 4;
    return size.isValid() && bytes > std::int64_t{kPictureAllocationLimitMb} * 1024 * 1024;
}

}  // namespace

LoadedPicture LoadPicture(const std::string& path) {
    const QString name = QString::fromStdString(path);
    // The reader would open a folder and report only that it "cannot read image data".
    if (QFileInfo(name).isDir()) return failed("The file is a folder, not a picture");
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) return failed(file.errorString().toStdString());
    if (file.size() == 0) return failed("The file is empty, not a picture");

    QImageReader::setAllocationLimit(kPictureAllocationLimitMb);
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    // Refused from the header alone, before any pixel memory is taken; the reader would
    // refuse it too, but say only that it cannot read the data.
    const QSize size = announcedSize(reader, file);
    if (exceedsLimit(size)) {
        return failed("The picture is too large to load: " + std::to_string(size.width()) + " x " +
                      std::to_string(size.height()) + " pixels need more than " +
                      std::to_string(kPictureAllocationLimitMb) + " MB");
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        std::string error = reader.errorString().toStdString();
        if (reader.error() == QImageReader::UnknownError || error.empty()) {
            error = "The file is not a picture that can be read";
        }
        return failed(error);
    }
    file.seek(0);
    std::string missing = picture_structure::missingData(file);
    if (!missing.empty()) return failed(std::move(missing));
    return {image, {}};
}

namespace {

void putLe(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string bitmapFileBytes(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const auto width = static_cast<std::uint32_t>(image.width());
    const auto height = static_cast<std::uint32_t>(image.height());
    const std::uint32_t rowBytes = (width * 3 + 3) & ~3u;
    const std::uint32_t pixelBytes = rowBytes * height;
    constexpr std::uint32_t kHeaderBytes = 14 + 40;

    std::string out;
    out.reserve(kHeaderBytes + pixelBytes);
    out += "BM";
    putLe(out, kHeaderBytes + pixelBytes, 4);
    putLe(out, 0, 4);  // reserved
    putLe(out, kHeaderBytes, 4);
    putLe(out, 40, 4);  // BITMAPINFOHEADER
    putLe(out, width, 4);
    putLe(out, height, 4);  // positive: rows bottom-up
    putLe(out, 1, 2);       // planes
    putLe(out, 24, 2);      // bits per pixel
    putLe(out, 0, 4);       // BI_RGB
    putLe(out, pixelBytes, 4);
    putLe(out, 3780, 4);  // 96 dots per inch, in pixels per metre
    putLe(out, 3780, 4);
    putLe(out, 0, 4);
    putLe(out, 0, 4);
    // The rows, bottom-up, each padded to four bytes, written in place: appending them byte by
    // byte took most of a save's time.
    out.resize(kHeaderBytes + pixelBytes, '\0');
    auto* row = reinterpret_cast<unsigned char*>(out.data()) + kHeaderBytes;
    for (int y = image.height() - 1; y >= 0; --y, row += rowBytes) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        unsigned char* pixel = row;
        for (std::uint32_t x = 0; x < width; ++x, pixel += 3) {
            const std::uint32_t p = line[x];
            pixel[0] = static_cast<unsigned char>(p & 0xFF);          // blue
            pixel[1] = static_cast<unsigned char>((p >> 8) & 0xFF);   // green
            pixel[2] = static_cast<unsigned char>((p >> 16) & 0xFF);  // red
        }
    }
    return out;
}

std::string SavePicture(const QImage& image, const std::string& path) {
    if (image.isNull()) return "There is no picture to save";
    return writeFileAtomically(path, bitmapFileBytes(image));
}

}  // namespace imageproc
