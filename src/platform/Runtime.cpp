#include "platform/Runtime.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace imageproc::runtime {

double Timer() {
    using Seconds = std::chrono::duration<double>;
    return std::chrono::duration_cast<Seconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string programFolder() {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : exe.parent_path().string();
}

void endProgram() {
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace imageproc::runtime
