// How a session's store comes to read as at a program start: zeroed when it is made (the
// desktop program), or cleared by the read-in, outside the picture only (the batch front end, and
// every restart of one).

#include <gtest/gtest.h>

#include <QFile>
#include <memory>
#include <ostream>
#include <string>

#include "commands/Commands.h"
#include "commands/Session.h"
#include "support/Program.h"

namespace imageproc::testing {
namespace {

// What a store holds at a record: the sizes Open Image leaves are checked separately.
::testing::AssertionResult sameStores(const ImgMod& actual, const ImgMod& expected) {
    for (int y = 0; y < kStoreSize; ++y) {
        for (int x = 0; x < kStoreSize; ++x) {
            const Rgb16 a = actual.PixelStore[y][x], e = expected.PixelStore[y][x];
            if (a != e) {
                return ::testing::AssertionFailure()
                       << "record (" << x << ", " << y << ") holds " << a.c[0] << ", " << a.c[1]
                       << ", " << a.c[2] << " instead of " << e.c[0] << ", " << e.c[1] << ", "
                       << e.c[2];
            }
        }
    }
    return ::testing::AssertionSuccess();
}

struct StoreCase {
    const char* name;
    Session::StoreStart start;
    bool restartBeforeSmall;  // between the larger picture (or the garbage) and the small one
    bool openLargeFirst;
    bool failedOpenBetween;  // a file that is no picture, after the restart
};
void PrintTo(const StoreCase& c, std::ostream* os) {
    *os << c.name;
}

class SessionStore : public ::testing::TestWithParam<StoreCase> {};

// A small picture after whatever the session held: with a restart, or in a session that clears
// at the read-in, every record is that of a program that opened only the small picture; without
// one, the desktop program's store keeps the larger picture's records outside the small one.
TEST_P(SessionStore, ReadsAsAfterAProgramStart) {
    const StoreCase& c = GetParam();
    Program files;  // for its folder
    const std::string large = files.file(patternPicture(90, 70, 7), "large.bmp");
    const std::string small = files.file(patternPicture(23, 17, 3), "small.bmp");
    const std::string notAPicture = files.folder.filePath("notes.txt").toStdString();
    {
        QFile notes(QString::fromStdString(notAPicture));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("no picture");
    }

    auto session = std::make_unique<Session>(c.start);
    EXPECT_EQ(session->imgMod.ImageWidth, 0);
    EXPECT_EQ(session->imgMod.FilterDivisor, 0);
    if (c.start == Session::StoreStart::ClearedAtReadIn) {
        // What memory taken again may hold: nothing of it may show.
        for (auto& row : session->imgMod.PixelStore)
            row.fill(Rgb16{{0x1234, -7, 0x777}});
    }
    RecordingHost host;
    if (c.openLargeFirst) {
        ASSERT_EQ(commands::OpenImageFile(host, *session, large).kind, Outcome::Kind::Done);
        session->imgMod.FilterDivisor = 5;
    }
    if (c.restartBeforeSmall) {
        session->restart();
        EXPECT_EQ(session->imgMod.FilterDivisor, 0);
    }
    if (c.failedOpenBetween) {
        ASSERT_EQ(commands::OpenImageFile(host, *session, notAPicture).kind, Outcome::Kind::Failed);
    }
    ASSERT_EQ(commands::OpenImageFile(host, *session, small).kind, Outcome::Kind::Done);

    Program reference;
    if (!c.restartBeforeSmall && c.openLargeFirst) reference.open(patternPicture(90, 70, 7));
    reference.open(patternPicture(23, 17, 3));
    EXPECT_TRUE(sameStores(session->imgMod, reference.img()));
    EXPECT_EQ(session->imgMod.ImageWidth, 23);
    EXPECT_EQ(session->imgMod.ImageHeight, 17);
}

// And back to the larger picture after a restart: the read-in writes all of it again.
TEST(SessionStoreRestart, ALargerPictureAfterASmallerOneIsWholeAgain) {
    Program files;
    const std::string large = files.file(patternPicture(90, 70, 7), "large.bmp");
    const std::string small = files.file(patternPicture(23, 17, 3), "small.bmp");
    auto session = std::make_unique<Session>(Session::StoreStart::ClearedAtReadIn);
    RecordingHost host;
    for (const std::string& path : {large, small, large}) {
        session->restart();
        ASSERT_EQ(commands::OpenImageFile(host, *session, path).kind, Outcome::Kind::Done);
    }
    Program reference;
    reference.open(patternPicture(90, 70, 7));
    EXPECT_TRUE(sameStores(session->imgMod, reference.img()));
}

using Start = Session::StoreStart;
INSTANTIATE_TEST_SUITE_P(
    Cases, SessionStore,
    ::testing::Values(
        StoreCase{"desktop_keeps_the_larger_picture", Start::Zeroed, false, true, false},
        StoreCase{"desktop_restarted", Start::Zeroed, true, true, false},
        StoreCase{"cleared_at_read_in_from_garbage", Start::ClearedAtReadIn, false, false, false},
        StoreCase{"cleared_at_read_in_restarted", Start::ClearedAtReadIn, true, true, false},
        StoreCase{"restarted_then_a_failed_open", Start::ClearedAtReadIn, true, true, true},
        StoreCase{"garbage_then_a_failed_open", Start::ClearedAtReadIn, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace imageproc::testing
