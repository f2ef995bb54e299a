#include "filters/FilterRun.h"

#include "platform/PersistentImage.h"

namespace imageproc {

FrameSteps::FrameSteps(RunEnvironment& env, const RunParameters& run)
    : env_(env), start_(run.givenStart) {
    if (run.start == StartPoint::BeforeProgress) start_ = env.timer();
    env.showProgress(run.caption);
    if (run.start == StartPoint::AfterProgress) start_ = env.timer();

    // The work surface: Picture1's inner size; it starts black and nothing fills it.
    const gdi::Dc pictureDc = env.picture().dc();
    bitmap_ = gdi::CreateCompatibleBitmap(pictureDc, numbers::toInt32(env.picture().innerWidth()),
                                          numbers::toInt32(env.picture().innerHeight()));
    memoryDc_ = gdi::CreateCompatibleDC(pictureDc);
    gdi::SelectObject(memoryDc_, bitmap_);
    if (run.start == StartPoint::BeforeRows) start_ = env.timer();
}

FrameSteps::~FrameSteps() = default;

void FrameSteps::finish() {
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
    env_.message(completionMessage(end - start_));
}

}  // namespace imageproc
