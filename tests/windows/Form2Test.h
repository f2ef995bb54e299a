#pragma once

#include <QObject>
#include <memory>

#include "ModalAnswers.h"
#include "commands/Session.h"
#include "windows/Form2.h"

// The custom filter dialog over a fresh session, not yet shown, with the answers its file
// dialogs and message boxes get. Its tests live in one file per behaviour: the layout, the
// buttons, the file menu, the keyboard.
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
    void loadOfAPictureLeavesTheDialog();
    void saveThroughTheMenu();
    void titleBarCloseDiscardsTheDialog();
    void unfocusedBoxesShowTheirStart_data();
    void unfocusedBoxesShowTheirStart();
    void everyTabStopShowsItsFocus();
    void showingStartsOnTheFirstWeightBox();
    void menuKeys_data();
    void menuKeys();

private:
    std::unique_ptr<imageproc::Session> session_;
    std::unique_ptr<imageproc::Form2> form_;
    std::unique_ptr<imageproc::testing::ModalAnswers> answers_;
};
