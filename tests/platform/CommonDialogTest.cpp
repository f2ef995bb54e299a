#include <gtest/gtest.h>

#include <QStringList>
#include <ostream>
#include <string>

#include "platform/CommonDialog.h"
#include "platform/widgets/FileDialog.h"
#include "support/RecordingHost.h"

namespace imageproc {
namespace {

struct FilterCase {
    const char* filter;
    QStringList nameFilters;
};
void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << '"' << c.filter << '"';
}

class FilterTranslation : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterTranslation, GivesOneNameFilterPerPair) {
    testing::RecordingHost host;
    host.commonDialog().Filter = GetParam().filter;
    EXPECT_EQ(nameFilters(host.commonDialog()), GetParam().nameFilters);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilterTranslation,
    ::testing::Values(
        // "*.*" means every file, names without a dot too.
        FilterCase{"Images|*.GIF;*.BMP;*.JPG|All Files|*.*",
                   {"Images (*.GIF *.BMP *.JPG)", "All Files (*)"}},
        FilterCase{"Filter Files (*.flr)|*.flr", {"Filter Files (*.flr) (*.flr)"}},
        FilterCase{"Text| *.txt ; *.log ;|Any|*", {"Text (*.txt *.log)", "Any (*)"}},
        FilterCase{"Pictures|*.bmp|Dangling", {"Pictures (*.bmp)"}},  // a pair without pattern
        FilterCase{"", {}}));

struct SuffixCase {
    const char* defaultExt;
    const char* suffix;
};
void PrintTo(const SuffixCase& c, std::ostream* os) {
    *os << '"' << c.defaultExt << "\" -> \"" << c.suffix << '"';
}

class DefaultSuffix : public ::testing::TestWithParam<SuffixCase> {};

TEST_P(DefaultSuffix, IsTheExtensionWithoutItsWildcard) {
    testing::RecordingHost host;
    host.commonDialog().DefaultExt = GetParam().defaultExt;
    EXPECT_EQ(host.commonDialog().defaultSuffix(), GetParam().suffix);
}

INSTANTIATE_TEST_SUITE_P(Cases, DefaultSuffix,
                         ::testing::Values(SuffixCase{"*.BMP", "bmp"}, SuffixCase{"BMP", "bmp"},
                                           SuffixCase{".bmp", "bmp"}, SuffixCase{"", ""},
                                           SuffixCase{"*.*", ""}, SuffixCase{"*.b?p", ""}));

using Kind = FileDialogBackend::Kind;

TEST(CommonDialog, ChoosingGivesThePathAndTheTitle) {
    testing::RecordingHost host;
    CommonDialog& dialog = host.commonDialog();
    host.dialogAnswers = {"/pictures/holiday photo.JPG"};
    dialog.setAction(1);
    EXPECT_FALSE(dialog.Cancelled());
    EXPECT_EQ(dialog.FileName, "/pictures/holiday photo.JPG");
    EXPECT_EQ(dialog.FileTitle(), "holiday photo.JPG");
}

// What one use sets or chooses is still there for the next; a cancel keeps the name.
TEST(CommonDialog, PropertiesKeepTheirValuesFromOneUseToTheNext) {
    testing::RecordingHost host;
    CommonDialog& dialog = host.commonDialog();
    dialog.InitDir = "/start";
    dialog.Filter = "Images|*.BMP";
    host.dialogAnswers = {"/start/a.bmp", ""};
    dialog.setAction(1);
    dialog.DefaultExt = "*.BMP";
    dialog.setAction(2);

    ASSERT_EQ(host.dialogsShown.size(), 2u);
    const auto& save = host.dialogsShown[1];
    EXPECT_EQ(save.kind, Kind::Save);
    EXPECT_EQ(save.initDir, "/start");
    EXPECT_EQ(save.filter, "Images|*.BMP");
    EXPECT_EQ(save.fileName, "/start/a.bmp");
    EXPECT_EQ(save.defaultExt, "*.BMP");
    EXPECT_TRUE(dialog.Cancelled());
    EXPECT_EQ(dialog.FileName, "/start/a.bmp");
    EXPECT_EQ(dialog.FileTitle(), "a.bmp");
}

TEST(CommonDialog, ActionsAndShowsPickTheDialog) {
    testing::RecordingHost host;
    CommonDialog& dialog = host.commonDialog();
    dialog.setAction(1);
    dialog.setAction(2);
    dialog.setAction(0);  // no dialog
    dialog.ShowOpen();
    dialog.ShowSave();
    ASSERT_EQ(host.dialogsShown.size(), 4u);
    EXPECT_EQ(host.dialogsShown[0].kind, Kind::Open);
    EXPECT_EQ(host.dialogsShown[1].kind, Kind::Save);
    EXPECT_EQ(host.dialogsShown[2].kind, Kind::Open);
    EXPECT_EQ(host.dialogsShown[3].kind, Kind::Save);
}

}  // namespace
}  // namespace imageproc
