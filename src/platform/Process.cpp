#include "platform/Process.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace imageproc::process {

std::string programFolder() {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : exe.parent_path().string();
}

void endProgram() {
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace imageproc::process
