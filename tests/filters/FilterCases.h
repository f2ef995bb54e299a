#pragma once

#include <QImage>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>

#include "filters/Outcome.h"
#include "state/ImgMod.h"

namespace imageproc {

class Host;
class Random;
struct Session;

namespace testing {

enum class StartRead { First, AfterProgressShown, AfterWorkSurface };

// One filter command of the frame, with what the tests expect of it.
struct FilterCase {
    const char* name;
    Outcome (*command)(Host&, Session&);
    const char* caption;
    int inset;  // the first row and column written, and the distance of the last from the edge
    StartRead start;
    Rgb16 (*rule)(const ImgMod&, Random&, int y, int x);  // the rule, one pixel at a time
};
void PrintTo(const FilterCase& c, std::ostream* os);

std::span<const FilterCase> frameFilters();

// What a run of the filter leaves on a picture: `before` with every pixel inside its one-pixel
// frame replaced by the rule's colour where the rule writes (rows and columns inset to size - 1
// - inset of the image in the store) and black elsewhere. Diffuse draws from `random`.
QImage expectedAfter(const QImage& before, const ImgMod& img, const FilterCase& filter,
                     Random& random);

}  // namespace testing
}  // namespace imageproc
