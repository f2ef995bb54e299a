// imageproc-cli as a user runs it: the built program in a child process, its exit status, what
// it says on standard error and what it writes or leaves alone.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <ostream>
#include <string>
#include <vector>

#include "CliRun.h"
#include "commands/Commands.h"
#include "support/PictureFiles.h"
#include "support/Program.h"
#include "support/QtPixels.h"

namespace imageproc::testing {
namespace {

// --help and --version answer on standard output with status 0; the help names every option.
TEST_F(Cli, HelpAndVersion) {
    const Result help = runCli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(
        help.out.starts_with("Usage: imageproc-cli [OPTION ...] IN -o OUT [COMMAND ...]\n"));
    EXPECT_EQ(help.err, "");
    for (const char* option :
         {"--input IN", "--inputs-from FILE", "--null", "-o, --output OUT", "--output-dir DIR",
          "--format FORMAT", "--quality Q", "--skip-existing", "-j, --jobs N", "--shard K/N",
          "-q, --quiet", "--save-filter FILE", "-h, --help", "--version", "custom=FILE.FLR"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    EXPECT_EQ(runCli({"-h"}).out, help.out);

    const Result version = runCli({"--version"});
    EXPECT_EQ(version.status, 0);
    // GNU's form: the name and version, the copyright, the licence.
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("^imageproc-cli \\d+\\.\\d+\\.\\d+\\n"
                                   "Copyright \\(C\\) 2026 The imageproc developers\\.\\n"
                                   "License MIT: <https://opensource.org/licenses/MIT>\\.\\n"
                                   "This is free software: .*\\n"
                                   "There is NO WARRANTY, to the extent permitted by law\\.\\n$"))
                    .match(QString::fromStdString(version.out))
                    .hasMatch())
        << version.out;
}

struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* complaint;
};
void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.name;
}

class CliUsage : public Cli, public ::testing::WithParamInterface<UsageCase> {};

// A usage error, found before any picture is read (the inputs named here do not exist): status
// 2, one line saying what is wrong and one pointing to --help, nothing written.
TEST_P(CliUsage, StatusTwoWithOneLineAndAPointerToHelp) {
    std::vector<std::string> arguments = GetParam().arguments;
    for (std::string& argument : arguments) {
        if (argument == "OUT") argument = path("out.bmp");
        if (argument == "DIR") argument = path("out");
    }
    const Result result = runCli(toArguments(arguments));
    EXPECT_EQ(result.status, 2);
    const std::vector<std::string> complaint = lines(result.err);
    ASSERT_EQ(complaint.size(), 2u) << result.err;
    EXPECT_TRUE(complaint[0].starts_with("imageproc-cli: ")) << complaint[0];
    EXPECT_NE(complaint[0].find(GetParam().complaint), std::string::npos) << result.err;
    EXPECT_EQ(complaint[1], "Try 'imageproc-cli --help' for more information.");
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path("out.bmp"))));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path("out"))));
}

