// The main window's menus: their items, and the keys that open them.
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QHash>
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

// The keyboard on the menu bar, one way throughout: F10 or a lone Alt lights the File title;
// Down or Return opens the lit title's menu with its first item active, Up with its last; Left
// and Right move between titles, and between open menus with their first item active; F10 or Alt
// again leaves; Esc goes back from a menu to its title, and from there out. A menu opened with
// the mouse and closed with Esc leaves nothing lit, so the next Alt lights File. In a style
// without that keyboard mode F10 opens the File menu. A row ends lit on a title, in an open
// menu on an item, or with the menus left.
void Form1Test::keyboardOpensTheMenus_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("styleAltNavigation");
    QTest::addColumn<QString>("lit");     // the title lit, no menu open
    QTest::addColumn<QString>("open");    // the menu open
    QTest::addColumn<QString>("active");  // its active item
    const auto row = [](const char* keys, const char* lit, const char* open = "",
                        const char* active = "", bool navigation = true) {
        QTest::newRow(keys) << keys << navigation << lit << open << active;
    };
    row("F10", "File");
    row("Alt", "File");
    row("F10 Right", "Process Image");
    row("Alt Right Right", "File");
    row("F10 Down", "", "FileMenu", "FileOpen");
    row("F10 Return", "", "FileMenu", "FileOpen");
    row("F10 Up", "", "FileMenu", "FileExit");
    row("Alt Down", "", "FileMenu", "FileOpen");
    row("F10 Right Down", "", "ProcessMenu", "ProcessSmooth");
    row("F10 Down Right", "", "ProcessMenu", "ProcessSmooth");
    row("F10 Right Return Left", "", "FileMenu", "FileOpen");
    row("F10 Down Down Right Left", "", "FileMenu", "FileOpen");
    row("F10 F10", "");
    row("Alt Alt", "");
    row("F10 Down F10", "");
    row("F10 Down Esc", "File");
    row("F10 Down Esc Esc", "");
    row("Alt+X", "");
    row("Click", "", "FileMenu", "");
    row("Click Esc", "");
    row("Click Esc Alt", "File");
    row("Click Esc Alt Down", "", "FileMenu", "FileOpen");
    row("F10, style without keyboard mode", "", "FileMenu", "", false);
    row("Alt, style without keyboard mode", "", "FileMenu", "", false);
}

namespace {
// A key for whatever has the keyboard now: the open menu, or the focus widget, or the window.
void key(QWidget& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target =
        QApplication::activePopupWidget() || QApplication::focusWidget() ? nullptr : &window;
    QTest::keyClick(target, key, modifiers);
}
}  // namespace

void Form1Test::keyboardOpensTheMenus() {
    QFETCH(QString, keys);
    QFETCH(bool, styleAltNavigation);
    QFETCH(QString, lit);
    QFETCH(QString, open);
    QFETCH(QString, active);
    Form1& form = *form_;
    QMenuBar& bar = *form.menuBar();
    if (!styleAltNavigation) bar.setStyle(&noAltNavigation_);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    for (const QString& word : keys.section(u',', 0, 0).split(u' ')) {
        if (word == u"Alt" || word == u"Alt+X") {
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &form;
            QTest::keyPress(target, Qt::Key_Alt, Qt::AltModifier);
            if (word == u"Alt+X") QTest::keyClick(target, Qt::Key_X, Qt::AltModifier);
            QTest::keyRelease(target, Qt::Key_Alt);
        } else if (word == u"Click") {
            QTest::mouseClick(&bar, Qt::LeftButton, {},
                              bar.actionGeometry(form.FileMenu->menuAction()).center());
        } else {
            static const QHash<QString, Qt::Key> names = {
                {"F10", Qt::Key_F10},   {"Down", Qt::Key_Down},   {"Up", Qt::Key_Up},
                {"Left", Qt::Key_Left}, {"Right", Qt::Key_Right}, {"Return", Qt::Key_Return},
                {"Esc", Qt::Key_Escape}};
            QVERIFY2(names.contains(word), qPrintable(word));
            key(form, names.value(word));
        }
        QTest::qWait(20);  // a menu closed by Esc leaves the bar once back in the event loop
    }
    QWidget* popup = QApplication::activePopupWidget();
    QCOMPARE(popup ? popup->objectName() : QString(), open);
    if (!open.isEmpty()) {
        auto* menu = qobject_cast<QMenu*>(popup);
        QCOMPARE(menu->activeAction() ? menu->activeAction()->objectName() : QString(), active);
        return;
    }
    QAction* title = bar.activeAction();
    QCOMPARE(title ? title->text() : QString(), lit);
    QCOMPARE(bar.hasFocus(), !lit.isEmpty());  // drawn lit (MenuBarStyle), and keys go to it
}

// Down and Return on the lit File title, then Return, choose Open Image: its dialog comes, and
// the menus are left.
void Form1Test::keyboardChoosesAnItem_data() {
    QTest::addColumn<Qt::Key>("first");
    QTest::newRow("F10, Down, Return") << Qt::Key_F10;
    QTest::newRow("F10, Return, Return") << Qt::Key_F10;
}

void Form1Test::keyboardChoosesAnItem() {
    QFETCH(Qt::Key, first);
    Form1& form = *form_;
    QVERIFY(QTest::qWaitForWindowActive(&form));
    bool chosen = false;
    answers_->then([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) return false;
        chosen = true;
        dialog->reject();
        return true;
    });
    key(form, first);
    key(form, QString::fromUtf8(QTest::currentDataTag()).contains(u"Down") ? Qt::Key_Down
                                                                           : Qt::Key_Return);
    QTRY_COMPARE(form.FileMenu->activeAction(), form.FileOpen);
    key(form, Qt::Key_Return);
    QTRY_VERIFY(chosen);
    // The menus are left once an item is chosen, so the next F10 lights File again.
    form.activateWindow();  // as a window manager does once the dialog has gone
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QVERIFY(!form.menuBar()->hasFocus());
    key(form, Qt::Key_F10);
    QCOMPARE(form.menuBar()->activeAction(), form.FileMenu->menuAction());
    QVERIFY(form.menuBar()->hasFocus());
}

}  // namespace imageproc
