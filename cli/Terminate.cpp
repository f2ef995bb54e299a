// What ends imageproc-cli when an exception escapes every guard of ours. Memory can run out
// where no guard reaches: the command-line library makes its objects before main starts. Such a
// failure ends the program as every other failed allocation does, with "not enough memory" and
// status 1; anything else still aborts.

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <new>
#include <string_view>

#include "cli/Report.h"

namespace {

// The line set aside at the program's start, written in one piece: nothing here may allocate.
[[noreturn]] void notEnoughMemory() {
    std::string_view text = imageproc::cli::kNotEnoughMemoryLine;
    while (!text.empty()) {
        const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
        if (n <= 0) break;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    ::_exit(1);
}

[[noreturn]] void onTerminate() {
    // Read first: the runtime ends the program without an exception when it cannot even have the
    // memory of the std::bad_alloc it was to throw (before main, its reserve for that may not
    // have been made yet), and then the failed allocation's ENOMEM is what is left.
    const int error = errno;
    if (const std::exception_ptr escaped = std::current_exception()) {
        try {
            std::rethrow_exception(escaped);
        } catch (const std::bad_alloc&) {
            notEnoughMemory();
        } catch (...) {
        }
    } else if (error == ENOMEM) {
        notEnoughMemory();
    }
    std::abort();
}

// Set before any other object of the program is made.
struct TerminateHandler {
    TerminateHandler() { std::set_terminate(onTerminate); }
};
__attribute__((init_priority(101))) const TerminateHandler terminateHandler;

}  // namespace
