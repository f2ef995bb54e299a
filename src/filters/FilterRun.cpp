#include "filters/FilterRun.h"

#include <algorithm>

#include "platform/PersistentImage.h"

namespace imageproc {

namespace {

// What a new work surface holds before anything is written to it.
constexpr std::uint32_t kNewSurface = gdi::toRgb32(0);

// Whether every pixel of the area lies inside the frame of a surface of that size, where the
// copy-back would have put it (an empty area does).
bool insideFrame(const RunArea& area, const gdi::Surface& surface) {
    if (area.first > area.lastColumn || area.first > area.lastRow) return true;
    return area.first >= 1 && area.lastColumn <= surface.width - 2 &&
           area.lastRow <= surface.height - 2;
}

// Gives the interior of the surface, all but its outer one-pixel frame, the new surface's colour
// where the area does not cover it: what the copy-back of a work surface would bring there.
void fillAroundArea(const gdi::Surface& surface, const RunArea& area) {
    const int right = surface.width - 2;  // the interior's last column
    if (right < 1) return;
    const bool rows = area.first <= area.lastRow && area.first <= area.lastColumn;
    for (int y = 1; y <= surface.height - 2; ++y) {
        std::uint32_t* line = surface.row(y);
        if (!rows || y < area.first || y > area.lastRow) {
            std::fill(line + 1, line + right + 1, kNewSurface);
            continue;
        }
        std::fill(line + 1, line + area.first, kNewSurface);
        std::fill(line + area.lastColumn + 1, line + right + 1, kNewSurface);
    }
}

}  // namespace

FrameSteps::FrameSteps(RunEnvironment& env, const RunParameters& run, const RunArea& area)
    : env_(env), start_(run.givenStart) {
    if (run.start == StartPoint::BeforeProgress) start_ = env.timer();
    env.showProgress(run.caption);
    if (run.start == StartPoint::AfterProgress) start_ = env.timer();

    const gdi::Dc pictureDc = env.picture().dc();
    inPlace_ =
        env.runsUnobserved() && pictureDc.surface.bits && insideFrame(area, pictureDc.surface);
    if (inPlace_) {
        surface_ = pictureDc;
        fillAroundArea(surface_.surface, area);
    } else {
        // The work surface: Picture1's inner size; it starts black and nothing fills it.
        bitmap_ =
            gdi::CreateCompatibleBitmap(pictureDc, numbers::toInt32(env.picture().innerWidth()),
                                        numbers::toInt32(env.picture().innerHeight()));
        surface_ = gdi::CreateCompatibleDC(pictureDc);
        gdi::SelectObject(surface_, bitmap_);
    }
    if (run.start == StartPoint::BeforeRows) start_ = env.timer();
}

FrameSteps::~FrameSteps() = default;

void FrameSteps::finish() {
    env_.hideProgress();

    if (!inPlace_) {
        // Copy the interior back in one block. The picture is taken afresh: a command run inside
        // the pump may have replaced it, and the copy is clipped to whatever it now is.
        PersistentImage& picture = env_.picture();
        const gdi::Dc pictureDc = picture.dc();
        gdi::BitBlt(pictureDc, 1, 1, numbers::toInt32(picture.innerWidth() - 2),
                    numbers::toInt32(picture.innerHeight() - 2), surface_, 1, 1, gdi::SRCCOPY);
    }
    env_.refreshPicture();
    gdi::DeleteDC(surface_);
    gdi::DeleteObject(bitmap_);

    const double end = env_.timer();
    env_.message(completionMessage(end - start_));
}

}  // namespace imageproc
