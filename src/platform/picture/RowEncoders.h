#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/picture/ByteSink.h"
#include "platform/picture/Encoders.h"
#include "platform/picture/RowEncoder.h"

// The row encoders of each format, behind makeRowEncoder (RowEncoder.h) and the whole encoders
// (Encoders.h). Internal to the writers. Each sink outlives its encoder.
namespace imageproc::codecs {

// Straight to fd, each row at its place (RowEncoder.h).
std::unique_ptr<RowEncoder> makeBmpRowEncoder(int fd, int width, int height,
                                              RowWriteResult& failure);

// Through libspng, progressively.
std::unique_ptr<RowEncoder> makeSpngRowEncoder(ByteSink& sink, int width, int height,
                                               RowWriteResult& failure);

// Through libjpeg, at quality 1 to 100.
std::unique_ptr<RowEncoder> makeJpegRowEncoder(ByteSink& sink, int width, int height, int quality,
                                               RowWriteResult& failure);

// Filtered and deflated in bands on `threads` threads (ParallelPng.cpp).
std::unique_ptr<RowEncoder> makeParallelPngRowEncoder(ByteSink& sink, int width, int height,
                                                      int threads, RowWriteResult& failure);

// A whole picture's file in memory, through the row encoder `make` gives for the sink; the
// encoder's reason when it fails.
using MakeEncoder = std::function<std::unique_ptr<RowEncoder>(ByteSink&, RowWriteResult&)>;
Encoded encodeWhole(const PixelView& picture, const MakeEncoder& make);

// 0xFFRRGGBB pixels as 8-bit RGB, three bytes each.
void rgbRow(const std::uint32_t* pixels, int width, unsigned char* out);

}  // namespace imageproc::codecs
