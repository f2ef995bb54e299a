#include "windows/Form3.h"

#include "commands/Layout.h"
#include "platform/widgets/ProgressBar.h"

namespace imageproc {

Form3::Form3(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ProgressBar1(new ProgressBar(this)) {
    setObjectName("Form3");
    setFixedSize(layout::kForm3ClientWidth, layout::kForm3ClientHeight);
    move(layout::kForm3Left, layout::kForm3Top);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setGeometry(1, 1, 227, 15);
}

}  // namespace imageproc
