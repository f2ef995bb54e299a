// A desktop program that chooses File, Exit while a filter run waits in the event pump. The
// program must end there with status 0: if the run went on, this prints "resumed" (or, should
// the completion message block, "message shown") and ends with another status.

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "commands/Session.h"
#include "filters/Colour.h"
#include "platform/gdi.h"
#include "platform/widgets/PictureBox.h"
#include "support/QtPixels.h"
#include "windows/Form1.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    auto session = std::make_unique<imageproc::Session>();
    imageproc::Form1 form(*session);
    form.show();

    // The state Open Image leaves for a 40 x 30 picture.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(0xFF336699u);
    imageproc::testing::give(form.Picture1->image(), picture);
    form.Picture1->fitToImage();
    imageproc::ImgMod& img = session->imgMod;
    img.ImageWidth = 40;
    img.ImageHeight = 30;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            img.PixelStore[y][x] =
                imageproc::splitColour(imageproc::gdi::fromRgb32(picture.pixel(x, y)));
        }
    }

    QAction* filter = form.ProcessSmooth;
    if (argc > 1 && std::strcmp(argv[1], "diffuse") == 0) filter = form.ProcessDiffuse;
    QTimer::singleShot(0, form.FileExit, &QAction::trigger);
    QTimer::singleShot(3000, [] {
        std::puts("message shown");
        std::fflush(stdout);
        std::_Exit(4);
    });
    filter->trigger();
    std::puts("resumed");
    return 3;
}
