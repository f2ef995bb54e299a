// The batch's inputs on their own: the list read as it is needed, its names read again by their
// position, also where $TMPDIR takes no copy.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "cli/Inputs.h"
#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"

using imageproc::testing::FileSizeLimit;
using imageproc::testing::TempFolder;

namespace imageproc::cli {
namespace {

// A pipe whose read end an InputList reads; the test writes into the other end.
struct Pipe {
    Pipe() { EXPECT_EQ(::pipe(ends), 0); }
    ~Pipe() {
        closeWriting();
        ::close(ends[0]);
    }
    void write(const std::string& bytes) const {
        EXPECT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void closeWriting() {
        if (ends[1] >= 0) ::close(ends[1]);
        ends[1] = -1;
    }
    int ends[2] = {-1, -1};
};

// "name" for a path, "!where" for an entry with a problem.
std::vector<std::string> readAll(InputList& list) {
    std::vector<std::string> entries;
    std::size_t position = 0;
    while (std::optional<InputEntry> entry = list.next()) {
        EXPECT_EQ(entry->position, position++);
        entries.push_back(entry->problem.empty() ? entry->path : "!" + entry->path);
    }
    return entries;
}

struct ListCase {
    const char* name;
    std::vector<std::string> commandLine;
    std::string list;
    char separator;
    std::vector<std::string> entries;
};
void PrintTo(const ListCase& c, std::ostream* os) {
    *os << c.name;
}

class InputListCases : public ::testing::TestWithParam<ListCase> {};

TEST_P(InputListCases, ReadsEveryEntryInOrder) {
    const ListCase& c = GetParam();
    Pipe pipe;
    std::thread writer([&] {  // a list longer than the pipe holds
        pipe.write(c.list);
        pipe.closeWriting();
    });
    InputList list(c.commandLine, pipe.ends[0], "list", c.separator);
    EXPECT_EQ(readAll(list), c.entries);
    writer.join();
    EXPECT_EQ(list.readError(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Lists, InputListCases,
    ::testing::Values(
        ListCase{"lines", {}, "a.jpg\nb c.gif\nd/e.bmp\n", '\n', {"a.jpg", "b c.gif", "d/e.bmp"}},
        ListCase{"no_line_break_at_the_end", {}, "a.jpg\nb.gif", '\n', {"a.jpg", "b.gif"}},
        ListCase{"command_line_first", {"x.bmp", "-"}, "a.jpg\n", '\n', {"x.bmp", "-", "a.jpg"}},
        ListCase{
            "empty_lines_are_entries", {}, "a\n\nb\n\n", '\n', {"a", "!list:2", "b", "!list:4"}},
        ListCase{"nul_separated", {}, std::string("a\nb\0c\0", 6), '\0', {"a\nb", "c"}},
        // The shorter name before the NUL is no file that was meant.
        ListCase{
            "nul_inside_a_line", {}, std::string("a\nb\0c\nd\n", 8), '\n', {"a", "!list:2", "d"}},
        ListCase{"line_ends_kept_as_given", {}, "a.jpg\r\nb\r\n", '\n', {"a.jpg\r", "b\r"}},
        ListCase{"empty", {}, "", '\n', {}},
        ListCase{"name_too_long",
                 {},
                 "a\n" + std::string(kLongestName + 70000, 'x') + "\nb\n",
                 '\n',
                 {"a", "!list:2", "b"}},
        ListCase{"too_long_at_the_end",
                 {},
                 "a\n" + std::string(3 * kLongestName, 'x'),
                 '\n',
                 {"a", "!list:2"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A list from a pipe, copied as it is read so that its names can be read again: what follows a
// line longer than any name is neither read nor copied, since nothing else bounds a line of a
// pipe or a device (/dev/zero).
struct CopiedCase {
    const char* name;
    std::string list;
    std::vector<std::string> entries;
    std::string readError;
};
void PrintTo(const CopiedCase& c, std::ostream* os) {
    *os << c.name;
}

class CopiedListCases : public ::testing::TestWithParam<CopiedCase> {};

TEST_P(CopiedListCases, StopsAtALineLongerThanAnyName) {
    const CopiedCase& c = GetParam();
    Pipe pipe;
    std::thread writer([&] {  // the reader takes all but what the pipe holds
        pipe.write(c.list);
        pipe.closeWriting();
    });
    InputList list({"x"}, pipe.ends[0], "list", '\n', true);
    EXPECT_EQ(readAll(list), c.entries);
    writer.join();
    EXPECT_EQ(list.readError(), c.readError);
}

const std::string kTooLong = "a line longer than 65536 bytes; the list is read no further";

INSTANTIATE_TEST_SUITE_P(
    Lists, CopiedListCases,
    ::testing::Values(CopiedCase{"names", "a\nb", {"x", "a", "b"}, ""},
                      CopiedCase{"longest_name",
                                 std::string(kLongestName, 'x') + "\nb\n",
                                 {"x", std::string(kLongestName, 'x'), "b"},
                                 ""},
                      CopiedCase{"name_too_long",
                                 "a\n" + std::string(kLongestName + 4000, 'x') + "\nb\n",
                                 {"x", "a"},
                                 kTooLong},
                      CopiedCase{"too_long_at_the_end",
                                 "a\nb\n" + std::string(kLongestName + 1, 'x'),
                                 {"x", "a", "b"},
                                 kTooLong}),
    [](const auto& info) { return std::string(info.param.name); });

// An entry is there as soon as its line is: the list is read as it is needed, not first whole.
TEST(InputListReading, GivesAnEntryBeforeTheListEnds) {
    Pipe pipe;
    InputList list({}, pipe.ends[0], "-", '\n');
    pipe.write("first.jpg\n");
    const std::optional<InputEntry> first = list.next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->path, "first.jpg");
    pipe.write("second.jpg\n");
    pipe.closeWriting();
    EXPECT_EQ(list.next()->path, "second.jpg");
    EXPECT_FALSE(list.next());
}

TEST(InputListReading, ReportsAListThatCannotBeRead) {
    const int folder = ::open("/", O_RDONLY);  // reading a folder fails with EISDIR
    InputList list({}, folder, "/", '\n');
    EXPECT_FALSE(list.next());
    EXPECT_EQ(list.readError(), "Is a directory");
    ::close(folder);
}

TEST(InputListReading, KnowsItsTotalOnlyWithoutAList) {
    EXPECT_EQ(InputList({"a", "b"}, -1, "", '\n').knownTotal(), 2u);
    Pipe pipe;
    EXPECT_EQ(InputList({"a"}, pipe.ends[0], "-", '\n').knownTotal(), std::nullopt);
}

// $TMPDIR as a test sets it, for as long as it lives.
class TemporaryFolderSetting {
public:
    explicit TemporaryFolderSetting(const char* folder) {
        if (const char* old = std::getenv("TMPDIR")) old_ = old;
        ::setenv("TMPDIR", folder, 1);
    }
    ~TemporaryFolderSetting() {
        if (old_) {
            ::setenv("TMPDIR", old_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
    TemporaryFolderSetting(const TemporaryFolderSetting&) = delete;
    TemporaryFolderSetting& operator=(const TemporaryFolderSetting&) = delete;

private:
    std::optional<std::string> old_;
};

enum class Source { File, Pipe, PipeWithoutTemporaryFolder, PipeWithACopyCutShort };

// Every entry's name comes back by its position, from a list in a file (read again where the
// entry was) and from a pipe (through the copy kept as it was read, in memory where $TMPDIR
// takes none or no more of it, which is said once), whatever the separator, and past many marks.
TEST(InputListReading, NamesAreReadAgainByTheirPosition) {
    for (const char separator : {'\n', '\0'}) {
        std::string bytes;
        std::vector<std::string> names{"x.bmp", "-"};  // the command line's
        for (int i = 0; i < 6000; ++i) {
            std::string name =
                i % 7 == 3 ? ""
                           : "folder/n" + std::string(i % 13, 'x') + std::to_string(i) + ".jpg";
            if (separator == '\0' && i % 5 == 0) name += "\nsecond line";
            names.push_back(name);
            bytes += name;
            bytes += separator;
        }
        ASSERT_GT(bytes.size(), 100000u);  // more than the cut copy's file takes, and a chunk less
        for (const Source source : {Source::File, Source::Pipe, Source::PipeWithoutTemporaryFolder,
                                    Source::PipeWithACopyCutShort}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(source)) +
                         (separator ? " lines" : " nul"));
            TempFolder folder;
            int fd = -1;
            Pipe pipe;
            std::thread writer;
            if (source == Source::File) {
                TempFolder::write(folder.file("list"), bytes);
                fd = ::open(folder.file("list").c_str(), O_RDONLY);
            } else {
                fd = pipe.ends[0];
                writer = std::thread([&] {
                    pipe.write(bytes);
                    pipe.closeWriting();
                });
            }
            std::optional<TemporaryFolderSetting> missing;
            if (source == Source::PipeWithoutTemporaryFolder)
                missing.emplace(folder.file("missing").c_str());
            std::optional<FileSizeLimit> cut;
            if (source == Source::PipeWithACopyCutShort) {
                cut.emplace(100000);
                ASSERT_TRUE(cut->set());
            }
            InputList list({"x.bmp", "-"}, fd, "list", separator, true);
            EXPECT_FALSE(list.nameAt(2)) << "a name not read yet";
            std::vector<std::size_t> named;
            while (const std::optional<InputEntry> entry = list.next()) {
                if (entry->problem.empty()) named.push_back(entry->position);
            }
            if (writer.joinable()) writer.join();
            ASSERT_EQ(named.size(), names.size() - static_cast<std::size_t>(std::count(
                                                       names.begin(), names.end(), std::string())));
            for (auto it = named.rbegin(); it != named.rend(); ++it)
                ASSERT_EQ(list.nameAt(*it), names[*it]) << *it;
            const std::string warning = list.takeWarning();
            if (source == Source::File || source == Source::Pipe) {
                EXPECT_EQ(warning, "");
            } else {
                EXPECT_NE(warning.find("$TMPDIR"), std::string::npos) << warning;
                EXPECT_NE(warning.find("memory"), std::string::npos) << warning;
            }
            EXPECT_EQ(list.takeWarning(), "") << "said once";
            if (source == Source::File) ::close(fd);
        }
    }
}

}  // namespace
}  // namespace imageproc::cli
