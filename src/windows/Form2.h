#pragma once

#include <QDialog>
#include <array>

#include "commands/CustomFilterModel.h"
#include "platform/widgets/FileDialog.h"

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;

namespace imageproc {

struct ImgMod;

// The custom filter dialog: the 5 x 5 grid of weights, the size choice, the divisor and the bias,
// and its File menu. It shows its model, CustomFilterModel, and hands every event to the
// model's handler; closing it through its title bar hides it and says so, and its owner then
// discards it. Every showing starts with the keyboard on the first visible weight box; a text
// box without the focus shows the start of its text, the whole of it in its tooltip; the menu
// bar answers F10 and a lone Alt as the main window's does.
class Form2 : public QDialog, private CustomFilterView {
    Q_OBJECT

public:
    static constexpr int kClientWidth = 274;
    static constexpr int kClientHeight = 202;

    Form2(ImgMod& filterState, QWidget* owner);
    ~Form2() override;

    CustomFilterModel& model() { return model_; }

    QMenuBar* MenuBar;
    QMenu* FileMenu;
    QAction* FileSave;
    QAction* FileLoad;
    QWidget* Client;  // the client area, below the menu bar
    std::array<QLineEdit*, CustomFilterModel::kBoxCount> Text1;
    QLabel* Label1;
    QLineEdit* Text2;
    QLabel* Label2;
    QLineEdit* Text3;
    QFrame* SSPanel1;
    QLabel* Label3;
    QRadioButton* Option1;
    QRadioButton* Option2;
    QPushButton* Command1;
    QPushButton* Command2;

signals:
    // Emitted once the dialog was closed through its title bar and has hidden itself.
    void closedThroughTitleBar();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createMenu();
    void createGrid();
    void createControls();
    void setFocusOrder();
    void connectHandlers();
    // The text boxes, the grid's and the divisor's and bias's.
    std::array<QLineEdit*, CustomFilterModel::kBoxCount + 2> textBoxes() const;
    // Shows text in box as the model set it, from its start unless the box has the focus.
    static void showText(QLineEdit* box, const std::string& text);

    // CustomFilterView
    void boxVisibilityChanged(int index) override;
    void contentsChanged() override;
    void dialogHidden() override;
    void dialogMessage(std::string_view text) override;

    FileDialog fileDialog_{this};
    CustomFilterModel model_;
};

}  // namespace imageproc
