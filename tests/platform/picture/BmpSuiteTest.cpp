// The variants of the public BMP test suites against the Qt-based loader: every file has Qt's
// verdict and, where both read it, Qt's pixels, but for the changes listed, each a refusal of
// ours where Qt made pixels up. The variants are made here (support/BmpFiles.h), so a plain
// clone runs them all; the suite itself, where it is beside the project, is run as well.

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>

#include "BmpChecks.h"
#include "OldLoader.h"
#include "support/BmpFiles.h"

namespace imageproc::testing {
void PrintTo(const NamedBmp& file, std::ostream* os) {
    *os << file.stem;
}
}  // namespace imageproc::testing

namespace imageproc::codecs {
namespace {

using namespace bmptest;

const std::string kRunPastRow =
    "The picture file is damaged: its BMP compressed data has an RLE run past the end of a row";

// Files that Qt's reader read and this reader refuses, and why.
struct VerdictChange {
    std::string reason;
    const char* why;
};
using VerdictChanges = std::map<std::string, VerdictChange>;

const VerdictChange kRunChange{
    kRunPastRow, "Qt cut the run at the row's end and showed the picture with the rest made up"};
const VerdictChange kCutChange{
    kEndsEarly,
    "Qt left the missing rows unset; the old loader's structure scan refused it afterwards"};

// Ours, under the variants' stems and under the suite's file names.
const VerdictChanges kVariantChanges = {
    {"bad-rle4-overrun", kRunChange},
    {"bad-rle8-overrun", kRunChange},
    {"bad-truncated", kCutChange},
};
const VerdictChanges kSuiteChanges = {
    {"bad-bmp-rle4-overrun.bmp", kRunChange},
    {"bad-bmp-rle8-overrun.bmp", kRunChange},
    {"bad-bmp-truncated.bmp", kCutChange},
};

// Qt's verdict and pixels, or the listed change.
void expectQtsVerdict(const std::string& name, const std::string& bytes,
                      const VerdictChanges& changes) {
    SCOPED_TRACE(name);
    const std::optional<QImage> qt = qtPicture(bytes);
    const Decoded ours = decode(bytes);
    if (const auto change = changes.find(name); change != changes.end()) {
        EXPECT_TRUE(qt.has_value()) << "Qt refuses it too: no longer a change";
        EXPECT_EQ(ours.result.reason, change->second.reason) << change->second.why;
        return;
    }
    ASSERT_EQ(ours.result.decoded(), qt.has_value()) << ours.result.reason;
    if (qt && ours.result.decoded()) {
        EXPECT_TRUE(testing::samePixels(ours.pixels, *qt));
    }
}

// Our verdict on each damaged variant; the others are read.
const std::map<std::string, std::string> kVariantRefusals = {
    {"bomb-3000000x2000000",
     "The picture is too large to load: 3000000 x 2000000 pixels need more than 256 MB"},
    {"bad-header-size-66",
     "The picture file is damaged: its BMP header has an unknown size of 66 bytes"},
    {"bad-truncated", kEndsEarly},
    {"bad-rle8-overrun", kRunPastRow},
    {"bad-rle4-overrun", kRunPastRow},
    {"bad-palette-size-huge",
     "The picture file is damaged: its BMP palette claims 305402420 colours, more than 256"},
    {"bad-negative-width", "The picture file is damaged: its BMP header gives a width of -127"},
};

class BmpVariants : public ::testing::TestWithParam<testing::NamedBmp> {};

TEST_P(BmpVariants, AreReadOrRefusedAsListed) {
    const Decoded ours = decode(GetParam().bytes);
    const auto refusal = kVariantRefusals.find(GetParam().stem);
    if (refusal == kVariantRefusals.end()) {
        EXPECT_TRUE(ours.result.decoded()) << ours.result.reason;
    } else {
        EXPECT_EQ(ours.result.reason, refusal->second);
    }
}

TEST_P(BmpVariants, HaveQtsVerdictAndPixelsButTheListedChanges) {
    expectQtsVerdict(GetParam().stem, GetParam().bytes, kVariantChanges);
}

INSTANTIATE_TEST_SUITE_P(Own, BmpVariants, ::testing::ValuesIn(testing::bmpVariants()),
                         [](const auto& info) {
                             std::string name = info.param.stem;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

TEST(BmpVariantList, NamesEveryListedChangeAndRefusal) {
    std::set<std::string> stems;
    for (const testing::NamedBmp& file : testing::bmpVariants())
        stems.insert(file.stem);
    for (const auto& [stem, change] : kVariantChanges)
        EXPECT_EQ(stems.count(stem), 1u) << stem;
    for (const auto& [stem, reason] : kVariantRefusals)
        EXPECT_EQ(stems.count(stem), 1u) << stem;
}

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The public suite, where it is beside the project; the variants above cover it without.
TEST(BmpSuite, EveryFileHasQtsVerdictAndPixelsButTheListedChanges) {
    const std::filesystem::path suite = IMAGEPROC_BMPSUITE_DIR;
    if (!std::filesystem::exists(suite / "MANIFEST.tsv"))
        GTEST_SKIP() << "no BMP suite at " << suite << "; its variants ran as BmpVariants";
    std::ifstream manifest(suite / "MANIFEST.tsv");
    std::string line;
    std::getline(manifest, line);  // the column names
    int files = 0;
    std::set<std::string> seen;
    while (std::getline(manifest, line)) {
        const std::string name = line.substr(0, line.find('\t'));
        if (name.empty()) continue;
        ++files;
        seen.insert(name);
        expectQtsVerdict(name, readAll(suite / name), kSuiteChanges);
    }
    EXPECT_GT(files, 0);
    for (const auto& [name, change] : kSuiteChanges)
        EXPECT_EQ(seen.count(name), 1u) << name << " is listed as a change but not in the suite";
}

}  // namespace
}  // namespace imageproc::codecs
