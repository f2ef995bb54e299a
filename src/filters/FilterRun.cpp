#include "filters/FilterRun.h"

#include "platform/PersistentImage.h"
#include "platform/picture/PixelBuffer.h"

namespace imageproc {

FrameSteps::FrameSteps(RunEnvironment& env, const RunParameters& run)
    : env_(env), start_(run.givenStart) {
    if (run.start == StartPoint::BeforeProgress) start_ = env.timer();
    env.showProgress(run.caption);
    if (run.start == StartPoint::AfterProgress) start_ = env.timer();

    // The work surface: Picture1's inner size; it starts black and nothing fills it.
    const gdi::Dc pictureDc = env.picture().dc();
    const std::int32_t width = numbers::toInt32(env.picture().innerWidth());
    const std::int32_t height = numbers::toInt32(env.picture().innerHeight());
    bitmap_ = gdi::CreateCompatibleBitmap(pictureDc, width, height);
    // A picture box with no pixels has no surface to make; any other null bitmap is memory that
    // could not be had.
    ready_ = bitmap_.pixels || width < 1 || height < 1;
    memoryDc_ = gdi::CreateCompatibleDC(pictureDc);
    gdi::SelectObject(memoryDc_, bitmap_);
    if (run.start == StartPoint::BeforeRows) start_ = env.timer();
}

FrameSteps::~FrameSteps() = default;

Outcome FrameSteps::finish() {
    env_.hideProgress();

    // Copy the interior back in one block. The picture is taken afresh: a command run inside
    // the pump may have replaced it, and the copy is clipped to whatever it now is.
    PersistentImage& picture = env_.picture();
    const gdi::Dc pictureDc = picture.dc();
    gdi::BitBlt(pictureDc, 1, 1, numbers::toInt32(picture.innerWidth() - 2),
                numbers::toInt32(picture.innerHeight() - 2), memoryDc_, 1, 1, gdi::SRCCOPY);
    env_.refreshPicture();
    gdi::DeleteDC(memoryDc_);
    gdi::DeleteObject(bitmap_);

    const double end = env_.timer();
    const std::string message = completionMessage(end - start_);
    env_.message(message);
    return Outcome::done(message);
}

Outcome FrameSteps::fail() {
    env_.hideProgress();
    gdi::DeleteDC(memoryDc_);
    gdi::DeleteObject(bitmap_);
    env_.message(kNotEnoughMemory);
    return Outcome::failed(kNotEnoughMemory, kNotEnoughMemory);
}

}  // namespace imageproc
