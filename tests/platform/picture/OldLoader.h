#pragma once

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <cstdint>
#include <span>
#include <string>

#include "platform/picture/PixelBuffer.h"

// The pixels the loader over the toolkit's readers gave, as the reference for the decoders:
// the reader's picture, upright; a picture with an alpha channel drawn over the picture box's
// background, any other converted to 32 bits.

namespace imageproc::testing {

inline QImage oldLoaderPixels(const std::string& bytes) {
    QByteArray data = QByteArray::fromStdString(bytes);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QImage picture;
    if (!reader.read(&picture) || picture.isNull()) return {};
    if (!picture.hasAlphaChannel()) return picture.convertToFormat(QImage::Format_RGB32);
    QImage flat(picture.size(), QImage::Format_RGB32);
    flat.fill(0xF0F0F0);
    QPainter painter(&flat);
    painter.drawImage(0, 0, picture);
    painter.end();
    return flat;
}

inline std::span<const std::uint8_t> asBytes(const std::string& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// Same size and the same colour at every pixel; the first difference is named.
inline ::testing::AssertionResult samePixels(const PixelBuffer& decoded, const QImage& expected) {
    if (decoded.width() != expected.width() || decoded.height() != expected.height()) {
        return ::testing::AssertionFailure()
               << "size " << decoded.width() << " x " << decoded.height() << ", expected "
               << expected.width() << " x " << expected.height();
    }
    for (int y = 0; y < decoded.height(); ++y) {
        for (int x = 0; x < decoded.width(); ++x) {
            const std::uint32_t got = decoded.row(y)[x];
            const std::uint32_t want = expected.pixel(x, y) | 0xFF000000u;
            if (got != want) {
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is "
                                                     << std::hex << got << ", expected " << want;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace imageproc::testing
