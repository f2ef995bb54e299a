#include <QAction>
#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <memory>
#include <string_view>

#include "ModalAnswers.h"
#include "commands/Session.h"
#include "platform/picture/BmpEncoder.h"
#include "platform/widgets/ProgressBar.h"
#include "support/PictureFiles.h"
#include "support/QtPixels.h"
#include "windows/Form1.h"
#include "windows/Form3.h"

namespace imageproc {

namespace {

constexpr std::string_view kChild = "--leave";

void say(const char* text, double value = 0) {
    std::printf("%s %g\n", text, value);
    std::fflush(stdout);
}

// The child: the program's main window, which Exit or closing ends, either at rest or in the
// middle of the read-in of a large picture. Whatever it prints after "leaving" is a fault.
int leave(int argc, char** argv) {
    QApplication app(argc, argv);
    const std::string_view how = argv[2];
    const QString picture = QString::fromLocal8Bit(argv[3]);
    auto session = std::make_unique<Session>();
    Form1 form(*session);
    form.show();
    const auto go = [&] {
        if (how.starts_with("exit")) form.FileExit->trigger();
        if (how.starts_with("close")) form.close();
    };

    testing::ModalAnswers answers;
    QTimer watch;
    if (how.ends_with("during read-in")) {
        answers.chooseFile(picture);
        // Runs inside the read-in's first event pump; the read-in has its other rows to go.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            Form3* progress = form.progressWindow();
            if (!progress || !progress->isVisible()) return;
            const float value = progress->ProgressBar1->value();
            say("leaving at", value);
            go();
            say("resumed after leaving");
        });
        watch.start(0);
        QTimer::singleShot(0, [&] {
            form.FileOpen->trigger();
            say("read-in resumed");
        });
    } else {
        QTimer::singleShot(0, [&] {
            say("leaving at", 0);
            go();
            say("resumed after leaving");
        });
    }
    QApplication::exec();
    say("event loop returned");
    return 3;
}

}  // namespace

class LeavingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void endsAtOnceWithStatusZero_data();
    void endsAtOnceWithStatusZero();

private:
    QTemporaryDir dir_;
    QString picture_;
};

void LeavingTest::initTestCase() {
    picture_ = dir_.filePath(QStringLiteral("large.bmp"));
    testing::writeFile(picture_.toStdString(),
                       bitmapFileBytes(testing::pixelsOf(testing::gradientPicture(800, 800))));
}

void LeavingTest::endsAtOnceWithStatusZero_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Exit at rest") << "exit at rest";
    QTest::newRow("closing at rest") << "close at rest";
    QTest::newRow("Exit during the read-in") << "exit during read-in";
    QTest::newRow("closing during the read-in") << "close during read-in";
}

void LeavingTest::endsAtOnceWithStatusZero() {
    QFETCH(QString, how);
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromUtf8(kChild.data(), kChild.size()), how, picture_});
    const bool ended = child.waitForFinished(30000);
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
    QVERIFY2(ended, qPrintable(QStringLiteral("the program did not end: ") + output));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QVERIFY2(output.startsWith(QStringLiteral("leaving at ")), qPrintable(output));
    QCOMPARE(output.count(u'\n'), 1);  // nothing ran after it
    if (how.endsWith(QStringLiteral("read-in"))) {
        QVERIFY2(output.section(u' ', 2).toDouble() < 100, qPrintable(output));
    }
}

}  // namespace imageproc

int main(int argc, char** argv) {
    if (argc == 4 && argv[1] == imageproc::kChild) return imageproc::leave(argc, argv);
    QApplication app(argc, argv);
    imageproc::LeavingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "LeavingTest.moc"
