#include "filters/Filters.h"

#include "filters/FilterRun.h"
#include "filters/PixelRules.h"

namespace imageproc {

void Smooth(RunEnvironment& env, const ImgMod& img) {
    runFilter(env, img, {"Smoothing image ...", StartPoint::AfterProgress, 1}, SmoothRule{img});
}

void Sharpen(RunEnvironment& env, const ImgMod& img) {
    runFilter(env, img, {"Sharpening image ...", StartPoint::BeforeProgress, 1}, SharpenRule{img});
}

void Emboss(RunEnvironment& env, const ImgMod& img) {
    runFilter(env, img, {"Embossing image ...", StartPoint::BeforeRows, 1}, EmbossRule{img});
}

void Diffuse(RunEnvironment& env, const ImgMod& img, Random& random) {
    runFilter(env, img, {"Diffusing image ...", StartPoint::BeforeProgress, 2},
              DiffuseRule{img, random});
}

void Solarize(RunEnvironment& env, const ImgMod& img) {
    runFilter(env, img, {"Solarizing image ...", StartPoint::AfterProgress, 1}, SolarizeRule{img});
}

}  // namespace imageproc
