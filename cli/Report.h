#pragma once

#include <string>
#include <string_view>

namespace imageproc::cli {

// The program's name, as every line it prints about a problem starts.
inline constexpr std::string_view kProgram = "imageproc-cli";

// How the lines name the standard streams where a file's name would stand: "-" as an input or a
// list is standard input, as an output standard output.
inline constexpr std::string_view kStandardInputName = "standard input";
inline constexpr std::string_view kStandardOutputName = "standard output";

// A file name as a line can show it: unchanged when every byte of it prints (valid UTF-8
// included), otherwise quoted for a POSIX shell, as `ls --quoting-style=shell-escape` prints such
// names: the printing runs between single quotes and every other byte as $'\r' or $'\ooo', so
// that "a\rb" reads 'a'$'\r''b' and pasted into a shell names the same file.
std::string quotedName(std::string_view name);

// The one form of every problem the program reports about a file:
// "imageproc-cli: FILE: reason\n", the name quoted as quotedName quotes it. The reason says what
// is wrong and names no file itself.
std::string problemLine(std::string_view file, std::string_view reason);

// "imageproc-cli: FILE: warning: reason\n": the file was used, but not as it should be.
std::string warningLine(std::string_view file, std::string_view reason);

// "imageproc-cli: reason\n", for a problem that belongs to no file.
std::string programLine(std::string_view reason);

// The line said when memory has run out and no line naming a file can be made: it lies in the
// program's own image from its start, so saying it takes no memory.
inline constexpr std::string_view kNotEnoughMemoryLine = "imageproc-cli: not enough memory\n";

}  // namespace imageproc::cli
