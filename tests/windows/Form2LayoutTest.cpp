// The custom filter dialog's controls: their places, texts and fonts, the grid, the window and
// its menu, the focus order.
#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "Form2Test.h"

using imageproc::CustomFilterModel;
using imageproc::Form2;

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
    for (int index = 0; index < CustomFilterModel::kBoxCount; ++index) {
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
    // A dialog's frame: no minimise or maximise button, a size of its own.
    QVERIFY(!(form_->windowFlags() & Qt::WindowMinMaxButtonsHint));
    QCOMPARE(form_->minimumSize(), form_->maximumSize());
    form_->hide();
}

void Form2Test::focusOrder() {
    QList<QWidget*> expected(form_->Text1.begin(), form_->Text1.end());
    expected << form_->Option1 << form_->Option2 << form_->Text2 << form_->Text3 << form_->Command1
             << form_->Command2;
    QList<QWidget*> chain;
    QWidget* w = form_->Text1[0];
    do {
        if (expected.contains(w) && !chain.contains(w)) chain << w;
        w = w->nextInFocusChain();
    } while (w != form_->Text1[0] && chain.size() < expected.size());
    QCOMPARE(chain, expected);
    // Neither do the labels take the focus, nor the size panel, which would show none.
    for (QWidget* still :
         {static_cast<QWidget*>(form_->Label1), static_cast<QWidget*>(form_->Label2),
          static_cast<QWidget*>(form_->Label3), static_cast<QWidget*>(form_->SSPanel1)})
        QCOMPARE(still->focusPolicy(), Qt::NoFocus);
}
