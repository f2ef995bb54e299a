#include "windows/Form3.h"

#include <algorithm>

#include "commands/Layout.h"
#include "platform/widgets/ProgressBar.h"
#include "platform/widgets/WindowChrome.h"

namespace imageproc {

Form3::Form3(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ProgressBar1(new ProgressBar(this)) {
    setObjectName("Form3");
    // Shown by a command the user just chose in the main window, which keeps the keyboard; a
    // window that asked to be activated would be marked as demanding attention instead.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(layout::kForm3ClientWidth, layout::kForm3ClientHeight);
    move(layout::kForm3Left, layout::kForm3Top);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setGeometry(1, 1, 227, 15);
}

void Form3::setCaption(const QString& caption) {
    setWindowTitle(caption);
    const int width = std::max(layout::kForm3ClientWidth, widthForTitle(*this));
    setFixedSize(width, layout::kForm3ClientHeight);
    ProgressBar1->setGeometry(1, 1, width, 15);
}

}  // namespace imageproc
