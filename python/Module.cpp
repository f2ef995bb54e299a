// The Python module imageproc: the command line's commands over numpy arrays, through the
// library (src/api), with the GIL released while the pixels are made.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <string_view>

#include "api/Imageproc.h"
#include "api/PictureReader.h"
#include "imageproc/Version.h"
#include "python/Arrays.h"

namespace py = pybind11;
using namespace py::literals;

namespace imageproc::python {

namespace {

// The commands over the picture, a new array of its shape.
py::array_t<std::uint8_t> runCommands(const py::object& picture,
                                      const std::vector<api::Command>& commands,
                                      const py::object& threads) {
    const py::array array = pictureArray(picture);
    const api::RgbView view = viewOf(array);
    api::Options options;
    options.threads = threadsOf(threads);
    if (api::Failure refused = api::checkPicture(view, options.maxPixels); !refused.ok())
        raise(refused);
    py::array_t<std::uint8_t> result = newPicture(view.width, view.height);
    std::uint8_t* out = result.mutable_data();
    api::RunResult ran;
    {
        const py::gil_scoped_release released;
        ran = api::run(view, commands, out, options);
    }
    warn(ran.warnings);
    if (!ran.failure.ok()) raise(ran.failure);
    return result;
}

// A custom command of a kernel or a filter file's path.
api::Command customCommand(const py::object& kernel, const py::object& divisor,
                           const py::object& bias) {
    api::Command command{"custom", {}, {}};
    if (isPath(kernel)) {
        if (!divisor.is_none() || !bias.is_none())
            throw py::value_error("a filter file holds its own divisor and bias");
        command.filterFile = pathOf(kernel);
        return command;
    }
    command.kernel = kernelOf(kernel, divisor.is_none() ? 1.0 : divisor.cast<double>(),
                              bias.is_none() ? 0.0 : bias.cast<double>());
    return command;
}

// A command of run's list: a name, "custom=FILE" as the command line writes it, or a tuple
// ("custom", kernel or file[, divisor[, bias]]).
api::Command commandOf(const py::handle& item) {
    if (py::isinstance<py::str>(item)) {
        const std::string name = item.cast<std::string>();
        constexpr std::string_view kCustomFile = "custom=";
        if (name.starts_with(kCustomFile))
            return {"custom", {}, pathOf(py::str(name.substr(kCustomFile.size())))};
        return {name, {}, {}};
    }
    const py::tuple tuple = py::tuple(py::reinterpret_borrow<py::object>(item));
    if (tuple.size() < 2 || tuple.size() > 4 || tuple[0].cast<std::string>() != "custom")
        throw py::value_error(
            "a command is a name, \"custom=FILE\", or (\"custom\", kernel, divisor, bias)");
    const py::object none = py::none();
    return customCommand(tuple[1], tuple.size() > 2 ? tuple[2] : none,
                         tuple.size() > 3 ? tuple[3] : none);
}

py::array_t<std::uint8_t> load(const py::object& path, std::int64_t maxPixels,
                               const py::object& threads) {
    api::PictureReader reader;
    const std::string file = pathOf(path);
    const int wanted = threadsOf(threads);
    api::Failure failure;
    {
        const py::gil_scoped_release released;
        failure = reader.open(file, maxPixels);
    }
    if (!failure.ok()) raise(failure);
    py::array_t<std::uint8_t> result = newPicture(reader.width(), reader.height());
    std::uint8_t* out = result.mutable_data();
    {
        const py::gil_scoped_release released;
        failure = reader.read(out, wanted);
    }
    if (!failure.ok()) raise(failure);
    return result;
}

void save(const py::object& picture, const py::object& path, int quality,
          const py::object& threads) {
    const py::array array = pictureArray(picture);
    const api::RgbView view = viewOf(array);
    const std::string file = pathOf(path);
    const int wanted = threadsOf(threads);
    api::Failure failure;
    {
        const py::gil_scoped_release released;
        failure = api::save(view, file, quality, wanted);
    }
    if (!failure.ok()) raise(failure);
}

struct Named {
    const char* name;
    const char* doc;
};

constexpr std::array<Named, 6> kFilters{{
    {"smooth", "Smooth: each pixel the mean of its 3 x 3 neighbourhood."},
    {"sharpen", "Sharpen: each pixel against the mean of its neighbours."},
    {"emboss", "Emboss: the picture in relief, lit from the top left."},
    {"diffuse", "Diffuse: each pixel a random one of its 5 x 5 neighbourhood."},
    {"pixelize", "Pixelize: the picture painted over with discs of its colours."},
    {"solarize", "Solarize: the bright channels turned over."},
}};

constexpr const char* kFilterDoc = R"(

picture: an array of shape (height, width, 3) and dtype uint8, RGB, of any strides
    (anything numpy.asarray takes, a Pillow image included); it is read, never changed.
threads: how many threads may paint a large picture's bands (4 million pixels or more);
    None, every processor this process may use. The bytes are the same for any count.

Returns a new array of the same shape, C-ordered: the pixels imageproc-cli writes for the
same picture. Diffuse and Pixelize draw from a random sequence that starts afresh at each
call, so the same call on the same pixels gives the same bytes every time.

Raises ValueError for an array of another shape or dtype, or one of more than a billion
pixels; MemoryError when memory runs out.)";

}  // namespace

}  // namespace imageproc::python

