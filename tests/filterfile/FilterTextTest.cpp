// What no filter file holds: the text check over the bytes, the size check of the first field,
// and Load of files that are no filter files next to the files that are.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "filterfile/FilterFile.h"
#include "filterfile/FilterText.h"
#include "support/FilterFiles.h"
#include "support/TempFolder.h"

namespace imageproc::filterfile {
namespace {

using testing::filterFileBytes;
using testing::TempFolder;
using Status = LoadResult::Status;

std::string notText(const std::string& what, int at) {
    return what + " (byte " + std::to_string(at) + "), which no filter file holds";
}

const std::string kNotUtf8 = "holds bytes that are not UTF-8 text";

struct TextCase {
    const char* name;
    std::string bytes;
    std::string refusal;  // empty: the bytes are text
};
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class TextBytes : public ::testing::TestWithParam<TextCase> {};

// Whatever pieces the bytes come in, the same byte is the one refused.
TEST_P(TextBytes, RefusesTheFirstByteThatIsNoTextHoweverPieced) {
    const std::string& bytes = GetParam().bytes;
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        FilterText check;
        if (check.feed(std::string_view(bytes).substr(0, cut)))
            check.feed(std::string_view(bytes).substr(cut));
        check.finish();
        ASSERT_EQ(check.refusal(), GetParam().refusal) << "cut at " << cut;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextBytes,
    ::testing::Values(
        TextCase{"empty", "", ""},
        TextCase{"saved_filter", filterFileBytes({"3", "-0.5", " a, b\t"}), ""},
        TextCase{"lf_and_cr", "\"3\"\n\"9\"\r\"0\"", ""},
        TextCase{"utf8_two_three_four_bytes", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", ""},
        TextCase{"byte_order_mark_and_last_code", "\xef\xbb\xbf\xf4\x8f\xbf\xbf", ""},
        TextCase{"nul", std::string("\"3\"\r\n\"9\0\"", 8), notText("holds a NUL byte", 8)},
        TextCase{"escape", "\"3\"\x1b", notText("holds the control byte 0x1B", 4)},
        TextCase{"delete", "3\x7f", notText("holds the control byte 0x7F", 2)},
        TextCase{"form_feed", "\f", notText("holds the control byte 0x0C", 1)},
        TextCase{"latin1_e_acute", "\"\xe9t\xe9\"", notText(kNotUtf8, 3)},
        TextCase{"jpeg_start", std::string("\xff\xd8\xff\xe0\0\x10JFIF", 10), notText(kNotUtf8, 1)},
        TextCase{"lone_continuation", "3\x80", notText(kNotUtf8, 2)},
        TextCase{"overlong_slash", "\xc0\xaf", notText(kNotUtf8, 1)},
        TextCase{"overlong_three_bytes", "\xe0\x80\xaf", notText(kNotUtf8, 2)},
        TextCase{"surrogate", "\xed\xa0\x80", notText(kNotUtf8, 2)},
        TextCase{"beyond_u10ffff", "\xf4\x90\x80\x80", notText(kNotUtf8, 2)},
        TextCase{"lead_f5", "\xf5\x80\x80\x80", notText(kNotUtf8, 1)},
        TextCase{"cut_by_the_end", "\"3\"\r\n\xe2\x82", notText(kNotUtf8, 7)}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(SizeRefusal, OnlyAFirstFieldWithoutANumberIsNoSize) {
    for (const char* size : {"3", "5", " 3 ", "3.0", "-5", "+3", "0", "7x", ".5"})
        EXPECT_EQ(sizeRefusal(size), "") << size;
    for (const char* size : {"", "abc", "-", ".", "<html>", "x3", "P3"}) {
        EXPECT_EQ(sizeRefusal(size),
                  "begins with no number, where a filter file gives its size (3 or 5)")
            << size;
    }
}

struct RefusedCase {
    const char* name;
    std::string bytes;
    const char* reason;
};
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class NoFilterFile : public ::testing::TestWithParam<RefusedCase> {
protected:
    TempFolder folder_;
};

std::string withFieldNine(const std::string& field) {
    std::vector<std::string> fields(28, "1");
    fields[8] = field;
    return filterFileBytes(fields);
}

// Nothing of such a file is to be used, however far it reads as fields.
TEST_P(NoFilterFile, IsRefusedWithNoFieldAndTheReason) {
    const std::string file = folder_.file("f.FLR");
    TempFolder::write(file, GetParam().bytes);
    const LoadResult loaded = loadFile(file);
    EXPECT_EQ(loaded.status, Status::NotFilterFile);
    EXPECT_TRUE(loaded.fields.empty());
    EXPECT_EQ(loaded.reason, GetParam().reason);
    EXPECT_EQ(loaded.message,
              "Load Filter left the dialog as it was: " + file + " " + GetParam().reason + ".");
    EXPECT_EQ(loaded.error, 0);
}

const char* const kNoSize = "begins with no number, where a filter file gives its size (3 or 5)";

INSTANTIATE_TEST_SUITE_P(
    Cases, NoFilterFile,
    ::testing::Values(
        RefusedCase{"jpeg", std::string("\xff\xd8\xff\xe0\0\x10JFIF\0\x01", 12),
                    "holds bytes that are not UTF-8 text (byte 1), which no filter file holds"},
        RefusedCase{"nul_in_field_nine", withFieldNine(std::string("1\0", 2)),
                    "holds a NUL byte (byte 43), which no filter file holds"},
        RefusedCase{"latin1_in_field_nine", withFieldNine("\xb5"),
                    "holds bytes that are not UTF-8 text (byte 42), which no filter file holds"},
        RefusedCase{"png", std::string("\x89PNG\r\n\x1a\n", 8),
                    "holds bytes that are not UTF-8 text (byte 1), which no filter file holds"},
        RefusedCase{"html", "<html>\n<body>3</body>\n", kNoSize},
        RefusedCase{"words", "hello, world\r\n", kNoSize},
        RefusedCase{"empty_size", filterFileBytes(std::vector<std::string>(28, "")), kNoSize},
        RefusedCase{"short_without_a_size", "abc\r\n", kNoSize}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// What the reader took in before and the fields of the files it always took still load: only
// the bytes read are checked, and a byte order mark is no part of the size.
TEST(FilterFilesLoad, TheFilesThatAlwaysLoadedStillDo) {
    TempFolder folder;
    const std::string file = folder.file("f.FLR");
    const std::vector<std::string> fields(28, "5");
    TempFolder::write(file, filterFileBytes(fields) + std::string("\0\xff", 2));
    EXPECT_EQ(loadFile(file).status, Status::Complete);
    TempFolder::write(file, "\xef\xbb\xbf" + filterFileBytes(fields));
    EXPECT_EQ(loadFile(file).fields, fields);
    TempFolder::write(file, "3\n9\n0\n\"caf\xc3\xa9\"\t, 1 ,2");
    EXPECT_EQ(loadFile(file).fields,
              (std::vector<std::string>{"3", "9", "0", "caf\xc3\xa9", "1", "2"}));

    const std::filesystem::path source = IMAGEPROC_SOURCE_DIR;
    const struct {
        const char* path;
        Status status;
    } fixtures[] = {{"docs/guide/edges.flr", Status::Complete},
                    {"docs/guide/soft5x5.flr", Status::Complete},
                    {"fuzz/corpus/filterfile/first.flr", Status::Complete},
                    {"fuzz/corpus/filterfile/loose.flr", Status::Short},
                    {"fuzz/corpus/filterfile/short.flr", Status::Short}};
    for (const auto& fixture : fixtures) {
        const LoadResult loaded = loadFile((source / fixture.path).string());
        EXPECT_EQ(loaded.status, fixture.status) << fixture.path << ": " << loaded.reason;
        EXPECT_FALSE(loaded.fields.empty()) << fixture.path;
    }
}

}  // namespace
}  // namespace imageproc::filterfile
