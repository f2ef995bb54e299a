// imageproc-cli's pictures: the pixels of the files it writes against the same session of the
// desktop program's commands through the recording host, in every format it writes, and
// pictures read from a FIFO or under a tight memory limit.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "CliRun.h"
#include "commands/Commands.h"
#include "platform/picture/BmpEncoder.h"
#include "support/FifoWriter.h"
#include "support/PictureFiles.h"
#include "support/Program.h"
#include "support/QtPixels.h"

namespace imageproc::testing {
namespace {

class CliSession : public Cli, public ::testing::WithParamInterface<std::vector<std::string>> {};

// Every command, alone and in a chain, gives the pixels the desktop program's commands give in
// the same session from program start, saved as a 24-bit uncompressed bitmap; with --verbose one
// completion message per command on standard error. With no command OUT is the picture as
// loaded.
TEST_P(CliSession, SamePixelsAsTheDesktopProgram) {
    const std::string input = picture(patternPicture(57, 43), "in.png");
    const std::string out = path("out.bmp");
    std::vector<std::string> arguments{"--input", input, "--output", out, "--verbose"};
    arguments.insert(arguments.end(), GetParam().begin(), GetParam().end());
    const Result result = runCli(toArguments(arguments));

    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    const std::vector<std::string> messages = lines(result.err);
    EXPECT_EQ(messages.size(), GetParam().size()) << result.err;
    for (const std::string& line : messages)
        EXPECT_TRUE(isCompletionMessage(line)) << line;

    const QImage written = loaded(out);
    EXPECT_EQ(firstDifference(written, desktopSession(input, GetParam())), "");
    if (GetParam().empty()) {
        EXPECT_EQ(firstDifference(written, loaded(input)), "");
    }

    QFile file(QString::fromStdString(out));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray header = file.read(54);
    ASSERT_EQ(header.size(), 54);
    EXPECT_EQ(header.left(2), "BM");
    EXPECT_EQ(static_cast<unsigned char>(header[28]) | static_cast<unsigned char>(header[29]) << 8,
              24);                                      // bits per pixel
    EXPECT_EQ(header.mid(30, 4), QByteArray(4, '\0'));  // no compression
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CliSession,
    ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"smooth"},
                      std::vector<std::string>{"sharpen"}, std::vector<std::string>{"emboss"},
                      std::vector<std::string>{"diffuse"}, std::vector<std::string>{"pixelize"},
                      std::vector<std::string>{"solarize"},
                      std::vector<std::string>{"diffuse", "pixelize", "smooth", "pixelize"}),
    [](const auto& info) {
        std::string name = info.param.empty() ? "none" : "";
        for (const std::string& command : info.param)
            name += (name.empty() ? "" : "_") + command;
        return name;
    });

struct FormatCase {
    const char* name;
    std::vector<std::string> output;  // the options that name the output; DIR is the folder
    const char* file;                 // what is written, in the test's folder
    const char* magic;                // the first bytes of that file
    double tolerance;  // the most a channel may differ from the session's picture, on average
};
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

class CliFormat : public Cli, public ::testing::WithParamInterface<FormatCase> {};

