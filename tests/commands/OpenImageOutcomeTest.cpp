// How Open Image ends: too large, no picture, missing, a FIFO, no memory, cancelled; each with
// its outcome and the message shown.
#include <sys/stat.h>

#include <memory>
#include <new>
#include <ostream>
#include <vector>

#include "OpenImageTest.h"
#include "commands/Commands.h"
#include "support/PictureFiles.h"
#include "support/QtPixels.h"

namespace imageproc {
namespace {

using testing::gradientPicture;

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

}  // namespace
}  // namespace imageproc
