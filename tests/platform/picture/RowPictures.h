#pragma once

#include <cstdint>
#include <string>

#include "platform/picture/Decoders.h"
#include "platform/picture/Encoders.h"
#include "platform/picture/PixelBuffer.h"
#include "platform/picture/RowEncoder.h"

// What the row encoders' tests share: pictures to write, the file a row encoder makes of them,
// and a file decoded back.
namespace imageproc::codecs {

// Noise in the top half, gradients below: every PNG filter and JPEG's losses have work to do.
void fillNoiseAndGradients(PixelBuffer& picture, int width, int height);

// The whole writers' view of the picture.
PixelView viewOf(const PixelBuffer& picture);

// The file a row encoder writes for the picture, handed over `band` rows at a time; the
// encoder's reason in failure where it fails. threads above 1: the parallel PNG encoder.
std::string writtenByRows(RowFormat format, const PixelBuffer& picture, int band,
                          RowWriteResult& failure, int threads = 1, int quality = 90);

// Whether a BMP or PNG file, as the project's decoders read it, holds the picture's pixels; why
// not in why.
bool decodesTo(const std::string& file, const PixelBuffer& picture, std::string& why);

}  // namespace imageproc::codecs
