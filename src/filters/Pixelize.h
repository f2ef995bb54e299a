#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "filters/Outcome.h"
#include "filters/RecordRows.h"
#include "platform/gdi.h"

namespace imageproc {

struct ImgMod;
class PersistentImage;
class Random;
class RunEnvironment;

// One disc of Pixelize: centre and radius (2, 3 or 4) in pixels, and the stored colour under
// its centre.
struct Disc {
    float centreX;
    float centreY;
    float radius;
    gdi::COLORREF colour;
};

// A disc from three draws, in this order: centre x, centre y, radius, on a picture of width x
// height; its colour is left black.
Disc placeDisc(std::int32_t width, std::int32_t height, float u1, float u2, float u3);

// The record under the disc's centre, its column and row rounded to nearest, or null where the
// view holds none. A centre may fall up to two pixels beyond the image: in the store that is
// what the store holds there, and beyond the store's last position, or a band's picture, there
// is no record and the disc takes black, the colour of a position no picture reached.
const Rgb16* recordUnder(const RecordRows& records, const Disc& disc);

// The discs of one disc row, in the order they are drawn: image width / 3 of them, each from
// the next three numbers of the random sequence.
std::vector<Disc> discRow(const ImgMod& img, Random& random);

// Pixelize's painting without the timer and the message: image height / 3 disc rows, each
// painted onto the picture with a solid fill; rowDone runs after every disc row.
void paintDiscs(PersistentImage& picture, const ImgMod& img, Random& random,
                const std::function<void()>& rowDone);

// The Pixelize command: about one disc per 3 x 3 pixels painted straight onto the picture, then
// the completion message. No progress window, no work surface, no event pump.
Outcome Pixelize(RunEnvironment& env, const ImgMod& img, Random& random);

}  // namespace imageproc
