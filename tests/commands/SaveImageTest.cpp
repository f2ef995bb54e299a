#include <QDir>

#include "CommandTest.h"
#include "commands/Layout.h"
#include "platform/PictureFile.h"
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

// The proposed name is the opened file's: confirmed, it becomes a bitmap, whatever its name
// says. Save Image changes neither the state, nor the caption.
TEST_F(SaveImage, OverTheOpenedFileReplacesItWithABitmap) {
    const QImage picture = gradientPicture(40, 30);
    testing::writeFile(path("photo.jpg"), encoded(picture, "png"));
    open(path("photo.jpg"));
    const std::string caption = host.caption;
    save(host.commonDialog().FileName);

    EXPECT_EQ(host.dialogsShown.back().fileName, path("photo.jpg"));
    EXPECT_EQ(readFile(path("photo.jpg")).substr(0, 2), "BM");
    EXPECT_EQ(savedPicture(path("photo.jpg")), picture);
    EXPECT_EQ(host.caption, caption);
    EXPECT_EQ(img().ImageWidth, 40);
    EXPECT_EQ(host.commonDialog().FileName, path("photo.jpg"));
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
