#include "filters/FilterRun.h"

#include <algorithm>

#include "platform/NotEnoughMemory.h"
#include "platform/PersistentImage.h"
#include "platform/picture/PixelBuffer.h"

namespace imageproc {

namespace {

// What a new work surface holds before anything is written to it.
constexpr std::uint32_t kNewSurface = PixelBuffer::kOpaqueBlack;

// Whether every pixel of the area lies inside the frame of a surface of that size, where the
// copy-back would have put it (an empty area does).
bool insideFrame(const RunArea& area, const gdi::Surface& surface) {
    if (area.first > area.lastColumn || area.first > area.lastRow) return true;
    return area.first >= 1 && area.lastColumn <= surface.width - 2 &&
           area.lastRow <= surface.height - 2;
}

void paint(std::uint32_t* line, int from, int to) {
    if (from < to) std::fill(line + from, line + to, kNewSurface);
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
        ready_ = true;
        paintRight_ = surface_.surface.width - 1;
        paintBottom_ = surface_.surface.height - 1;
    } else {
        // The work surface: Picture1's inner size. It counts as black from here on; the rows
        // paint it (see beforeRow).
        const std::int32_t width = numbers::toInt32(env.picture().innerWidth());
        const std::int32_t height = numbers::toInt32(env.picture().innerHeight());
        bitmap_ = gdi::CreateUnpaintedBitmap(pictureDc, width, height);
        // A picture box with no pixels has no surface to make; any other null bitmap is memory
        // that could not be had.
        ready_ = bitmap_.pixels || width < 1 || height < 1;
        surface_ = gdi::CreateCompatibleDC(pictureDc);
        gdi::SelectObject(surface_, bitmap_);
        paintRight_ = surface_.surface.width;
        paintBottom_ = surface_.surface.height;
    }
    if (run.start == StartPoint::BeforeRows) start_ = env.timer();
}

FrameSteps::~FrameSteps() = default;

void FrameSteps::paintRows(int from, int to) {
    for (int y = std::max(from, 1); y < std::min(to, paintBottom_); ++y)
        paint(surface_.surface.row(y), 1, paintRight_);
}

void FrameSteps::beforeRow(std::int32_t y, std::int32_t first, std::int32_t last) {
    if (!surface_.surface.bits || y < nextRow_) return;
    paintRows(nextRow_, y);
    nextRow_ = y + 1;
    if (y >= paintBottom_) return;
    std::uint32_t* line = surface_.surface.row(y);
    if (first > last) {
        paint(line, 1, paintRight_);
        return;
    }
    paint(line, 1, std::min(first, paintRight_));
    paint(line, std::max(last + 1, 1), paintRight_);
}

Outcome FrameSteps::finish() {
    if (surface_.surface.bits) paintRows(nextRow_, paintBottom_);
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
    const std::string message = completionMessage(end - start_);
    env_.message(message);
    return Outcome::done(message);
}

Outcome FrameSteps::fail() {
    env_.hideProgress();
    gdi::DeleteDC(surface_);
    gdi::DeleteObject(bitmap_);
    env_.message(kNotEnoughMemory);
    return Outcome::failed(kNotEnoughMemory, kNotEnoughMemory);
}

}  // namespace imageproc
