#include "filters/Pixelize.h"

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

// A disc from three draws, in this order: centre x, centre y, radius. Each centre is formed in
// double precision, where u x size + 2 is exact, and then stored as a single.
Disc placeDisc(const ImgMod& img, float u1, float u2, float u3) {
    Disc disc;
    disc.centreX = static_cast<float>(u1 * static_cast<double>(img.ImageWidth) + 2);
    disc.centreY = static_cast<float>(u2 * static_cast<double>(img.ImageHeight) + 2);
    disc.radius = static_cast<float>(numbers::floorToInt32(u3 * 3.0) + 2);
    return disc;
}

}  // namespace

// The row's draws are made, and its discs placed, before any colour is looked up: the store
// reads do not depend on each other, so the processor overlaps them.
std::vector<Disc> discRow(const ImgMod& img, Random& random) {
    const std::int32_t discsPerRow = numbers::toInt32(img.ImageWidth / 3.0);
    std::vector<Disc> discs;
    if (discsPerRow <= 0) return discs;
    std::vector<float> draws(3 * static_cast<std::size_t>(discsPerRow));
    random.fill(draws);
    discs.reserve(static_cast<std::size_t>(discsPerRow));
    for (std::size_t i = 0; i < draws.size(); i += 3) {
        discs.push_back(placeDisc(img, draws[i], draws[i + 1], draws[i + 2]));
    }
    for (Disc& disc : discs) {
        disc.colour = composeColour(
            storedAt(img, numbers::toInt32(disc.centreX), numbers::toInt32(disc.centreY)));
    }
    return discs;
}

void paintDiscs(PersistentImage& picture, const ImgMod& img, Random& random,
                const std::function<void()>& rowDone) {
    picture.FillStyle = PersistentImage::kFillSolid;
    const std::int32_t discRows = numbers::toInt32(img.ImageHeight / 3.0);
    for (std::int32_t row = 1; row <= discRows; ++row) {
        for (const Disc& disc : discRow(img, random)) {
            picture.FillColor = disc.colour;
            picture.Circle(disc.centreX, disc.centreY, disc.radius, disc.colour);
        }
        rowDone();
    }
}

// Paints about one disc per 3 x 3 pixels straight onto the picture, at random places, each in
// the stored colour under its centre. No progress window, no work surface, no event pump.
void Pixelize(RunEnvironment& env, const ImgMod& img, Random& random) {
    const double start = env.timer();
    paintDiscs(env.picture(), img, random, [&env] { env.refreshPicture(); });
    const double end = env.timer();
    env.message(completionMessage(end - start));
}

}  // namespace imageproc
