#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "filterfile/FilterFile.h"
#include "support/FilterFiles.h"
#include "support/TempFolder.h"

namespace imageproc::filterfile {
namespace {

namespace fs = std::filesystem;
using Fields = std::vector<std::string>;
using testing::filterFileBytes;
using testing::TempFolder;

class FilterFileFolder : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return folder_.file(name); }
    static std::string readAll(const std::string& file) { return TempFolder::read(file); }
    static void writeAll(const std::string& file, const std::string& bytes) {
        TempFolder::write(file, bytes);
    }

    TempFolder folder_;
};

FilterTexts sampleTexts() {
    FilterTexts texts{"5", " 2.5", "-3 ", {}};
    for (std::size_t i = 0; i < texts.weights.size(); ++i)
        texts.weights[i] = std::to_string(i);
    texts.weights[4] = "";
    texts.weights[7] = "a, b";
    return texts;
}

TEST(FileBytes, PutsEveryTextUnchangedBetweenQuotesOnItsOwnCrLfLine) {
    std::array<std::string, kWeightCount> weights;
    for (std::size_t i = 0; i < weights.size(); ++i)
        weights[i] = std::to_string(i);
    weights[4] = "";
    weights[7] = "a, b";
    EXPECT_EQ(fileBytes(sampleTexts()),
              filterFileBytes(testing::filterFields("5", " 2.5", "-3 ", weights)));
}

TEST(UnwritableReason, NamesQuotesLineBreaksAndOverlongTexts) {
    EXPECT_EQ(unwritableReason("1.5"), "");
    EXPECT_EQ(unwritableReason(" a, b "), "");
    EXPECT_EQ(unwritableReason(""), "");
    EXPECT_EQ(unwritableReason("2\"3"), "holds a double quote");
    EXPECT_EQ(unwritableReason("2\n3"), "holds a line break");
    EXPECT_EQ(unwritableReason("2\r"), "holds a line break");
    EXPECT_EQ(unwritableReason("caf\xc3\xa9\t"), "");
    EXPECT_EQ(unwritableReason(std::string("1\0", 2)), "holds a NUL byte");
    EXPECT_EQ(unwritableReason("\x1b"), "holds the control byte 0x1B");
    EXPECT_EQ(unwritableReason("caf\xe9"), "holds bytes that are not UTF-8 text");
    EXPECT_EQ(unwritableReason(std::string(kMaxFieldLength, '1')), "");
    EXPECT_NE(unwritableReason(std::string(kMaxFieldLength + 1, '1')), "");
}

struct ReadCase {
    const char* name;
    std::string bytes;
    Fields expected;
};
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class FieldReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(FieldReading, ReadsTheFieldsInOrder) {
    EXPECT_EQ(parseFields(GetParam().bytes), GetParam().expected);
}

// Whatever pieces the bytes come in, the fields are the same.
TEST_P(FieldReading, DoesNotDependOnHowTheBytesArePieced) {
    const std::string& bytes = GetParam().bytes;
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        FieldReader reader;
        if (reader.feed(std::string_view(bytes).substr(0, cut)))
            reader.feed(std::string_view(bytes).substr(cut));
        reader.finish();
        ASSERT_EQ(reader.fields(), GetParam().expected) << "cut at " << cut;
    }
}

Fields numbered(int count) {
    Fields fields;
    for (int i = 1; i <= count; ++i)
        fields.push_back(std::to_string(i));
    return fields;
}

// A file of count numbered fields, as Save Filter would write them.
std::string numberedFile(int count) {
    return filterFileBytes(numbered(count));
}

