#pragma once

#include <QRgb>
#include <cstdint>
#include <string>
#include <vector>

// GIF files written by the tests, for the GIF decoder's.

namespace imageproc::testing {

using Palette = std::vector<QRgb>;

// GIF files as encoders write them: LZW data compressed with a growing code table, or
// deliberately broken where a case says so.
struct Frame {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<std::uint8_t> indices;  // rows top to bottom, interlaced on writing if asked
    Palette local;
    bool interlaced = false;
    int transparent = -1;  // a graphic control extension before the frame
    int minCodeSize = 8;
    bool clearWhenFull = true;  // else the table stays full, as some encoders leave it
    std::vector<int> codes;     // when given, written instead of the compressed indices
};

struct Gif {
    int width = 0, height = 0;
    Palette global;
    int background = 0;
    std::string beforeFrames;  // extension blocks
    std::vector<Frame> frames;
};

std::string gifFile(const Gif& gif);

// `count` colours that differ from one another.
Palette rainbow(int count);

// Indices that repeat enough to compress, with a few surprises.
std::vector<std::uint8_t> gifIndices(int width, int height, int colours);

// A frame over the whole of a width x height screen.
Frame fullFrame(int width, int height, int colours);

// The frame as `change` leaves it.
Frame with(Frame f, auto change) {
    change(f);
    return f;
}

// A screen of that size with the one frame and a global palette.
Gif single(int width, int height, Frame frame, Palette global = rainbow(256));

}  // namespace imageproc::testing
