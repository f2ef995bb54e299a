#pragma once

// imageproc-cli run as a user runs it, for the tests of the built program: a child process, its
// exit status, its standard output and error, and the desktop program's session to compare
// its pixels with.

#include <gtest/gtest.h>

#include <QImage>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "support/PictureFiles.h"

namespace imageproc::testing {

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// The built imageproc-cli with these arguments; status -1 when it did not end normally within a
// minute. input, when given, is its standard input; it runs in folder when one is given, in the
// environment given, else in this process's.
Result runCli(const QStringList& arguments, const std::string& input = {},
              const QString& folder = {},
              const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// The same with standard input opened on a file (or a folder) of the test's.
Result runCliReading(const QStringList& arguments, const QString& inputFile);

QStringList toArguments(const std::vector<std::string>& words);

// The picture a session of the desktop program's commands leaves, from program start: Open
// Image of the file, then each command as chosen from the menu.
QImage desktopSession(const std::string& file, const std::vector<std::string>& commandNames);

// The picture in a file, as the loader reads it, in 32 bits.
QImage loaded(const std::string& path);

std::vector<std::string> lines(const std::string& text);
bool isCompletionMessage(const std::string& line);

// A test with a folder of its own.
class Cli : public ::testing::Test {
protected:
    std::string path(const std::string& name);
    // Saves the image in the folder under name (its format by the name) and returns its path.
    std::string picture(const QImage& image, const std::string& name);

    QTemporaryDir folder;
};

}  // namespace imageproc::testing
