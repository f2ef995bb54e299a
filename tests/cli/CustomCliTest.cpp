#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/Program.h"
#include "cli/Worker.h"
#include "support/FifoWriter.h"
#include "support/TempFolder.h"

namespace imageproc::cli {
namespace {

using testing::TempFolder;

struct ArgumentCase {
    const char* name;
    std::vector<std::string_view> args;
    std::vector<Step> steps;
    std::string saveFilter;
    const char* error;  // a part of the usage error, or "" for none
};
void PrintTo(const ArgumentCase& c, std::ostream* os) {
    *os << c.name;
}

class CustomArguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(CustomArguments, ParseIntoStepsOrAUsageError) {
    const ArgumentCase& c = GetParam();
    const Arguments parsed = parseArguments(c.args);
    EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
    if (*c.error != '\0') return;
    EXPECT_TRUE(parsed.error.empty()) << parsed.error;
    ASSERT_EQ(parsed.steps.size(), c.steps.size());
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        EXPECT_EQ(parsed.steps[i].name, c.steps[i].name);
        EXPECT_EQ(parsed.steps[i].argument, c.steps[i].argument);
    }
    EXPECT_EQ(parsed.saveFilter, c.saveFilter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CustomArguments,
    ::testing::Values(
        ArgumentCase{"custom_with_a_file",
                     {"--input", "a.bmp", "--output", "b.bmp", "smooth", "custom=k.FLR"},
                     {{"smooth", ""}, {"custom", "k.FLR"}},
                     "",
                     ""},
        ArgumentCase{"custom_without_a_file",
                     {"--input", "a.bmp", "--output", "b.bmp", "custom="},
                     {},
                     "",
                     "custom= needs a filter file"},
        ArgumentCase{"save_filter_alone", {"--save-filter", "k.FLR"}, {}, "k.FLR", ""},
        ArgumentCase{"save_filter_with_equals", {"--save-filter=k.FLR"}, {}, "k.FLR", ""},
        ArgumentCase{"save_filter_with_a_session",
                     {"--save-filter", "k.FLR", "--input", "a.bmp"},
                     {},
                     "",
                     "--save-filter takes no other"}),
    [](const ::testing::TestParamInfo<ArgumentCase>& info) {
        return std::string(info.param.name);
    });

int varied(int x, int y, int c) {
    return (x * 37 + y * 11 + c * 50) % 256;
}

// A session over a small generated picture and filter files written for it.
SessionOptions verbose() {
    SessionOptions options;
    options.verbose = true;
    return options;
}

SessionOptions quiet() {
    SessionOptions options;
    options.quiet = true;
    return options;
}

class CustomSession : public ::testing::Test {
protected:
    void SetUp() override {
        QImage picture(6, 5, QImage::Format_RGB32);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 6; ++x)
                picture.setPixel(x, y, qRgb(varied(x, y, 0), varied(x, y, 1), varied(x, y, 2)));
        }
        ASSERT_TRUE(picture.save(QString::fromStdString(input), "BMP"));
    }

    std::string filter(const std::string& name, const std::vector<std::string>& fields) {
        std::string bytes;
        for (const std::string& field : fields)
            bytes.append(1, '"').append(field).append("\"\r\n");
        const std::string path = folder.file(name);
        TempFolder::write(path, bytes);
        return path;
    }

    // Identity with bias -255: the negative of the picture.
    std::string negative() {
        std::vector<std::string> fields{"3", "1", "-255"};
        for (int box = 0; box < 25; ++box)
            fields.push_back(box == 12 ? "1" : "0");
        return filter("negative.FLR", fields);
    }

    Ending run(const std::vector<Step>& steps, const SessionOptions& options = {}) {
        return runSession(input, output, steps, messages, options);
    }

    QImage result() const { return QImage(QString::fromStdString(output)); }

    TempFolder folder;
    std::string input = folder.file("in.bmp");
    std::string output = folder.file("out.bmp");
    std::ostringstream messages;
};

