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
struct Session;

namespace testing {

enum class StartRead { First, AfterProgressShown, AfterWorkSurface };

// One filter command of the frame, with what the tests expect of it.
struct FilterCase {
    const char* name;  // also the name of its table in FilterTables.h
    Outcome (*command)(Host&, Session&);
    const char* caption;
    int inset;  // the first row and column written, and the distance of the last from the edge
    StartRead start;
};
void PrintTo(const FilterCase& c, std::ostream* os);

std::span<const FilterCase> frameFilters();

// What one run of the filter from a program start leaves on the top-left width x height corner
// of the table's picture, opened on its own: its frame as it was, the pixels the filter writes
// (rows and columns inset to size - 1 - inset) as the table's run gives them, and black
// elsewhere inside the frame. A written pixel's neighbours all lie in the corner, and Diffuse
// writes at most its first pixel there, with the sequence's first two numbers, so the table's
// run gives it.
QImage expectedOnCorner(const FilterCase& filter, int width, int height);

// The picture with everything inside its one-pixel frame black: what a run leaves when no row
// runs.
QImage withBlackInterior(const QImage& picture);

}  // namespace testing
}  // namespace imageproc
