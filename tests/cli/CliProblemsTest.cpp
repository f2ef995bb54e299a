// imageproc-cli's problem lines: each names the file at fault (the picture, the filter file,
// the output, the list), quoted when its name holds control bytes, and nothing is written; an
// input that is its own output; a filter file written to standard output.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <ostream>
#include <string>
#include <vector>

#include "CliRun.h"
#include "support/PictureFiles.h"

namespace imageproc::testing {
namespace {

struct BlameCase {
    const char* name;
    std::vector<std::string> arguments;  // IN is a picture, HERE/ the test's folder
    const char* line;                    // what standard error holds, HERE/ for the folder
};
void PrintTo(const BlameCase& c, std::ostream* os) {
    *os << c.name;
}

class CliBlame : public Cli, public ::testing::WithParamInterface<BlameCase> {};

// Every problem line names the file at fault, quoted when its name holds control bytes, with a
// reason that names none; nothing is written.
TEST_P(CliBlame, TheLineNamesTheFileAtFault) {
    const std::string in = picture(patternPicture(12, 9, 3), "in.png");
    testing::writeFile(path("crlf.list"), "missing.jpg\r\n");
    const auto here = [this](std::string text) {
        for (std::size_t at; (at = text.find("HERE/")) != std::string::npos;)
            text.replace(at, 5, folder.path().toStdString() + "/");
        return text;
    };
    std::vector<std::string> arguments;
    for (const std::string& word : GetParam().arguments)
        arguments.push_back(word == "IN" ? in : here(word));
    const Result result = runCli(toArguments(arguments));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, here(GetParam().line));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path("out.bmp"))));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path("out"))));
}

INSTANTIATE_TEST_SUITE_P(
    Problems, CliBlame,
    ::testing::Values(BlameCase{"filter_file",
                                {"IN", "-o", "HERE/out.bmp", "custom=HERE/missing.flr"},
                                "imageproc-cli: HERE/missing.flr: No such file or directory\n"},
                      BlameCase{"output",
                                {"IN", "-o", "HERE/no/out.bmp", "smooth"},
                                "imageproc-cli: HERE/no/out.bmp: No such file or directory\n"},
                      BlameCase{"output_png",
                                {"IN", "-o", "HERE/no/out.png", "smooth"},
                                "imageproc-cli: HERE/no/out.png: No such file or directory\n"},
                      BlameCase{"list_that_is_not_there",
                                {"--inputs-from", "HERE/none.list", "--output-dir", "HERE/out"},
                                "imageproc-cli: HERE/none.list: No such file or directory\n"},
                      BlameCase{"name_with_a_carriage_return",
                                {"--inputs-from", "HERE/crlf.list", "--output-dir", "HERE/crlf"},
                                "imageproc-cli: 'missing.jpg'$'\\r': No such file or directory\n"},
                      BlameCase{"save_filter",
                                {"--save-filter", "HERE/no/first.flr"},
                                "imageproc-cli: HERE/no/first.flr: No such file or directory\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct StreamCase {
    const char* name;
    std::vector<std::string> arguments;  // HERE/ the test's folder
    const char* input;                   // standard input's bytes; nullptr: the folder itself
    const char* line;                    // what standard error holds
};
void PrintTo(const StreamCase& c, std::ostream* os) {
    *os << c.name;
}

class CliStandardInput : public Cli, public ::testing::WithParamInterface<StreamCase> {};

// A picture or a list read from standard input is named "standard input" by the line, and the
// reason says only what is wrong.
TEST_P(CliStandardInput, IsNamedByTheLineNotByTheReason) {
    const StreamCase& c = GetParam();
    std::vector<std::string> arguments;
    for (std::string word : c.arguments) {
        if (word.rfind("HERE/", 0) == 0) word = path(word.substr(5));
        arguments.push_back(word);
    }
    const Result result = c.input ? runCli(toArguments(arguments), c.input)
                                  : runCliReading(toArguments(arguments), folder.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.line);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path("out.bmp"))));
}

INSTANTIATE_TEST_SUITE_P(
    Streams, CliStandardInput,
    ::testing::Values(
        StreamCase{
            "picture_that_is_none",
            {"-", "-o", "HERE/out.bmp", "smooth"},
            "no picture here",
            "imageproc-cli: standard input: The file is not a picture this program reads: it "
            "seems to be text\n"},
        StreamCase{"picture_from_a_folder",
                   {"-", "-o", "HERE/out.bmp", "smooth"},
                   nullptr,
                   "imageproc-cli: standard input: Is a directory\n"},
        StreamCase{"list_with_an_empty_line",
                   {"--inputs-from", "-", "--output-dir", "HERE/od", "smooth"},
                   "\n",
                   "imageproc-cli: standard input:1: an empty line, where a file name was "
                   "expected\n"},
        StreamCase{"list_from_a_folder",
                   {"--inputs-from", "-", "--output-dir", "HERE/od", "smooth"},
                   nullptr,
                   "imageproc-cli: standard input: Is a directory\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// --save-filter - writes the filter file to standard output, never to a file named "-".
TEST_F(Cli, SaveFilterToStandardOutput) {
    const Result file = runCli(toArguments({"--save-filter", path("first.flr")}));
    ASSERT_EQ(file.status, 0);
    const Result piped = runCli(toArguments({"--save-filter", "-"}), {}, folder.path());
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "");
    EXPECT_EQ(piped.out, readFile(path("first.flr")));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path("-"))));
}

