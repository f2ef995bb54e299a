#include "windows/Form2.h"

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "platform/widgets/MessageBox.h"
#include "platform/widgets/WindowChrome.h"
#include "windows/MenuKeys.h"

namespace imageproc {

namespace {

// A designed font. Where the family is missing, the font matcher takes the nearest one of the
// same kind that the system has.
QFont designFont(const char* family, double points, QFont::StyleHint kind) {
    QFont font(QString::fromLatin1(family));
    font.setStyleHint(kind);
    font.setPointSizeF(points);
    font.setWeight(QFont::Normal);
    return font;
}

// The font of the dialog's boxes, labels, options and buttons; only the size panel itself has
// another.
QFont controlFont(double points) {
    return designFont("Tahoma", points, QFont::SansSerif);
}

QString fromText(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A one-line box with no length limit.
QLineEdit* textBox(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(left, top, width, height);
    box->setFont(controlFont(9.75));
    box->setMaxLength(std::numeric_limits<int>::max());
    return box;
}

QLabel* label(QWidget* parent, const char* name, const char* caption, int left, int top, int width,
              int height) {
    auto* text = new QLabel(QString::fromLatin1(caption), parent);
    text->setObjectName(QString::fromLatin1(name));
    text->setGeometry(left, top, width, height);
    text->setFont(controlFont(9.75));
    return text;
}

// Neither button answers Enter or Esc: the dialog has no default and no cancel button.
QPushButton* button(QWidget* parent, const char* name, const char* caption, int top) {
    auto* push = new QPushButton(QString::fromLatin1(caption), parent);
    push->setObjectName(QString::fromLatin1(name));
    push->setGeometry(146, top, 113, 25);
    push->setFont(controlFont(11.25));
    push->setAutoDefault(false);
    push->setDefault(false);
    return push;
}

}  // namespace

Form2::Form2(ImgMod& filterState, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      model_(filterState, fileDialog_, *this) {
    setObjectName("Form2");
    setWindowTitle(fromText(model_.caption()));
    createMenu();
    Client = new QWidget(this);
    Client->setObjectName("Client");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(MenuBar);
    layout->addWidget(Client);
    createGrid();
    createControls();
    setFocusOrder();
    connectHandlers();
    new MenuKeys(*this, *MenuBar);
    resize(kClientWidth, kClientHeight + MenuBar->sizeHint().height());
    useDialogChrome(*this);
    move(263, 395);
    model_.Form_Load();
}

Form2::~Form2() = default;

void Form2::createMenu() {
    MenuBar = new QMenuBar(this);
    MenuBar->setObjectName("MenuBar");
    FileMenu = MenuBar->addMenu(QStringLiteral("File"));
    FileMenu->setObjectName("FileMenu");
    FileSave = FileMenu->addAction(QStringLiteral("Save Filter"));
    FileSave->setObjectName("FileSave");
    FileLoad = FileMenu->addAction(QStringLiteral("Load Filter"));
    FileLoad->setObjectName("FileLoad");
}

// The boxes are 25 pixels square on a pitch of 24, so neighbours share their border line.
void Form2::createGrid() {
    for (int index = 0; index < CustomFilterModel::kBoxCount; ++index) {
        const QByteArray name = "Text1_" + QByteArray::number(index);
        QLineEdit* box =
            textBox(Client, name.constData(), 8 + 24 * (index % 5), 16 + 24 * (index / 5), 25, 25);
        box->setAlignment(Qt::AlignCenter);
        showText(box, model_.Text1[index]);
        Text1[index] = box;
    }
}

void Form2::createControls() {
    Label1 = label(Client, "Label1", "Divide", 7, 149, 52, 16);
    Text2 = textBox(Client, "Text2", 8, 167, 41, 25);
    showText(Text2, model_.Text2);
    Label2 = label(Client, "Label2", "Bias", 88, 149, 42, 20);
    Text3 = textBox(Client, "Text3", 88, 167, 41, 26);
    showText(Text3, model_.Text3);

    SSPanel1 = new QFrame(Client);
    SSPanel1->setObjectName("SSPanel1");
    SSPanel1->setGeometry(148, 32, 105, 89);
    SSPanel1->setFrameShape(QFrame::Panel);
    SSPanel1->setFrameShadow(QFrame::Raised);
    SSPanel1->setAutoFillBackground(true);
    QPalette grey = SSPanel1->palette();
    grey.setColor(QPalette::Window, QColor(192, 192, 192));
    SSPanel1->setPalette(grey);
    SSPanel1->setFont(designFont("Times New Roman", 11.25, QFont::Serif));
    // The panel shows no focus and its keys do nothing, so it is no Tab stop: Tab goes on to
    // the option buttons inside it.
    SSPanel1->setFocusPolicy(Qt::NoFocus);

    Label3 = label(SSPanel1, "Label3", "Filter Size", 8, 8, 81, 17);
    Label3->setAlignment(Qt::AlignCenter);
    Option1 = new QRadioButton(QStringLiteral("3 X 3 "), SSPanel1);
    Option1->setObjectName("Option1");
    Option1->setGeometry(24, 32, 65, 25);
    Option1->setFont(controlFont(9.75));
    Option1->setChecked(model_.Option1());
    Option2 = new QRadioButton(QStringLiteral("5 X 5"), SSPanel1);
    Option2->setObjectName("Option2");
    Option2->setGeometry(24, 56, 57, 25);
    Option2->setFont(controlFont(9.75));

    Command1 = button(Client, "Command1", "Process Now", 136);
    Command2 = button(Client, "Command2", "Cancel", 168);
}

void Form2::setFocusOrder() {
    QWidget* previous = Text1[0];
    const auto then = [&previous](QWidget* next) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    };
    for (int index = 1; index < CustomFilterModel::kBoxCount; ++index)
        then(Text1[index]);
    for (QWidget* next : {static_cast<QWidget*>(Option1), static_cast<QWidget*>(Option2),
                          static_cast<QWidget*>(Text2), static_cast<QWidget*>(Text3),
                          static_cast<QWidget*>(Command1), static_cast<QWidget*>(Command2)}) {
        then(next);
    }
}

std::array<QLineEdit*, CustomFilterModel::kBoxCount + 2> Form2::textBoxes() const {
    std::array<QLineEdit*, CustomFilterModel::kBoxCount + 2> boxes{};
    std::copy(Text1.begin(), Text1.end(), boxes.begin());
    boxes[CustomFilterModel::kBoxCount] = Text2;
    boxes[CustomFilterModel::kBoxCount + 1] = Text3;
    return boxes;
}

// A narrow box scrolls to its cursor, which setText puts at the end: -0.5 would read as 0.5.
void Form2::showText(QLineEdit* box, const std::string& text) {
    const QSignalBlocker quiet(box);
    box->setText(fromText(text));
    box->setToolTip(box->text());
    if (!box->hasFocus()) box->setCursorPosition(0);
}

void Form2::connectHandlers() {
    for (QLineEdit* box : textBoxes()) {
        box->installEventFilter(this);
        connect(box, &QLineEdit::textChanged, box, &QLineEdit::setToolTip);
    }
    for (int index = 0; index < CustomFilterModel::kBoxCount; ++index) {
        connect(Text1[index], &QLineEdit::textChanged, this,
                [this, index](const QString& text) { model_.Text1[index] = text.toStdString(); });
    }
    connect(Text2, &QLineEdit::textChanged, this,
            [this](const QString& text) { model_.Text2 = text.toStdString(); });
    connect(Text3, &QLineEdit::textChanged, this,
            [this](const QString& text) { model_.Text3 = text.toStdString(); });
    connect(Option1, &QRadioButton::clicked, this, [this] { model_.chooseOption1(); });
    connect(Option2, &QRadioButton::clicked, this, [this] { model_.chooseOption2(); });
    connect(Command1, &QPushButton::clicked, this, [this] { model_.Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { model_.Command2_Click(); });
    connect(FileSave, &QAction::triggered, this, [this] { model_.FileSave_Click(); });
    connect(FileLoad, &QAction::triggered, this, [this] { model_.FileLoad_Click(); });
}

void Form2::closeEvent(QCloseEvent* event) {
    QDialog::closeEvent(event);  // hides the dialog, which ends a modal show
    if (event->isAccepted()) emit closedThroughTitleBar();
}

void Form2::keyPressEvent(QKeyEvent* event) {
    // Esc would reject the dialog; here it does nothing, as Enter does.
    QWidget::keyPressEvent(event);
}

// Whatever had the keyboard when the dialog was last hidden (Cancel, pressed with the mouse), a
// showing starts on the first weight box the user can type into, its text chosen.
void Form2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    activateWindow();  // a showing again after a hide is not always made active by itself
    for (int index = 0; index < CustomFilterModel::kBoxCount; ++index) {
        if (model_.boxVisible(index)) {
            Text1[index]->setFocus(Qt::TabFocusReason);
            break;
        }
    }
}

// A box that loses the focus goes back to the start of its text; a context menu of its own
// leaves it where it is.
bool Form2::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        if (auto* box = qobject_cast<QLineEdit*>(watched)) box->setCursorPosition(0);
    }
    return QDialog::eventFilter(watched, event);
}

void Form2::boxVisibilityChanged(int index) {
    Text1[index]->setVisible(model_.boxVisible(index));
}

// The model keeps what it loaded byte for byte; the boxes show it without writing back.
void Form2::contentsChanged() {
    for (int index = 0; index < CustomFilterModel::kBoxCount; ++index)
        showText(Text1[index], model_.Text1[index]);
    showText(Text2, model_.Text2);
    showText(Text3, model_.Text3);
    Option1->setChecked(model_.Option1());
    Option2->setChecked(!model_.Option1());
    setWindowTitle(fromText(model_.caption()));
}

void Form2::dialogHidden() {
    hide();
}

void Form2::dialogMessage(std::string_view text) {
    MsgBox(this, text);
}

}  // namespace imageproc
