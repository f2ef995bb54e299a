#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <new>
#include <ostream>
#include <utility>
#include <vector>

#include "CommandTest.h"
#include "commands/Commands.h"
#include "platform/gdi.h"
#include "support/PictureFiles.h"
#include "support/QtPixels.h"

namespace imageproc {
namespace {

using testing::gradientPicture;
using Kind = FileDialogBackend::Kind;

constexpr Rgb16 kZero{{0, 0, 0}};

class OpenImage : public CommandTest {
protected:
    // The events after the dialog, without the per-row ones.
    std::vector<std::string> frameEvents() const {
        std::vector<std::string> frame;
        for (const std::string& e : host.events) {
            if (e != "pump" && e.rfind("progress:", 0) != 0) frame.push_back(e);
        }
        return frame;
    }
};

TEST_F(OpenImage, ReadsIn800x800PixelByPixel) {
    const QImage picture = gradientPicture(800, 800);
    open(bitmap("big picture.bmp", picture));

    EXPECT_EQ(img().ImageWidth, 800);
    EXPECT_EQ(img().ImageHeight, 800);
    EXPECT_TRUE(storeHolds(img(), picture, {0, 0, 800, 800}));
    // Column 800 and row 800 are never written.
    EXPECT_TRUE(storeIs(img(), kZero, {800, 0, 1, 801}));
    EXPECT_TRUE(storeIs(img(), kZero, {0, 800, 801, 1}));
    EXPECT_EQ(host.caption, "big picture.bmp    (800, 800)");
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(frameEvents(),
              (std::vector<std::string>{"dialog:open", "repaint", "fit", "show:Reading pixels",
                                        "hide", "caption:big picture.bmp    (800, 800)"}));
}

TEST_F(OpenImage, PreparesTheDialogAndKeepsTheChoice) {
    const std::string file = bitmap("p.bmp", gradientPicture(3, 3));
    host.commonDialog().FileName = "left over";
    open(file);
    ASSERT_EQ(host.dialogsShown.size(), 1u);
    EXPECT_EQ(host.dialogsShown[0].kind, Kind::Open);
    EXPECT_EQ(host.dialogsShown[0].initDir, "/program/folder");
    EXPECT_EQ(host.dialogsShown[0].fileName, "");
    EXPECT_EQ(host.dialogsShown[0].filter, "Images|*.GIF;*.BMP;*.JPG|All Files|*.*");
    EXPECT_EQ(host.commonDialog().FileName, file);
}

// After every row: its progress value, then one pump; never once per pixel.
TEST_F(OpenImage, SetsTheBarAndPumpsOncePerRow) {
    open(bitmap("p.bmp", gradientPicture(7, 5)));
    EXPECT_EQ(host.progressValues, (std::vector<float>{0, 25, 50, 75, 100}));
    EXPECT_EQ(host.pumps, 5);
    const auto first = std::find(host.events.begin(), host.events.end(), "show:Reading pixels");
    ASSERT_NE(first, host.events.end());
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(first[1 + 2 * row].rfind("progress:", 0), 0u);
        EXPECT_EQ(first[2 + 2 * row], "pump");
    }
    EXPECT_EQ(first[11], "hide");
}

struct ThinCase {
    const char* name;
    int width, height;
    std::vector<float> progress;
};
void PrintTo(const ThinCase& c, std::ostream* os) {
    *os << c.name;
}

class ThinPicture : public OpenImage, public ::testing::WithParamInterface<ThinCase> {};

TEST_P(ThinPicture, IsReadInRowByRow) {
    const ThinCase c = GetParam();
    const QImage picture = gradientPicture(c.width, c.height);
    open(bitmap("thin.bmp", picture));
    EXPECT_EQ(img().ImageWidth, c.width);
    EXPECT_EQ(img().ImageHeight, c.height);
    EXPECT_TRUE(storeHolds(img(), picture, {0, 0, c.width, c.height}));
    EXPECT_TRUE(storeIs(img(), kZero, {c.width, 0, 1, c.height}));
    EXPECT_EQ(host.progressValues, c.progress);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThinPicture,
    ::testing::Values(ThinCase{"one_pixel_wide", 1, 4, {0.0f, 100.0f / 3, 200.0f / 3, 100}},
                      ThinCase{"two_pixels_high", 6, 2, {0, 100}},
                      // A one-row picture has no divisor: its one row counts as done.
                      ThinCase{"one_row", 6, 1, {100}}, ThinCase{"one_pixel", 1, 1, {100}}),
    [](const auto& info) { return std::string(info.param.name); });

struct TooLargeCase {
    int width, height;
};
void PrintTo(const TooLargeCase& c, std::ostream* os) {
    *os << c.width << " x " << c.height;
}

class TooLarge : public OpenImage, public ::testing::WithParamInterface<TooLargeCase> {};

// The refused picture is shown at its full size, the sizes are 0, and the window, the caption
// and the store are those of before.
TEST_P(TooLarge, IsRefusedWithTheMessage) {
    const QImage first = gradientPicture(30, 20);
    open(bitmap("first.bmp", first));
    host.events.clear();
    const QImage large = gradientPicture(GetParam().width, GetParam().height);
    open(bitmap("large.bmp", large));

    EXPECT_EQ(host.messages,
              std::vector<std::string>{
                  "Image too large to process. Please try loading a smaller image."});
    EXPECT_EQ(img().ImageWidth, 0);
    EXPECT_EQ(img().ImageHeight, 0);
    EXPECT_EQ(testing::imageOf(host.picture().pixels()), large);
    EXPECT_EQ(host.caption, "first.bmp    (30, 20)");
    EXPECT_EQ(host.count("fit"), 0);
    EXPECT_EQ(host.count("show:Reading pixels"), 0);
    EXPECT_TRUE(storeHolds(img(), first, {0, 0, 30, 20}));
    EXPECT_TRUE(storeIs(img(), kZero, {30, 0, 771, 801}));
}

INSTANTIATE_TEST_SUITE_P(Sizes, TooLarge,
                         ::testing::Values(TooLargeCase{801, 10}, TooLargeCase{10, 801},
                                           TooLargeCase{2000, 1}));

struct OutcomeCase {
    const char* name;
    std::string (*file)(OpenImage& test);  // what the dialog returns
    Outcome::Kind kind;
};
void PrintTo(const OutcomeCase& c, std::ostream* os) {
    *os << c.name;
}

class OpenOutcomes : public OpenImage, public ::testing::WithParamInterface<OutcomeCase> {
public:
    std::string picture(int width, int height) {
        return bitmap("p.bmp", gradientPicture(width, height));
    }
    std::string text() {
        testing::writeFile(path("notes.txt"), "not a picture");
        return path("notes.txt");
    }
    std::string missing() { return path("nowhere.bmp"); }
    // With no writer: the desktop program must refuse it rather than wait for one.
    std::string fifo() {
        ::mkfifo(path("pipe.bmp").c_str(), 0600);
        return path("pipe.bmp");
    }
};

// The outcome says how the command ended, and its message is the one the user was shown.
TEST_P(OpenOutcomes, SaysHowTheCommandEndedWithTheMessageShown) {
    const Outcome outcome = open(GetParam().file(*this));
    EXPECT_EQ(outcome.kind, GetParam().kind);
    const bool told =
        outcome.kind == Outcome::Kind::Refused || outcome.kind == Outcome::Kind::Failed;
    ASSERT_EQ(host.messages.size(), told ? 1u : 0u);
    EXPECT_EQ(outcome.message, told ? host.messages[0] : "");
    EXPECT_EQ(outcome.reason, outcome.message);
    if (told) {
        EXPECT_FALSE(outcome.message.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenOutcomes,
    ::testing::Values(
        OutcomeCase{"cancelled", [](OpenImage&) { return std::string(); },
                    Outcome::Kind::Cancelled},
        OutcomeCase{"read_in",
                    [](OpenImage& t) { return static_cast<OpenOutcomes&>(t).picture(5, 4); },
                    Outcome::Kind::Done},
        OutcomeCase{"too_large",
                    [](OpenImage& t) { return static_cast<OpenOutcomes&>(t).picture(801, 3); },
                    Outcome::Kind::Refused},
        OutcomeCase{"not_a_picture",
                    [](OpenImage& t) { return static_cast<OpenOutcomes&>(t).text(); },
                    Outcome::Kind::Failed},
        OutcomeCase{"missing", [](OpenImage& t) { return static_cast<OpenOutcomes&>(t).missing(); },
                    Outcome::Kind::Failed},
        OutcomeCase{"fifo", [](OpenImage& t) { return static_cast<OpenOutcomes&>(t).fifo(); },
                    Outcome::Kind::Failed}),
    [](const auto& info) { return std::string(info.param.name); });

// With the batch front end's options a picture wider than 800 is refused from its header,
// undecoded: the message and the sizes as for any too-large picture, and Picture1 untouched,
// since there is nothing it could show.
TEST_F(OpenImage, TooLargeFromTheHeaderIsRefusedWithoutTakingThePicture) {
    const QImage first = gradientPicture(30, 20);
    open(bitmap("first.bmp", first));
    host.events.clear();
    host.loadOptions.readStreams = true;
    host.loadOptions.limits.maxSide = 800;

    const Outcome outcome = open(bitmap("wide.bmp", gradientPicture(801, 3)));
    EXPECT_EQ(outcome.kind, Outcome::Kind::Refused);
    EXPECT_EQ(host.events,
              (std::vector<std::string>{"dialog:open",
                                        "message:Image too large to process. Please try loading a "
                                        "smaller image."}));
    EXPECT_EQ(img().ImageWidth, 0);
    EXPECT_EQ(img().ImageHeight, 0);
    EXPECT_EQ(testing::imageOf(host.picture().pixels()), first);
}

// Picture1 takes the decoded pixels by exchange with the session's spare buffer: once both are
// large enough, opening pictures takes no fresh pixel memory, and each shows its own pixels.
TEST_F(OpenImage, TakesThePictureWithoutCopyingOrAllocating) {
    const QImage a = gradientPicture(60, 50);
    const QImage b = gradientPicture(40, 55);
    const std::string aFile = bitmap("a.bmp", a);
    const std::string bFile = bitmap("b.bmp", b);
    open(aFile);
    open(bFile);
    const std::uint64_t before = PixelBuffer::allocationCount();
    for (const auto& [file, expected] :
         {std::pair{aFile, a}, std::pair{bFile, b}, std::pair{aFile, a}}) {
        open(file);
        EXPECT_EQ(testing::imageOf(host.picture().pixels()), expected) << file;
    }
    EXPECT_EQ(PixelBuffer::allocationCount(), before);
}

// A host whose loader's memory runs out.
class StarvedHost : public testing::RecordingHost {
public:
    LoadOptions pictureLoadOptions() override { throw std::bad_alloc(); }
};

TEST(OpenImageMemory, APictureThatCannotGetItsMemoryIsRefusedWithNotEnoughMemory) {
    StarvedHost host;
    auto session = std::make_unique<Session>();
    session->imgMod.ImageWidth = 30;
    host.dialogAnswers.push_back("/any/picture.bmp");
    const Outcome outcome = commands::FileOpen(host, *session);
    EXPECT_EQ(outcome.kind, Outcome::Kind::Failed);
    EXPECT_EQ(outcome.message, "not enough memory");
    EXPECT_EQ(host.messages, std::vector<std::string>{"not enough memory"});
    EXPECT_EQ(session->imgMod.ImageWidth, 0);
}

TEST_F(OpenImage, FileThatIsNoPictureKeepsThePictureAndTheCaption) {
    const QImage first = gradientPicture(30, 20);
    open(bitmap("first.bmp", first));
    testing::writeFile(path("notes.txt"), "not a picture");
    open(path("notes.txt"));

    const std::string reason = testing::loadedPicture(path("notes.txt")).error;
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(host.messages, std::vector<std::string>{reason});
    EXPECT_EQ(img().ImageWidth, 0);
    EXPECT_EQ(img().ImageHeight, 0);
    EXPECT_EQ(testing::imageOf(host.picture().pixels()), first);
    EXPECT_EQ(host.caption, "first.bmp    (30, 20)");
    EXPECT_TRUE(storeHolds(img(), first, {0, 0, 30, 20}));
}

TEST_F(OpenImage, CancelChangesOnlyTheFileName) {
    const QImage first = gradientPicture(30, 20);
    open(bitmap("first.bmp", first));
    host.events.clear();
    open("");

    EXPECT_EQ(host.events, std::vector<std::string>{"dialog:open"});
    EXPECT_EQ(host.commonDialog().FileName, "");
    EXPECT_EQ(img().ImageWidth, 30);
    EXPECT_EQ(img().ImageHeight, 20);
    EXPECT_EQ(testing::imageOf(host.picture().pixels()), first);
    EXPECT_EQ(host.caption, "first.bmp    (30, 20)");
    EXPECT_TRUE(storeHolds(img(), first, {0, 0, 30, 20}));
}

// The store is never cleared: what the larger picture left outside the smaller one stays.
TEST_F(OpenImage, SmallerPictureAfterALargerOneKeepsTheLargerOnesRecords) {
    const QImage large = gradientPicture(80, 60);
    QImage small(64, 48, QImage::Format_RGB32);
    small.fill(qRgb(10, 20, 30));
    open(bitmap("large.bmp", large));
    open(bitmap("small.bmp", small));

    EXPECT_EQ(img().ImageWidth, 64);
    EXPECT_EQ(img().ImageHeight, 48);
    EXPECT_TRUE(storeHolds(img(), small, {0, 0, 64, 48}));
    EXPECT_TRUE(storeHolds(img(), large, {64, 0, 16, 60}));
    EXPECT_TRUE(storeHolds(img(), large, {0, 48, 80, 12}));
    EXPECT_TRUE(storeIs(img(), kZero, {80, 0, 721, 801}));
    EXPECT_TRUE(storeIs(img(), kZero, {0, 60, 801, 741}));
    EXPECT_EQ(host.caption, "small.bmp    (64, 48)");
}

// A smaller picture opened inside the pump applies to the rest of the interrupted read-in: its
// rows past the new picture read as "no pixel", and nothing is read or written out of bounds.
TEST_F(OpenImage, PictureOpenedDuringTheReadInAppliesToItsRest) {
    const QImage first = gradientPicture(50, 40);
    const QImage nested = gradientPicture(20, 10);
    const std::string firstFile = bitmap("first.bmp", first);
    const std::string nestedFile = bitmap("nested.bmp", nested);
    host.onPump = [&](int pump) {
        if (pump == 5) open(nestedFile);
    };
    open(firstFile);

    EXPECT_EQ(img().ImageWidth, 20);
    EXPECT_EQ(img().ImageHeight, 10);
    // Rows 0 to 4 of the first picture, then the nested read-in's rows 0 to 9 over them.
    EXPECT_TRUE(storeHolds(img(), nested, {0, 0, 20, 10}));
    EXPECT_TRUE(storeHolds(img(), first, {20, 0, 30, 5}));
    // Rows 10 to 39 went on over the nested picture's 20 columns.
    EXPECT_TRUE(storeIs(img(), Rgb16{{-1, -1, 255}}, {0, 10, 20, 30}));
    EXPECT_TRUE(storeIs(img(), kZero, {20, 5, 781, 796}));
    for (float value : host.progressValues) {
        EXPECT_GE(value, 0.0f);
        EXPECT_LE(value, 100.0f);
    }
    EXPECT_EQ(host.caption, "nested.bmp    (20, 10)");
}

// A file named by its path takes every step a dialog choice takes after the dialog: the same
// record, messages, caption, picture and store, and a dialog that Save Image finds as after the
// choice. The dialog's side runs on the fixture's host, the named side on its own.
enum class NamedFileCase { Picture, TooLarge, NoPicture, Missing };
void PrintTo(NamedFileCase c, std::ostream* os) {
    *os << static_cast<int>(c);
}

class NamedFile : public OpenImage, public ::testing::WithParamInterface<NamedFileCase> {
protected:
    std::string makeFile() {
        switch (GetParam()) {
            case NamedFileCase::Picture:
                return bitmap("a b.bmp", gradientPicture(9, 4));
            case NamedFileCase::TooLarge:
                return bitmap("wide.bmp", gradientPicture(801, 3));
            case NamedFileCase::NoPicture:
                testing::writeFile(path("notes.txt"), "not a picture");
                return path("notes.txt");
            case NamedFileCase::Missing:
                return path("gone.bmp");
        }
        return {};
    }

    testing::RecordingHost namedHost;
    std::unique_ptr<Session> namedSession = std::make_unique<Session>();
};

TEST_P(NamedFile, OpensAsTheDialogsChoice) {
    const std::string before = bitmap("before.bmp", gradientPicture(7, 5));
    const std::string file = makeFile();
    open(before);
    namedHost.dialogAnswers.push_back(before);
    commands::FileOpen(namedHost, *namedSession);
    host.events.clear();
    namedHost.events.clear();
    const Outcome chosen = open(file);
    const Outcome named = commands::OpenImageFile(namedHost, *namedSession, file);
    EXPECT_EQ(named.kind, chosen.kind);
    EXPECT_EQ(named.message, chosen.message);
    EXPECT_EQ(named.reason, chosen.reason);

    std::vector<std::string> expected = host.events;
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(expected.front(), "dialog:open");
    expected.erase(expected.begin());
    EXPECT_EQ(namedHost.events, expected);
    EXPECT_EQ(namedHost.messages, host.messages);
    EXPECT_EQ(namedHost.progressValues, host.progressValues);
    EXPECT_EQ(namedHost.caption, host.caption);
    EXPECT_EQ(testing::imageOf(namedHost.picture().pixels()),
              testing::imageOf(host.picture().pixels()));
    const ImgMod& namedImg = namedSession->imgMod;
    EXPECT_EQ(namedImg.ImageWidth, img().ImageWidth);
    EXPECT_EQ(namedImg.ImageHeight, img().ImageHeight);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(namedImg.PixelStore[y][x], img().PixelStore[y][x]) << x << ", " << y;
    }

    const CommonDialog& dialog = namedHost.commonDialog();
    EXPECT_EQ(dialog.FileName, file);
    EXPECT_EQ(dialog.FileTitle(), host.commonDialog().FileTitle());
    EXPECT_EQ(dialog.InitDir, "/program/folder");
    EXPECT_EQ(dialog.Filter, "Images|*.GIF;*.BMP;*.JPG|All Files|*.*");
    EXPECT_FALSE(dialog.Cancelled());
}

std::string namedFileCaseName(const ::testing::TestParamInfo<NamedFileCase>& info) {
    constexpr const char* kNames[] = {"picture", "too_large", "no_picture", "missing"};
    return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Files, NamedFile,
                         ::testing::Values(NamedFileCase::Picture, NamedFileCase::TooLarge,
                                           NamedFileCase::NoPicture, NamedFileCase::Missing),
                         namedFileCaseName);

}  // namespace
}  // namespace imageproc