// Silent unless asked: with --verbose the completion message, one line.
TEST_F(CustomSession, LoadsTheFileProcessesNowAndRuns) {
    EXPECT_EQ(run({{"custom", negative()}}), Ending::Saved);
    const QImage out = result();
    ASSERT_EQ(out.size(), QSize(6, 5));
    EXPECT_EQ(qRed(out.pixel(2, 2)), 255 - varied(2, 2, 0));
    EXPECT_EQ(qBlue(out.pixel(4, 3)), 255 - varied(4, 3, 2));
    EXPECT_EQ(qGreen(out.pixel(0, 0)), varied(0, 0, 1));  // the frame stays
    EXPECT_EQ(messages.str(), "");

    EXPECT_EQ(run({{"custom", negative()}}, verbose()), Ending::Saved);
    const std::string text = messages.str();
    EXPECT_TRUE(text.starts_with("Processing completed in ")) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

// custom=FIFO reads the filter as cat would, from whatever writes into it.
TEST_F(CustomSession, AFilterFromAFifoIsReadAsAStream) {
    const std::string fifo = folder.file("pipe.FLR");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    testing::FifoWriter writer(fifo, TempFolder::read(negative()));
    EXPECT_EQ(run({{"custom", fifo}}), Ending::Saved) << messages.str();
    EXPECT_TRUE(writer.finish());
    EXPECT_EQ(qRed(result().pixel(2, 2)), 255 - varied(2, 2, 0));
}

// The line names the filter file, which is what failed, not the picture.
TEST_F(CustomSession, AFileThatCannotBeOpenedIsNamedAndNothingIsWritten) {
    const std::string missing = folder.file("none.FLR");
    EXPECT_EQ(run({{"custom", missing}}, verbose()), Ending::OutputFailed);
    EXPECT_EQ(messages.str(), "imageproc-cli: " + missing + ": No such file or directory\n");
    EXPECT_FALSE(std::filesystem::exists(output));
}

// A picture given as the filter file is refused by the dialog's own check, and named.
TEST_F(CustomSession, AFileThatIsNoFilterFileIsNamedAndNothingIsWritten) {
    const std::string picture = folder.file("photo.jpg");
    TempFolder::write(picture, std::string("\xff\xd8\xff\xe0\0\x10JFIF\0", 11));
    EXPECT_EQ(run({{"custom", picture}}), Ending::OutputFailed);
    EXPECT_EQ(messages.str(), "imageproc-cli: " + picture +
                                  ": holds bytes that are not UTF-8 text (byte 1), which no "
                                  "filter file holds\n");
    EXPECT_FALSE(std::filesystem::exists(output));
}

TEST_F(CustomSession, RefusedNumbersNameTheFilterFileAndNothingIsWritten) {
    std::vector<std::string> fields{"3", "99999", "0"};
    fields.resize(28, "1");
    const std::string big = filter("big.FLR", fields);
    EXPECT_EQ(run({{"custom", big}}), Ending::OutputFailed);
    const std::string text = messages.str();
    EXPECT_TRUE(text.starts_with("imageproc-cli: " + big + ": ")) << text;
    EXPECT_NE(text.find("Divide holds 99999"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_FALSE(std::filesystem::exists(output));
}

// The dialog lives for the session: a short file leaves the texts of the one before.
TEST_F(CustomSession, AShortFileWarnsAndKeepsTheEarlierTexts) {
    const std::string shortFile = filter("short.FLR", {"3"});
    EXPECT_EQ(run({{"custom", negative()}, {"custom", shortFile}}), Ending::Saved);
    EXPECT_EQ(messages.str(), "imageproc-cli: " + shortFile +
                                  ": warning: ends after 1 field; a filter file has 28\n");
    EXPECT_EQ(qRed(result().pixel(2, 2)), 255 - varied(2, 2, 0));

    // --quiet keeps the warning back.
    messages.str("");
    EXPECT_EQ(run({{"custom", shortFile}}, quiet()), Ending::Saved);
    EXPECT_EQ(messages.str(), "");

    // Alone, the same file leaves the dialog's first texts: the 3 x 3 mean.
    std::ostringstream fresh;
    EXPECT_EQ(runSession(input, output, {{"custom", shortFile}}, fresh), Ending::Saved);
    int sum = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx)
            sum += varied(2 + dx, 2 + dy, 0);
    }
    EXPECT_EQ(qRed(result().pixel(2, 2)), (2 * sum + 9) / 18);
}

TEST_F(CustomSession, SaveFilterWritesTheDialogsFirstState) {
    const std::string path = folder.file("first.FLR");
    EXPECT_EQ(saveFirstFilter(path, messages), 0);
    const std::string bytes = TempFolder::read(path);
    EXPECT_EQ(bytes.size(), 124u);
    EXPECT_TRUE(bytes.starts_with("\"3\"\r\n\"9\"\r\n\"0\"\r\n\"\"\r\n"));

    EXPECT_EQ(saveFirstFilter(folder.file("missing/first.FLR"), messages), 1);
    EXPECT_EQ(messages.str(), "imageproc-cli: " + folder.file("missing/first.FLR") +
                                  ": No such file or directory\n");
}

}  // namespace
}  // namespace imageproc::cli
