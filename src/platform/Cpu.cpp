#include "platform/Cpu.h"

#include <cstdlib>
#include <string_view>

#include "platform/Simd.h"

namespace imageproc::cpu {

namespace {

bool plainAsked() {
    const char* value = std::getenv("IMAGEPROC_PLAIN");
    return value && *value && std::string_view(value) != "0";
}

Level detect() {
    if (plainAsked()) return Level::Plain;
#if IMAGEPROC_SIMD_AVX2
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return Level::Avx2;
#endif
#if IMAGEPROC_SIMD_SSSE3
    if (__builtin_cpu_supports("ssse3")) return Level::Ssse3;
#endif
#if IMAGEPROC_SIMD_SSE2
    return Level::Sse2;
#else
    return Level::Plain;
#endif
}

}  // namespace

Level level() {
    static const Level decided = detect();
    return decided;
}

}  // namespace imageproc::cpu
