#include "platform/Process.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace imageproc::process {

std::string programFolder() {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : exe.parent_path().string();
}

namespace {

std::atomic<void (*)() noexcept> endAction{nullptr};

}  // namespace

void endProgram(int status) {
    std::fflush(nullptr);
    if (const auto action = endAction.load()) action();
    std::_Exit(status);
}

void atEnd(void (*action)() noexcept) {
    endAction.store(action);
}

}  // namespace imageproc::process
