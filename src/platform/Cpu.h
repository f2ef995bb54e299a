#pragma once

// Which vector extensions the hot loops may use beyond the x86-64 baseline. Each loop that uses
// one also has a plain form giving the same results; setting the environment variable
// IMAGEPROC_PLAIN (to anything but 0) makes every loop take its plain form, which is how the
// tests check those on any processor.

namespace imageproc::cpu {

bool hasSsse3();
bool hasAvx2();

}  // namespace imageproc::cpu
