// imageproc-cli whose memory runs out where it takes a picture's memory: the built program in a
// child process, with an allocator preloaded that refuses one allocation of the size of the
// window its bands go through. A 400 x 300 picture goes through in bands of 256 rows; Smooth and
// Emboss read a row on either side of a band: the window holds 258 rows of records (403 of 6
// bytes, the last three padding), rounded to 64 bytes, and 257 rows of 400 pixels of 4 bytes:
// 623,872 + 411,200 = 1,035,072 bytes, taken once for the picture. There is no second such
// allocation: the bands are painted in place, with no work surface (the desktop program's runs,
// which make one, are tested without a display).

#include <gtest/gtest.h>

#include <QProcessEnvironment>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "CliRun.h"
#include "support/PictureFiles.h"
#include "support/QtPixels.h"
#include "support/TempFolder.h"

namespace imageproc::testing {
namespace {

constexpr const char* kNoPicture = "1035072:1";
constexpr const char* kNoSecondPicture = "1035072:2";

// The built program in the folder, with the allocator preloaded that refuses the allocation named
// by failing ("size:nth").
Result runFailing(const TempFolder& folder, const QStringList& arguments, const char* failing) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(FAIL_ALLOC_PRELOAD));
    environment.insert(QStringLiteral("IMAGEPROC_FAIL_ALLOC"), QString::fromUtf8(failing));
    return runCli(arguments, {}, QString::fromStdString(folder.path().string()), environment);
}

bool exists(const TempFolder& folder, const std::string& name) {
    return std::filesystem::exists(folder.file(name));
}

class NoPictureMemory : public ::testing::Test {
protected:
    void SetUp() override {
        writePatternBitmap(folder.file("small.bmp"), 30, 20);
        writePatternBitmap(folder.file("large.bmp"), 400, 300);
        writePatternBitmap(folder.file("other.bmp"), 31, 21);
    }
    bool exists(const std::string& name) const {
        return std::filesystem::exists(folder.file(name));
    }

    TempFolder folder;
};

// Every save path: Save Image's BMP, the PNG and JPEG writers, standard output.
TEST_F(NoPictureMemory, OnePictureFailsAndNothingIsWritten) {
    for (const char* output : {"out.bmp", "out.png", "out.jpg", "-"}) {
        SCOPED_TRACE(output);
        const Result r = runFailing(folder, {"large.bmp", "-o", output, "smooth"}, kNoPicture);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "imageproc-cli: large.bmp: not enough memory\n");
        EXPECT_TRUE(r.out.empty()) << r.out.size() << " bytes on standard output";
        EXPECT_FALSE(exists(output));
    }
}

