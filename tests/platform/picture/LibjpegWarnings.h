#pragma once

#include <string>
#include <vector>

// libjpeg's own verdict on a JPEG file, as its command-line decoder gives it: the file read to
// its end marker, every warning in the library's words ("Corrupt JPEG data: 58 extraneous bytes
// before marker 0xd9"), and an error as the last of them. A reference the decoder's tests hold
// it against: damage the library sees is damage the decoder can refuse.

namespace imageproc::testing {

// Empty for a file the library reads without a word. The bytes reach the library a few hundred
// at a time, as they reach the decoder, so that it decodes every code on the path that reports
// a bad one.
std::vector<std::string> libjpegWarnings(const std::string& jpeg);

}  // namespace imageproc::testing
