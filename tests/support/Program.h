#pragma once

#include <QImage>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>
#include <string>

#include "commands/Session.h"
#include "support/PictureFiles.h"
#include "support/QtPixels.h"
#include "support/RecordingHost.h"

namespace imageproc::testing {

// A picture of one colour (0xRRGGBB).
QImage uniformPicture(int width, int height, std::uint32_t rgb);

// The colour of a picture's pixel as GDI gives it (0x00BBGGRR).
std::int32_t colourAt(const QImage& image, int x, int y);

// Where two pictures differ first (size, or the first pixel in reading order), or an empty text
// when they are equal; alpha does not count.
std::string firstDifference(const QImage& actual, const QImage& expected);

// A program start with the recording host around it: the shared state zero-filled, the random
// sequence at its start, Picture1 empty at its designed size.
struct Program {
    std::unique_ptr<Session> session = std::make_unique<Session>();
    RecordingHost host;
    QTemporaryDir folder;

    ImgMod& img() { return session->imgMod; }
    // A copy of Picture1's persistent image as it is now.
    QImage picture() { return imageOf(host.picture().pixels()); }

    // Writes the picture to a BMP file in folder and returns its path.
    std::string file(const QImage& picture, const std::string& name = "picture.bmp");

    // Open Image of the picture through a file, as a user would; then forgets what the host
    // recorded, so that a test sees only what follows.
    void open(const QImage& picture);

    void forget();
};

}  // namespace imageproc::testing
