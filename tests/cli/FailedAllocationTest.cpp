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
#include <filesystem>
#include <string>

#include "CliRun.h"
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

// Any one allocation of a whole run refused in turn, from the program's first on: the command-line
// library's, made before main, included. Each run ends normally, saved or with the message and
// status 1, and never by a signal.
TEST(NoMemoryAnywhere, EveryRunEndsWithAMessageOrSucceeds) {
    TempFolder folder;
    writePatternBitmap(folder.file("small.bmp"), 30, 20);
    int refused = 0;
    for (int n = 1; n <= 60; ++n) {
        const std::string rule = "*:" + std::to_string(n);
        SCOPED_TRACE(rule);
        std::filesystem::remove(folder.file("out.bmp"));
        const Result r = runFailing(folder, {"small.bmp", "-o", "out.bmp", "smooth"}, rule.c_str());
        ASSERT_NE(r.status, -1) << "ended by a signal";
        if (r.status == 0) {
            EXPECT_TRUE(exists(folder, "out.bmp"));
        } else {
            ++refused;
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("not enough memory\n"), std::string::npos) << r.err;
            EXPECT_FALSE(exists(folder, "out.bmp"));
        }
    }
    EXPECT_GT(refused, 0) << "no allocation was refused: the preloaded allocator did nothing";
}

}  // namespace
}  // namespace imageproc::testing
