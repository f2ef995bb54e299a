#include <QDir>
#include <filesystem>

#include "CommandTest.h"
#include "commands/Layout.h"
#include "platform/PictureFile.h"
#include "platform/picture/BmpEncoder.h"
#include "platform/picture/Encoders.h"
#include "platform/picture/PixelBuffer.h"
#include "support/FileSizeLimit.h"
#include "support/PictureFiles.h"
#include "support/QtPixels.h"

namespace imageproc {
namespace {

using testing::encoded;
using testing::gradientPicture;
using testing::readFile;

class SaveImage : public CommandTest {
protected:
    QImage savedPicture(const std::string& file) {
        return testing::loadedPicture(file).image.convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(SaveImage, BeforeAnyOpenWritesTheEmptyPictureBox) {
    EXPECT_EQ(save(path("empty.bmp")).kind, Outcome::Kind::Done);
    ASSERT_EQ(host.dialogsShown.size(), 1u);
    EXPECT_EQ(host.dialogsShown[0].kind, FileDialogBackend::Kind::Save);
    EXPECT_EQ(host.dialogsShown[0].fileName, "");
    EXPECT_EQ(host.dialogsShown[0].defaultExt, "*.BMP");

    QImage background(layout::kPicture1InnerWidth, layout::kPicture1InnerHeight,
                      QImage::Format_RGB32);
    background.fill(0xFFF0F0F0u);  // the picture box's grey
    EXPECT_EQ(savedPicture(path("empty.bmp")), background);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(SaveImage, AfterARefusedPictureWritesItAtItsFullSize) {
    const QImage large = gradientPicture(801, 12);
    open(bitmap("large.bmp", large));
    save(path("out.bmp"));
    EXPECT_EQ(savedPicture(path("out.bmp")), large);
}

// The extension says the format, through the writers the command line uses: the bytes are its
// encoders' for the same pixels (PNG, JPEG at its default quality), a bitmap for .bmp and for a
// name without an extension (which the dialog gives ".bmp"), in any case of the letters. A name
// of another extension is refused with a message and nothing is written.
TEST_F(SaveImage, ExtensionSaysTheFormat) {
    const QImage picture = gradientPicture(40, 30);
    open(bitmap("opened.bmp", picture));
    const PixelBuffer pixels = testing::pixelsOf(picture);
    const codecs::PixelView view{pixels.row(0), pixels.width(), pixels.height(),
                                 pixels.strideBytes()};
    const std::string bmp = bitmapFileBytes(pixels);
    const std::string png = codecs::encodePng(view).bytes;
    const std::string jpeg = codecs::encodeJpeg(view, codecs::kDefaultJpegQuality).bytes;
    const struct {
        const char* name;
        const std::string* bytes;  // null: refused
    } cases[] = {{"out.bmp", &bmp},     {"out.BMP", &bmp},       {"out", &bmp},
                 {"out.png", &png},     {"out.PNG", &png},       {"out.jpg", &jpeg},
                 {"out.jpeg", &jpeg},   {"out.JPG", &jpeg},      {"out.gif", nullptr},
                 {"out.tiff", nullptr}, {"out.png.txt", nullptr}};
    for (const auto& c : cases) {
        host.messages.clear();
        const Outcome saved = save(path(c.name));
        if (c.bytes) {
            EXPECT_EQ(saved.kind, Outcome::Kind::Done) << c.name;
            EXPECT_EQ(readFile(path(c.name)), *c.bytes) << c.name;
            EXPECT_TRUE(host.messages.empty()) << c.name;
        } else {
            EXPECT_EQ(saved.kind, Outcome::Kind::Refused) << c.name;
            EXPECT_FALSE(std::filesystem::exists(path(c.name))) << c.name;
            EXPECT_EQ(host.messages,
                      std::vector<std::string>{"Cannot write " + path(c.name) +
                                               ": its extension is none of .bmp, .png, .jpg "
                                               "and .jpeg"})
                << c.name;
        }
    }
    EXPECT_EQ(savedPicture(path("out.png")), picture);
}

// The dialog proposes the opened file's name where Save Image writes its format, so that
// accepting it writes that format for real (a JPEG for a .jpg, whatever the file held); else the
// name with ".bmp", and the opened file is left as it was. Save Image changes neither the state,
// nor the caption.
TEST_F(SaveImage, ProposedNameKeepsAFormatItWrites) {
    const QImage picture = gradientPicture(40, 30);
    testing::writeFile(path("photo.jpg"), encoded(picture, "png"));
    open(path("photo.jpg"));
    const std::string caption = host.caption;
    save(host.commonDialog().FileName);
    EXPECT_EQ(host.dialogsShown.back().fileName, path("photo.jpg"));
    EXPECT_EQ(readFile(path("photo.jpg")).substr(0, 3), "\xFF\xD8\xFF");
    EXPECT_EQ(host.caption, caption);
    EXPECT_EQ(img().ImageWidth, 40);
    EXPECT_EQ(host.commonDialog().FileName, path("photo.jpg"));

    const std::string gif = testing::gifBytes(2, 2, {0xFF000000u, 0xFFFFFFFFu}, {0, 1, 1, 0});
    testing::writeFile(path("anim.gif"), gif);
    open(path("anim.gif"));
    save(path("anim.bmp"));  // the proposal accepted
    EXPECT_EQ(host.dialogsShown.back().fileName, path("anim.bmp"));
    EXPECT_EQ(readFile(path("anim.gif")), gif);
    EXPECT_EQ(readFile(path("anim.bmp")).substr(0, 2), "BM");
}

TEST_F(SaveImage, CancelledWritesNothing) {
    const std::string file = bitmap("opened.bmp", gradientPicture(10, 10));
    open(file);
    const std::string before = readFile(file);
    EXPECT_EQ(save("").kind, Outcome::Kind::Cancelled);
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(host.commonDialog().FileName, file);
    EXPECT_EQ(QDir(QString::fromStdString(path(""))).entryList(QDir::Files).size(), 1);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(SaveImage, NextSaveProposesThePathSavedTo) {
    save(path("first.bmp"));
    save(path("second.bmp"));
    EXPECT_EQ(host.dialogsShown[1].fileName, path("first.bmp"));
    EXPECT_EQ(host.commonDialog().FileName, path("second.bmp"));
}

// The write fails: the user is told why, the existing file is whole, and the program goes on.
TEST_F(SaveImage, FailedWriteIsReportedAndKeepsTheOldFile) {
    open(bitmap("large.bmp", gradientPicture(300, 200)));
    testing::writeFile(path("old.bmp"), "the old file");
    Outcome failed;
    {
        const testing::FileSizeLimit limit(10000);
        ASSERT_TRUE(limit.set());
        failed = save(path("old.bmp"));
    }
    EXPECT_EQ(failed.kind, Outcome::Kind::Failed);
    EXPECT_EQ(failed.reason, "File too large");
    EXPECT_EQ(std::vector<std::string>{failed.message}, host.messages);

    EXPECT_EQ(host.messages,
              std::vector<std::string>{"Cannot write " + path("old.bmp") + ": File too large"});
    EXPECT_EQ(readFile(path("old.bmp")), "the old file");

    save(path("next.bmp"));
    EXPECT_EQ(savedPicture(path("next.bmp")).size(), QSize(300, 200));
}

TEST_F(SaveImage, FolderThatDoesNotExistIsReported) {
    const Outcome failed = save(path("missing/out.bmp"));
    EXPECT_EQ(failed.kind, Outcome::Kind::Failed);
    EXPECT_EQ(failed.reason, "No such file or directory");
    EXPECT_EQ(std::vector<std::string>{failed.message}, host.messages);
    EXPECT_EQ(host.messages, std::vector<std::string>{"Cannot write " + path("missing/out.bmp") +
                                                      ": No such file or directory"});
}

}  // namespace
}  // namespace imageproc
