#pragma once

#include <QSize>
#include <string>

class QIODevice;

// What the structure of a picture file tells before and after it is decoded.

namespace imageproc::picture_structure {

// The size a Windows bitmap's header announces, or an invalid size when the data is no bitmap.
// The bitmap reader refuses a huge bitmap without saying why; this lets the loader say it.
QSize bitmapSize(QIODevice& file);

// What a BMP, GIF or JPEG file lacks of the data its own structure announces, or an empty text
// when it is complete. Their readers fill the missing rows of a truncated file and report
// success; a cut-off picture must not open as if it were whole. Other data passes.
std::string missingData(QIODevice& file);

}  // namespace imageproc::picture_structure
