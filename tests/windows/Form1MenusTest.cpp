// The main window's menus: their items, and the keys that open them.
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

#include "Form1Test.h"

namespace imageproc {

int NoAltNavigation::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                               QStyleHintReturn* data) const {
    if (hint == SH_MenuBar_AltKeyNavigation) return 0;
    return QProxyStyle::styleHint(hint, option, widget, data);
}

void Form1Test::menuItems_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    const auto row = [](const char* menu, int position, const char* name, const char* caption) {
        QTest::addRow("%s", name) << menu << position << name << caption;
    };
    row("FileMenu", 0, "FileOpen", "Open Image");
    row("FileMenu", 1, "FileSave", "Save Image");
    row("FileMenu", 2, "FileExit", "Exit");
    row("ProcessMenu", 0, "ProcessSmooth", "Smooth");
    row("ProcessMenu", 1, "ProcessSharpen", "Sharpen");
    row("ProcessMenu", 2, "ProcessEmboss", "Emboss");
    row("ProcessMenu", 3, "ProcessDiffuse", "Diffuse");
    row("ProcessMenu", 4, "ProcessPixelize", "Pixelize");
    row("ProcessMenu", 5, "ProcessSolarize", "Solarize");
    row("ProcessMenu", 6, "separator", "");
    row("ProcessMenu", 7, "ProcessCustom", "Custom Filter");
}

void Form1Test::menuItems() {
    QFETCH(QString, menu);
    QFETCH(int, position);
    QFETCH(QString, name);
    QFETCH(QString, caption);
    auto* owner = form_->findChild<QMenu*>(menu);
    QVERIFY(owner);
    QVERIFY(position < owner->actions().size());
    QAction* item = owner->actions().at(position);
    QCOMPARE(item->objectName(), name);
    QCOMPARE(item->isSeparator(), name == QStringLiteral("separator"));
    QCOMPARE(item->text(), caption);
    QVERIFY(item->shortcuts().isEmpty());
    QVERIFY(!item->text().contains(u'&'));  // no access key either
    QVERIFY(item->isEnabled());
    QVERIFY(!item->isCheckable());
}

void Form1Test::menusHoldNothingElse() {
    const QList<QAction*> menus = form_->menuBar()->actions();
    QCOMPARE(menus.size(), 2);
    QCOMPARE(menus[0]->text(), QStringLiteral("File"));
    QCOMPARE(menus[0]->menu(), form_->FileMenu);
    QCOMPARE(menus[1]->text(), QStringLiteral("Process Image"));
    QCOMPARE(menus[1]->menu(), form_->ProcessMenu);
    QCOMPARE(form_->FileMenu->objectName(), QStringLiteral("FileMenu"));
    QCOMPARE(form_->ProcessMenu->objectName(), QStringLiteral("ProcessMenu"));
    QCOMPARE(form_->FileMenu->actions().size(), 3);
    QCOMPARE(form_->ProcessMenu->actions().size(), 8);
}

// F10 opens the File menu; Alt pressed and released alone opens the menu bar on it, through the
// style's own Alt navigation where it has one; then Down reaches Open Image, Return chooses it
// and its dialog comes. Alt with another key between opens nothing; Esc closes.
void Form1Test::keyboardOpensTheMenus_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("styleAltNavigation");
    QTest::newRow("F10") << "F10" << true;
    QTest::newRow("Alt alone") << "Alt" << true;
    QTest::newRow("Alt alone, style without Alt navigation") << "Alt" << false;
    QTest::newRow("Alt with a key between") << "Alt+X" << false;
    QTest::newRow("F10 then Esc") << "F10 Esc" << true;
}

namespace {
// A key for whatever has the keyboard now: the open menu, or the focus widget.
void key(Qt::Key key) {
    QTest::keyClick(static_cast<QWidget*>(nullptr), key);
}
}  // namespace

void Form1Test::keyboardOpensTheMenus() {
    QFETCH(QString, keys);
    QFETCH(bool, styleAltNavigation);
    Form1& form = *form_;
    if (!styleAltNavigation) form.menuBar()->setStyle(&noAltNavigation_);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    if (keys.startsWith(u"F10")) {
        QTest::keyClick(&form, Qt::Key_F10);
        QTRY_COMPARE(QApplication::activePopupWidget(), form.FileMenu);
    } else {
        QTest::keyPress(&form, Qt::Key_Alt, Qt::AltModifier);
        if (keys == u"Alt+X") QTest::keyClick(&form, Qt::Key_X, Qt::AltModifier);
        QTest::keyRelease(&form, Qt::Key_Alt);
    }
    if (keys == u"Alt+X") {
        QTest::qWait(50);
        QVERIFY(QApplication::activePopupWidget() == nullptr);
        QVERIFY(form.menuBar()->activeAction() == nullptr);
        return;
    }
    QTRY_COMPARE(form.menuBar()->activeAction(), form.FileMenu->menuAction());
    if (!styleAltNavigation) QCOMPARE(QApplication::activePopupWidget(), form.FileMenu);
    if (keys.endsWith(u"Esc")) {
        key(Qt::Key_Escape);
        QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
        QVERIFY(!form.FileMenu->isVisible());
        return;
    }
    bool chosen = false;
    answers_->then([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) return false;
        chosen = true;
        dialog->reject();
        return true;
    });
    key(Qt::Key_Down);
    QTRY_COMPARE(form.FileMenu->activeAction(), form.FileOpen);
    key(Qt::Key_Return);
    QTRY_VERIFY(chosen);
}

}  // namespace imageproc
