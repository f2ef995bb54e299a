#pragma once

// The designed layout of the main window, shared by every front end.

namespace imageproc::layout {

inline constexpr int kForm1Left = 206, kForm1Top = 159;  // client area, screen pixels
inline constexpr int kForm1ClientWidth = 339, kForm1ClientHeight = 301;  // below the menu bar
inline constexpr int kPicture1Width = 337, kPicture1Height = 298;        // outer, border included
inline constexpr int kPicture1Border = 2;
inline constexpr int kPicture1InnerWidth = kPicture1Width - 2 * kPicture1Border;
inline constexpr int kPicture1InnerHeight = kPicture1Height - 2 * kPicture1Border;

inline constexpr int kForm3Left = 298, kForm3Top = 303;  // client area, screen pixels
inline constexpr int kForm3ClientWidth = 227, kForm3ClientHeight = 17;

}  // namespace imageproc::layout