using namespace imageproc;
using namespace imageproc::python;

PYBIND11_MODULE(imageproc, module) {
    module.doc() =
        "imageproc's filters over numpy arrays: the same pixels as imageproc-cli.\n\n"
        "Each filter takes an array of shape (height, width, 3) and dtype uint8 (RGB) and\n"
        "returns a new one; run() takes a chain of them, load() and save() read and write\n"
        "BMP, GIF, JPEG and PNG files as imageproc-cli does. The work runs with the GIL\n"
        "released, and a large picture on several cores.";
    module.attr("__version__") = kVersion;
    module.attr("COMMANDS") =
        py::make_tuple("smooth", "sharpen", "emboss", "diffuse", "pixelize", "solarize", "custom");

    for (const Named& filter : kFilters) {
        const std::string name = filter.name;
        module.def(
            filter.name,
            [name](const py::object& picture, const py::object& threads) {
                return runCommands(picture, {{name, {}, {}}}, threads);
            },
            (std::string(filter.doc) + kFilterDoc).c_str(), "picture"_a, py::kw_only(),
            "threads"_a = py::none());
    }

    module.def(
        "custom",
        [](const py::object& picture, const py::object& kernel, const py::object& divisor,
           const py::object& bias, const py::object& threads) {
            return runCommands(picture, {customCommand(kernel, divisor, bias)}, threads);
        },
        (std::string(
             "Custom Filter: each pixel the weighted sum of its 3 x 3 or 5 x 5\n"
             "neighbourhood (the kernel laid over the picture unflipped), divided by\n"
             "divisor, plus bias, as the Custom Filter dialog's Process Now takes them.\n\n"
             "kernel: a 3 x 3 or 5 x 5 array of numbers, or the path of a filter file\n"
             "    (.FLR), which holds its own size, weights, divisor and bias.\n"
             "divisor: -32768 to 32767, 0 taken as 1 (default 1); bias: -32768 to\n"
             "    32767 (default 0). Weights beyond single precision, a divisor or a bias\n"
             "    out of range, are refused with the dialog's words (ValueError); a filter\n"
             "    file that cannot be read raises OSError, one that ends early warns.") +
         kFilterDoc)
            .c_str(),
        "picture"_a, "kernel"_a, "divisor"_a = py::none(), "bias"_a = py::none(), py::kw_only(),
        "threads"_a = py::none());

    module.def(
        "run",
        [](const py::object& picture, const py::iterable& commands, const py::object& threads) {
            std::vector<api::Command> chain;
            for (const py::handle item : commands)
                chain.push_back(commandOf(item));
            return runCommands(picture, chain, threads);
        },
        (std::string(
             "Runs the commands in order over the picture, as imageproc-cli does with\n"
             "several commands: each a name (\"smooth\" ...), \"custom=FILE\" for a filter\n"
             "file, or (\"custom\", kernel[, divisor[, bias]]).\n"
             "For example run(picture, [\"smooth\", \"pixelize\"]).") +
         kFilterDoc)
            .c_str(),
        "picture"_a, "commands"_a, py::kw_only(), "threads"_a = py::none());

    module.def("load", &load,
               "Reads a BMP, GIF, JPEG or PNG file (by its first bytes) as imageproc-cli reads\n"
               "its inputs: an array of shape (height, width, 3), dtype uint8, RGB; a JPEG turned\n"
               "upright, transparency composed over the program's background.\n\n"
               "max_pixels: larger pictures are refused before any pixel is decoded (0: none).\n"
               "Raises OSError (with errno where the system gave one, and the file name) for a\n"
               "file that cannot be read or is no picture it reads, MemoryError.",
               "path"_a, py::kw_only(), "max_pixels"_a = api::kDefaultMaxPixels,
               "threads"_a = py::none());

    module.def("save", &save,
               "Writes the picture to path in the format its extension names: .bmp (or none),\n"
               ".png, .jpg or .jpeg, with imageproc-cli's writers; quality is JPEG's, 1 to 100.\n"
               "Never a half-written file: it is written beside path and renamed once whole.\n\n"
               "Raises ValueError for a bad array, extension or quality, OSError (with errno and\n"
               "the file name) when the file cannot be written, MemoryError.",
               "picture"_a, "path"_a, "quality"_a = codecs::kDefaultJpegQuality, py::kw_only(),
               "threads"_a = py::none());
}
