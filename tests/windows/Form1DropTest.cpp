// Files dropped on the main window: what opens, what is refused, and a drop inside the pump.
#include <QDialog>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include "Form1Test.h"
#include "platform/CommonDialog.h"
#include "platform/widgets/PictureBox.h"
#include "platform/widgets/ProgressBar.h"
#include "support/PictureFiles.h"
#include "support/QtPixels.h"
#include "windows/Form3.h"

namespace imageproc {

// The first of several files, by its full path, as a choice in the dialog would leave it.
void Form1Test::dropOpensTheFirstFile() {
    const QString first = picture("dropped.bmp", 30, 20);
    const QString second = picture("second.bmp", 10, 10);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)});
    QVERIFY(drop(&data) == (Dropped{true, true, Qt::CopyAction}));
    QTRY_COMPARE(form_->windowTitle(), QStringLiteral("dropped.bmp    (30, 20)"));
    QCOMPARE(session_->imgMod.ImageWidth, std::int16_t{30});
    QCOMPARE(testing::imageOf(form_->Picture1->image().pixels()),
             testing::gradientPicture(30, 20).convertToFormat(QImage::Format_RGB32));
    QCOMPARE(form_->commonDialog().FileName, first.toStdString());
    QCOMPARE(form_->commonDialog().FileTitle(), std::string("dropped.bmp"));
}

void Form1Test::dropIsRefused_data() {
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("onlyMove");
    QTest::addColumn<bool>("duringMessage");
    const QUrl file = QUrl::fromLocalFile(dir_.filePath(QStringLiteral("p.bmp")));
    QTest::newRow("web address") << QList<QUrl>{QUrl("https://example.org/p.bmp")} << "" << false
                                 << false;
    QTest::newRow("web address first")
        << QList<QUrl>{QUrl("sftp://host/p.bmp"), file} << "" << false << false;
    QTest::newRow("text") << QList<QUrl>{} << file.toString() << false << false;
    QTest::newRow("folder") << QList<QUrl>{QUrl::fromLocalFile(dir_.path())} << "" << false
                            << false;
    QTest::newRow("move only") << QList<QUrl>{file} << "" << true << false;
    QTest::newRow("while a message box waits") << QList<QUrl>{file} << "" << false << true;
}

void Form1Test::dropIsRefused() {
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, text);
    QFETCH(bool, onlyMove);
    QFETCH(bool, duringMessage);
    picture("p.bmp", 12, 8);
    QMimeData data;
    if (!urls.isEmpty()) data.setUrls(urls);
    if (!text.isEmpty()) data.setText(text);
    Dropped accepted{true, true, Qt::CopyAction};
    const auto tryIt = [&] {
        accepted = drop(&data, onlyMove ? Qt::MoveAction : Qt::CopyAction | Qt::MoveAction);
    };
    if (duringMessage) {
        answers_->then([&](QWidget* modal) {
            tryIt();
            qobject_cast<QDialog*>(modal)->accept();
            return true;
        });
        form_->message("waiting");
    } else {
        tryIt();
    }
    QVERIFY(accepted == (Dropped{false, false, Qt::IgnoreAction}));
    QTest::qWait(20);
    QCOMPARE(form_->windowTitle(), QStringLiteral("Image Processing"));
    QCOMPARE(session_->imgMod.ImageWidth, std::int16_t{0});
}

// A drop while a read-in or a filter run waits in the event pump is opened inside that pump, to
// its end, like an Open Image chosen then; the interrupted work then goes on over the new
// picture. Under the sanitizers this shows that the nesting stays within every buffer.
void Form1Test::dropWhileWorkWaitsInThePump_data() {
    QTest::addColumn<bool>("filterRun");
    QTest::newRow("read-in") << false;
    QTest::newRow("Smooth") << true;
}

void Form1Test::dropWhileWorkWaitsInThePump() {
    QFETCH(bool, filterRun);
    Form1& form = *form_;
    const QString large = picture("large.bmp", 400, 300);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(picture("small.bmp", 40, 30))});
    if (filterRun) form.openFile(large);

    bool dropped = false;
    float droppedAt = -1;
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] {
        Form3* progress = form.progressWindow();
        if (dropped || !progress || !progress->isVisible()) return;
        droppedAt = progress->ProgressBar1->value();
        dropped = true;
        QVERIFY(drop(&data) == (Dropped{true, true, Qt::CopyAction}));
        // The pump's next passes, which a fast machine might not reach before the work ends.
        QVERIFY(QTest::qWaitFor([&] { return form.windowTitle().startsWith(u"small.bmp"); }));
    });
    watch.start(0);
    // The pump passes at most once a millisecond: after this wait, the work's first pump is a
    // full pass, in which the watch drops, however fast the work is.
    QTest::qWait(5);
    if (filterRun) {
        answers_->pressInMessageBox();
        form.ProcessSmooth->trigger();
    } else {
        form.openFile(large);
    }
    watch.stop();

    QVERIFY(dropped);
    QVERIFY2(droppedAt < 50, "the work was nearly over before the drop");
    QCOMPARE(form.windowTitle(), QStringLiteral("small.bmp    (40, 30)"));
    QCOMPARE(session_->imgMod.ImageWidth, std::int16_t{40});
    QCOMPARE(session_->imgMod.ImageHeight, std::int16_t{30});
    QCOMPARE(form.Picture1->size(), QSize(44, 34));
    if (filterRun) {
        QCOMPARE(answers_->messageBoxes.size(), std::size_t{1});
        QVERIFY(answers_->messageBoxes[0].text.startsWith(u"Processing completed in "));
        QCOMPARE(form.progressWindow()->windowTitle(), QStringLiteral("Reading pixels"));
    }
}

}  // namespace imageproc
