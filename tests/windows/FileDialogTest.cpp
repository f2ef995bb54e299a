#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "ModalAnswers.h"
#include "commands/Commands.h"
#include "platform/CommonDialog.h"
#include "platform/widgets/FileDialog.h"
#include "support/PictureFiles.h"

namespace imageproc {

// The real dialog as CommonDialog1 shows it.
class FileDialogTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void imagesListsNamesWhateverTheirCase();
    void proposesTheNameItHolds();
    void saveAsksBeforeReplacingAFile();
    void saveAddsTheDefaultExtension_data();
    void saveAddsTheDefaultExtension();

private:
    QString file(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
    void touch(const char* name) const { testing::writeFile(file(name).toStdString(), "x"); }

    QTemporaryDir dir_;
    std::unique_ptr<FileDialog> backend_;
    std::unique_ptr<CommonDialog> dialog_;
    std::unique_ptr<testing::ModalAnswers> answers_;
};

void FileDialogTest::init() {
    backend_ = std::make_unique<FileDialog>(nullptr);
    dialog_ = std::make_unique<CommonDialog>(*backend_);
    answers_ = std::make_unique<testing::ModalAnswers>();
    for (const QString& name : QDir(dir_.path()).entryList(QDir::Files))
        QFile::remove(dir_.filePath(name));
}

void FileDialogTest::cleanup() {
    QVERIFY2(answers_->done(), "a dialog the test expected never came");
    answers_.reset();
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

namespace {

// The names the dialog lists in its folder, once it has read the folder.
QStringList listed(QFileDialog* dialog) {
    auto* model = dialog->findChild<QFileSystemModel*>();
    const QModelIndex folder = model->index(dialog->directory().absolutePath());
    QStringList names;
    for (int row = 0; row < model->rowCount(folder); ++row)
        names << model->fileName(model->index(row, 0, folder));
    names.sort();
    return names;
}

}  // namespace

void FileDialogTest::imagesListsNamesWhateverTheirCase() {
    for (const char* name :
         {"photo.jpg", "PHOTO.JPG", "Shot.Gif", "scan.bmp", "notes.txt", "README"})
        touch(name);
    QStringList images, all, titles;
    answers_->then([&](QWidget* modal) {
        auto* box = qobject_cast<QFileDialog*>(modal);
        if (!box || listed(box).isEmpty()) return false;
        titles << box->windowTitle();
        images = listed(box);
        box->selectNameFilter(box->nameFilters().at(1));
        return true;
    });
    answers_->then([&](QWidget* modal) {
        auto* box = qobject_cast<QFileDialog*>(modal);
        if (!box || listed(box).size() < 6) return false;
        all = listed(box);
        testing::ModalAnswers::typeAndAccept(box, file("PHOTO.JPG"));
        return true;
    });
    dialog_->InitDir = dir_.path().toStdString();
    dialog_->Filter = commands::kImageFilter;
    dialog_->setAction(1);

    QCOMPARE(titles, QStringList{QStringLiteral("Open")});
    QCOMPARE(images, (QStringList{"PHOTO.JPG", "Shot.Gif", "photo.jpg", "scan.bmp"}));
    QCOMPARE(all, (QStringList{"PHOTO.JPG", "README", "Shot.Gif", "notes.txt", "photo.jpg",
                               "scan.bmp"}));
    QCOMPARE(QString::fromStdString(dialog_->FileName), file("PHOTO.JPG"));
    QCOMPARE(dialog_->FileTitle(), std::string("PHOTO.JPG"));
}

void FileDialogTest::proposesTheNameItHolds() {
    touch("a.bmp");
    QString folder, name, title;
    answers_->then([&](QWidget* modal) {
        auto* box = qobject_cast<QFileDialog*>(modal);
        if (!box) return false;
        title = box->windowTitle();
        folder = box->directory().absolutePath();
        name = box->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        box->reject();
        return true;
    });
    dialog_->FileName = file("a.bmp").toStdString();
    dialog_->setAction(2);

    QCOMPARE(title, QStringLiteral("Save As"));
    QCOMPARE(folder, QDir(dir_.path()).absolutePath());
    QCOMPARE(name, QStringLiteral("a.bmp"));
    QVERIFY(dialog_->Cancelled());
    QCOMPARE(QString::fromStdString(dialog_->FileName), file("a.bmp"));
}

// "No" goes back to the dialog; "Yes" confirms the name.
void FileDialogTest::saveAsksBeforeReplacingAFile() {
    touch("old.bmp");
    answers_->chooseFile(file("old.bmp"));
    answers_->pressInMessageBox(QStringLiteral("No"));
    answers_->chooseFile(file("old.bmp"));
    answers_->pressInMessageBox(QStringLiteral("Yes"));
    dialog_->InitDir = dir_.path().toStdString();
    dialog_->DefaultExt = "*.BMP";
    dialog_->setAction(2);

    QCOMPARE(answers_->messageBoxes.size(), std::size_t{2});
    QVERIFY(answers_->messageBoxes[0].text.contains(QStringLiteral("old.bmp")));
    QVERIFY(answers_->messageBoxes[0].buttons.contains(QStringLiteral("Yes")));
    QVERIFY(!dialog_->Cancelled());
    QCOMPARE(QString::fromStdString(dialog_->FileName), file("old.bmp"));
}

void FileDialogTest::saveAddsTheDefaultExtension_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    QTest::newRow("no extension") << "picture"
                                  << "picture.bmp";
    QTest::newRow("an extension of its own") << "picture.jpg"
                                             << "picture.jpg";
    QTest::newRow("upper case") << "PICTURE.BMP"
                                << "PICTURE.BMP";
}

void FileDialogTest::saveAddsTheDefaultExtension() {
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    answers_->then([&](QWidget* modal) {
        auto* box = qobject_cast<QFileDialog*>(modal);
        if (!box) return false;
        testing::ModalAnswers::typeAndAccept(box, typed);
        return true;
    });
    dialog_->InitDir = dir_.path().toStdString();
    dialog_->Filter = commands::kImageFilter;
    dialog_->DefaultExt = "*.BMP";
    dialog_->setAction(2);

    QCOMPARE(QString::fromStdString(dialog_->FileName), file(saved.toUtf8().constData()));
}

}  // namespace imageproc

QTEST_MAIN(imageproc::FileDialogTest)
#include "FileDialogTest.moc"
