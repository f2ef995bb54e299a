#pragma once

#include <QImage>
#include <cstdint>
#include <string_view>
#include <vector>

namespace imageproc::testing {

// Pictures small enough to read, and what the filter runs leave on them, typed out as tables of
// 0xRRGGBB values, rows from the top. The results were worked out once from the rules with a
// model of the runs written apart from the program (filter-tables.py beside this file), and
// agree with the program's.
//
//   "picture"            the fixture, 7 x 7, with white, black and mid-grey pixels placed to
//                        reach Sharpen's limits, Emboss's values above 255 and Solarize's edge
//   "Smooth", ...        the picture after one run of that filter from a program start
//   "Diffuse in Diffuse" after Diffuse with another Diffuse chosen in its second pump
//   "smaller", "larger", "wider, lower"
//                        5 x 5, 9 x 8 and 9 x 4 pictures
//   "Smooth to smaller", ...
//                        after the filter with Open Image of that picture in its second pump
struct PixelTable {
    const char* name;
    int width;
    int height;
    std::vector<std::uint32_t> pixels;
};

const PixelTable& pixelTable(std::string_view name);

// The table as a picture of Format_RGB32.
QImage pictureOf(const PixelTable& table);
QImage pictureOf(std::string_view name);

}  // namespace imageproc::testing
