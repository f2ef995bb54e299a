#pragma once

#include <QObject>
#include <QProxyStyle>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "ModalAnswers.h"
#include "commands/Session.h"
#include "windows/Form1.h"

class QMimeData;

namespace imageproc {

// A style that leaves Alt to the program, as some desktop styles do.
class NoAltNavigation : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override;
};

// The main window over a fresh session, shown, with the answers its dialogs and message boxes
// get. Its tests live in one file per behaviour: the fit and the caption, the menus, Open Image,
// drops.
class Form1Test : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startState();
    void menuItems_data();
    void menuItems();
    void menusHoldNothingElse();
    void windowFitsThePicture_data();
    void windowFitsThePicture();
    void refusedPictureKeepsTheWindow();
    void failedLoadShowsTheDescription();
    void progressWindowIsCreatedOnFirstUse();
    void otherFormatsOpenThroughQtsReaders_data();
    void otherFormatsOpenThroughQtsReaders();
    void pictureBoxPaintsThePersistentImage();
    void namedFileShowsTheDialogsMessages_data();
    void namedFileShowsTheDialogsMessages();
    void dropOpensTheFirstFile();
    void dropIsRefused_data();
    void dropIsRefused();
    void dropWhileWorkWaitsInThePump_data();
    void dropWhileWorkWaitsInThePump();
    void keyboardOpensTheMenus_data();
    void keyboardOpensTheMenus();
    void keyboardChoosesAnItem_data();
    void keyboardChoosesAnItem();
    void userCannotResizeTheWindow();
    void messageBoxShowsItsWholeTitle();

private:
    // Open Image through the real dialog, pressing OK in the message boxes it shows.
    void open(const QString& file, int messageBoxes = 0);
    QString picture(const char* name, int width, int height);
    // Drags the data over the window and drops it, as a file manager does: whether the window
    // accepted the drag and the drop, and as what.
    struct Dropped {
        bool entered, dropped;
        Qt::DropAction action;
        bool operator==(const Dropped&) const = default;
    };
    Dropped drop(QMimeData* data, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction);
    // Whether both menu titles are shown on the menu bar's one line, none behind its extension.
    bool menuTitlesVisible() const;

    NoAltNavigation noAltNavigation_;  // outlives every window that uses it
    std::unique_ptr<Session> session_;
    std::unique_ptr<Form1> form_;
    std::unique_ptr<testing::ModalAnswers> answers_;
    QTemporaryDir dir_;
};

}  // namespace imageproc
