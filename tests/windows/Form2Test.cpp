#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "LeakedWindows.h"
#include "ModalAnswers.h"
#include "commands/Session.h"
#include "support/FilterFiles.h"
#include "support/TempFolder.h"
#include "windows/Form1.h"
#include "windows/Form2.h"

using imageproc::CustomFilterForm;
using imageproc::Form1;
using imageproc::Form2;
using imageproc::Session;
using imageproc::testing::ModalAnswers;
using imageproc::testing::TempFolder;

class Form2Test : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void controls_data();
    void controls();
    void gridBoxes();
    void windowAndMenu();
    void ringFollowsTheSizeChoice();
    void focusOrder();
    void processNowAndCancel();
    void enterAndEscapePressNothing();
    void refusedNumbersKeepTheDialogShown();
    void loadThroughTheMenu();
    void saveThroughTheMenu();
    void titleBarCloseDiscardsTheDialog();

private:
    template <class T>
    T* child(const char* name) {
        return form_->findChild<T*>(QString::fromLatin1(name));
    }

    std::unique_ptr<Session> session_;
    std::unique_ptr<Form2> form_;
    std::unique_ptr<ModalAnswers> answers_;
};

void Form2Test::init() {
    session_ = std::make_unique<Session>();
    form_ = std::make_unique<Form2>(session_->imgMod, nullptr);
    answers_ = std::make_unique<ModalAnswers>();
}

// Every window a test opened is gone once its owners are: one left over, shown or hidden, would
// meet the next test's answers and checks. What leaked is closed either way.
void Form2Test::cleanup() {
    const bool answered = answers_->done();
    answers_.reset();
    form_.reset();
    session_.reset();
    const QStringList leaked = imageproc::testing::closeLeakedWindows();
    QVERIFY2(leaked.isEmpty(),
             qPrintable(QStringLiteral("windows left open: ") + leaked.join(QStringLiteral(", "))));
    QVERIFY2(answered, "a dialog the test expected never came");
}

void Form2Test::controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("family");
    QTest::addColumn<double>("points");
    QTest::newRow("Label1") << "Label1" << QRect(7, 149, 52, 16) << "Divide"
                            << "Tahoma" << 9.75;
    QTest::newRow("Text2") << "Text2" << QRect(8, 167, 41, 25) << "9"
                           << "Tahoma" << 9.75;
    QTest::newRow("Label2") << "Label2" << QRect(88, 149, 42, 20) << "Bias"
                            << "Tahoma" << 9.75;
    QTest::newRow("Text3") << "Text3" << QRect(88, 167, 41, 26) << "0"
                           << "Tahoma" << 9.75;
    QTest::newRow("SSPanel1") << "SSPanel1" << QRect(148, 32, 105, 89) << ""
                              << "Times New Roman" << 11.25;
    QTest::newRow("Label3") << "Label3" << QRect(8, 8, 81, 17) << "Filter Size"
                            << "Tahoma" << 9.75;
    QTest::newRow("Option1") << "Option1" << QRect(24, 32, 65, 25) << "3 X 3 "
                             << "Tahoma" << 9.75;
    QTest::newRow("Option2") << "Option2" << QRect(24, 56, 57, 25) << "5 X 5"
                             << "Tahoma" << 9.75;
    QTest::newRow("Command1") << "Command1" << QRect(146, 136, 113, 25) << "Process Now"
                              << "Tahoma" << 11.25;
    QTest::newRow("Command2") << "Command2" << QRect(146, 168, 113, 25) << "Cancel"
                              << "Tahoma" << 11.25;
}

