// The custom filter dialog's file menu: Load Filter and Save Filter through the file dialog.
#include <QAction>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>
#include <array>
#include <string>
#include <vector>

#include "Form2Test.h"
#include "support/FilterFiles.h"
#include "support/TempFolder.h"

using imageproc::testing::TempFolder;

// A five by five filter dividing by 4 with a bias of -1, each weight its box's index.
std::vector<std::string> fiveByFive() {
    std::array<std::string, 25> weights;
    for (std::size_t i = 0; i < weights.size(); ++i)
        weights[i] = std::to_string(i);
    return imageproc::testing::filterFields("5", "4", "-1", weights);
}

// Each file command starts from a dialog that never chose a file, so the file dialog proposes
// none that could take the place of the one the test chooses.
void Form2Test::loadThroughTheMenu() {
    TempFolder folder;
    const std::string path =
        imageproc::testing::writeFilterFile(folder.file("five.FLR"), fiveByFive());
    form_->show();
    answers_->chooseFile(QString::fromStdString(path));
    form_->FileLoad->trigger();
    QVERIFY(answers_->done());
    QCOMPARE(form_->windowTitle(), QStringLiteral("five.FLR"));
    QVERIFY(form_->Option2->isChecked());
    QCOMPARE(form_->Text2->text(), QStringLiteral("4"));
    QCOMPARE(form_->Text3->text(), QStringLiteral("-1"));
    QCOMPARE(form_->Text1[24]->text(), QStringLiteral("24"));
    QVERIFY(form_->Text1[0]->isVisible());
    form_->hide();
}

void Form2Test::saveThroughTheMenu() {
    TempFolder folder;
    const std::string path = folder.file("copy.FLR");
    form_->show();
    form_->Option2->click();
    form_->Text2->setText(QStringLiteral("4"));
    form_->Text3->setText(QStringLiteral("-1"));
    for (int i = 0; i < 25; ++i)
        form_->Text1[i]->setText(QString::number(i));
    answers_->chooseFile(QString::fromStdString(path));
    form_->FileSave->trigger();
    QVERIFY(answers_->done());
    QCOMPARE(TempFolder::read(path), imageproc::testing::filterFileBytes(fiveByFive()));
    QCOMPARE(form_->windowTitle(), QStringLiteral("copy.FLR"));
    form_->hide();
}

// A picture chosen in Load Filter: one message that says it is no filter file, and the dialog
// exactly as it was, its boxes, size, divisor, bias and title.
void Form2Test::loadOfAPictureLeavesTheDialog() {
    TempFolder folder;
    const std::string good =
        imageproc::testing::writeFilterFile(folder.file("five.FLR"), fiveByFive());
    const std::string picture = folder.file("photo.jpg");
    TempFolder::write(picture, std::string("\xff\xd8\xff\xe0\0\x10JFIF\0\x01\x01", 13));
    form_->show();
    answers_->chooseFile(QString::fromStdString(good));
    form_->FileLoad->trigger();
    QVERIFY(answers_->done());
    const auto shown = [this] {
        QStringList texts;
        for (QLineEdit* box : form_->Text1)
            texts << box->text() + (box->isHidden() ? u'-' : u'+');
        return texts << form_->Text2->text() << form_->Text3->text() << form_->windowTitle()
                     << QString::number(form_->Option1->isChecked());
    };
    const QStringList before = shown();
    answers_->chooseFile(QString::fromStdString(picture));
    answers_->pressInMessageBox();
    form_->FileLoad->trigger();
    QVERIFY(answers_->done());
    QCOMPARE(shown(), before);
    QCOMPARE(answers_->messageBoxes.size(), std::size_t{1});
    QCOMPARE(answers_->messageBoxes[0].text,
             QString::fromStdString("Load Filter left the dialog as it was: " + picture +
                                    " holds bytes that are not UTF-8 text (byte 1), which no "
                                    "filter file holds."));
    form_->hide();
}
