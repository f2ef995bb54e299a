#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Arguments.h"
#include "cli/Output.h"

namespace imageproc {
class CliHost;
struct Session;
}  // namespace imageproc

namespace imageproc::cli {

// What one worker keeps from one input to the next: the session and its host, with their
// buffers. Each input starts them afresh, exactly as a program start would, but in the memory
// the input before used. Make one per thread; it takes its memory with its first input.
class Worker {
public:
    Worker();
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // The session and its host as at a program start, messages going to messages after prefix.
    // Throws std::bad_alloc when their memory cannot be had; the next call tries again.
    void startAfresh(std::ostream& messages, std::string_view prefix);

    Session& session() { return *session_; }
    CliHost& host() { return *host_; }

private:
    std::unique_ptr<Session> session_;
    std::unique_ptr<CliHost> host_;
};

// How one session names its input and saves its picture.
struct SessionOptions {
    std::string name;            // how the lines name the input; empty: its path
    bool nameEveryLine = false;  // completion lines too start with the name (several inputs)
    OutputFormat format = OutputFormat::Bmp;
    int quality = codecs::kDefaultJpegQuality;  // JPEG
    bool quiet = false;                         // errors only
};

// One headless session, as a user would run it from program start, in the worker's memory: Open
// Image of input, each step in order, Save Image to output (BMP through Save Image itself, PNG
// and JPEG through their encoders; "-" is standard output). Every line goes to `messages`; an
// error line reads "imageproc-cli: NAME: reason". Returns the exit status: 0, or 1 when the
// picture cannot be loaded, is refused as too large, cannot get its memory ("not enough
// memory") or cannot be saved, or a custom step's filter file cannot be read or its numbers are
// refused (nothing is written then).
int runSession(Worker& worker, const std::string& input, const std::string& output,
               const std::vector<Step>& steps, std::ostream& messages,
               const SessionOptions& options = {});

// The same in a worker of its own.
int runSession(const std::string& input, const std::string& output, const std::vector<Step>& steps,
               std::ostream& messages, const SessionOptions& options = {});

struct BatchSettings {
    bool terminal = false;  // standard error is a terminal: show the progress line
};

// A session for every input of the arguments, each from a fresh program start, on --jobs
// threads with a worker each; the lines come out in input order. The output folder is made when it
// does not exist. Returns 0 when every session succeeded, 1 when any failed, 130 when interrupted.
int runBatch(const Arguments& arguments, std::ostream& messages,
             const BatchSettings& settings = {});

// Writes the custom filter dialog's first state as a filter file at path. Returns the exit
// status: 0, or 1 with the reason on messages.
int saveFirstFilter(const std::string& path, std::ostream& messages);

}  // namespace imageproc::cli
