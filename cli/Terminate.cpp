// What ends imageproc-cli when an exception escapes every guard of ours. Memory can run out
// where no guard reaches: the command-line library makes its objects before main starts. Such a
// failure ends the program as every other failed allocation does, with "not enough memory" and
// status 1; anything else still aborts.

#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <new>
#include <string_view>

#include "platform/NotEnoughMemory.h"

namespace {

void writeAll(std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

[[noreturn]] void onTerminate() {
    if (const std::exception_ptr escaped = std::current_exception()) {
        try {
            std::rethrow_exception(escaped);
        } catch (const std::bad_alloc&) {
            // Nothing here may allocate: the message is written as three plain pieces.
            writeAll("imageproc-cli: ");
            writeAll(imageproc::kNotEnoughMemory);
            writeAll("\n");
            ::_exit(1);
        } catch (...) {
        }
    }
    std::abort();
}

// Set before any other object of the program is made.
struct TerminateHandler {
    TerminateHandler() { std::set_terminate(onTerminate); }
};
__attribute__((init_priority(101))) const TerminateHandler terminateHandler;

}  // namespace
