#pragma once

#include <string_view>

class QWidget;

namespace imageproc {

// The application's title, which every message box carries.
inline constexpr std::string_view kApplicationTitle = "Image Processing";

// A message box with the text and one OK button; returns once it is closed.
void MsgBox(QWidget* parent, std::string_view text);

}  // namespace imageproc
