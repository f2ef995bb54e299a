#pragma once

// Which vector path the hot loops take, decided once per process: the best that both the build
// (platform/Simd.h) and the processor offer. Setting the environment variable IMAGEPROC_PLAIN
// (to anything but 0) makes every loop take its plain form, which is how the tests check the
// plain forms on any processor.

namespace imageproc::cpu {

// Ordered: a level includes every level below it.
enum class Level {
    Plain,  // no intrinsics
    Sse2,   // the x86-64 baseline
    Ssse3,
    Avx2,  // with FMA
};

Level level();

// Whether loops may take their path for `wanted`.
inline bool allows(Level wanted) {
    return level() >= wanted;
}

}  // namespace imageproc::cpu
