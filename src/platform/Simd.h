#pragma once

// The one place that asks the compiler which vector paths this build holds. Every other file
// uses the names defined here and asks cpu::level() (platform/Cpu.h) which path to take.
//
// - x86-64: SSE2 is the baseline every such processor has; SSSE3 and AVX2 (with FMA) paths are
//   compiled into the same binary with target attributes and taken only where the processor
//   has them.
// - anything else (aarch64 among them), or a build with IMAGEPROC_PLAIN defined: plain C++
//   only, no intrinsics.
//
// Every vector path has a plain twin in the same file that gives the same results.

#if defined(__x86_64__) && !defined(IMAGEPROC_PLAIN)

#include <immintrin.h>

#define IMAGEPROC_SIMD_SSE2 1
#define IMAGEPROC_SIMD_SSSE3 1
#define IMAGEPROC_SIMD_AVX2 1

// The attributes that let one function use instructions beyond the baseline.
#define IMAGEPROC_TARGET_SSSE3 __attribute__((target("ssse3")))
#define IMAGEPROC_TARGET_AVX2 __attribute__((target("avx2,fma")))

#else

#define IMAGEPROC_SIMD_SSE2 0
#define IMAGEPROC_SIMD_SSSE3 0
#define IMAGEPROC_SIMD_AVX2 0

#endif
