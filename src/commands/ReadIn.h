#pragma once

namespace imageproc {

class Host;
struct ImgMod;

namespace commands {

// The read-in of Open Image: every pixel of Picture1, by GetPixel, into the store, row by row,
// with the progress value and one pass of the event pump after each row. ImageWidth and
// ImageHeight give the picture's size.
void readIn(Host& host, ImgMod& img);

}  // namespace commands
}  // namespace imageproc
