// Save Filter in the custom filter dialog: the file it writes, its refusals and failures, and
// what loads back.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "CustomDialog.h"
#include "support/FilterFiles.h"

namespace imageproc {
namespace {

using testing::RecordingHost;
using testing::TempFolder;

TEST_F(CustomDialog, SaveAfterTheFirstShowingWritesThe124ByteFile) {
    const std::string path = folder.file("first.FLR");
    EXPECT_EQ(save(path).kind, Outcome::Kind::Done);

    std::array<std::string, 25> weights;
    for (int index : kInner)
        weights[index] = "1";
    const std::string expected =
        testing::filterFileBytes(testing::filterFields("3", "9", "0", weights));
    EXPECT_EQ(expected.size(), 124u);
    EXPECT_EQ(TempFolder::read(path), expected);
    EXPECT_EQ(dialog().caption(), "first.FLR");
    EXPECT_EQ(eventsFrom(0, "dialog:"), std::vector<std::string>{"dialog:save"});
    EXPECT_EQ(dialog().CommonDialog1.Filter, "Custom Filters|*.FLR");
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(CustomDialog, CancelledFileDialogsChangeNothing) {
    CustomFilterModel& d = dialog();
    d.Text2 = "4";
    EXPECT_EQ(d.FileSave_Click().kind, Outcome::Kind::Cancelled);
    EXPECT_EQ(d.FileLoad_Click().kind, Outcome::Kind::Cancelled);
    EXPECT_EQ(d.caption(), "Custom Filter");
    EXPECT_EQ(d.Text2, "4");
    EXPECT_TRUE(d.Option1());
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(folder.empty());
}

struct UnsavableCase {
    const char* name;
    int box;  // as in RefusalCase
    std::string text;
    const char* message;
};
void PrintTo(const UnsavableCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveRefusal : public CustomDialog, public ::testing::WithParamInterface<UnsavableCase> {};

TEST_P(SaveRefusal, NamesTheBoxAndWritesNothing) {
    CustomFilterModel& d = dialog();
    const UnsavableCase& c = GetParam();
    (c.box < 25 ? d.Text1[c.box] : (c.box == 25 ? d.Text2 : d.Text3)) = c.text;
    EXPECT_EQ(save(folder.file("x.FLR")).kind, Outcome::Kind::Failed);
    EXPECT_EQ(host.messages, std::vector<std::string>{c.message});
    EXPECT_TRUE(eventsFrom(0, "dialog:").empty());  // not even asked for a name
    EXPECT_TRUE(folder.empty());
    EXPECT_EQ(d.caption(), "Custom Filter");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveRefusal,
    ::testing::Values(UnsavableCase{"quote_in_a_weight", 7, "1\"",
                                    "The weight in row 2, column 3 holds a double quote, which a "
                                    "filter file cannot keep. Nothing was saved."},
                      UnsavableCase{"line_break_in_the_bias", 26, "1\n2",
                                    "Bias holds a line break, which a filter file cannot keep. "
                                    "Nothing was saved."},
                      UnsavableCase{"nul_in_the_divisor", 25, std::string("9\0", 2),
                                    "Divide holds a NUL byte, which a filter file cannot keep. "
                                    "Nothing was saved."},
                      UnsavableCase{"latin1_in_a_weight", 0, "\xb5",
                                    "The weight in row 1, column 1 holds bytes that are not UTF-8 "
                                    "text, which a filter file cannot keep. Nothing was saved."}),
    [](const ::testing::TestParamInfo<UnsavableCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(CustomDialog, FailedSaveSaysWhyAndShowsTheChosenTitle) {
    EXPECT_EQ(save(folder.file("missing/x.FLR")).kind, Outcome::Kind::Failed);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_TRUE(host.messages[0].starts_with("Cannot write "));
    EXPECT_NE(host.messages[0].find("No such file or directory"), std::string::npos);
    EXPECT_EQ(dialog().caption(), "x.FLR");
}

TEST_F(CustomDialog, FiveByFiveSwitchedToThreeSavesThreeWithTheRingAndLoadsItBackHidden) {
    CustomFilterModel& d = dialog();
    d.chooseOption2();
    for (int index : CustomFilterModel::outerRing())
        d.Text1[index] = "r" + std::to_string(index);
    d.chooseOption1();
    const std::string path = folder.file("ring.FLR");
    ASSERT_EQ(save(path).kind, Outcome::Kind::Done);
    EXPECT_TRUE(
        TempFolder::read(path).starts_with(testing::filterFileBytes({"3", "9", "0", "r0"})));

    RecordingHost other;
    CustomFilterModel& fresh = other.customFilterModel(img);
    fresh.chooseOption2();
    other.dialogAnswers.push_back(path);
    ASSERT_EQ(fresh.FileLoad_Click().kind, Outcome::Kind::Done);
    EXPECT_TRUE(fresh.Option1());
    for (int index : CustomFilterModel::outerRing()) {
        EXPECT_FALSE(fresh.boxVisible(index));
        EXPECT_EQ(fresh.Text1[index], "r" + std::to_string(index));
    }
}

// Every set of texts Save Filter writes loads back into a fresh dialog unchanged.
TEST_F(CustomDialog, EverySavedFilterLoadsBackTextForText) {
    std::mt19937 random(99);
    // Characters, not bytes: a filter file is UTF-8 text.
    const std::vector<std::string> alphabet{" ", ",", "\t",       ".",           "-", "+",
                                            "e", "0", "1",        "5",           "9", "x",
                                            ";", "'", "\xc3\xa9", "\xe2\x82\xac"};
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<std::size_t> length(0, 8);
    const auto randomText = [&] {
        std::string text;
        for (std::size_t n = length(random); n > 0; --n)
            text += alphabet[pick(random)];
        return text;
    };
    const std::string path = folder.file("p.FLR");
    for (int trial = 0; trial < 200; ++trial) {
        CustomFilterModel& d = dialog();
        for (std::string& text : d.Text1)
            text = randomText();
        d.Text2 = randomText();
        d.Text3 = randomText();
        trial % 2 ? d.chooseOption1() : d.chooseOption2();
        ASSERT_EQ(save(path).kind, Outcome::Kind::Done);

        RecordingHost other;
        CustomFilterModel& fresh = other.customFilterModel(img);
        other.dialogAnswers.push_back(path);
        ASSERT_EQ(fresh.FileLoad_Click().kind, Outcome::Kind::Done);
        ASSERT_EQ(fresh.texts(), d.texts());
    }
}

}  // namespace
}  // namespace imageproc
