#pragma once

#include <QImage>
#include <string>
#include <vector>

// JPEG files written through libjpeg itself, for the forms Qt's writer does not make: other
// chroma sampling, restart markers, CMYK, hand-made scan scripts.

namespace imageproc::testing {

enum class JpegColours { YCbCr, Rgb, Grayscale, Cmyk, Ycck, TwoComponents };

struct JpegScan {
    std::vector<int> components;
    int Ss, Se, Ah, Al;
};

struct JpegOptions {
    int quality = 90;
    int lumaH = 2, lumaV = 2;  // the luma's sampling factors against 1 x 1 for chroma
    JpegColours colours = JpegColours::YCbCr;
    bool progressive = false;
    bool arithmetic = false;
    int restartRows = 0;          // a restart marker every this many MCU rows
    int restartBlocks = 0;        // or every this many MCUs
    std::vector<JpegScan> scans;  // a scan script of its own
};

// The picture's pixels as the colours ask: RGB as it is, grey from its green, CMYK (and YCCK)
// with the red, green and blue as the first three channels and a fourth from the position,
// two components from red and blue. Throws when libjpeg refuses the options.
std::string libjpegFile(const QImage& picture, const JpegOptions& options);

// Every AC coefficient of every component refined bit by bit from bit 10: 2090 scans.
std::vector<JpegScan> thousandsOfScans();

}  // namespace imageproc::testing
