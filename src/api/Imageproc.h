#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/Picture.h"
#include "platform/picture/Decoders.h"
#include "platform/picture/Encoders.h"
#include "platform/picture/RowEncoder.h"

// imageproc for programs: the Process Image commands over a picture in memory, through the band
// pipeline the command line carries its pictures through, so that the same commands on the same
// pixels give the command line's bytes. Each call is a session of its own, from a program start:
// the random sequence of Diffuse and Pixelize from its beginning. No Qt, no window; every call
// may run on any thread, several at once.

namespace imageproc::api {

// The most pixels a picture may have unless the caller says otherwise, as on the command line.
inline constexpr std::int64_t kDefaultMaxPixels = 1'000'000'000;

// The command line's limits on pictures: up to maxPixels pixels (0: no limit), and with
// desktopLimit none wider or higher than 800, refused with the desktop program's message.
// Rows are streamed, so the pixels' limit is the only one on memory.
codecs::DecodeLimits pictureLimits(std::int64_t maxPixels = kDefaultMaxPixels,
                                   bool desktopLimit = false);

// The threads that paint the bands of a picture of width x height, of `wanted`: threads pay for
// themselves on large pictures only (an 800 x 800 one is a few bands), so one below 4 million
// pixels.
int threadsFor(std::int64_t width, std::int64_t height, int wanted);

// The encoder of a picture of width x height to fd, on up to `threads` threads: a PNG of 4
// million pixels or more is always deflated in bands, on one thread or several, so that its bytes
// are the same for any number of threads. Null with failure set when it cannot start.
std::unique_ptr<codecs::RowEncoder> encoderFor(codecs::RowFormat format, int fd, int width,
                                               int height, int quality, int threads,
                                               codecs::RowWriteResult& failure);

// Why a call did not do its work, in the program's words; none when ok().
struct Failure {
    enum class Kind {
        None,
        Value,   // a picture, a command or its numbers that cannot be taken
        File,    // a file that cannot be read or written (error: the system's number, or 0)
        Memory,  // not enough memory
    };
    Kind kind = Kind::None;
    std::string reason;  // names no file
    int error = 0;       // errno, where the system gave one
    std::string file;    // the file at fault, if any

    bool ok() const { return kind == Kind::None; }
    static Failure value(std::string reason, std::string file = {});
    static Failure inFile(std::string reason, int error, std::string file);
    static Failure memory();
};

// A custom filter's numbers, as a user would type them into the Custom Filter dialog: size x size
// weights row by row from the top left (size 3 or 5), the divisor and the bias.
struct Kernel {
    int size = 3;
    std::vector<double> weights;
    double divisor = 1;
    double bias = 0;
};

// One command as the command line names it: "smooth", "sharpen", "emboss", "diffuse",
// "pixelize", "solarize", or "custom" with a kernel or else a filter file.
struct Command {
    std::string name;
    std::optional<Kernel> kernel;
    std::string filterFile;
};

struct Options {
    int threads = 1;  // that may paint one large picture's bands at once
    std::int64_t maxPixels = kDefaultMaxPixels;
};

// A filter file's warning: it ended early and what it held was used.
struct Warning {
    std::string file;
    std::string reason;
};

struct RunResult {
    Failure failure;
    std::vector<Warning> warnings;
};

// The commands in order over picture, the result in out: width x height x 3 bytes, rows packed.
// A custom command's numbers go through the Custom Filter dialog's Process Now (a filter file's
// after its Load Filter), so their refusals are the dialog's. out is written only once every
// command is settled. Out of memory is a failure, never an exception.
RunResult run(const RgbView& picture, const std::vector<Command>& commands, std::uint8_t* out,
              const Options& options = {});

// Writes picture to path in the format its extension names (.bmp, .png, .jpg, .jpeg; none:
// BMP) with the command line's writers; quality is JPEG's, 1 to 100. Never a half-written file:
// the picture is written beside path and renamed over it once whole.
Failure save(const RgbView& picture, const std::string& path,
             int quality = codecs::kDefaultJpegQuality, int threads = 1);

// The refusal of a view of picture of that size and layout, or none.
Failure checkPicture(const RgbView& picture, std::int64_t maxPixels);

}  // namespace imageproc::api
