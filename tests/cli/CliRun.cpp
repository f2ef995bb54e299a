#include "CliRun.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include "commands/Commands.h"
#include "support/Program.h"
#include "support/QtPixels.h"

namespace imageproc::testing {

namespace {

Result finished(QProcess& cli) {
    Result result;
    if (!cli.waitForFinished(60000) || cli.exitStatus() != QProcess::NormalExit) return result;
    result.status = cli.exitCode();
    result.out = cli.readAllStandardOutput().toStdString();
    result.err = cli.readAllStandardError().toStdString();
    return result;
}

}  // namespace

Result runCli(const QStringList& arguments, const std::string& input, const QString& folder,
              const QProcessEnvironment& environment) {
    QProcess cli;
    cli.setProcessEnvironment(environment);
    if (!folder.isEmpty()) cli.setWorkingDirectory(folder);
    cli.start(QStringLiteral(IMAGEPROC_CLI), arguments);
    if (!input.empty()) cli.write(input.data(), static_cast<qint64>(input.size()));
    cli.closeWriteChannel();
    return finished(cli);
}

Result runCliReading(const QStringList& arguments, const QString& inputFile) {
    QProcess cli;
    cli.setStandardInputFile(inputFile);
    cli.start(QStringLiteral(IMAGEPROC_CLI), arguments);
    return finished(cli);
}

QStringList toArguments(const std::vector<std::string>& words) {
    QStringList list;
    for (const std::string& word : words)
        list << QString::fromStdString(word);
    return list;
}

// The picture a session of the desktop program's commands leaves, from program start: Open
// Image of the file, then each command as chosen from the menu.
QImage desktopSession(const std::string& file, const std::vector<std::string>& commandNames) {
    Program program;
    program.host.dialogAnswers.push_back(file);
    commands::FileOpen(program.host, *program.session);
    for (const std::string& name : commandNames) {
        for (const auto& command : commands::filterCommands()) {
            if (command.name == name) command.run(program.host, *program.session);
        }
    }
    return program.picture().convertToFormat(QImage::Format_RGB32);
}

QImage loaded(const std::string& path) {
    return testing::loadedPicture(path).image.convertToFormat(QImage::Format_RGB32);
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        result.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return result;
}

bool isCompletionMessage(const std::string& line) {
    static const QRegularExpression pattern(
        QStringLiteral("^Processing completed in \\d*\\.\\d{3}$"));
    return pattern.match(QString::fromStdString(line)).hasMatch();
}

std::string Cli::path(const std::string& name) {
    return folder.filePath(QString::fromStdString(name)).toStdString();
}

std::string Cli::picture(const QImage& image, const std::string& name) {
    const std::string file = path(name);
    image.save(QString::fromStdString(file));
    return file;
}

}  // namespace imageproc::testing
