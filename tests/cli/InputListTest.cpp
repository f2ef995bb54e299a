// The batch's inputs on their own: the list read as it is needed, its names read again by their
// position, and the output names the entries have taken.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "cli/Inputs.h"
#include "cli/TakenOutputs.h"
#include "support/TempFolder.h"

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

// Every entry's name comes back by its position, from a list in a file (read again where the
// entry was) and from a pipe (through the copy kept as it was read), whatever the separator, and
// past many marks.
TEST(InputListReading, NamesAreReadAgainByTheirPosition) {
    for (const char separator : {'\n', '\0'}) {
        std::string bytes;
        std::vector<std::string> names{"x.bmp", "-"};  // the command line's
        for (int i = 0; i < 3000; ++i) {
            std::string name =
                i % 7 == 3 ? ""
                           : "folder/n" + std::string(i % 13, 'x') + std::to_string(i) + ".jpg";
            if (separator == '\0' && i % 5 == 0) name += "\nsecond line";
            names.push_back(name);
            bytes += name;
            bytes += separator;
        }
        for (const bool fromAFile : {true, false}) {
            SCOPED_TRACE(std::string(fromAFile ? "file" : "pipe") +
                         (separator ? " lines" : " nul"));
            TempFolder folder;
            int fd = -1;
            Pipe pipe;
            std::thread writer;
            if (fromAFile) {
                TempFolder::write(folder.file("list"), bytes);
                fd = ::open(folder.file("list").c_str(), O_RDONLY);
            } else {
                fd = pipe.ends[0];
                writer = std::thread([&] {
                    pipe.write(bytes);
                    pipe.closeWriting();
                });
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
            if (fromAFile) ::close(fd);
        }
    }
}

}  // namespace
}  // namespace imageproc::cli
