#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "commands/CustomFilterForm.h"
#include "commands/Session.h"
#include "support/FilterFiles.h"
#include "support/RecordingHost.h"
#include "support/TempFolder.h"

namespace imageproc {
namespace {

using testing::RecordingHost;
using testing::TempFolder;

constexpr int kInner[] = {6, 7, 8, 11, 12, 13, 16, 17, 18};

// The dialog over a fresh shared state, with a recording host as its window and file dialogs.
class CustomDialog : public ::testing::Test {
protected:
    CustomFilterForm& dialog() { return host.customFilterForm(img); }

    // The events from the n-th on that start with prefix.
    std::vector<std::string> eventsFrom(std::size_t n, const std::string& prefix) const {
        std::vector<std::string> found;
        for (std::size_t i = n; i < host.events.size(); ++i) {
            if (host.events[i].starts_with(prefix)) found.push_back(host.events[i]);
        }
        return found;
    }

    static std::vector<std::string> ringEvents(bool visible) {
        std::vector<std::string> events;
        for (int index : CustomFilterForm::outerRing())
            events.push_back("custom:box:" + std::to_string(index) + (visible ? ":1" : ":0"));
        return events;
    }

    // A file of these fields in the folder, as Save Filter writes them.
    std::string filterFile(const std::vector<std::string>& fields, const std::string& name) {
        return testing::writeFilterFile(folder.file(name), fields);
    }

    Outcome load(const std::string& path) {
        host.dialogAnswers.push_back(path);
        return dialog().FileLoad_Click();
    }

    Outcome save(const std::string& path) {
        host.dialogAnswers.push_back(path);
        return dialog().FileSave_Click();
    }

    std::unique_ptr<Session> session = std::make_unique<Session>();
    ImgMod& img = session->imgMod;
    RecordingHost host;
    TempFolder folder;
};

TEST_F(CustomDialog, FirstShowsTheThreeByThreeMeanWithTheRingHiddenInItsOrder) {
    const CustomFilterForm& d = dialog();
    EXPECT_EQ(d.caption(), "Custom Filter");
    EXPECT_TRUE(d.Option1());
    EXPECT_EQ(d.Text2, "9");
    EXPECT_EQ(d.Text3, "0");
    for (int index = 0; index < CustomFilterForm::kBoxCount; ++index) {
        const bool inner = std::count(std::begin(kInner), std::end(kInner), index) == 1;
        EXPECT_EQ(d.boxVisible(index), inner) << index;
        EXPECT_EQ(d.Text1[index], inner ? "1" : "") << index;
    }
    ASSERT_EQ(host.events.front(), "custom:created");
    EXPECT_EQ(eventsFrom(0, "custom:box:"), ringEvents(false));
}

TEST_F(CustomDialog, ProcessNowWithoutEditsStoresTheMeanAndHides) {
    img.FilterCancelled = kTrue;
    dialog().Command1_Click();
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 5; ++c) {
            const bool inner = r >= 1 && r <= 3 && c >= 1 && c <= 3;
            EXPECT_EQ(img.FilterKernel[r][c], inner ? 1.0f : 0.0f) << r << ", " << c;
        }
    }
    EXPECT_EQ(img.FilterDivisor, 9);
    EXPECT_EQ(img.FilterBias, 0);
    EXPECT_EQ(img.FilterCancelled, kFalse);
    EXPECT_EQ(host.events.back(), "custom:hidden");
}

TEST_F(CustomDialog, RingTextsTypedInFiveByFiveSurviveThreeByThree) {
    CustomFilterForm& d = dialog();
    const std::size_t before = host.events.size();
    d.chooseOption2();
    EXPECT_EQ(eventsFrom(before, "custom:box:"), ringEvents(true));
    d.Text1[0] = "2";
    d.Text1[14] = "-3";
    d.Text1[24] = "0.5";
    const std::size_t middle = host.events.size();
    d.chooseOption1();
    EXPECT_EQ(eventsFrom(middle, "custom:box:"), ringEvents(false));
    EXPECT_EQ(d.Text1[0], "2");
    EXPECT_EQ(d.Text1[14], "-3");

    d.Command1_Click();
    EXPECT_EQ(img.FilterKernel[0][0], 2.0f);
    EXPECT_EQ(img.FilterKernel[2][4], -3.0f);
    EXPECT_EQ(img.FilterKernel[4][4], 0.5f);

    d.chooseOption2();
    for (int index : CustomFilterForm::outerRing())
        EXPECT_TRUE(d.boxVisible(index));
    EXPECT_EQ(d.Text1[24], "0.5");
}

TEST_F(CustomDialog, ChoosingAnOptionTwiceChangesNothingMore) {
    CustomFilterForm& d = dialog();
    d.chooseOption1();
    d.chooseOption1();
    for (int index : CustomFilterForm::outerRing())
        EXPECT_FALSE(d.boxVisible(index));
    for (int index : kInner)
        EXPECT_TRUE(d.boxVisible(index));
}

