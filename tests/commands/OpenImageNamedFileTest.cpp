// Open Image of a file named by its path, as the command line and a drop do.
#include <memory>
#include <ostream>
#include <vector>

#include "OpenImageTest.h"
#include "commands/Commands.h"
#include "platform/CommonDialog.h"
#include "support/PictureFiles.h"
#include "support/QtPixels.h"

namespace imageproc {
namespace {

using testing::gradientPicture;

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
    EXPECT_EQ(named.reason, chosen.reason);
    // What cannot be loaded is named in its message: no dialog showed which file it was.
    std::vector<std::string> messages = host.messages;
    if (chosen.kind == Outcome::Kind::Failed) {
        ASSERT_EQ(messages.size(), 1u);
        messages[0] = "Cannot open " + file + ": " + messages[0];
        EXPECT_EQ(named.message, messages[0]);
    } else {
        EXPECT_EQ(named.message, chosen.message);
    }

    std::vector<std::string> expected = host.events;
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(expected.front(), "dialog:open");
    expected.erase(expected.begin());
    for (std::string& event : expected) {
        if (!messages.empty() && event == "message:" + host.messages[0])
            event = "message:" + messages[0];
    }
    EXPECT_EQ(namedHost.events, expected);
    EXPECT_EQ(namedHost.messages, messages);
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
