#include "CustomRun.h"

#include <QImage>
#include <algorithm>
#include <cstdint>

#include "commands/CustomFilterModel.h"
#include "support/QtPixels.h"

namespace imageproc {

int varied(int x, int y, int c) {
    return (x * 37 + y * 11 + c * 50) % 256;
}

void CustomRun::picture(int width, int height, const Picture& channels) {
    picture_ = channels;
    img.ImageWidth = static_cast<std::int16_t>(width);
    img.ImageHeight = static_cast<std::int16_t>(height);
    QImage shown(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Rgb16& p = img.PixelStore[y][x];
            for (int c = 0; c < 3; ++c)
                p.c[c] = static_cast<std::int16_t>(channels(x, y, c));
            shown.setPixel(x, y, qRgb(p.c[0], p.c[1], p.c[2]));
        }
    }
    testing::give(host.picture(), shown);
}

int CustomRun::shown(int x, int y, int c) {
    const QRgb rgb = testing::imageOf(host.picture().pixels()).pixel(x, y);
    return c == 0 ? qRed(rgb) : (c == 1 ? qGreen(rgb) : qBlue(rgb));
}

void CustomRun::user(Texts texts, bool fiveByFive) {
    host.onCustomFilterDialog = [texts, fiveByFive](CustomFilterModel& d) {
        for (auto& [box, text] : texts)
            (box < 25 ? d.Text1[box] : (box == 25 ? d.Text2 : d.Text3)) = text;
        fiveByFive ? d.chooseOption2() : d.chooseOption1();
        d.Command1_Click();
    };
}

Texts CustomRun::only(Texts t) {
    Texts texts;
    for (int box = 0; box < 25; ++box)
        texts.emplace_back(box, "");
    texts.insert(texts.end(), t.begin(), t.end());
    return texts;
}

std::size_t CustomRun::position(const std::string& event) const {
    return static_cast<std::size_t>(std::find(host.events.begin(), host.events.end(), event) -
                                    host.events.begin());
}

}  // namespace imageproc