struct NumberCase {
    const char* text;
    std::int16_t integer;  // as divisor and as bias
    double weight;         // as a single-precision weight, widened exactly
};
void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class ProcessNowNumbers : public CustomDialog, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(ProcessNowNumbers, ConvertsTheTextsAsThePlatformReadsThem) {
    CustomFilterForm& d = dialog();
    d.Text2 = d.Text3 = d.Text1[12] = d.Text1[0] = GetParam().text;
    d.Command1_Click();
    EXPECT_EQ(img.FilterDivisor, GetParam().integer);
    EXPECT_EQ(img.FilterBias, GetParam().integer);
    EXPECT_EQ(static_cast<double>(img.FilterKernel[2][2]), GetParam().weight);
    EXPECT_EQ(static_cast<double>(img.FilterKernel[0][0]), GetParam().weight);  // hidden box
    EXPECT_TRUE(host.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ProcessNowNumbers,
                         ::testing::Values(NumberCase{"2.5", 2, 2.5}, NumberCase{"3.5", 4, 3.5},
                                           NumberCase{"-2.5", -2, -2.5}, NumberCase{"9.5", 10, 9.5},
                                           NumberCase{"0.4", 0, 0.4000000059604644775390625},
                                           NumberCase{"0.1", 0, 0.100000001490116119384765625},
                                           NumberCase{"", 0, 0.0}, NumberCase{"abc", 0, 0.0},
                                           NumberCase{"1e3", 1000, 1000.0},
                                           NumberCase{"-0.5", 0, -0.5}, NumberCase{" 2", 2, 2.0},
                                           NumberCase{"0x10", 0, 0.0},
                                           NumberCase{"32767.4", 32767, 32767.400390625},
                                           NumberCase{"-32768.5", -32768, -32768.5}));

struct RefusalCase {
    const char* name;
    int box;  // 0 to 24 a weight, 25 the divisor, 26 the bias
    const char* text;
    const char* message;
};
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class ProcessNowRefusal : public CustomDialog, public ::testing::WithParamInterface<RefusalCase> {};

// Nothing is stored, the cancel flag included, and the dialog stays shown.
TEST_P(ProcessNowRefusal, NamesTheBoxAndItsValueAndStoresNothing) {
    CustomFilterForm& d = dialog();
    d.Text1[3] = "4";
    d.Text2 = "7";
    d.Command1_Click();
    d.Command2_Click();
    const ImgMod before = img;

    const RefusalCase& c = GetParam();
    std::string& box = c.box < 25 ? d.Text1[c.box] : (c.box == 25 ? d.Text2 : d.Text3);
    box = c.text;
    const std::size_t events = host.events.size();
    d.Command1_Click();

    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], c.message);
    EXPECT_EQ(img.FilterKernel, before.FilterKernel);
    EXPECT_EQ(img.FilterDivisor, before.FilterDivisor);
    EXPECT_EQ(img.FilterBias, before.FilterBias);
    EXPECT_EQ(img.FilterCancelled, kTrue);
    EXPECT_TRUE(eventsFrom(events, "custom:hidden").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessNowRefusal,
    ::testing::Values(
        RefusalCase{"divisor_too_large", 25, "99999",
                    "Divide holds 99999, which lies outside -32768 to 32767."},
        RefusalCase{"divisor_rounding_past_the_end", 25, "32767.5",
                    "Divide holds 32767.5, which lies outside -32768 to 32767."},
        RefusalCase{"bias_too_small", 26, "-40000",
                    "Bias holds -40000, which lies outside -32768 to 32767."},
        RefusalCase{"weight_too_large", 0, "1e39",
                    "The weight in row 1, column 1 holds 1e39, which lies beyond the range of "
                    "single precision."},
        RefusalCase{"hidden_weight_too_small", 24, "-4e38",
                    "The weight in row 5, column 5 holds -4e38, which lies beyond the range of "
                    "single precision."},
        RefusalCase{"weight_beyond_a_double", 12, "1e999",
                    "The weight in row 3, column 3 holds 1e999, which lies beyond the range of "
                    "single precision."}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(CustomDialog, CancelKeepsTheStoredFilterAndTheEditedTexts) {
    CustomFilterForm& d = dialog();
    d.Command1_Click();
    d.Text1[12] = "5";
    d.Text2 = "1";
    d.Command2_Click();
    EXPECT_EQ(img.FilterCancelled, kTrue);
    EXPECT_EQ(img.FilterKernel[2][2], 1.0f);
    EXPECT_EQ(img.FilterDivisor, 9);
    EXPECT_EQ(host.events.back(), "custom:hidden");
    EXPECT_EQ(&dialog(), &d);  // the next showing presents the same dialog
    EXPECT_EQ(d.Text1[12], "5");
}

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
    CustomFilterForm& d = dialog();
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
    const char* text;
    const char* message;
};
void PrintTo(const UnsavableCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveRefusal : public CustomDialog, public ::testing::WithParamInterface<UnsavableCase> {};

TEST_P(SaveRefusal, NamesTheBoxAndWritesNothing) {
    CustomFilterForm& d = dialog();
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
                                    "Nothing was saved."}),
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
    CustomFilterForm& d = dialog();
    d.chooseOption2();
    for (int index : CustomFilterForm::outerRing())
        d.Text1[index] = "r" + std::to_string(index);
    d.chooseOption1();
    const std::string path = folder.file("ring.FLR");
    ASSERT_EQ(save(path).kind, Outcome::Kind::Done);
    EXPECT_TRUE(
        TempFolder::read(path).starts_with(testing::filterFileBytes({"3", "9", "0", "r0"})));

    RecordingHost other;
    CustomFilterForm& fresh = other.customFilterForm(img);
    fresh.chooseOption2();
    other.dialogAnswers.push_back(path);
    ASSERT_EQ(fresh.FileLoad_Click().kind, Outcome::Kind::Done);
    EXPECT_TRUE(fresh.Option1());
    for (int index : CustomFilterForm::outerRing()) {
        EXPECT_FALSE(fresh.boxVisible(index));
        EXPECT_EQ(fresh.Text1[index], "r" + std::to_string(index));
    }
}

