// Load Filter in the custom filter dialog: the size it chooses, short, long and broken files.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "CustomDialog.h"
#include "support/FilterFiles.h"

namespace imageproc {
namespace {

using testing::TempFolder;

struct SizeCase {
    const char* field;
    bool threeByThree;
};
void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << '"' << c.field << '"';
}

class LoadSize : public CustomDialog, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(LoadSize, ChoosesThreeByThreeOnlyForTheNumberThree) {
    CustomFilterModel& d = dialog();
    GetParam().threeByThree ? d.chooseOption2() : d.chooseOption1();
    std::vector<std::string> fields(28, "1");
    fields[0] = GetParam().field;
    ASSERT_EQ(load(filterFile(fields, "size.FLR")).kind, Outcome::Kind::Done);
    EXPECT_EQ(d.Option1(), GetParam().threeByThree);
    for (int index : CustomFilterModel::outerRing())
        EXPECT_EQ(d.boxVisible(index), !GetParam().threeByThree);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadSize,
                         ::testing::Values(SizeCase{"3", true}, SizeCase{" 3 ", true},
                                           SizeCase{"3.0", true}, SizeCase{"5", false},
                                           SizeCase{"7", false}, SizeCase{"4", false},
                                           SizeCase{"0", false}, SizeCase{"-3", false},
                                           SizeCase{"3abc", true}));

TEST_F(CustomDialog, TwoFieldsChooseTheSizeAndLeaveEveryTextWithAMessage) {
    CustomFilterModel& d = dialog();
    const filterfile::FilterTexts before = d.texts();
    const Outcome loaded = load(filterFile({"5", "2"}, "two.FLR"));
    EXPECT_EQ(loaded.kind, Outcome::Kind::Done);
    EXPECT_FALSE(d.Option1());
    EXPECT_EQ(d.Text2, before.divisor);
    EXPECT_EQ(d.Text3, before.bias);
    EXPECT_EQ(d.Text1, before.weights);
    EXPECT_EQ(d.caption(), "two.FLR");
    EXPECT_EQ(std::vector<std::string>{loaded.message}, host.messages);
    EXPECT_NE(loaded.message.find("ends after 2 fields"), std::string::npos);
}

TEST_F(CustomDialog, AShortFileSetsTheWeightsUpToTheLastFieldRead) {
    CustomFilterModel& d = dialog();
    std::vector<std::string> fields{"3", "d", "b"};
    for (int i = 0; i < 7; ++i)
        fields.push_back("w" + std::to_string(i));
    EXPECT_EQ(load(filterFile(fields, "ten.FLR")).kind, Outcome::Kind::Done);
    EXPECT_EQ(d.Text2, "d");
    EXPECT_EQ(d.Text3, "b");
    EXPECT_EQ(d.Text1[6], "w6");
    EXPECT_EQ(d.Text1[7], "1");  // not reached: as before
    EXPECT_EQ(d.Text1[12], "1");
}

TEST_F(CustomDialog, FieldsAfterThe28thAreIgnored) {
    std::vector<std::string> fields{"5", "2", "1"};
    for (int i = 0; i < 37; ++i)
        fields.push_back(std::to_string(i));
    EXPECT_EQ(load(filterFile(fields, "forty.FLR")).message, "");
    EXPECT_EQ(dialog().Text1[24], "24");
    EXPECT_TRUE(host.messages.empty());
}

struct BrokenCase {
    const char* name;
    std::string bytes;  // nothing written when empty and exists is false
    bool exists;
    Outcome::Kind outcome;  // an empty file is loaded, as far as it goes, with a message
    const char* messageHolds;
};
void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.name;
}

class LoadBroken : public CustomDialog, public ::testing::WithParamInterface<BrokenCase> {};

