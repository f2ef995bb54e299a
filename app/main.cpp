#include <QApplication>
#include <memory>

#include "CommandLine.h"
#include "RuntimeFolder.h"
#include "StartMessages.h"
#include "commands/Session.h"
#include "windows/Form1.h"

int main(int argc, char* argv[]) {
    using namespace imageproc;
    const app::CommandLine commandLine(argc, argv);
    if (commandLine.answeredAlone()) return commandLine.answer();
    if (!app::StartMessages::displayNamed()) return app::StartMessages::noDisplay();
    app::provideRuntimeFolder();
    app::StartMessages startMessages;
    QApplication application(argc, argv);
    startMessages.started();
    QApplication::setApplicationName(QStringLiteral("Image Processing"));
    auto session = std::make_unique<Session>();
    Form1 form(*session);
    form.show();
    commandLine.openIn(form);
    return QApplication::exec();
}
