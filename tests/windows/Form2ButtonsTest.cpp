// What the user's presses in the custom filter dialog do: the size choice, Process Now and
// Cancel, Enter and Escape, refused numbers, and closing it through its title bar.
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "Form2Test.h"
#include "windows/Form1.h"

using imageproc::CustomFilterModel;
using imageproc::Form1;
using imageproc::Form2;

void Form2Test::ringFollowsTheSizeChoice() {
    form_->show();
    QTest::mouseClick(form_->Option2, Qt::LeftButton);
    QVERIFY(form_->Option2->isChecked());
    for (int index : CustomFilterModel::outerRing())
        QVERIFY(form_->Text1[index]->isVisible());
    QTest::keyClicks(form_->Text1[0], "0.25");
    QCOMPARE(form_->model().Text1[0], std::string("0.25"));
    QTest::mouseClick(form_->Option1, Qt::LeftButton);
    for (int index : CustomFilterModel::outerRing())
        QVERIFY(form_->Text1[index]->isHidden());
    QCOMPARE(form_->Text1[0]->text(), QStringLiteral("0.25"));
    for (int index : {6, 12, 18})
        QVERIFY(form_->Text1[index]->isVisible());
    form_->hide();
}

void Form2Test::processNowAndCancel() {
    auto& img = session_->imgMod;
    form_->show();
    form_->Text2->clear();
    QTest::keyClicks(form_->Text2, "2.5");
    QTest::mouseClick(form_->Command1, Qt::LeftButton);
    QVERIFY(form_->isHidden());
    QCOMPARE(img.FilterDivisor, std::int16_t{2});
    QCOMPARE(img.FilterKernel[2][2], 1.0f);
    QCOMPARE(img.FilterCancelled, imageproc::kFalse);

    form_->show();
    form_->Text3->end(false);  // as a click after the text puts it
    QTest::keyClicks(form_->Text3, "7");
    QTest::mouseClick(form_->Command2, Qt::LeftButton);
    QVERIFY(form_->isHidden());
    QCOMPARE(img.FilterCancelled, imageproc::kTrue);
    QCOMPARE(img.FilterBias, std::int16_t{0});
    QCOMPARE(form_->Text3->text(), QStringLiteral("07"));
}

void Form2Test::enterAndEscapePressNothing() {
    auto& img = session_->imgMod;
    img.FilterCancelled = 5;  // neither 0 nor -1: any press would show
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    form_->Text2->setFocus();
    QTest::keyClick(form_->Text2, Qt::Key_Return);
    QTest::keyClick(form_->Text2, Qt::Key_Escape);
    QTest::keyClick(form_.get(), Qt::Key_Escape);
    QVERIFY(form_->isVisible());
    QCOMPARE(img.FilterCancelled, std::int16_t{5});
    form_->hide();
}

void Form2Test::refusedNumbersKeepTheDialogShown() {
    auto& img = session_->imgMod;
    img.FilterDivisor = 3;
    form_->show();
    form_->Text2->setText(QStringLiteral("99999"));
    answers_->pressInMessageBox();
    QTest::mouseClick(form_->Command1, Qt::LeftButton);
    QVERIFY(answers_->done());
    QCOMPARE(answers_->messageBoxes.size(), std::size_t{1});
    QCOMPARE(answers_->messageBoxes[0].text,
             QStringLiteral("Divide holds 99999, which lies outside -32768 to 32767."));
    QVERIFY(form_->isVisible());
    QCOMPARE(img.FilterDivisor, std::int16_t{3});
    form_->hide();
}

// Through the main window: the dialog closed through its title bar is gone, the command runs on
// with the shared state as it was, and the dialog it reads the size from is a new one.
void Form2Test::titleBarCloseDiscardsTheDialog() {
    form_.reset();
    Form1 window(*session_);
    QPointer<Form2> first;
    answers_->then([&first](QWidget* modal) {
        first = qobject_cast<Form2*>(modal);
        if (!first) return false;
        first->Text2->setText(QStringLiteral("3"));
        first->Option2->click();
        first->close();
        return true;
    });
    answers_->pressInMessageBox();
    window.ProcessCustom->trigger();
    QVERIFY(answers_->done());
    QCOMPARE(answers_->messageBoxes.size(), std::size_t{1});
    QVERIFY(answers_->messageBoxes[0].text.startsWith(QStringLiteral("Processing completed in ")));
    QCOMPARE(session_->imgMod.FilterDivisor, std::int16_t{1});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first.isNull());
    Form2* fresh = window.customFilterWindow();
    QVERIFY(fresh);
    QCOMPARE(fresh->Text2->text(), QStringLiteral("9"));
    QVERIFY(fresh->Option1->isChecked());
    QVERIFY(fresh->Text1[0]->isHidden());
}
