#include "filters/Pixelize.h"

#include <cstdint>

#include "filters/Colour.h"
#include "filters/FilterRun.h"
#include "platform/PersistentImage.h"
#include "platform/Random.h"
#include "platform/numbers.h"

namespace imageproc {

// Each centre is formed in double precision, where u x size + 2 is exact, and then stored as a
// single.
Disc placeDisc(std::int32_t width, std::int32_t height, float u1, float u2, float u3) {
    Disc disc;
    disc.centreX = static_cast<float>(u1 * static_cast<double>(width) + 2);
    disc.centreY = static_cast<float>(u2 * static_cast<double>(height) + 2);
    disc.radius = static_cast<float>(numbers::floorToInt32(u3 * 3.0) + 2);
    disc.colour = 0;
    return disc;
}

const Rgb16* recordUnder(const RecordRows& records, const Disc& disc) {
    const std::int32_t column = numbers::toInt32(disc.centreX);
    const std::int32_t row = numbers::toInt32(disc.centreY);
    if (!records.holds(row, column, 0)) return nullptr;
    return &records.at(row, column);
}

namespace {

// Asks for the picture's lines under a disc some discs ahead of the one being painted, so that
// painting seldom waits for memory: one address per row, at the centre column.
constexpr std::size_t kLookAhead = 8;

void prefetchLines(const gdi::Surface& surface, const Disc& disc) {
    const int column = static_cast<int>(disc.centreX);
    const int top = static_cast<int>(disc.centreY - disc.radius);
    for (int y = top; y <= top + 2 * static_cast<int>(disc.radius) + 1; ++y) {
        if (surface.contains(column, y)) __builtin_prefetch(surface.row(y) + column, 1);
    }
}

}  // namespace

// The row's discs are all placed before any colour is looked up: the records lie anywhere in
// the store, mostly outside the caches, and are asked for all at once.
std::vector<Disc> discRow(const ImgMod& img, Random& random) {
    const RecordRows records(img);
    const std::int32_t discsPerRow = numbers::toInt32(img.ImageWidth / 3.0);
    std::vector<Disc> discs;
    if (discsPerRow <= 0) return discs;
    std::vector<float> draws(3 * static_cast<std::size_t>(discsPerRow));
    random.fill(draws);
    discs.reserve(static_cast<std::size_t>(discsPerRow));
    for (std::size_t i = 0; i < draws.size(); i += 3) {
        discs.push_back(
            placeDisc(img.ImageWidth, img.ImageHeight, draws[i], draws[i + 1], draws[i + 2]));
        if (const Rgb16* record = recordUnder(records, discs.back())) __builtin_prefetch(record);
    }
    for (Disc& disc : discs) {
        const Rgb16* record = recordUnder(records, disc);
        disc.colour = record ? composeColour(*record) : 0;
    }
    return discs;
}

void paintDiscs(PersistentImage& picture, const ImgMod& img, Random& random,
                const std::function<void()>& rowDone) {
    picture.FillStyle = PersistentImage::kFillSolid;
    const std::int32_t discRows = numbers::toInt32(img.ImageHeight / 3.0);
    for (std::int32_t row = 1; row <= discRows; ++row) {
        const std::vector<Disc> discs = discRow(img, random);
        const gdi::Surface surface = picture.dc().surface;
        for (std::size_t i = 0; i < discs.size(); ++i) {
            if (i + kLookAhead < discs.size()) prefetchLines(surface, discs[i + kLookAhead]);
            const Disc& disc = discs[i];
            picture.FillColor = disc.colour;
            picture.Circle(disc.centreX, disc.centreY, disc.radius, disc.colour);
        }
        rowDone();
    }
}

Outcome Pixelize(RunEnvironment& env, const ImgMod& img, Random& random) {
    const double start = env.timer();
    paintDiscs(env.picture(), img, random, [&env] { env.refreshPicture(); });
    const double end = env.timer();
    const std::string message = completionMessage(end - start);
    env.message(message);
    return Outcome::done(message);
}

}  // namespace imageproc