// The output's format follows its name or --format: the bytes start as that format's files do,
// and the pixels are the session's (exactly, but for JPEG's loss).
TEST_P(CliFormat, WritesTheFormatItsNameAsksFor) {
    const FormatCase& c = GetParam();
    // Smooth colours, which JPEG keeps well, with a sharp line across them.
    QImage smooth(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < smooth.height(); ++y) {
        for (int x = 0; x < smooth.width(); ++x)
            smooth.setPixel(x, y, x == y ? qRgb(255, 255, 255) : qRgb(x * 4, y * 5, (x + y) * 2));
    }
    const std::string input = picture(smooth, "in.png");
    std::vector<std::string> arguments{input};
    for (const std::string& word : c.output)
        arguments.push_back(word == "DIR"             ? path("out")
                            : word.starts_with("out") ? path(word)
                                                      : word);
    arguments.push_back("sharpen");
    const Result result = runCli(toArguments(arguments));
    ASSERT_EQ(result.status, 0) << result.err;

    const std::string bytes = readFile(path(c.file));
    EXPECT_TRUE(bytes.starts_with(c.magic));
    QImage written;
    ASSERT_TRUE(written.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                                     static_cast<int>(bytes.size())));
    written = written.convertToFormat(QImage::Format_RGB32);
    const QImage expected = desktopSession(input, {"sharpen"});
    ASSERT_EQ(written.size(), expected.size());
    // The mean difference of a channel: JPEG's loss is large on single pixels of this picture.
    long long sum = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb a = written.pixel(x, y);
            const QRgb b = expected.pixel(x, y);
            sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                   std::abs(qBlue(a) - qBlue(b));
        }
    }
    const double mean = static_cast<double>(sum) / (3.0 * expected.width() * expected.height());
    EXPECT_LE(mean, c.tolerance) << mean;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, CliFormat,
    ::testing::Values(
        FormatCase{"bmp_by_default", {"-o", "out"}, "out", "BM", 0},
        FormatCase{"png", {"-o", "out.png"}, "out.png", "\x89PNG\r\n\x1a\n", 0},
        FormatCase{"png_upper_case", {"--output", "out.PNG"}, "out.PNG", "\x89PNG", 0},
        FormatCase{"jpeg", {"-o", "out.jpg"}, "out.jpg", "\xff\xd8\xff", 3},
        FormatCase{
            "jpeg_best", {"-o", "out.jpeg", "--quality", "100"}, "out.jpeg", "\xff\xd8\xff", 1.5},
        FormatCase{"png_in_a_folder",
                   {"--output-dir", "DIR", "--format", "png"},
                   "out/in.png",
                   "\x89PNG",
                   0},
        FormatCase{"jpeg_in_a_folder",
                   {"--output-dir", "DIR", "--format", "jpeg"},
                   "out/in.jpg",
                   "\xff\xd8\xff",
                   3}),
    [](const auto& info) { return std::string(info.param.name); });

// One large picture is painted and deflated on as many threads as there are jobs to spare, and
// its files are the same bytes whatever that number: BMP, PNG and JPEG.
TEST_F(Cli, ALargePictureGivesTheSameBytesForAnyJobs) {
    const std::string input = picture(patternPicture(2100, 2000), "large.jpg");
    for (const char* format : {"png", "bmp", "jpg"}) {
        SCOPED_TRACE(format);
        std::string first;
        for (const char* jobs : {"1", "3", "8"}) {
            const std::string out = path(std::string("large-") + jobs + "." + format);
            ASSERT_EQ(
                runCli(toArguments({"-j", jobs, input, "-o", out, "smooth", "pixelize"})).status,
                0);
            if (first.empty()) first = readFile(out);
            EXPECT_TRUE(readFile(out) == first) << "-j " << jobs << " wrote other bytes";
        }
    }
}

// A lower quality gives a smaller file.
TEST_F(Cli, JpegQualityTradesSizeForFidelity) {
    const std::string input = picture(patternPicture(64, 48), "in.png");
    ASSERT_EQ(runCli(toArguments({input, "-o", path("low.jpg"), "--quality", "20"})).status, 0);
    ASSERT_EQ(runCli(toArguments({input, "-o", path("high.jpg"), "--quality", "95"})).status, 0);
    EXPECT_LT(readFile(path("low.jpg")).size(), readFile(path("high.jpg")).size());
}

