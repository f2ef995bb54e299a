// The custom filter dialog at the keyboard: where a showing puts the focus, that every Tab stop
// shows it, what a narrow box shows of a long text once it has lost the focus, and F10 and a
// lone Alt on its menu bar.
#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "Form2Test.h"
#include "support/FilterFiles.h"
#include "support/TempFolder.h"
#include "windows/Form1.h"

using imageproc::CustomFilterModel;
using imageproc::Form1;
using imageproc::Form2;

namespace {

// A box like the one given (place, font, alignment, palette), never focused, showing the text
// with its cursor at the start or at the end.
QImage lookalike(QLineEdit* box, bool atStart) {
    QLineEdit other(box->parentWidget());
    other.hide();
    other.setGeometry(box->geometry());
    other.setFont(box->font());
    other.setAlignment(box->alignment());
    other.setText(box->text());
    other.setCursorPosition(atStart ? 0 : static_cast<int>(box->text().size()));
    return other.grab().toImage();
}

// What the box shows is what a box that never had the focus shows of the text from its start.
// Where the text is wider than the box, that is another picture than its end: overflows says
// whether it is.
bool showsTheStart(QLineEdit* box, bool& overflows) {
    const QImage start = lookalike(box, true);
    overflows = start != lookalike(box, false);
    return box->grab().toImage() == start;
}

}  // namespace

void Form2Test::unfocusedBoxesShowTheirStart_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("-0.5") << "-0.5";
    QTest::newRow("-0.25") << "-0.25";
    QTest::newRow("12345") << "12345";
}

// Typed in and left with Tab, as the audit did; then loaded from a filter file, which sets every
// box's text at once. A narrow box scrolls to its cursor: left at the end, "-0.25" reads ".25".
void Form2Test::unfocusedBoxesShowTheirStart() {
    QFETCH(QString, text);
    form_->show();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    QLineEdit* first = form_->Text1[6];
    QCOMPARE(QApplication::focusWidget(), first);
    QTest::keyClicks(first, text);
    QCOMPARE(first->text(), text);  // the "1" it held was chosen, and replaced
    QTest::keyClick(first, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form_->Text1[7]);
    bool overflows = false;
    QVERIFY(showsTheStart(first, overflows));
    QCOMPARE(first->toolTip(), text);
    // Whatever the font, five characters do not fit into a weight box.
    if (text.size() >= 5) QVERIFY2(overflows, "the text fits the box: the test shows nothing");

    imageproc::testing::TempFolder folder;
    std::vector<std::string> fields{"5"};
    fields.resize(28, text.toStdString());
    answers_->chooseFile(QString::fromStdString(
        imageproc::testing::writeFilterFile(folder.file("long.FLR"), fields)));
    form_->FileLoad->trigger();
    QVERIFY(answers_->done());
    for (QLineEdit* box : {form_->Text1[0], form_->Text1[24], form_->Text2, form_->Text3}) {
        QVERIFY2(showsTheStart(box, overflows), qPrintable(box->objectName()));
        QCOMPARE(box->toolTip(), text);
    }
    form_->hide();
}

// From the first weight box Tab goes round every control that takes the keyboard, in the
// designed order, and each shows that it has it: its pixels with the focus are not its pixels
// without. The grey size panel, which could show nothing, is none of them.
void Form2Test::everyTabStopShowsItsFocus() {
    form_->show();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    QList<QWidget*> stops;
    for (QWidget* focused = QApplication::focusWidget(); focused && !stops.contains(focused);
         focused = QApplication::focusWidget()) {
        stops << focused;
        const QImage withFocus = focused->grab().toImage();
        QTest::keyClick(focused, Qt::Key_Tab);
        QVERIFY2(QApplication::focusWidget() != focused, qPrintable(focused->objectName()));
        QVERIFY2(focused->grab().toImage() != withFocus,
                 qPrintable(focused->objectName() + QStringLiteral(" shows no focus")));
    }
    QVERIFY(!stops.contains(form_->SSPanel1));
    QCOMPARE(form_->SSPanel1->focusPolicy(), Qt::NoFocus);
    QList<QWidget*> expected;
    for (int index : {6, 7, 8, 11, 12, 13, 16, 17, 18})
        expected << form_->Text1[index];
    for (QWidget* w : {static_cast<QWidget*>(form_->Option1), static_cast<QWidget*>(form_->Text2),
                       static_cast<QWidget*>(form_->Text3), static_cast<QWidget*>(form_->Command1),
                       static_cast<QWidget*>(form_->Command2)}) {
        expected << w;
    }
    // The chosen size is one stop: the arrows move between the two.
    QCOMPARE(stops, expected);
    form_->hide();
}

// Through the main window, as the audit went: the dialog opens on its first weight box, typed
// digits land there, and so they do after Cancel pressed with the mouse and another showing, in
// either size.
void Form2Test::showingStartsOnTheFirstWeightBox() {
    form_.reset();
    Form1 window(*session_);
    QStringList seen;
    const auto showing = [this, &seen, &window](const QString& digits, bool fiveByFive) {
        answers_->then([&seen, digits, fiveByFive](QWidget* modal) {
            auto* dialog = qobject_cast<Form2*>(modal);
            if (!dialog) return false;
            // The offscreen platform leaves its focus window on a dialog it hid, so showing it
            // again activates nothing at the widgets' level; a window system does.
            if (QGuiApplication::focusWindow() == dialog->windowHandle())
                QApplication::setActiveWindow(dialog);
            if (!dialog->isActiveWindow()) return false;
            QLineEdit* first = dialog->Text1[fiveByFive ? 0 : 6];
            if (QApplication::focusWidget() != first) {
                seen << QStringLiteral("focus on %1")
                            .arg(QApplication::focusWidget()
                                     ? QApplication::focusWidget()->objectName()
                                     : QStringLiteral("nothing"));
            }
            QTest::keyClicks(nullptr, digits);  // to whatever has the keyboard
            seen << first->text();
            if (!fiveByFive) QTest::mouseClick(dialog->Option2, Qt::LeftButton);
            QTest::mouseClick(dialog->Command2, Qt::LeftButton);
            return true;
        });
        window.ProcessCustom->trigger();
        QVERIFY(answers_->done());
    };
    showing(QStringLiteral("7"), false);
    showing(QStringLiteral("-2"), true);
    QCOMPARE(seen, (QStringList{QStringLiteral("7"), QStringLiteral("-2")}));
    QCOMPARE(session_->imgMod.FilterCancelled, imageproc::kTrue);
}

void Form2Test::menuKeys_data() {
    QTest::addColumn<bool>("f10");
    QTest::newRow("F10") << true;
    QTest::newRow("Alt alone") << false;
}

// Shown modally, as the Custom Filter command shows it, the dialog's File menu is reached from
// the keyboard as the main window's menus are.
void Form2Test::menuKeys() {
    QFETCH(bool, f10);
    bool reached = false;
    answers_->then([this, f10, &reached](QWidget* modal) {
        if (modal != form_.get() || !modal->isActiveWindow()) return false;
        QWidget* focused = QApplication::focusWidget();
        if (f10) {
            QTest::keyClick(focused, Qt::Key_F10);
        } else {
            QTest::keyPress(focused, Qt::Key_Alt, Qt::AltModifier);
            QTest::keyRelease(focused, Qt::Key_Alt);
        }
        reached = form_->MenuBar->activeAction() == form_->FileMenu->menuAction();
        form_->FileMenu->close();
        form_->MenuBar->setActiveAction(nullptr);
        form_->Command2->click();
        return true;
    });
    form_->exec();
    QVERIFY(answers_->done());
    QVERIFY(reached);
}
