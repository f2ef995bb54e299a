#include "platform/widgets/QtPictureReader.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <cstring>

#include "platform/picture/PixelBuffer.h"

namespace imageproc {

using codecs::DecodeResult;

codecs::DecodeResult readWithQt(const std::string& path, const codecs::DecodeLimits& limits,
                                PixelBuffer& into) {
    QImageReader::setAllocationLimit(static_cast<int>(limits.maxPixelBytes / (1024 * 1024)));
    QImageReader reader(QString::fromStdString(path));
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && size.width() > 0 && size.height() > 0) {
        DecodeResult announced = codecs::checkAnnouncedSize(size.width(), size.height(), limits);
        if (!announced.decoded()) return announced;
    }
    QImage picture;
    if (!reader.read(&picture) || picture.isNull()) {
        std::string error = reader.errorString().toStdString();
        if (reader.error() == QImageReader::UnknownError || error.empty()) {
            error = "The file is not a picture that can be read";
        }
        return DecodeResult::failed(error);
    }
    if (!into.resize(picture.width(), picture.height())) return codecs::outOfMemory();
    // Drawn straight into the buffer, which the QImage only wraps.
    QImage target(reinterpret_cast<uchar*>(into.bits()), into.width(), into.height(),
                  into.strideBytes(), QImage::Format_RGB32);
    target.fill(codecs::kPictureBackground);
    QPainter painter(&target);
    painter.drawImage(0, 0, picture);
    painter.end();
    return DecodeResult::ok();
}

}  // namespace imageproc