// Several inputs into a folder that does not exist yet: each one a fresh session, saved as
// NAME.bmp; one that cannot be opened is reported with its name and skipped, and the status is 1.
// With --verbose the batch ends with its summary.
TEST_F(Cli, SeveralInputsIntoAnOutputFolder) {
    const std::string first = picture(patternPicture(30, 20, 1), "first.png");
    const std::string refused = path("refused.png");
    writeFile(refused, "not a picture");
    const std::string second = picture(patternPicture(25, 35, 3), "second.jpg");
    const std::string outFolder = path("results/diffused");
    const Result result =
        runCli(toArguments({"--input", first, "--input", refused, "--input", second, "--output-dir",
                            outFolder, "--verbose", "diffuse", "emboss"}));

    EXPECT_EQ(result.status, 1);
    const std::vector<std::string> messages = lines(result.err);
    ASSERT_EQ(messages.size(), 6u) << result.err;
    EXPECT_EQ(messages[2], "imageproc-cli: " + refused + ": " + loadedPicture(refused).error);
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("^3 pictures: 2 saved, 1 refused, 0 failed, \\d+\\.\\d s$"))
                    .match(QString::fromStdString(messages[5]))
                    .hasMatch())
        << messages[5];
    for (int i : {0, 1, 3, 4}) {
        const std::string prefix = (i < 2 ? first : second) + ": ";
        ASSERT_TRUE(messages[i].starts_with(prefix)) << messages[i];
        EXPECT_TRUE(isCompletionMessage(messages[i].substr(prefix.size()))) << messages[i];
    }
    const QDir out(QString::fromStdString(outFolder));
    EXPECT_EQ(out.entryList(QDir::Files), (QStringList{"first.bmp", "second.bmp"}));
    EXPECT_EQ(firstDifference(loaded(outFolder + "/first.bmp"),
                              desktopSession(first, {"diffuse", "emboss"})),
              "");
    EXPECT_EQ(firstDifference(loaded(outFolder + "/second.bmp"),
                              desktopSession(second, {"diffuse", "emboss"})),
              "");
}

// Under a tight address-space limit every input either goes through or is refused with "not
// enough memory"; the batch goes on and the process never aborts.
TEST_F(Cli, TightMemoryRefusesInputsAndNeverAborts) {
    if (IMAGEPROC_SANITIZED) GTEST_SKIP() << "the sanitizers need far more address space";
    const std::string first = picture(patternPicture(800, 800, 1), "first.bmp");
    const std::string second = picture(patternPicture(800, 800, 2), "second.jpg");
    QProcess cli;
    cli.start(QStringLiteral("/bin/sh"),
              toArguments({"-c", "ulimit -v 72000; exec \"$0\" \"$@\"", IMAGEPROC_CLI, "--input",
                           first, "--input", second, "--output-dir", path("out"), "smooth"}));
    ASSERT_TRUE(cli.waitForFinished(60000));
    const std::string err = cli.readAllStandardError().toStdString();
    ASSERT_EQ(cli.exitStatus(), QProcess::NormalExit) << err;
    if (cli.exitCode() == 127) GTEST_SKIP() << "the libraries do not fit the limit: " << err;
    for (const std::string& line : lines(err)) {
        const bool done = isCompletionMessage(line.substr(line.find(": ") + 2));
        const bool summary = line.starts_with("2 pictures: ");
        EXPECT_TRUE(done || summary || line.ends_with(": not enough memory")) << line;
    }
    EXPECT_EQ(cli.exitCode(), err.find("not enough memory") == std::string::npos ? 0 : 1) << err;
}

// The batch front end reads a picture from a FIFO as cat would.
TEST_F(Cli, APictureFromAFifoIsReadAsAStream) {
    const QImage image = patternPicture(31, 17, 4);
    const std::string fifo = path("picture.bmp");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    FifoWriter writer(fifo, bitmapFileBytes(pixelsOf(image)));
    const Result result = runCli(toArguments({"--input", fifo, "--output", path("out.bmp")}));
    EXPECT_TRUE(writer.finish());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(firstDifference(loaded(path("out.bmp")), image), "");
}

}  // namespace
}  // namespace imageproc::testing
