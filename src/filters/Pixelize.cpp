#include <cstdint>

#include "filters/Colour.h"
#include "filters/FilterRun.h"
#include "filters/Filters.h"
#include "platform/PersistentImage.h"
#include "platform/Random.h"
#include "platform/numbers.h"

namespace imageproc {

namespace {

// The store's channels at (column, row). A disc centre may fall up to two pixels beyond the
// image; beyond the store's last position there is no record, and the disc takes black, the
// colour of a position no picture reached.
Rgb16 storedAt(const ImgMod& img, std::int32_t column, std::int32_t row) {
    if (column < 0 || row < 0 || column >= kStoreSize || row >= kStoreSize) return {{0, 0, 0}};
    return img.PixelStore[row][column];
}

}  // namespace

// Paints about one disc per 3 x 3 pixels straight onto the picture, at random places, each in
// the stored colour under its centre. No progress window, no work surface, no event pump.
void Pixelize(RunEnvironment& env, const ImgMod& img, Random& random) {
    const double start = env.timer();
    PersistentImage& picture = env.picture();
    picture.FillStyle = PersistentImage::kFillSolid;

    const std::int32_t discRows = numbers::toInt32(img.ImageHeight / 3.0);
    for (std::int32_t row = 1; row <= discRows; ++row) {
        const std::int32_t discsPerRow = numbers::toInt32(img.ImageWidth / 3.0);
        for (std::int32_t disc = 1; disc <= discsPerRow; ++disc) {
            const float u1 = random.next();
            const float u2 = random.next();
            const float u3 = random.next();
            const auto centreX = static_cast<float>(u1 * static_cast<double>(img.ImageWidth) + 2);
            const auto centreY = static_cast<float>(u2 * static_cast<double>(img.ImageHeight) + 2);
            const float radius = static_cast<float>(numbers::floorToInt32(u3 * 3.0) + 2);
            const Rgb16 channels =
                storedAt(img, numbers::toInt32(centreX), numbers::toInt32(centreY));
            const gdi::COLORREF colour = composeColour(channels);
            picture.FillColor = colour;
            picture.Circle(centreX, centreY, radius, colour);
        }
        env.refreshPicture();
    }

    const double end = env.timer();
    env.message(completionMessage(end - start));
}

}  // namespace imageproc
