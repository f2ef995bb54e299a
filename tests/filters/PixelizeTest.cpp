// Pixelize: how many discs, where, how large, in which colour, and from which random numbers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "commands/Commands.h"
#include "filters/Pixelize.h"
#include "platform/Random.h"
#include "platform/gdi.h"
#include "support/Program.h"
#include "support/QtPixels.h"

namespace imageproc::testing {
namespace {

struct CountCase {
    int width;
    int height;
    int discRows;
    int discsPerRow;
};
void PrintTo(const CountCase& c, std::ostream* os) {
    *os << c.width << " x " << c.height;
}

class PixelizeCounts : public ::testing::TestWithParam<CountCase> {};

// (size / 3) rows of (size / 3) discs, rounded to nearest; one refresh per disc row, three
// numbers per disc, and neither progress window nor pump; the message comes in every case.
TEST_P(PixelizeCounts, OneDiscPerThreeByThreePixels) {
    Program program;
    if (GetParam().width > 0) program.open(patternPicture(GetParam().width, GetParam().height));
    commands::ProcessPixelize(program.host, *program.session);

    const int discs = GetParam().discRows * GetParam().discsPerRow;
    EXPECT_EQ(program.host.count("refresh"), GetParam().discRows);
    EXPECT_EQ(program.session->random.drawn(), 3u * discs);
    EXPECT_EQ(program.host.pumps, 0);
    EXPECT_TRUE(program.host.progressValues.empty());
    EXPECT_TRUE(std::none_of(program.host.events.begin(), program.host.events.end(),
                             [](const std::string& e) { return e.starts_with("show:"); }));
    EXPECT_EQ(program.host.messages.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PixelizeCounts,
                         ::testing::Values(CountCase{100, 100, 33, 33}, CountCase{0, 0, 0, 0},
                                           CountCase{1, 100, 33, 0}, CountCase{100, 1, 0, 33},
                                           CountCase{2, 100, 33, 1}, CountCase{100, 2, 1, 33},
                                           CountCase{4, 5, 2, 1}, CountCase{800, 800, 267, 267}));

// The colours (0x00BBGGRR) of the discs below, a row of discs each: the store's record under
// each rounded centre, worked out with the model in filter-tables.py ("pixelize").
constexpr gdi::COLORREF kDiscColours[10][10] = {
    {0x07C99D, 0xFB807B, 0xE32DA3, 0x52A54E, 0xD9141B, 0x77271E, 0x86DAA4, 0x11E4A6, 0x01A8D8,
     0x637024},
    {0xF97F60, 0x7F3DF8, 0xF2DEB0, 0x77FA0E, 0x619D31, 0x601AA6, 0xDDD3F0, 0x01B24F, 0x037A16,
     0x9B7539},
    {0xD55359, 0x01123F, 0x2CF3BB, 0xFB6595, 0xF1BFDD, 0x88C0B7, 0x9608C2, 0xB119A5, 0x301FB4,
     0xC2145E},
    {0x76D22F, 0x684CF9, 0x9B21AB, 0x0137E4, 0x1DFEDF, 0x17A366, 0x01B24F, 0x45BB5A, 0xEF94E4,
     0xE70EDB},
    {0x8A6A69, 0x235940, 0xC201CB, 0xAE8DDB, 0x9B21AB, 0x807345, 0x120621, 0x30AFB6, 0x0BBDB1,
     0x0C9340},
    {0x23E4AB, 0x9B294A, 0xB4B7F9, 0xC1C12C, 0xF9B110, 0x60A549, 0xDC69FD, 0xD93D9A, 0xC1ED5F,
     0xA2AF80},
    {0x661382, 0x8F22A4, 0x095A88, 0xDFDA7F, 0x5966BB, 0x78BE51, 0xE6EC06, 0xFE48DB, 0xA19C36,
     0x9608C2},
    {0xFA6F48, 0x017AB1, 0xE118D6, 0xB3224B, 0xE9522E, 0xE9522E, 0x6268AC, 0xF5B690, 0xE065D8,
     0xD6EB49},
    {0x77271E, 0x778181, 0xF97F60, 0xFB6ECE, 0x641662, 0xF4EC58, 0x17B8AC, 0xFE48DB, 0x66AF24,
     0x60CE20},
    {0x20BBCC, 0x96A734, 0xDB520E, 0xAC7297, 0xCAC8C4, 0x1AFC68, 0x418DAF, 0xF5B99D, 0xAD03C2,
     0x105EB4},
};

// A 30 x 30 picture opened after a 60 x 60 one: the discs come from three numbers each, in the
// order centre x, centre y, radius; the radii are 2, 3 and 4; no centre lies left of x = 2 or
// above y = 2, none beyond size + 2; and a centre beyond the small picture takes what the
// larger one left in the store there.
TEST(PixelizeDiscs, PlacesSizesAndColoursEachDiscFromThreeNumbers) {
    Program program;
    program.open(patternPicture(60, 60, 1));
    program.open(patternPicture(30, 30, 2));
    const ImgMod& img = program.img();
    Random random, replay;
    std::set<float> radii;
    int beyondTheImage = 0;
    for (int row = 0; row < 10; ++row) {
        const std::vector<Disc> discs = discRow(img, random);
        ASSERT_EQ(discs.size(), 10u);
        for (std::size_t i = 0; i < discs.size(); ++i) {
            const Disc& disc = discs[i];
            const float u1 = replay.next(), u2 = replay.next(), u3 = replay.next();
            EXPECT_EQ(disc.centreX, static_cast<float>(u1 * 30.0 + 2));
            EXPECT_EQ(disc.centreY, static_cast<float>(u2 * 30.0 + 2));
            EXPECT_EQ(disc.radius, std::floor(u3 * 3.0) + 2);
            EXPECT_GE(disc.centreX, 2.0f);
            EXPECT_GE(disc.centreY, 2.0f);
            EXPECT_LT(disc.centreX, 32.0f);
            EXPECT_LT(disc.centreY, 32.0f);
            EXPECT_EQ(disc.colour, kDiscColours[row][i]) << "disc " << i << " of row " << row;
            radii.insert(disc.radius);
            if (std::lrint(disc.centreX) >= 30 || std::lrint(disc.centreY) >= 30) ++beyondTheImage;
        }
    }
    EXPECT_EQ(radii, (std::set<float>{2.0f, 3.0f, 4.0f}));
    EXPECT_GT(beyondTheImage, 0);
}

// An 800 x 800 image whose store holds white everywhere, even in row and column 800, which no
// picture reaches: a disc whose centre rounds beyond 800 takes black, and nothing reads outside
// the store (the sanitizer build proves that).
TEST(PixelizeDiscs, CentresBeyondTheStoreTakeBlack) {
    auto img = std::make_unique<ImgMod>();
    img->ImageWidth = img->ImageHeight = 800;
    for (auto& row : img->PixelStore) {
        for (Rgb16& record : row)
            record = {{255, 255, 255}};
    }
    Random random;
    int black = 0, white = 0;
    for (int row = 0; row < 267; ++row) {
        for (const Disc& disc : discRow(*img, random)) {
            const bool beyond = std::lrint(disc.centreX) > 800 || std::lrint(disc.centreY) > 800;
            ASSERT_EQ(disc.colour, beyond ? 0 : 0xFFFFFF);
            ++(beyond ? black : white);
        }
    }
    EXPECT_GT(black, 0);
    EXPECT_EQ(black + white, 267 * 267);
}

// A COLORREF (0x00BBGGRR) as the picture shows it.
QRgb shownAs(gdi::COLORREF colour) {
    return qRgb(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF));
}

// The discs painted: every pixel takes the colour of the last disc that covers it (within
// radius + 1/2 of its centre), and every other pixel keeps what the picture showed, here the
// output of an earlier Smooth.
TEST(PixelizeDiscs, PaintsOverWhatIsShownAndLeavesTheRest) {
    Program program;
    program.open(patternPicture(40, 31));
    commands::ProcessSmooth(program.host, *program.session);
    const QImage before = program.picture().copy();
    Random replay = program.session->random;
    commands::ProcessPixelize(program.host, *program.session);

    QImage expected = before.copy();
    for (int row = 0; row < 10; ++row) {
        for (const Disc& disc : discRow(program.img(), replay)) {
            const double reach = disc.radius + 0.5;
            for (int y = 0; y < expected.height(); ++y) {
                for (int x = 0; x < expected.width(); ++x) {
                    const double dx = x - disc.centreX, dy = y - disc.centreY;
                    if (dx * dx + dy * dy <= reach * reach) {
                        expected.setPixel(x, y, shownAs(disc.colour));
                    }
                }
            }
        }
    }
    EXPECT_EQ(program.picture(), expected);
    EXPECT_NE(program.picture(), before);
}

// The first Pixelize after program start paints the same discs every time; a second one goes
// on in the sequence and paints others, and so does one after a Diffuse.
TEST(PixelizeDiscs, FirstRunAfterStartRepeatsLaterRunsDiffer) {
    const QImage picture = patternPicture(50, 40);
    const auto pixelizedFresh = [&picture](bool diffuseFirst) {
        Program program;
        program.open(picture);
        if (diffuseFirst) {
            commands::ProcessDiffuse(program.host, *program.session);
            testing::give(program.host.picture(), picture);
        }
        commands::ProcessPixelize(program.host, *program.session);
        return program.picture().copy();
    };
    const QImage first = pixelizedFresh(false);
    EXPECT_EQ(pixelizedFresh(false), first);
    EXPECT_NE(pixelizedFresh(true), first);

    Program program;
    program.open(picture);
    commands::ProcessPixelize(program.host, *program.session);
    testing::give(program.host.picture(), picture);
    commands::ProcessPixelize(program.host, *program.session);
    EXPECT_NE(program.picture(), first);
}

}  // namespace
}  // namespace imageproc::testing
