#pragma once

namespace imageproc {

struct ImgMod;
class Random;
class RunEnvironment;

// The filter commands of the "Process Image" menu but Custom Filter. Each one runs to its end,
// completion message included.
void Smooth(RunEnvironment& env, const ImgMod& img);
void Sharpen(RunEnvironment& env, const ImgMod& img);
void Emboss(RunEnvironment& env, const ImgMod& img);
void Diffuse(RunEnvironment& env, const ImgMod& img, Random& random);
void Solarize(RunEnvironment& env, const ImgMod& img);
void Pixelize(RunEnvironment& env, const ImgMod& img, Random& random);

}  // namespace imageproc