// In a batch the picture counts as failed, and the pictures around it are saved.
TEST_F(NoPictureMemory, TheBatchCountsItAsFailed) {
    const Result r = runFailing(
        folder,
        {"small.bmp", "large.bmp", "other.bmp", "--output-dir", "out", "-j", "1", "-v", "emboss"},
        kNoPicture);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("imageproc-cli: large.bmp: not enough memory\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("large.bmp: Processing completed"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("3 pictures: 2 saved, 0 refused, 1 failed"), std::string::npos) << r.err;
    EXPECT_TRUE(exists("out/small.bmp"));
    EXPECT_FALSE(exists("out/large.bmp"));
    EXPECT_TRUE(exists("out/other.bmp"));
}

// A filter run takes no memory of the picture's size: refusing a second such allocation, where a
// work surface would have come from, changes nothing.
TEST_F(NoPictureMemory, AFilterRunNeedsNoSecondPicture) {
    const Result r =
        runFailing(folder, {"large.bmp", "-o", "out.bmp", "smooth", "emboss"}, kNoSecondPicture);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(exists("out.bmp"));
}

// The lines of a run whose memory ran out: at least one, and every one saying so, never a
// codec's own words for it nor another problem made up.
void expectOnlyMemoryLines(const std::string& err) {
    const std::vector<std::string> said = lines(err);
    EXPECT_FALSE(said.empty()) << "failed without a word";
    for (const std::string& line : said) {
        EXPECT_TRUE(line.starts_with("imageproc-cli: ") && line.ends_with(": not enough memory"))
            << line;
    }
}

struct Sweep {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> outputs;  // what a run that succeeds leaves
};

// A whole run with one allocation refused ("*:N"), and with every one from it on refused
// ("*:N+", memory that stays exhausted), for every N from the program's first allocation (the
// command-line library's, made before main) to its last: malloc's, calloc's, realloc's, the
// aligned ones' and anonymous maps alike. Each run ends normally: saved, or with status 1 and
// "not enough memory" on standard error, never by a signal (the C library's abort when a thread
// cannot register its destructors among them) and never under another reason (the codecs' own
// words for their memory, "cut off", "zlib init error").
class NoMemoryAnywhere : public ::testing::TestWithParam<Sweep> {
protected:
    void SetUp() override {
        writePatternBitmap(folder.file("small.bmp"), 30, 20);
        writeFile(folder.file("pic.png"), encoded(patternPicture(30, 20), "png"));
        writeFile(folder.file("photo.jpg"), encoded(patternPicture(30, 20), "jpg"));
        std::vector<std::uint8_t> indices(30 * 20);
        for (std::size_t i = 0; i < indices.size(); ++i)
            indices[i] = static_cast<std::uint8_t>(i % 3);
        writeFile(folder.file("anim.gif"),
                  gifBytes(30, 20, {0xFF102030, 0xFFA0B0C0, 0xFF405060}, indices));
    }
    void check(const std::string& rule) {
        SCOPED_TRACE(rule);
        const Sweep& sweep = GetParam();
        for (const std::string& output : sweep.outputs)
            std::filesystem::remove(folder.file(output));
        const Result r = runFailing(folder, toArguments(sweep.arguments), rule.c_str());
        ASSERT_NE(r.status, -1) << "ended by a signal: " << r.err;
        if (r.status == 0) {
            for (const std::string& output : sweep.outputs)
                EXPECT_TRUE(exists(folder, output)) << output;
            return;
        }
        EXPECT_EQ(r.status, 1) << r.err;
        expectOnlyMemoryLines(r.err);
    }

    TempFolder folder;
};

TEST_P(NoMemoryAnywhere, EveryRunEndsWithTheMessageOrSucceeds) {
    // Past the run's last allocation, refusing from there on changes nothing: the sweep ends.
    constexpr int kBound = 20000;
    int n = 1;
    for (; n <= kBound; ++n) {
        check("*:" + std::to_string(n));
        const std::string rule = "*:" + std::to_string(n) + "+";
        check(rule);
        if (::testing::Test::HasFailure()) return;
        const Result r = runFailing(folder, toArguments(GetParam().arguments), rule.c_str());
        if (r.status == 0) break;
    }
    EXPECT_GT(n, 1) << "no allocation was refused: the preloaded allocator did nothing";
    EXPECT_LE(n, kBound) << "memory refused from every allocation on, and still saved";
}

INSTANTIATE_TEST_SUITE_P(
    Runs, NoMemoryAnywhere,
    ::testing::Values(Sweep{"Bitmap", {"small.bmp", "-o", "o.bmp", "smooth"}, {"o.bmp"}},
                      Sweep{"GifToPng", {"anim.gif", "-o", "o.png", "emboss"}, {"o.png"}},
                      Sweep{"PngToJpeg", {"pic.png", "-o", "o.jpg", "emboss"}, {"o.jpg"}},
                      Sweep{"JpegToPng", {"photo.jpg", "-o", "o.png", "smooth"}, {"o.png"}},
                      Sweep{"BatchOnThreeJobs",
                            {"small.bmp", "pic.png", "anim.gif", "photo.jpg", "--output-dir", "out",
                             "--format", "png", "-j", "3", "emboss"},
                            {"out/small.png", "out/pic.png", "out/anim.png", "out/photo.png"}}),
    [](const ::testing::TestParamInfo<Sweep>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace imageproc::testing
