#include "filters/Custom.h"

#include "filters/ConvolutionRows.h"
#include "filters/FilterRun.h"

namespace imageproc {

void Custom(RunEnvironment& env, const ImgMod& img, std::int16_t radius, double start) {
    ConvolutionRows rows;
    runFilter(env, img, {kCustomCaption, StartPoint::Given, radius, start},
              RowConvolutionRule{img, radius, rows});
}

}  // namespace imageproc
