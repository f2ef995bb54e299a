#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/Ending.h"
#include "cli/FileIdentity.h"
#include "cli/Output.h"
#include "platform/picture/Decoders.h"
#include "platform/picture/Encoders.h"

namespace imageproc {
class HeadlessHost;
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

    // The session and its host as at a program start. Throws std::bad_alloc when their memory
    // cannot be had; the next call tries again.
    void startAfresh();

    Session& session() { return *session_; }
    HeadlessHost& host() { return *host_; }

private:
    std::unique_ptr<Session> session_;
    std::unique_ptr<HeadlessHost> host_;
};

// How one session names its input, saves its picture and what it prints.
struct SessionOptions {
    std::string name;            // how the lines name the input; empty: its path
    bool nameEveryLine = false;  // completion lines start with the name (several inputs)
    OutputFormat format = OutputFormat::Bmp;
    int quality = codecs::kDefaultJpegQuality;      // JPEG
    bool verbose = false;                           // print each command's completion message
    bool quiet = false;                             // no warnings
    codecs::DecodeLimits limits = pictureLimits();  // what pictures are taken
    int threads = 1;                                // that paint a large picture's bands at once
    bool makeFolders = false;  // make the output's folder and those above it where missing
    // The list of inputs' file, which no output may write over.
    std::optional<FileIdentity> list = std::nullopt;
    // Told, in thousandths of a picture, how much more of it is made (and at the end, less by
    // all it was told), as its bands are written; on the thread that writes them.
    std::function<void(std::int64_t)> progress = nullptr;

    // The limits of --max-pixels and --desktop-limit: pictures of up to maxPixels pixels (0: no
    // limit), and with desktopLimit none wider or higher than 800, refused with the desktop
    // program's message.
    static codecs::DecodeLimits pictureLimits(std::int64_t maxPixels = kDefaultMaxPixels,
                                              bool desktopLimit = false);

    // The format, quality, verbosity and limits the command line's options give.
    void takeFrom(const Arguments& arguments);
};

// One headless session, as a user would run it from program start, in the worker's memory: the
// picture of input carried through the steps to output ("-" is standard output) in bands of rows
// (src/pipeline), with the pixels that Open Image, the commands in order and Save Image give.
// A custom step's filter file is loaded into the session's custom filter dialog, as the menu
// command would load it. Its lines go to `lines`: problems as "imageproc-cli: FILE: reason" naming
// the file at fault (the picture, a filter file or the output), a filter file's warning unless
// quiet, and the completion messages when verbose. Nothing is written when the output would be
// the input itself, nor when any step fails.
Ending runSession(Worker& worker, const std::string& input, const std::string& output,
                  const std::vector<Step>& steps, std::ostream& lines,
                  const SessionOptions& options = {});

// The same in a worker of its own.
Ending runSession(const std::string& input, const std::string& output,
                  const std::vector<Step>& steps, std::ostream& lines,
                  const SessionOptions& options = {});

}  // namespace imageproc::cli
