#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "BmpFiles.h"
#include "platform/picture/Decoders.h"
#include "platform/picture/PixelBuffer.h"
#include "support/PictureFiles.h"

namespace imageproc::codecs {
namespace {

using testing::BmpFile;
using testing::bytesOf;
using testing::packedRows;

constexpr std::uint32_t kRle8 = 1, kRle4 = 2, kBitfields = 3;
constexpr std::uint32_t kBlack = 0xFF000000u;

const char* const kEndsEarly = "The picture file is cut off: its BMP data ends early";

struct Decoded {
    DecodeResult result;
    PixelBuffer pixels;
};

Decoded decode(const std::string& bytes, const DecodeLimits& limits = {}) {
    Decoded d;
    d.result = decodeBmp({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
                         limits, d.pixels);
    return d;
}

// What the Qt-based loader showed: QImageReader's picture as RGB32, or, when it had an alpha
// channel, drawn with QPainter over the picture box's background.
std::optional<QImage> qtPicture(const std::string& bytes) {
    QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image;
    if (!reader.read(&image)) return std::nullopt;
    if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_RGB32);
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(kPictureBackground);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

::testing::AssertionResult samePixels(const QImage& expected, const PixelBuffer& got) {
    if (got.width() != expected.width() || got.height() != expected.height()) {
        return ::testing::AssertionFailure()
               << "size " << got.width() << " x " << got.height() << ", expected "
               << expected.width() << " x " << expected.height();
    }
    for (int y = 0; y < got.height(); ++y) {
        const auto* want = reinterpret_cast<const std::uint32_t*>(expected.constScanLine(y));
        for (int x = 0; x < got.width(); ++x) {
            if (got.row(y)[x] != want[x]) {
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << std::hex << got.row(y)[x]
                       << ", expected " << want[x];
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// The pixels, top row first.
::testing::AssertionResult pixelsAre(const PixelBuffer& got, int width,
                                     const std::vector<std::uint32_t>& expected) {
    const int height = static_cast<int>(expected.size()) / width;
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, expected[y * width + x]);
    }
    return samePixels(picture, got);
}

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// ---- The BMP suite against the Qt-based loader.

struct VerdictChange {
    const char* reason;  // ours: every one of them is a refusal
    const char* why;
};

// The suite's files that Qt's reader read and this reader refuses.
const std::map<std::string, VerdictChange> kVerdictChanges = {
    {"bad-bmp-rle4-overrun.bmp",
     {"The picture file is damaged: its BMP compressed data has an RLE run past the end of a row",
      "Qt cut the run at the row's end and showed the picture with the rest made up"}},
    {"bad-bmp-rle8-overrun.bmp",
     {"The picture file is damaged: its BMP compressed data has an RLE run past the end of a row",
      "Qt cut the run at the row's end and showed the picture with the rest made up"}},
    {"bad-bmp-truncated.bmp",
     {kEndsEarly,
      "Qt left the missing rows unset; the old loader's structure scan refused it afterwards"}},
};

TEST(BmpSuite, EveryFileHasQtsVerdictAndPixelsButTheListedChanges) {
    const std::filesystem::path suite = IMAGEPROC_BMPSUITE_DIR;
    if (!std::filesystem::exists(suite / "MANIFEST.tsv")) GTEST_SKIP() << "no BMP suite beside";
    std::ifstream manifest(suite / "MANIFEST.tsv");
    std::string line;
    std::getline(manifest, line);  // the column names
    int files = 0;
    std::map<std::string, VerdictChange> unseen = kVerdictChanges;
    while (std::getline(manifest, line)) {
        const std::string name = line.substr(0, line.find('\t'));
        if (name.empty()) continue;
        SCOPED_TRACE(name);
        ++files;
        const std::string bytes = readAll(suite / name);
        const std::optional<QImage> qt = qtPicture(bytes);
        const Decoded ours = decode(bytes);
        const auto change = kVerdictChanges.find(name);
        if (change != kVerdictChanges.end()) {
            unseen.erase(name);
            EXPECT_TRUE(qt.has_value()) << "Qt refuses it too: no longer a change";
            EXPECT_FALSE(ours.result.decoded());
            EXPECT_EQ(ours.result.reason, change->second.reason) << change->second.why;
            continue;
        }
        EXPECT_EQ(ours.result.decoded(), qt.has_value()) << ours.result.reason;
        if (qt && ours.result.decoded()) {
            EXPECT_TRUE(samePixels(*qt, ours.pixels));
        }
    }
    EXPECT_GT(files, 0);
    for (const auto& [name, change] : unseen)
        ADD_FAILURE() << name << " is listed as a change but not in the suite";
}

// ---- Pictures of every variant, against the Qt-based loader where it read them right.

struct Variant {
    const char* name;
    std::function<BmpFile()> file;
};
void PrintTo(const Variant& v, std::ostream* os) {
    *os << v.name;
}

// width x height values from a small pattern, so that neighbours differ.
std::vector<std::uint32_t> pattern(int width, int height, std::uint32_t modulo) {
    std::vector<std::uint32_t> values(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<std::uint32_t>((i * 7 + i / 5) % modulo);
    return values;
}

const std::vector<std::uint32_t> kSixteenColours = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0x654321, 0xABCDEF,
    0x808080, 0x7F7F7F, 0x010203, 0xFEFDFC, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0x102030};

BmpFile indexed(int width, int height, std::uint16_t bits, std::uint32_t colours) {
    BmpFile f;
    f.width = width;
    f.height = height;
    f.bits = bits;
    f.coloursUsed = colours;
    f.palette.assign(kSixteenColours.begin(), kSixteenColours.begin() + colours);
    f.pixels = packedRows(width, bits, pattern(width, height, colours));
    return f;
}

BmpFile direct(int width, int height, std::uint16_t bits, std::vector<std::uint32_t> values) {
    BmpFile f;
    f.width = width;
    f.height = height;
    f.bits = bits;
    f.pixels = packedRows(width, bits, values);
    return f;
}

// Every alpha (row) against every channel level (column), straight, not premultiplied.
std::vector<std::uint32_t> everyAlphaAndLevel() {
    std::vector<std::uint32_t> values;
    for (std::uint32_t a = 0; a < 256; ++a) {
        for (std::uint32_t v = 0; v < 256; ++v)
            values.push_back(a << 24 | v << 16 | (255 - v) << 8 | ((v * 7) & 0xFF));
    }
    return values;
}

// An RLE stream that writes every pixel: runs, literals of odd and even length (with their
// padding), and an end of line after each row.
std::string rleCoveringEveryPixel(int width, int height, bool fourBits) {
    std::string out;
    for (int y = 0; y < height; ++y) {
        int x = 0;
        while (x < width) {
            const int left = width - x;
            if ((x + y) % 2 == 0 || left < 3) {
                const int n = std::min(left, 5 + y % 3);
                out += {static_cast<char>(n), static_cast<char>(fourBits ? 0x3C + y : 7 + y)};
                x += n;
            } else {
                const int n = std::min(left, 3 + y % 4);
                out += {'\0', static_cast<char>(n)};
                const int bytes = fourBits ? (n + 1) / 2 : n;
                for (int i = 0; i < bytes; ++i)
                    out += static_cast<char>(fourBits ? 0x12 * (i + 1) : (i + x) % 16);
                if (bytes % 2) out += '\0';
                x += n;
            }
        }
        out += {'\0', '\0'};
    }
    return out + std::string{'\0', '\1'};
}

class SameAsQt : public ::testing::TestWithParam<Variant> {};

TEST_P(SameAsQt, GivesQtsPixels) {
    const std::string bytes = bytesOf(GetParam().file());
    const std::optional<QImage> qt = qtPicture(bytes);
    ASSERT_TRUE(qt.has_value()) << "Qt does not read this variant";
    const Decoded ours = decode(bytes);
    ASSERT_TRUE(ours.result.decoded()) << ours.result.reason;
    EXPECT_TRUE(samePixels(*qt, ours.pixels));
}

INSTANTIATE_TEST_SUITE_P(
    Variants, SameAsQt,
    ::testing::Values(
        Variant{"bits1_odd_width", [] { return indexed(37, 5, 1, 2); }},
        Variant{"bits4_short_palette", [] { return indexed(13, 4, 4, 11); }},
        Variant{"bits8_palette_of_16", [] { return indexed(9, 3, 8, 16); }},
        Variant{"bits8_top_down",
                [] {
                    BmpFile f = indexed(9, 3, 8, 16);
                    f.height = -3;
                    return f;
                }},
        Variant{"bits24_row_padding", [] { return direct(5, 3, 24, pattern(5, 3, 0x1000000)); }},
        Variant{"bits24_os2_core_header",
                [] {
                    BmpFile f = direct(5, 3, 24, pattern(5, 3, 0x1000000));
                    f.infoBytes = 12;
                    return f;
                }},
        Variant{"bits8_os2_core_header",
                [] {
                    BmpFile f = indexed(6, 2, 8, 16);
                    f.infoBytes = 12;
                    f.coloursUsed = 0;
                    f.palette.resize(256);
                    return f;
                }},
        Variant{"bits32_high_byte_ignored", [] { return direct(4, 64, 32, everyAlphaAndLevel()); }},
        Variant{"bits16_555", [] { return direct(7, 3, 16, pattern(7, 3, 0x10000)); }},
        Variant{"bits16_565_bitfields",
                [] {
                    BmpFile f = direct(7, 3, 16, pattern(7, 3, 0x10000));
                    f.compression = kBitfields;
                    f.masks = {0xF800, 0x07E0, 0x001F};
                    return f;
                }},
        Variant{"bits32_bitfields_of_odd_widths",
                [] {
                    BmpFile f = direct(9, 3, 32, pattern(9, 3, 0xFFFFFFF));
                    f.compression = kBitfields;
                    f.masks = {0x00000070, 0x0000FF00, 0x00050000};  // 3, 8, split 3 bits
                    return f;
                }},
        Variant{"bits16_v4_one_bit_alpha",
                [] {
                    BmpFile f = direct(7, 3, 16, pattern(7, 3, 0x10000));
                    f.infoBytes = 108;
                    f.compression = kBitfields;
                    f.masks = {0x7C00, 0x03E0, 0x001F, 0x8000};
                    return f;
                }},
        Variant{"bits32_v5_bitfields_alpha_over_background",
                [] {
                    BmpFile f = direct(256, 256, 32, everyAlphaAndLevel());
                    f.infoBytes = 124;
                    f.compression = kBitfields;
                    f.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
                    return f;
                }},
        Variant{"bits32_v4_plain_with_top_byte_alpha",
                [] {
                    BmpFile f = direct(256, 256, 32, everyAlphaAndLevel());
                    f.infoBytes = 108;
                    f.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
                    return f;
                }},
        Variant{"bits32_v4_plain_with_another_alpha_mask_is_opaque",
                [] {
                    BmpFile f = direct(4, 64, 32, everyAlphaAndLevel());
                    f.infoBytes = 108;
                    f.masks = {0xFF0000, 0xFF00, 0xFF, 0x000000FF};
                    return f;
                }},
        Variant{"rle8_runs_and_literals",
                [] {
                    BmpFile f = indexed(23, 6, 8, 16);
                    f.compression = kRle8;
                    f.pixels = rleCoveringEveryPixel(23, 6, false);
                    return f;
                }},
        Variant{"rle4_runs_and_literals", [] {
                    BmpFile f = indexed(23, 6, 4, 16);
                    f.compression = kRle4;
                    f.pixels = rleCoveringEveryPixel(23, 6, true);
                    return f;
                }}));

// ---- Variants with pixels of their own: Qt read these wrong, or left them unset.

struct Expected {
    const char* name;
    std::function<BmpFile()> file;
    int width;
    std::vector<std::uint32_t> pixels;  // top row first
};
void PrintTo(const Expected& e, std::ostream* os) {
    *os << e.name;
}

class DefinedPixels : public ::testing::TestWithParam<Expected> {};

TEST_P(DefinedPixels, AreThoseExpected) {
    const Decoded ours = decode(bytesOf(GetParam().file()));
    ASSERT_TRUE(ours.result.decoded()) << ours.result.reason;
    EXPECT_TRUE(pixelsAre(ours.pixels, GetParam().width, GetParam().pixels));
}

constexpr std::uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;

BmpFile twoColours(std::uint16_t bits, std::vector<std::uint32_t> indices) {
    BmpFile f;
    f.width = static_cast<std::int32_t>(indices.size());
    f.bits = bits;
    f.coloursUsed = 2;
    f.palette = {0xFF0000, 0x00FF00};
    f.pixels = packedRows(f.width, bits, indices);
    return f;
}

BmpFile rle8(int width, int height, std::string data) {
    BmpFile f;
    f.width = width;
    f.height = height;
    f.bits = 8;
    f.compression = kRle8;
    f.coloursUsed = 3;
    f.palette = {0x0000FF, 0xFF0000, 0x00FF00};
    f.pixels = std::move(data);
    return f;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DefinedPixels,
    ::testing::Values(
        Expected{"bits8_index_past_the_palette_is_black",
                 [] {
                     return twoColours(8, {0, 1, 2, 255});
                 },
                 4,
                 {kRed, kGreen, kBlack, kBlack}},
        Expected{"bits4_index_past_the_palette_is_black",
                 [] {
                     return twoColours(4, {1, 0, 2, 15});
                 },
                 4,
                 {kGreen, kRed, kBlack, kBlack}},
        Expected{"bits1_index_past_a_one_colour_palette_is_black",
                 [] {
                     BmpFile f = twoColours(1, {0, 1, 0});
                     f.coloursUsed = 1;
                     f.palette.resize(1);
                     return f;
                 },
                 3,
                 {kRed, kBlack, kRed}},
        Expected{"bits8_palette_ends_where_the_pixels_begin",
                 [] {
                     BmpFile f = twoColours(8, {1, 0, 7});
                     f.coloursUsed = 0;  // 256 announced, 2 there
                     return f;
                 },
                 3,
                 {kGreen, kRed, kBlack}},
        Expected{"rle8_delta_end_of_line_and_early_end_keep_the_first_colour",
                 [] {
                     // Bottom row: 1 of colour 1, skip 1 right and 1 up; there 1 of colour 2;
                     // end of line; top row: 2 of colour 1; end.
                     return rle8(3, 3, std::string{1, 1, 0, 2, 1, 1, 1, 2, 0, 0, 2, 1, 0, 1});
                 },
                 3,
                 {kRed, kRed, kBlue, kBlue, kBlue, kGreen, kRed, kBlue, kBlue}},
        Expected{"rle8_runs_into_the_row_padding_as_imagemagick_writes_them",
                 [] {
                     // A row 3 wide compressed as its padded 4: the padding pixel is dropped.
                     return rle8(3, 1, std::string{3, 2, 1, 1, 0, 1});
                 },
                 3,
                 {kGreen, kGreen, kGreen}},
        Expected{"rle8_end_of_line_after_the_last_row",
                 [] {
                     return rle8(2, 1, std::string{2, 2, 0, 0});
                 },
                 2,
                 {kGreen, kGreen}},
        Expected{"bits8_os2_v2_header_of_16_bytes",
                 [] {
                     BmpFile f = twoColours(8, {1, 0});
                     f.infoBytes = 16;  // no colour count: 256 announced, 2 there
                     return f;
                 },
                 2,
                 {kGreen, kRed}},
        Expected{"bits16_v2_header_with_masks_inside",
                 [] {
                     BmpFile f = direct(2, 1, 16, {0xF800, 0x07FF});
                     f.infoBytes = 52;
                     f.compression = kBitfields;
                     f.masks = {0xF800, 0x07E0, 0x001F};
                     return f;
                 },
                 2,
                 {0xFFF80000u, 0xFF00FCF8u}},
        Expected{"bits32_ten_bit_fields_keep_their_top_eight_bits",
                 [] {
                     BmpFile f = direct(2, 1, 32, {0x3FF00000u, 0x000C0300u});
                     f.compression = kBitfields;
                     f.masks = {0x3FF00000, 0x000FFC00, 0x000003FF};
                     return f;
                 },
                 2,
                 {0xFFFF0000u, 0xFF00C0C0u}}));

// ---- Refusals, each with the block it names.

struct Refused {
    const char* name;
    std::function<std::string()> bytes;
    std::string reason;
};
void PrintTo(const Refused& r, std::ostream* os) {
    *os << r.name;
}

class Refusal : public ::testing::TestWithParam<Refused> {};

TEST_P(Refusal, GivesTheReasonNamingTheBlockAtFault) {
    const Decoded ours = decode(GetParam().bytes());
    EXPECT_FALSE(ours.result.decoded());
    EXPECT_EQ(ours.result.status, DecodeStatus::Failed);
    EXPECT_EQ(ours.result.reason, GetParam().reason);
}

std::string file(BmpFile f) {
    return bytesOf(f);
}

BmpFile withHeader(const std::function<void(BmpFile&)>& change) {
    BmpFile f = direct(4, 2, 24, pattern(4, 2, 0x1000000));
    change(f);
    return f;
}

std::string damaged(const std::string& what) {
    return "The picture file is damaged: its BMP " + what;
}

const std::string kRunPastRow = damaged("compressed data has an RLE run past the end of a row");

INSTANTIATE_TEST_SUITE_P(
    Cases, Refusal,
    ::testing::Values(
        Refused{"rle8_run_past_the_row",
                [] {
                    return file(rle8(3, 2, {5, 1, 0, 1}));  // 3 is padded to 4, not 5
                },
                kRunPastRow},
        Refused{"rle4_run_past_the_row",
                [] {
                    // Past the row's padding too: 3 pixels are padded to 8 in four bits.
                    BmpFile f = indexed(3, 1, 4, 4);
                    f.compression = kRle4;
                    f.pixels = std::string{9, 0x12, 0, 1};
                    return file(f);
                },
                kRunPastRow},
        Refused{"rle8_literal_past_the_row",
                [] {
                    return file(rle8(4, 1, {0, 5, 1, 1, 1, 1, 1, 0, 0, 1}));
                },
                kRunPastRow},
        Refused{"rle8_run_after_the_last_row",
                [] {
                    return file(rle8(2, 1, {2, 1, 0, 0, 1, 1}));
                },
                damaged("compressed data has an RLE run past the end of the picture")},
        Refused{"rle8_delta_past_the_row",
                [] {
                    return file(rle8(4, 2, {2, 1, 0, 2, 3, 0}));
                },
                damaged("compressed data has an RLE delta past the end of a row")},
        Refused{"rle8_delta_past_the_picture",
                [] {
                    return file(rle8(4, 2, {0, 2, 0, 3, 0, 1}));
                },
                damaged("compressed data has an RLE delta past the end of the picture")},
        Refused{"rle8_data_without_its_end",
                [] {
                    return file(rle8(4, 2, {4, 1, 0, 0, 4}));
                },
                kEndsEarly},
        Refused{"rle8_literal_cut_off",
                [] {
                    return file(rle8(4, 2, {0, 4, 1, 2}));
                },
                kEndsEarly},
        Refused{"pixel_offset_past_the_end",
                [] { return file(withHeader([](BmpFile& f) { f.pixelOffset = 5000; })); },
                damaged("pixel data would begin past the end of the file")},
        Refused{"rows_cut_off",
                [] {
                    const std::string whole = file(direct(4, 4, 24, pattern(4, 4, 0x1000000)));
                    return whole.substr(0, whole.size() - 1);
                },
                kEndsEarly},
        Refused{"palette_cut_off",
                [] { return bytesOf(indexed(4, 4, 8, 16)).substr(0, 14 + 40 + 30); }, kEndsEarly},
        Refused{"info_header_cut_off", [] { return file(indexed(4, 4, 8, 16)).substr(0, 30); },
                kEndsEarly},
        Refused{"file_header_only", [] { return std::string("BM\0\0\0\0", 6); }, kEndsEarly},
        Refused{"masks_cut_off",
                [] {
                    BmpFile f = direct(1, 1, 16, {0});
                    f.compression = kBitfields;
                    f.masks = {0xF800, 0x07E0, 0x001F};
                    return file(f).substr(0, 14 + 40 + 6);
                },
                kEndsEarly},
        Refused{"not_a_bmp", [] { return std::string("GIF89a and more"); },
                "The file is not a BMP picture"},
        Refused{"header_of_an_unknown_size",
                [] { return file(withHeader([](BmpFile& f) { f.infoBytes = 66; })); },
                damaged("header has an unknown size of 66 bytes")},
        Refused{"bits_per_pixel_7", [] { return file(withHeader([](BmpFile& f) { f.bits = 7; })); },
                damaged("header gives 7 bits per pixel")},
        Refused{"two_planes", [] { return file(withHeader([](BmpFile& f) { f.planes = 2; })); },
                damaged("header gives 2 colour planes")},
        Refused{"rle8_with_24_bits",
                [] { return file(withHeader([](BmpFile& f) { f.compression = kRle8; })); },
                damaged("header gives RLE8 compression for 24 bits per pixel")},
        Refused{"rle4_with_8_bits",
                [] {
                    BmpFile f = indexed(4, 1, 8, 2);
                    f.compression = kRle4;
                    return file(f);
                },
                damaged("header gives RLE4 compression for 8 bits per pixel")},
        Refused{"bitfields_with_24_bits",
                [] { return file(withHeader([](BmpFile& f) { f.compression = kBitfields; })); },
                damaged("header gives bit-field compression for 24 bits per pixel")},
        Refused{"unknown_compression",
                [] { return file(withHeader([](BmpFile& f) { f.compression = 9; })); },
                damaged("header gives an unknown compression (9)")},
        Refused{
            "jpeg_inside", [] { return file(withHeader([](BmpFile& f) { f.compression = 4; })); },
            "The picture file uses BMP with JPEG compression, which this program does not read"},
        Refused{"os2_huffman",
                [] {
                    BmpFile f = twoColours(1, {0, 1});
                    f.infoBytes = 64;
                    f.compression = 3;
                    return file(f);
                },
                "The picture file uses BMP with OS/2 Huffman compression, which this program does "
                "not read"},
        Refused{"width_0", [] { return file(withHeader([](BmpFile& f) { f.width = 0; })); },
                damaged("header gives a width of 0")},
        Refused{"width_negative", [] { return file(withHeader([](BmpFile& f) { f.width = -4; })); },
                damaged("header gives a width of -4")},
        Refused{"height_0", [] { return file(withHeader([](BmpFile& f) { f.height = 0; })); },
                damaged("header gives a height of 0")},
        Refused{"rle_top_down",
                [] {
                    BmpFile f = rle8(2, -1, {2, 1, 0, 1});
                    return file(f);
                },
                damaged("header gives top-down rows for run-length data")},
        Refused{"palette_of_300_colours",
                [] {
                    BmpFile f = indexed(4, 1, 8, 2);
                    f.coloursUsed = 300;
                    return file(f);
                },
                damaged("palette claims 300 colours, more than 256")},
        Refused{"mask_of_all_32_bits",
                [] {
                    BmpFile f = direct(1, 1, 32, {0});
                    f.compression = kBitfields;
                    f.masks = {0xFFFFFFFF, 0, 0};
                    return file(f);
                },
                damaged("colour masks take all 32 bits for one colour")}));

// ---- Sizes from the header.

TEST(BmpSize, LargestHeaderIsRefusedWithoutOverflowOrMemory) {
    const std::uint64_t allocations = PixelBuffer::allocationCount();
    for (const auto& [width, height] :
         {std::pair{INT_MAX, INT_MAX}, std::pair{INT_MAX, INT_MIN}, std::pair{3000000, 2000000}}) {
        const Decoded d = decode(testing::bitmapClaiming(width, height));
        EXPECT_EQ(d.result.status, DecodeStatus::Failed);
        const long long rows = height < 0 ? -static_cast<long long>(height) : height;
        EXPECT_EQ(d.result.reason, "The picture is too large to load: " + std::to_string(width) +
                                       " x " + std::to_string(rows) +
                                       " pixels need more than 256 MB");
    }
    EXPECT_EQ(PixelBuffer::allocationCount(), allocations);
}

TEST(BmpSize, RunLengthBombIsRefusedBeforeItsMemoryIsTaken) {
    const std::uint64_t allocations = PixelBuffer::allocationCount();
    const Decoded d = decode(bytesOf(rle8(20000, 20000, {0, 1})));
    EXPECT_EQ(d.result.reason,
              "The picture is too large to load: 20000 x 20000 pixels need more than 256 MB");
    EXPECT_EQ(PixelBuffer::allocationCount(), allocations);
}

TEST(BmpSize, WiderThanTheBatchTakesIsOversizedFromItsHeader) {
    DecodeLimits limits;
    limits.maxSide = 800;
    const Decoded d = decode(bytesOf(rle8(801, 10, {0, 1})), limits);
    EXPECT_EQ(d.result.status, DecodeStatus::Oversized);
    EXPECT_EQ(d.result.width, 801);
    EXPECT_EQ(d.result.height, 10);
    EXPECT_TRUE(d.pixels.empty());
}

// A buffer reused from a larger picture: every pixel of the next one is its own.
TEST(BmpBuffer, RunLengthPictureAfterALargerOneLeavesNothingStale) {
    Decoded d = decode(bytesOf(direct(8, 8, 24, std::vector<std::uint32_t>(64, 0x123456))));
    ASSERT_TRUE(d.result.decoded());
    const std::string next = bytesOf(rle8(3, 2, {0, 1}));
    d.result =
        decodeBmp({reinterpret_cast<const std::uint8_t*>(next.data()), next.size()}, {}, d.pixels);
    ASSERT_TRUE(d.result.decoded()) << d.result.reason;
    EXPECT_TRUE(pixelsAre(d.pixels, 3, std::vector<std::uint32_t>(6, kBlue)));
}

}  // namespace
}  // namespace imageproc::codecs