void Form2Test::controls() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(QString, family);
    QFETCH(double, points);
    auto* widget = form_->findChild<QWidget*>(name);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), geometry);
    QString shown;
    if (auto* label = qobject_cast<QLabel*>(widget)) shown = label->text();
    if (auto* box = qobject_cast<QLineEdit*>(widget)) shown = box->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) shown = button->text();
    QCOMPARE(shown, text);
    QCOMPARE(widget->font().family(), family);
    QCOMPARE(widget->font().pointSizeF(), points);
    QCOMPARE(widget->font().weight(), QFont::Normal);
    QVERIFY(!QFontInfo(widget->font()).family().isEmpty());  // some font stands in
}

void Form2Test::gridBoxes() {
    for (int index = 0; index < CustomFilterForm::kBoxCount; ++index) {
        QLineEdit* box = form_->Text1[index];
        QCOMPARE(box->parentWidget(), form_->Client);
        QCOMPARE(box->geometry(), QRect(8 + 24 * (index % 5), 16 + 24 * (index / 5), 25, 25));
        QCOMPARE(box->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QCOMPARE(box->font().family(), QStringLiteral("Tahoma"));
        const int row = index / 5, column = index % 5;
        const bool inner = row >= 1 && row <= 3 && column >= 1 && column <= 3;
        QCOMPARE(box->text(), inner ? QStringLiteral("1") : QString());
        QCOMPARE(box->isHidden(), !inner);
        QVERIFY(box->maxLength() > 1000000);
    }
    QCOMPARE(form_->SSPanel1->palette().color(QPalette::Window), QColor(192, 192, 192));
    QCOMPARE(form_->Label3->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QVERIFY(form_->Option1->isChecked());
    QVERIFY(!form_->Option2->isChecked());
    for (QPushButton* button : {form_->Command1, form_->Command2}) {
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
    }
}

void Form2Test::windowAndMenu() {
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    QCOMPARE(form_->windowTitle(), QStringLiteral("Custom Filter"));
    QCOMPARE(form_->Client->size(), QSize(Form2::kClientWidth, Form2::kClientHeight));
    QCOMPARE(form_->MenuBar->actions().size(), 1);
    QCOMPARE(form_->FileMenu->title(), QStringLiteral("File"));
    const QList<QAction*> items = form_->FileMenu->actions();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[0]->text(), QStringLiteral("Save Filter"));
    QCOMPARE(items[1]->text(), QStringLiteral("Load Filter"));
    QVERIFY(form_->windowFlags() & Qt::WindowMaximizeButtonHint);
    form_->hide();
}

void Form2Test::ringFollowsTheSizeChoice() {
    form_->show();
    QTest::mouseClick(form_->Option2, Qt::LeftButton);
    QVERIFY(form_->Option2->isChecked());
    for (int index : CustomFilterForm::outerRing())
        QVERIFY(form_->Text1[index]->isVisible());
    QTest::keyClicks(form_->Text1[0], "0.25");
    QCOMPARE(form_->model().Text1[0], std::string("0.25"));
    QTest::mouseClick(form_->Option1, Qt::LeftButton);
    for (int index : CustomFilterForm::outerRing())
        QVERIFY(form_->Text1[index]->isHidden());
    QCOMPARE(form_->Text1[0]->text(), QStringLiteral("0.25"));
    for (int index : {6, 12, 18})
        QVERIFY(form_->Text1[index]->isVisible());
    form_->hide();
}

void Form2Test::focusOrder() {
    QList<QWidget*> expected(form_->Text1.begin(), form_->Text1.end());
    expected << form_->SSPanel1 << form_->Option1 << form_->Option2 << form_->Text2 << form_->Text3
             << form_->Command1 << form_->Command2;
    QList<QWidget*> chain;
    QWidget* w = form_->Text1[0];
    do {
        if (expected.contains(w) && !chain.contains(w)) chain << w;
        w = w->nextInFocusChain();
    } while (w != form_->Text1[0] && chain.size() < expected.size());
    QCOMPARE(chain, expected);
    for (QLabel* label : {form_->Label1, form_->Label2, form_->Label3})
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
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

QTEST_MAIN(Form2Test)
#include "Form2Test.moc"