// The same with other line ends, as other editors leave them.
std::string numberedFileEndingLinesWith(int count, const std::string& lineEnd) {
    std::string bytes = numberedFile(count);
    for (std::size_t at = bytes.find("\r\n"); at != std::string::npos;
         at = bytes.find("\r\n", at + lineEnd.size()))
        bytes.replace(at, 2, lineEnd);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FieldReading,
    ::testing::Values(
        ReadCase{"crlf_lines", numberedFile(28), numbered(28)},
        ReadCase{"lf_lines", numberedFileEndingLinesWith(28, "\n"), numbered(28)},
        ReadCase{"cr_lines", numberedFileEndingLinesWith(3, "\r"), numbered(3)},
        ReadCase{"more_than_28_fields", numberedFile(40), numbered(28)}, ReadCase{"empty", "", {}},
        ReadCase{"only_line_ends", "\r\n\n\r\n", {}},
        ReadCase{"without_quotes", "3\r\n9\r\n0\r\n", {"3", "9", "0"}},
        ReadCase{"blanks_around", "  \"3\" \t\r\n\t 9  \r\n", {"3", "9"}},
        ReadCase{
            "commas_on_one_line", "\"5\",\"9\", 0 ,1.5,\r\n\"x\"", {"5", "9", "0", "1.5", "x"}},
        ReadCase{"quoted_keeps_everything_inside", "\" a, b \"\r\n\"\"\r\n", {" a, b ", ""}},
        ReadCase{"empty_between_commas", "1,,2", {"1", "", "2"}},
        ReadCase{"open_quote_ends_at_the_line_end", "\"abc\r\n\"d\"", {"abc", "d"}},
        ReadCase{"text_after_closing_quote_is_dropped", "\"ab\"cd,\"e\"", {"ab", "e"}},
        ReadCase{"no_final_line_end", "\"3\"\r\n\"9\"", {"3", "9"}},
        ReadCase{"binary",
                 std::string("\0\x01\xff,\"\x80\0\"", 8),
                 {std::string("\0\x01\xff", 3), std::string("\x80\0", 2)}},
        ReadCase{"quote_inside_an_unquoted_field", "ab\"c,d", {"ab\"c", "d"}},
        ReadCase{"byte_order_mark", "\xef\xbb\xbf\"3\"\r\n9", {"3", "9"}},
        ReadCase{"only_the_start_of_a_mark",
                 "\xef\xbb"
                 "3,\xef\xbb\xbf",
                 {"\xef\xbb"
                  "3",
                  "\xef\xbb\xbf"}},
        ReadCase{"a_mark_alone", "\xef\xbb\xbf", {}}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// Every file Save Filter can write reads back field for field, whatever the texts hold
// (blanks, commas, tabs, bytes beyond ASCII, nothing at all).
TEST(FilterFileRoundTrip, EveryWritableTextReadsBackUnchanged) {
    std::mt19937 random(7);
    const std::string alphabet = " ,\t.-+e0123456789abcXYZ'\\;\x7f\xc3\xa9\xe2\x82\xac";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<std::size_t> length(0, 12);
    const auto randomText = [&] {
        std::string text(length(random), ' ');
        for (char& ch : text)
            ch = alphabet[pick(random)];
        return text;
    };
    for (int trial = 0; trial < 2000; ++trial) {
        FilterTexts texts{trial % 2 ? "3" : "5", randomText(), randomText(), {}};
        for (std::string& text : texts.weights)
            text = randomText();
        ASSERT_EQ(parseFields(fileBytes(texts)), fieldsOf(texts)) << fileBytes(texts);
    }
}

TEST_F(FilterFileFolder, SaveWritesTheBytesAndLoadReadsThemBack) {
    const std::string file = path("a.FLR");
    ASSERT_TRUE(saveFile(file, sampleTexts()).written());
    EXPECT_EQ(readAll(file), fileBytes(sampleTexts()));
    const LoadResult loaded = loadFile(file);
    EXPECT_EQ(loaded.status, LoadResult::Status::Complete);
    EXPECT_EQ(loaded.fields, fieldsOf(sampleTexts()));
    EXPECT_EQ(loaded.reason, "");
}

TEST_F(FilterFileFolder, SaveReplacesAnOldFileWholeAndLeavesNothingBeside) {
    const std::string file = path("a.FLR");
    writeAll(file, "old contents");
    ASSERT_TRUE(saveFile(file, sampleTexts()).written());
    EXPECT_EQ(readAll(file), fileBytes(sampleTexts()));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_.path()), fs::directory_iterator()), 1);
}

TEST_F(FilterFileFolder, FailedSaveGivesTheReasonAndKeepsTheOldFile) {
    EXPECT_NE(saveFile(path("missing/a.FLR"), sampleTexts()).reason.find("No such file"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(path("missing")));

    const std::string file = path("a.FLR");
    writeAll(file, "old contents");
    FilterTexts quoted = sampleTexts();
    quoted.weights[3] = "say \"3\"";
    EXPECT_EQ(saveFile(file, quoted).reason, "a text holds a double quote.");
    EXPECT_EQ(readAll(file), "old contents");
}

struct LoadCase {
    const char* name;
    std::string bytes;
    LoadResult::Status status;
    std::size_t fields;
    const char* reason;   // naming no file
    const char* message;  // the dialog's sentence; FILE stands for the file's path
};
void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.name;
}

