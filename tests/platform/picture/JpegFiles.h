#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// JPEG files written through libjpeg itself, for the forms Qt's writer does not make: other
// chroma sampling, restart markers, CMYK, hand-made scan scripts; Qt's own, and damaged ones.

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

// The gradient picture of that size through libjpeg.
std::string madeJpeg(int width, int height, const JpegOptions& options);

// The gradient picture through Qt's writer: baseline at a quality, or progressive.
std::string qtJpeg(int width, int height, int quality);
std::string qtProgressive(int width, int height);

std::span<const std::uint8_t> bytesOf(const std::string& bytes);

// Where the entropy-coded data of the scan-th scan (from 0) lies: from the end of its header
// to the marker after it, restart markers included.
struct ScanData {
    std::size_t begin;
    std::size_t end;
};
ScanData scanData(const std::string& jpeg, int scan);

// The file with sixteen bytes of one-bits (0xFF, each stuffed with a zero byte) written over
// the scan's data at `fraction` of its length: no Huffman table has a code of all ones, so the
// first code read there cannot be decoded.
std::string withOnesInScan(std::string jpeg, int scan, double fraction);

// The file with one bit flipped: bit `bit` (0 the lowest) of the byte at `at`.
std::string flipped(std::string jpeg, std::size_t at, int bit);

// The first file, flipping one bit of the scan-th scan's data after another from its start, for
// which libjpeg gives one warning, and that warning holds `words`; empty when none does.
std::string firstFlipWarned(const std::string& jpeg, int scan, const std::string& words);

}  // namespace imageproc::testing
