// The desktop program when a filter run's work surface cannot get its memory: the main window
// shows "not enough memory" in place of the completion message, and the picture stays as it was.

#include <QAction>
#include <QApplication>
#include <QtTest>
#include <memory>

#include "ModalAnswers.h"
#include "commands/Session.h"
#include "platform/widgets/PictureBox.h"
#include "support/FailingAllocation.h"
#include "support/PictureFiles.h"
#include "support/QtPixels.h"
#include "windows/Form1.h"
#include "windows/Form3.h"

namespace imageproc {

class Form1MemoryTest : public QObject {
    Q_OBJECT

private slots:
    void filterWithoutWorkSurfaceSaysSo_data();
    void filterWithoutWorkSurfaceSaysSo();
};

void Form1MemoryTest::filterWithoutWorkSurfaceSaysSo_data() {
    QTest::addColumn<QString>("item");
    for (const char* item :
         {"ProcessSmooth", "ProcessSharpen", "ProcessEmboss", "ProcessDiffuse", "ProcessSolarize"})
        QTest::newRow(item) << QString::fromUtf8(item);
}

void Form1MemoryTest::filterWithoutWorkSurfaceSaysSo() {
    QFETCH(QString, item);
    constexpr int kWidth = 41, kHeight = 29;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("picture.bmp"));
    const QImage picture = testing::patternPicture(kWidth, kHeight);
    testing::writeFile(file.toStdString(), testing::encoded(picture, "bmp"));
    {
        auto session = std::make_unique<Session>();
        Form1 form(*session);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.openFile(file).isDone());
        QCOMPARE(form.windowTitle(), QStringLiteral("picture.bmp    (41, 29)"));

        testing::ModalAnswers answers;
        answers.pressInMessageBox();
        {
            const testing::FailedAllocations noSurface(std::size_t{4} * kWidth * kHeight);
            form.findChild<QAction*>(item)->trigger();
            QVERIFY(noSurface.refused() >= 1);
        }
        QVERIFY(answers.done());
        QCOMPARE(answers.messageBoxes.size(), std::size_t{1});
        QCOMPARE(answers.messageBoxes[0].text, QStringLiteral("not enough memory"));
        QVERIFY(!form.progressWindow()->isVisible());
        QCOMPARE(testing::imageOf(form.Picture1->image().pixels()),
                 picture.convertToFormat(QImage::Format_RGB32));
    }
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

}  // namespace imageproc

QTEST_MAIN(imageproc::Form1MemoryTest)
#include "Form1MemoryTest.moc"