class Loading : public FilterFileFolder, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(Loading, ReadsWhatTheFileHasAndSaysWhyItStopped) {
    const LoadCase& c = GetParam();
    const std::string file = path("f.FLR");
    writeAll(file, c.bytes);
    const LoadResult loaded = loadFile(file);
    EXPECT_EQ(loaded.status, c.status);
    EXPECT_EQ(loaded.fields.size(), c.fields);
    EXPECT_EQ(loaded.reason, c.reason);
    std::string message = c.message;
    if (const auto at = message.find("FILE"); at != std::string::npos) message.replace(at, 4, file);
    EXPECT_EQ(loaded.message, message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Loading,
    ::testing::Values(
        LoadCase{"complete", numberedFile(28), LoadResult::Status::Complete, 28, "", ""},
        LoadCase{"forty_fields", numberedFile(40), LoadResult::Status::Complete, 28, "", ""},
        LoadCase{"two_fields", numberedFile(2), LoadResult::Status::Short, 2,
                 "ends after 2 fields; a filter file has 28",
                 "The filter file FILE ends after 2 fields; a filter file has 28."},
        LoadCase{"one_field", numberedFile(1), LoadResult::Status::Short, 1,
                 "ends after 1 field; a filter file has 28",
                 "The filter file FILE ends after 1 field; a filter file has 28."},
        LoadCase{"empty", "", LoadResult::Status::Short, 0, "holds no fields",
                 "The filter file FILE holds no fields."},
        LoadCase{"truncated_in_a_field", numberedFile(9) + "\"1", LoadResult::Status::Short, 10,
                 "ends after 10 fields; a filter file has 28",
                 "The filter file FILE ends after 10 fields; a filter file has 28."},
        LoadCase{"megabytes_on_one_line", std::string(3 << 20, '7'), LoadResult::Status::CannotRead,
                 0, "field 1 is longer than 1048576 characters",
                 "Cannot read FILE: field 1 is longer than 1048576 characters."},
        LoadCase{"megabytes_after_the_fields", numberedFile(28) + std::string(3 << 20, 'x'),
                 LoadResult::Status::Complete, 28, "", ""}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST_F(FilterFileFolder, LoadOfAMissingFileOrAFolderGivesTheReason) {
    const LoadResult missing = loadFile(path("none.FLR"));
    EXPECT_EQ(missing.status, LoadResult::Status::CannotOpen);
    EXPECT_EQ(missing.reason, "No such file or directory");
    EXPECT_EQ(missing.message, "Cannot open " + path("none.FLR") + ": No such file or directory");

    const LoadResult folder = loadFile(folder_.path().string());
    EXPECT_EQ(folder.status, LoadResult::Status::CannotRead);
    EXPECT_EQ(folder.reason, "Is a directory");
    EXPECT_EQ(folder.message, "Cannot read " + folder_.path().string() + ": Is a directory");
}

// The desktop program must not wait for a FIFO's writer, which may never come: a FIFO with no
// writer and a device are refused at once.
TEST_F(FilterFileFolder, ANonRegularFileIsRefusedWithoutWaiting) {
    const std::string fifo = path("pipe.FLR");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& file : {fifo, std::string("/dev/zero")}) {
        const LoadResult loaded = loadFile(file);
        EXPECT_EQ(loaded.status, LoadResult::Status::CannotOpen) << file;
        EXPECT_EQ(loaded.reason, "not a regular file");
        EXPECT_EQ(loaded.message, "Cannot open " + file + ": not a regular file");
        EXPECT_TRUE(loaded.fields.empty());
    }
}

// The batch front end reads a FIFO as cat does.
TEST_F(FilterFileFolder, AFifoIsReadAsAStreamWhenAsked) {
    const std::string fifo = path("pipe.FLR");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] {
        std::ofstream out(fifo, std::ios::binary);
        out << numberedFile(28);
    });
    const LoadResult loaded = loadFile(fifo, true);
    writer.join();
    EXPECT_EQ(loaded.status, LoadResult::Status::Complete) << loaded.reason;
    EXPECT_EQ(loaded.fields.size(), 28u);
}

// Streams or not, a device is never opened: /dev/zero would be read for ever.
TEST_F(FilterFileFolder, ADeviceIsRefusedEvenWhereStreamsAreRead) {
    const LoadResult loaded = loadFile("/dev/zero", true);
    EXPECT_EQ(loaded.status, LoadResult::Status::CannotOpen);
    EXPECT_EQ(loaded.reason, "not a regular file");
    EXPECT_EQ(loaded.message, "Cannot open /dev/zero: not a regular file");
}

}  // namespace
}  // namespace imageproc::filterfile
