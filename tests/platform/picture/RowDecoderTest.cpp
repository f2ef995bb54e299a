// The row decoders against the whole decoders: for every kind of file the decoder tests use,
// good, damaged and cut off, read a few rows at a time, the same verdict, reason and pixels as
// DecodePicture.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "GifFiles.h"
#include "JpegFiles.h"
#include "PngFiles.h"
#include "RowReading.h"
#include "platform/picture/PictureInput.h"
#include "support/BmpFiles.h"
#include "support/PictureFiles.h"

namespace imageproc::testing {
namespace {

using codecs::DecodeLimits;
using codecs::MemoryInput;

struct Fixture {
    std::string name;
    std::string bytes;
};
void PrintTo(const Fixture& f, std::ostream* os) {
    *os << f.name;
}

// Rows read 1, 3 and 7 at a time, so that a read ends inside a JPEG strip, a BMP block of
// rows and a PNG pass alike; with the default limits and with a side limit that some refuse.
void expectSameAsWhole(const std::string& bytes) {
    DecodeLimits sideLimit;
    sideLimit.maxSide = 40;
    for (const DecodeLimits& limits : {DecodeLimits{}, sideLimit}) {
        const ReadPicture whole = readWhole(bytes, limits);
        const MemoryInput input(bytesOf(bytes));
        for (int chunk : {1, 3, 7}) {
            SCOPED_TRACE("rows read " + std::to_string(chunk) + " at a time, side limit " +
                         std::to_string(limits.maxSide));
            EXPECT_TRUE(sameOutcome(readByRows(input, limits, chunk), whole));
        }
    }
}

std::string flipped(std::string bytes, std::size_t at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
    return bytes;
}

std::vector<Fixture> bmpFixtures() {
    std::vector<Fixture> out;
    for (NamedBmp& variant : bmpVariants())
        out.push_back({"bmp_" + variant.stem, variant.bytes});
    const std::string rows = bytesOf(directBmp(5, 9, 24, bmpPattern(5, 9, 0x1000000)));
    out.push_back({"bmp_rows_cut_off", rows.substr(0, rows.size() - 1)});
    out.push_back({"bmp_header_only", rows.substr(0, 20)});
    BmpFile topDown = indexedBmp(13, 11, 4, 16);
    topDown.height = -11;
    out.push_back({"bmp_four_bits_top_down", bytesOf(topDown)});
    return out;
}

std::vector<Fixture> pngFixtures() {
    std::vector<Fixture> out;
    const auto add = [&](const std::string& name, Png png) {
        out.push_back({"png_" + name, pngFile(png)});
        png.interlaced = true;
        out.push_back({"png_" + name + "_interlaced", pngFile(png)});
    };
    add("gray1", {.type = kGray, .depth = 1});
    add("gray16_colour_key", {.type = kGray, .depth = 16, .colourKey = {1}});
    add("palette4_translucent", {.type = kPalette, .depth = 4, .palette = pngPalette(16, true)});
    add("palette8_short", {.type = kPalette, .depth = 8, .palette = pngPalette(20, true)});
    add("rgb8", {.type = kRgb, .depth = 8});
    add("rgb16", {.type = kRgb, .depth = 16});
    add("gray_alpha8", {.type = kGrayAlpha, .depth = 8});
    add("rgba8", {.type = kRgba, .depth = 8});
    add("rgba16_gamma", {.type = kRgba, .depth = 16, .gamma = true});
    const std::string good = pngFile({.type = kRgba, .depth = 8});
    const std::size_t text = good.find("tEXt");
    out.push_back({"png_bad_crc_of_the_pixels", flipped(good, text - 5)});
    out.push_back({"png_bad_crc_of_a_comment", flipped(good, text + 6)});
    out.push_back({"png_cut_in_the_pixels", cut(good, 0.5)});
    out.push_back({"png_cut_before_the_end", good.substr(0, good.find("IEND") - 4)});
    out.push_back({"png_cut_in_the_end", good.substr(0, good.size() - 2)});
    out.push_back({"png_claiming_9000_x_9000", pngClaiming(9000, 9000)});
    return out;
}

std::vector<Fixture> jpegFixtures() {
    std::vector<Fixture> out;
    out.push_back({"jpeg_baseline", qtJpeg(61, 47, 90)});
    out.push_back({"jpeg_progressive", qtProgressive(93, 61)});
    for (int orientation = 2; orientation <= 8; ++orientation) {
        out.push_back({"jpeg_exif_" + std::to_string(orientation),
                       withExifOrientation(qtJpeg(37, 21, 90), orientation)});
    }
    JpegOptions cmyk;
    cmyk.colours = JpegColours::Cmyk;
    out.push_back({"jpeg_cmyk", madeJpeg(33, 19, cmyk)});
    JpegOptions grey;
    grey.colours = JpegColours::Grayscale;
    out.push_back({"jpeg_grey", madeJpeg(33, 19, grey)});
    JpegOptions restarts;
    restarts.restartRows = 1;
    restarts.lumaH = 1;
    restarts.lumaV = 1;
    out.push_back({"jpeg_restarts_no_subsampling", madeJpeg(64, 48, restarts)});
    JpegOptions arithmetic;
    arithmetic.arithmetic = true;
    out.push_back({"jpeg_arithmetic", madeJpeg(40, 40, arithmetic)});
    JpegOptions twoComponents;
    twoComponents.colours = JpegColours::TwoComponents;
    out.push_back({"jpeg_two_components", madeJpeg(16, 16, twoComponents)});
    out.push_back({"jpeg_cut_in_the_scan", cut(qtJpeg(64, 64, 90), 0.6)});
    out.push_back({"jpeg_cut_in_the_header", cut(qtJpeg(64, 64, 90), 0.05)});
    out.push_back({"jpeg_progressive_cut", cut(qtProgressive(64, 64), 0.7)});
    out.push_back({"jpeg_bad_huffman_code", withOnesInScan(qtJpeg(200, 150, 90), 0, 0.3)});
    out.push_back(
        {"jpeg_bad_huffman_code_near_the_end", withOnesInScan(qtJpeg(200, 150, 90), 0, 0.97)});
    // A flipped bit that leaves coded data after the scan's last block, upright and turned.
    const std::string afterTheScan =
        firstFlipWarned(qtJpeg(64, 48, 90), 0, "extraneous bytes before marker 0xd9");
    out.push_back({"jpeg_bytes_after_the_scan", afterTheScan});
    out.push_back({"jpeg_bytes_after_the_scan_turned", withExifOrientation(afterTheScan, 6)});
    out.push_back(
        {"jpeg_bytes_before_a_restart_marker",
         firstFlipWarned(madeJpeg(64, 48, restarts), 0, "extraneous bytes before marker 0xd")});
    out.push_back({"jpeg_claiming_9000_x_9000", jpegClaiming(9000, 9000)});
    return out;
}

std::vector<Fixture> gifFixtures() {
    std::vector<Fixture> out;
    out.push_back({"gif_full_frame", gifFile(single(61, 47, fullFrame(61, 47, 256)))});
    out.push_back(
        {"gif_interlaced", gifFile(single(20, 19, with(fullFrame(20, 19, 16), [](Frame& f) {
                                              f.interlaced = true;
                                              f.transparent = 3;
                                          })))});
    out.push_back(
        {"gif_frame_offset", gifFile(single(30, 20, with(fullFrame(10, 8, 256), [](Frame& f) {
                                                f.left = 7;
                                                f.top = 5;
                                            })))});
    out.push_back(
        {"gif_screen_of_size_zero", gifFile(single(0, 0, with(fullFrame(10, 8, 256), [](Frame& f) {
                                                       f.left = 2;
                                                       f.top = 3;
                                                   })))});
    const std::string good = gifFile(single(50, 40, fullFrame(50, 40, 256)));
    out.push_back({"gif_cut_in_the_pixels", cut(good, 0.6)});
    out.push_back({"gif_cut_in_the_palette", good.substr(0, 100)});
    Frame beyond = fullFrame(8, 1, 256);
    beyond.codes = {256, 1, 2, 300, 257};
    out.push_back({"gif_code_beyond_the_table", gifFile(single(8, 1, beyond))});
    out.push_back({"gif_claiming_9000_x_9000", gifClaiming(9000, 9000)});
    return out;
}

std::vector<Fixture> fixtures() {
    std::vector<Fixture> out;
    for (auto* part : {bmpFixtures, pngFixtures, jpegFixtures, gifFixtures}) {
        for (Fixture& f : part())
            out.push_back(std::move(f));
    }
    out.push_back({"empty", ""});
    out.push_back({"text", "a line of text\n"});
    out.push_back({"tiff", std::string("II*\0", 4) + std::string(600, '\1')});
    out.push_back({"two_bytes_of_a_bmp", "BM"});
    return out;
}

class RowsAsWhole : public ::testing::TestWithParam<Fixture> {};

TEST_P(RowsAsWhole, GiveTheWholeDecodersVerdictReasonAndPixels) {
    expectSameAsWhole(GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Files, RowsAsWhole, ::testing::ValuesIn(fixtures()), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

// The public BMP suite, where it is beside the project; its variants above cover it without.
TEST(RowsAsWholeOnTheBmpSuite, EveryFile) {
    const std::filesystem::path suite = IMAGEPROC_BMPSUITE_DIR;
    if (!std::filesystem::is_directory(suite)) GTEST_SKIP() << "no BMP suite at " << suite;
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(suite)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".bmp") continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        expectSameAsWhole(bytes.str());
        ++files;
    }
    EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace imageproc::testing
