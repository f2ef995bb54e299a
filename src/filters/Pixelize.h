#pragma once

#include <functional>
#include <vector>

#include "filters/Outcome.h"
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
