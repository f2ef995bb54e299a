#include "support/Program.h"

#include <cstdio>

#include "commands/Commands.h"
#include "platform/PictureFile.h"

namespace imageproc::testing {

QImage uniformPicture(int width, int height, std::uint32_t rgb) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(0xFF000000u | rgb);
    return image;
}

std::int32_t colourAt(const QImage& image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    return qRed(p) + 256 * qGreen(p) + 65536 * qBlue(p);
}

std::string firstDifference(const QImage& actual, const QImage& expected) {
    if (actual.size() != expected.size()) {
        return "size " + std::to_string(actual.width()) + " x " + std::to_string(actual.height()) +
               ", expected " + std::to_string(expected.width()) + " x " +
               std::to_string(expected.height());
    }
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y) | 0xFF000000u, e = expected.pixel(x, y) | 0xFF000000u;
            if (a != e) {
                char text[96];
                std::snprintf(text, sizeof text, "pixel (%d, %d) is #%06X, expected #%06X", x, y,
                              a & 0xFFFFFFu, e & 0xFFFFFFu);
                return text;
            }
        }
    }
    return {};
}

std::string Program::file(const QImage& picture, const std::string& name) {
    const std::string path = folder.filePath(QString::fromStdString(name)).toStdString();
    SavePicture(pixelsOf(picture), path);
    return path;
}

void Program::open(const QImage& picture) {
    host.dialogAnswers.push_back(file(picture));
    commands::FileOpen(host, *session);
    forget();
}

void Program::forget() {
    host.events.clear();
    host.progressValues.clear();
    host.messages.clear();
    host.pumps = 0;
}

}  // namespace imageproc::testing