INSTANTIATE_TEST_SUITE_P(
    Errors, CliUsage,
    ::testing::Values(
        UsageCase{"no output", {"--input", "in.bmp"}, "no output given"},
        UsageCase{"jobs empty", {"a.bmp", "-o", "OUT", "--jobs", ""}, "--jobs needs a value"},
        UsageCase{"shard empty",
                  {"a.bmp", "--output-dir", "DIR", "--shard", ""},
                  "--shard needs a value"},
        UsageCase{"format empty",
                  {"a.bmp", "--output-dir", "DIR", "--format", ""},
                  "--format needs a value"},
        UsageCase{
            "quality empty", {"a.bmp", "-o", "x.jpg", "--quality", ""}, "--quality needs a value"},
        UsageCase{
            "quiet and verbose", {"a.bmp", "-o", "OUT", "-q", "-v"}, "either --quiet or --verbose"},
        UsageCase{"unknown command",
                  {"--input", "in.bmp", "--output", "OUT", "blur"},
                  "unknown command blur"},
        UsageCase{"word after a command",
                  {"in.bmp", "-o", "OUT", "smooth", "x.bmp"},
                  "unknown command x.bmp"},
        UsageCase{"unknown option",
                  {"--input", "in.bmp", "--output", "OUT", "--fast"},
                  "unknown option --fast"},
        UsageCase{"value missing", {"--output", "OUT", "--input"}, "--input needs a value"},
        UsageCase{"empty value", {"--input=", "--output", "OUT"}, "--input needs a value"},
        UsageCase{"two inputs, one output",
                  {"--input", "a.bmp", "b.bmp", "--output", "OUT"},
                  "several inputs need --output-dir"},
        UsageCase{"a list, one output",
                  {"--inputs-from", "list", "-o", "OUT"},
                  "several inputs need --output-dir"},
        UsageCase{"both outputs",
                  {"--input", "a.bmp", "--output", "OUT", "--output-dir", "d"},
                  "not both"},
        UsageCase{"extension not written", {"a.bmp", "-o", "out.gif"}, "cannot write out.gif"},
        UsageCase{"extension not written, upper case",
                  {"a.bmp", "-o", "OUT.TIFF"},
                  "cannot write OUT.TIFF"},
        UsageCase{"format against the extension",
                  {"a.bmp", "-o", "OUT", "--format", "png"},
                  "--format does not match"},
        UsageCase{"unknown format",
                  {"a.bmp", "--output-dir", "DIR", "--format", "gif"},
                  "--format takes bmp, png or jpeg, not gif"},
        UsageCase{"quality 0", {"a.bmp", "-o", "x.jpg", "--quality", "0"}, "--quality takes"},
        UsageCase{"quality not a number",
                  {"a.bmp", "-o", "x.jpg", "--quality", "high"},
                  "--quality takes"},
        UsageCase{"no jobs", {"a.bmp", "-o", "OUT", "-j", "0"}, "--jobs takes"},
        UsageCase{"shard past the count",
                  {"a.bmp", "--output-dir", "DIR", "--shard", "3/3"},
                  "--shard takes K/N"},
        UsageCase{"shard without a count",
                  {"a.bmp", "--output-dir", "DIR", "--shard", "1"},
                  "--shard takes K/N"},
        UsageCase{"standard input twice",
                  {"-", "--inputs-from", "-", "--output-dir", "DIR"},
                  "standard input can be read only once"},
        UsageCase{"standard input into a folder",
                  {"-", "a.bmp", "--output-dir", "DIR"},
                  "a picture from standard input needs --output"},
        UsageCase{"same output twice",
                  {"a/x.bmp", "b/x.jpg", "--output-dir", "DIR"},
                  "two inputs would both be saved as"}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& c : name) {
            if (c == ' ' || c == ',') c = '_';
        }
        return name;
    });

// Without any input it is a usage error like the others: the reason, then the pointer to --help
// on a line of its own.
TEST_F(Cli, NoInputIsAUsageErrorOfTwoLines) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"-o", path("out.bmp"), "smooth"}, {"--output-dir", "d"}}) {
        const Result result = runCli(toArguments(arguments));
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err,
                  "imageproc-cli: no input given\n"
                  "Try 'imageproc-cli --help' for more information.\n");
    }
}

// A successful run prints nothing; --verbose asks for the completion messages and the summary.
TEST_F(Cli, ASuccessfulRunPrintsNothingUnlessAsked) {
    const std::string a = picture(patternPicture(20, 10, 1), "a.png");
    const std::string b = picture(patternPicture(10, 20, 2), "b.png");
    const Result one = runCli(toArguments({a, "-o", path("one.bmp"), "smooth", "emboss"}));
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.err, "");
    const Result batch = runCli(toArguments({a, b, "--output-dir", path("out"), "smooth"}));
    EXPECT_EQ(batch.status, 0);
    EXPECT_EQ(batch.err, "");

    const Result told =
        runCli(toArguments({a, b, "--output-dir", path("told"), "--verbose", "smooth"}));
    EXPECT_EQ(told.status, 0);
    const std::vector<std::string> said = lines(told.err);
    ASSERT_EQ(said.size(), 3u) << told.err;
    EXPECT_TRUE(isCompletionMessage(said[0].substr(a.size() + 2))) << said[0];
    EXPECT_TRUE(isCompletionMessage(said[1].substr(b.size() + 2))) << said[1];
    EXPECT_TRUE(said[2].starts_with("2 pictures: 2 saved, 0 refused, 0 failed, ")) << said[2];
}