// Every set of texts Save Filter writes loads back into a fresh dialog unchanged.
TEST_F(CustomDialog, EverySavedFilterLoadsBackTextForText) {
    std::mt19937 random(99);
    const std::string alphabet = " ,\t.-+e0123456789xyz;'\xc3\xa9";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<std::size_t> length(0, 8);
    const auto randomText = [&] {
        std::string text(length(random), ' ');
        for (char& ch : text)
            ch = alphabet[pick(random)];
        return text;
    };
    const std::string path = folder.file("p.FLR");
    for (int trial = 0; trial < 200; ++trial) {
        CustomFilterForm& d = dialog();
        for (std::string& text : d.Text1)
            text = randomText();
        d.Text2 = randomText();
        d.Text3 = randomText();
        trial % 2 ? d.chooseOption1() : d.chooseOption2();
        ASSERT_EQ(save(path).kind, Outcome::Kind::Done);

        RecordingHost other;
        CustomFilterForm& fresh = other.customFilterForm(img);
        other.dialogAnswers.push_back(path);
        ASSERT_EQ(fresh.FileLoad_Click().kind, Outcome::Kind::Done);
        ASSERT_EQ(fresh.texts(), d.texts());
    }
}

struct SizeCase {
    const char* field;
    bool threeByThree;
};
void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << '"' << c.field << '"';
}

class LoadSize : public CustomDialog, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(LoadSize, ChoosesThreeByThreeOnlyForTheNumberThree) {
    CustomFilterForm& d = dialog();
    GetParam().threeByThree ? d.chooseOption2() : d.chooseOption1();
    std::vector<std::string> fields(28, "1");
    fields[0] = GetParam().field;
    ASSERT_EQ(load(filterFile(fields, "size.FLR")).kind, Outcome::Kind::Done);
    EXPECT_EQ(d.Option1(), GetParam().threeByThree);
    for (int index : CustomFilterForm::outerRing())
        EXPECT_EQ(d.boxVisible(index), !GetParam().threeByThree);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadSize,
                         ::testing::Values(SizeCase{"3", true}, SizeCase{" 3 ", true},
                                           SizeCase{"3.0", true}, SizeCase{"5", false},
                                           SizeCase{"7", false}, SizeCase{"4", false},
                                           SizeCase{"0", false}, SizeCase{"abc", false},
                                           SizeCase{"", false}));

TEST_F(CustomDialog, TwoFieldsChooseTheSizeAndLeaveEveryTextWithAMessage) {
    CustomFilterForm& d = dialog();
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
    CustomFilterForm& d = dialog();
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
    CustomFilterForm& d = dialog();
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

TEST_F(CustomDialog, BinaryGarbageLoadsAsTextsWithoutHarm) {
    std::string garbage;
    std::mt19937 random(3);
    for (int i = 0; i < 4096; ++i)
        garbage += static_cast<char>(random());
    const std::string path = folder.file("noise.FLR");
    TempFolder::write(path, garbage);
    EXPECT_EQ(load(path).kind, Outcome::Kind::Done);
    dialog().Command1_Click();  // whatever the texts, Process Now stores or refuses cleanly
}

TEST_F(CustomDialog, LoadFollowedByCancelKeepsTheSharedSettings) {
    CustomFilterForm& d = dialog();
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
