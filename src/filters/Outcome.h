#pragma once

#include <string>
#include <string_view>

namespace imageproc {

// How a command of the menus ended: Open Image, Save Image, every filter command, Custom Filter,
// and the custom filter dialog's Load Filter and Save Filter. Every front end reads this and
// nothing else: the desktop program has already shown `message`, the command line reports
// `reason`, the tests check both. It lives beside the filter run frame, the lowest layer that
// ends a command: a run whose work surface cannot get its memory fails.
struct Outcome {
    enum class Kind {
        Done,       // the command did its work
        Refused,    // the input is not one the command takes (a picture wider or higher than 800)
        Failed,     // the command could not do its work; nothing is left half-done (a save whose
                    // file was written but not flushed says so in its message)
        Cancelled,  // the user cancelled a dialog, or the custom filter dialog: nothing changed
    };

    Kind kind = Kind::Done;
    // Refused and Failed: what is wrong, in the user's words, naming no file. A Done with a
    // reason did its work with a warning (Load Filter of a file that ended early).
    std::string reason;
    // The message box the command showed, or empty when it showed none: the completion message of
    // a run, the refusal or failure, Load Filter's word about a file that ended early.
    std::string message;
    // Failed: the system's error number behind the reason where a system call failed (a save:
    // ENOSPC), 0 otherwise.
    int error = 0;

    static Outcome done(std::string_view message = {}) {
        return {Kind::Done, {}, std::string(message)};
    }
    static Outcome refused(std::string_view reason, std::string_view message) {
        return {Kind::Refused, std::string(reason), std::string(message)};
    }
    static Outcome failed(std::string_view reason, std::string_view message, int error = 0) {
        return {Kind::Failed, std::string(reason), std::string(message), error};
    }
    static Outcome cancelled() { return {Kind::Cancelled, {}, {}}; }

    bool isDone() const { return kind == Kind::Done; }
};

}  // namespace imageproc