// A picture that cannot be loaded, or is too large for --desktop-limit: status 1, the desktop
// program's message on standard error, and OUT not written (an OUT that was there stays as it
// was).
TEST_F(Cli, PictureThatCannotBeOpenedWritesNothing) {
    const std::string cutPicture = path("cut.jpg");
    writeFile(cutPicture, cut(encoded(patternPicture(300, 200), "jpg"), 0.7));
    const std::string cutLarge = path("cut-large.png");
    writeFile(cutLarge, cut(encoded(patternPicture(1200, 900), "png"), 0.8));
    const std::string notAPicture = path("notes.bmp");
    QFile file(QString::fromStdString(notAPicture));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    const struct {
        std::string input;
        std::string message;
        QString option = "--quiet";
    } cases[] = {
        {path("missing.bmp"), testing::loadedPicture(path("missing.bmp")).error},
        {notAPicture, testing::loadedPicture(notAPicture).error},
        {picture(patternPicture(801, 10), "wide.png"), std::string(commands::kTooLarge),
         "--desktop-limit"},
        {picture(patternPicture(10, 801), "high.png"), std::string(commands::kTooLarge),
         "--desktop-limit"},
        // The desktop program opens it through Qt's readers; the batch front end has no Qt.
        {picture(patternPicture(20, 10), "photo.tif"),
         testing::loadedPicture(path("photo.tif")).error},
        // Found damaged only after some of its bands were written: nothing reaches OUT.
        {cutPicture, testing::loadedPicture(cutPicture).error},
        {cutLarge, testing::loadedPicture(cutLarge).error},
    };
    const std::string out = path("out.bmp");
    QFile existing(QString::fromStdString(out));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("earlier");
    existing.close();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        ASSERT_FALSE(c.message.empty());
        const Result result =
            runCli({c.option, QString::fromStdString("--input"), QString::fromStdString(c.input),
                    "--output", QString::fromStdString(out), "smooth"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "imageproc-cli: " + c.input + ": " + c.message + "\n");
        EXPECT_EQ(result.out, "");
        QFile after(QString::fromStdString(out));
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_TRUE(after.readAll().toStdString() == "earlier") << "OUT was replaced";
    }
}

// "--" ends the options: every word after it is an input or a command, even one that starts with
// '-' or reads as an option's "--name=" (the names here are the folder's, run from inside it).
TEST_F(Cli, DoubleDashEndsTheOptions) {
    picture(patternPicture(12, 8, 1), "-x.png");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(picture(patternPicture(8, 12, 2), "odd.png")),
                            QString::fromStdString(path("--odd="))));
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> written;
    } cases[] = {
        {{"-o", "one.bmp", "--", "-x.png", "smooth"}, {"one.bmp"}},
        {{"--", "-x.png", "--odd=", "smooth", "emboss"}, {"out/-x.bmp", "out/--odd=.bmp"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        if (c.written.size() > 1) arguments.insert(arguments.begin(), {"--output-dir", "out"});
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const Result result = runCli(toArguments(arguments), {}, folder.path());
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        for (const std::string& name : c.written)
            EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(path(name)))) << name;
    }
    // A word after "--" that is neither a command nor a file is not taken for an option.
    const Result stray = runCli(toArguments({"--", "-x.png", "-o", "smooth"}), {}, folder.path());
    EXPECT_EQ(stray.status, 2);
    EXPECT_NE(stray.err.find("unknown command -o"), std::string::npos) << stray.err;
}

}  // namespace
}  // namespace imageproc::testing
