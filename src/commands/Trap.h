#pragma once

#include <exception>
#include <new>
#include <string>

#include "commands/Host.h"
#include "filters/Outcome.h"
#include "platform/NotEnoughMemory.h"

namespace imageproc::commands {

// Runs a command with its failures trapped: memory that cannot be had (std::bad_alloc from
// wherever it was asked for), and, where the command traps every failure as Open Image does,
// any other exception with its description. The user is shown the reason, and the command has
// failed with it. Nothing throws to get here: these come from the standard library and the
// allocator.
template <class Command>
Outcome trapped(Host& host, Command&& command) {
    std::string reason;
    try {
        return command();
    } catch (const std::bad_alloc&) {
        reason = kNotEnoughMemory;
    } catch (const std::exception& failure) {
        reason = failure.what();
    }
    host.message(reason);
    return Outcome::failed(reason, reason);
}

}  // namespace imageproc::commands