// The file's title shows, the user learns why, and nothing else changes.
TEST_P(LoadBroken, ChangesNothingButTheCaptionAndSaysWhy) {
    const BrokenCase& c = GetParam();
    CustomFilterModel& d = dialog();
    const filterfile::FilterTexts before = d.texts();
    const std::string path = folder.file("broken.FLR");
    if (c.exists) TempFolder::write(path, c.bytes);
    const Outcome loaded = load(path);
    EXPECT_EQ(loaded.kind, c.outcome);
    EXPECT_EQ(d.texts(), before);
    EXPECT_EQ(d.caption(), "broken.FLR");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(loaded.message, host.messages[0]);
    EXPECT_NE(host.messages[0].find(c.messageHolds), std::string::npos) << host.messages[0];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadBroken,
    ::testing::Values(BrokenCase{"missing", "", false, Outcome::Kind::Failed,
                                 "No such file or directory"},
                      BrokenCase{"empty", "", true, Outcome::Kind::Done, "holds no fields"},
                      BrokenCase{"megabytes_on_one_line", std::string(2 << 20, '5'), true,
                                 Outcome::Kind::Failed, "longer than"}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

struct RefusedCase {
    const char* name;
    std::string bytes;
    const char* reasonHolds;
};
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

std::string noise() {
    std::string bytes;
    std::mt19937 random(3);
    for (int i = 0; i < 4096; ++i)
        bytes += static_cast<char>(random());
    return bytes;
}

class LoadRefused : public CustomDialog, public ::testing::WithParamInterface<RefusedCase> {};

// A file that is no filter file changes nothing at all, not even the caption that the last file
// left, and the user is told so.
TEST_P(LoadRefused, LeavesTheDialogAsItWasAndSaysSo) {
    CustomFilterModel& d = dialog();
    std::vector<std::string> fields{"5"};
    fields.resize(28, "-0.5");
    ASSERT_EQ(load(filterFile(fields, "good.FLR")).kind, Outcome::Kind::Done);
    const filterfile::FilterTexts before = d.texts();
    const std::string path = folder.file("photo.jpg");
    TempFolder::write(path, GetParam().bytes);
    const Outcome loaded = load(path);
    EXPECT_EQ(loaded.kind, Outcome::Kind::Refused);
    EXPECT_EQ(d.texts(), before);
    EXPECT_FALSE(d.Option1());
    for (int index : CustomFilterModel::outerRing())
        EXPECT_TRUE(d.boxVisible(index));
    EXPECT_EQ(d.caption(), "good.FLR");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], loaded.message);
    EXPECT_TRUE(loaded.message.starts_with("Load Filter left the dialog as it was: " + path + " "))
        << loaded.message;
    EXPECT_NE(loaded.reason.find(GetParam().reasonHolds), std::string::npos) << loaded.reason;
    EXPECT_EQ(loaded.reason.find(path), std::string::npos);  // the reporter adds the name
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadRefused,
    ::testing::Values(
        RefusedCase{"jpeg", std::string("\xff\xd8\xff\xe0\0\x10JFIF\0", 11), "not UTF-8 text"},
        RefusedCase{"noise", noise(), "which no filter file holds"},
        RefusedCase{"nul_after_the_size", std::string("\"3\"\r\n\"9\0\"\r\n", 10), "a NUL byte"},
        RefusedCase{"first_line_no_size", "abc\r\n9\r\n0\r\n", "no number"},
        RefusedCase{"empty_size", testing::filterFileBytes(std::vector<std::string>(28, "")),
                    "no number"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST_F(CustomDialog, LoadFollowedByCancelKeepsTheSharedSettings) {
    CustomFilterModel& d = dialog();
    d.Command1_Click();
    std::vector<std::string> fields(28, "2");
    ASSERT_EQ(load(filterFile(fields, "twos.FLR")).kind, Outcome::Kind::Done);
    d.Command2_Click();
    EXPECT_EQ(d.Text1[0], "2");
    EXPECT_EQ(img.FilterKernel[0][0], 0.0f);
    EXPECT_EQ(img.FilterKernel[2][2], 1.0f);
    EXPECT_EQ(img.FilterDivisor, 9);
}

}  // namespace
}  // namespace imageproc