// An output that is the input itself, by its name, a folder that holds it or a hard link, is
// refused as cp refuses it, and the input keeps its bytes. The line names the input only: the
// output is the one given for it or made from its name.
TEST_F(Cli, AnInputIsNeverItsOwnOutput) {
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("od")));
    const std::string input = picture(patternPicture(16, 12, 5), "od/a.bmp");
    ASSERT_EQ(::link(input.c_str(), path("link.bmp").c_str()), 0);
    const std::string before = readFile(input);
    const std::vector<std::string> cases[] = {
        {input, "-o", input, "smooth"},
        {input, "--output-dir", path("od"), "smooth"},
        {input, "-o", path("link.bmp"), "smooth"},
        {input, "-o", path("od/../od/a.bmp"), "smooth"},
    };
    for (const auto& arguments : cases) {
        const Result result = runCli(toArguments(arguments));
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err,
                  "imageproc-cli: " + input + ": the input and its output are the same file\n");
        EXPECT_EQ(readFile(input), before);
    }
}

struct ReadFileCase {
    const char* name;
    std::vector<std::string> arguments;  // IN is a picture, HERE/ the test's folder
    const char* standardInput;           // the file on standard input, or none
    const char* kept;                    // the file read that an output would write over
    const char* line;                    // what standard error holds
};
void PrintTo(const ReadFileCase& c, std::ostream* os) {
    *os << c.name;
}

class CliReadFiles : public Cli, public ::testing::WithParamInterface<ReadFileCase> {
protected:
    std::string here(std::string text) const {
        for (std::size_t at; (at = text.find("HERE/")) != std::string::npos;)
            text.replace(at, 5, folder.path().toStdString() + "/");
        return text;
    }
};

// Every file a run reads is kept from its outputs the same way, by device and inode, whatever
// name reaches it: standard input's picture or list when it is a regular file, a custom step's
// filter file (in a batch too), the list of inputs. The output is refused with a line that says
// which of them it is, and the file keeps its bytes.
TEST_P(CliReadFiles, NoOutputWritesOverThem) {
    const ReadFileCase& c = GetParam();
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("od")));
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("pics")));
    const std::string in = picture(patternPicture(16, 12, 5), "in.bmp");
    picture(patternPicture(12, 9, 2), "od/pic.bmp");
    picture(patternPicture(12, 9, 3), "pics/list.bmp");
    picture(patternPicture(12, 9, 4), "pics/ff.bmp");
    ASSERT_EQ(runCli(toArguments({"--save-filter", path("od/ff.bmp")})).status, 0);
    ASSERT_EQ(::link(path("od/ff.bmp").c_str(), path("od/ff-link.bmp").c_str()), 0);
    writeFile(path("od/list.bmp"), path("pics/list.bmp") + "\n");

    std::vector<std::string> arguments;
    for (const std::string& word : c.arguments)
        arguments.push_back(word == "IN" ? in : here(word));
    const std::string kept = here(c.kept);
    const std::string before = readFile(kept);
    const Result result =
        c.standardInput
            ? runCliReading(toArguments(arguments), QString::fromStdString(here(c.standardInput)))
            : runCli(toArguments(arguments));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, here(c.line));
    EXPECT_EQ(readFile(kept), before);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, CliReadFiles,
    ::testing::Values(
        ReadFileCase{"PictureOnStandardInput",
                     {"-", "-o", "HERE/od/pic.bmp", "smooth"},
                     "HERE/od/pic.bmp",
                     "HERE/od/pic.bmp",
                     "imageproc-cli: standard input: the input and its output are the same file\n"},
        ReadFileCase{"FilterFile",
                     {"IN", "-o", "HERE/od/ff.bmp", "custom=HERE/od/ff.bmp"},
                     nullptr,
                     "HERE/od/ff.bmp",
                     "imageproc-cli: HERE/od/ff.bmp: the output is a filter file the steps read; "
                     "not written over\n"},
        ReadFileCase{"FilterFileByAHardLink",
                     {"IN", "-o", "HERE/od/ff-link.bmp", "custom=HERE/od/ff.bmp"},
                     nullptr,
                     "HERE/od/ff.bmp",
                     "imageproc-cli: HERE/od/ff-link.bmp: the output is a filter file the steps "
                     "read; not written over\n"},
        ReadFileCase{"FilterFileInABatch",
                     {"IN", "HERE/pics/ff.bmp", "--output-dir", "HERE/od", "-j", "2",
                      "custom=HERE/od/ff.bmp"},
                     nullptr,
                     "HERE/od/ff.bmp",
                     "imageproc-cli: HERE/od/ff.bmp: the output is a filter file the steps read; "
                     "not written over\n"},
        ReadFileCase{"List",
                     {"--inputs-from", "HERE/od/list.bmp", "--output-dir", "HERE/od", "smooth"},
                     nullptr,
                     "HERE/od/list.bmp",
                     "imageproc-cli: HERE/od/list.bmp: the output is the list of inputs; not "
                     "written over\n"},
        ReadFileCase{"ListOnStandardInput",
                     {"--inputs-from", "-", "--output-dir", "HERE/od", "smooth"},
                     "HERE/od/list.bmp",
                     "HERE/od/list.bmp",
                     "imageproc-cli: HERE/od/list.bmp: the output is the list of inputs; not "
                     "written over\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace imageproc::testing
