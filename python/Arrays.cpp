#include "python/Arrays.h"

#include <sched.h>

#include <algorithm>

#include "python/ResultMemory.h"

namespace imageproc::python {

namespace {

std::string shapeText(const py::array& array) {
    std::string text = "(";
    for (py::ssize_t i = 0; i < array.ndim(); ++i)
        text += (i ? ", " : "") + std::to_string(array.shape(i));
    return text + (array.ndim() == 1 ? ",)" : ")");
}

std::string dtypeText(const py::array& array) {
    return py::str(array.dtype()).cast<std::string>();
}

}  // namespace

py::array pictureArray(const py::object& picture) {
    py::array array = py::array::ensure(picture);
    if (!array) throw py::value_error("a picture is a numpy array of shape (height, width, 3)");
    if (array.ndim() != 3 || array.shape(2) != 3)
        throw py::value_error("a picture is an array of shape (height, width, 3), not " +
                              shapeText(array));
    if (!array.dtype().is(py::dtype::of<std::uint8_t>()))
        throw py::value_error("a picture's dtype is uint8, not " + dtypeText(array));
    return array;
}

api::RgbView viewOf(const py::array& picture) {
    return {static_cast<const std::uint8_t*>(picture.data()),
            picture.shape(1),
            picture.shape(0),
            picture.strides(0),
            picture.strides(1),
            picture.strides(2)};
}

py::array_t<std::uint8_t> newPicture(std::int64_t width, std::int64_t height) {
    const std::vector<py::ssize_t> shape{static_cast<py::ssize_t>(height),
                                         static_cast<py::ssize_t>(width), py::ssize_t{3}};
    // The picture's limit keeps the product far from overflowing.
    const auto bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    // A large result is numpy's own, whose memory it asks to be in huge pages.
    if (bytes > ResultMemory::kKeptBytes) return py::array_t<std::uint8_t>(shape);
    void* block = ResultMemory::take(bytes);
    if (!block) raise(api::Failure::memory());
    py::capsule owner;
    try {
        owner = py::capsule(block, [](void* given) { ResultMemory::give(given); });
    } catch (...) {
        ResultMemory::give(block);
        throw;
    }
    return py::array_t<std::uint8_t>(shape, static_cast<std::uint8_t*>(block), owner);
}

api::Kernel kernelOf(const py::object& kernel, double divisor, double bias) {
    py::array given = py::array::ensure(kernel);
    if (!given) throw py::value_error("a kernel is a 3 x 3 or 5 x 5 array of numbers");
    const char kind = given.dtype().kind();
    if (kind != 'i' && kind != 'u' && kind != 'f' && kind != 'b')
        throw py::value_error("a kernel's weights are numbers, not " + dtypeText(given));
    if (given.ndim() != 2 || given.shape(0) != given.shape(1) ||
        (given.shape(0) != 3 && given.shape(0) != 5))
        throw py::value_error("a kernel is an array of shape (3, 3) or (5, 5), not " +
                              shapeText(given));
    const auto weights = py::array_t<double, py::array::c_style | py::array::forcecast>(given);
    api::Kernel result;
    result.size = static_cast<int>(given.shape(0));
    result.weights.assign(weights.data(), weights.data() + weights.size());
    result.divisor = divisor;
    result.bias = bias;
    return result;
}

bool isPath(const py::object& argument) {
    return py::isinstance<py::str>(argument) || py::isinstance<py::bytes>(argument) ||
           py::hasattr(argument, "__fspath__");
}

std::string pathOf(const py::object& path) {
    return py::module_::import("os").attr("fsencode")(path).cast<std::string>();
}

int threadsOf(const py::object& threads) {
    if (threads.is_none()) {
        cpu_set_t set;
        if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
        return std::max(1, CPU_COUNT(&set));
    }
    const long long wanted = threads.cast<long long>();
    if (wanted < 1) throw py::value_error("threads is at least 1, not " + std::to_string(wanted));
    return static_cast<int>(std::min<long long>(wanted, 1024));
}

void raise(const api::Failure& failure) {
    switch (failure.kind) {
        case api::Failure::Kind::Memory:
            // The program's words, not the C++ library's.
            PyErr_SetString(PyExc_MemoryError, failure.reason.c_str());
            throw py::error_already_set();
        case api::Failure::Kind::File: {
            const py::str file =
                py::module_::import("os").attr("fsdecode")(py::bytes(failure.file));
            // With the system's number, the subclass Python has for it (FileNotFoundError);
            // without, the reason after the file's name, as the command line says it.
            const py::object error = failure.error != 0
                                         ? py::reinterpret_borrow<py::object>(PyExc_OSError)(
                                               failure.error, failure.reason, file)
                                         : py::reinterpret_borrow<py::object>(PyExc_OSError)(
                                               failure.file + ": " + failure.reason);
            PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
            throw py::error_already_set();
        }
        default:
            throw py::value_error(failure.file.empty() ? failure.reason
                                                       : failure.file + ": " + failure.reason);
    }
}

void warn(const std::vector<api::Warning>& warnings) {
    for (const api::Warning& warning : warnings) {
        const std::string text = warning.file + ": " + warning.reason;
        if (PyErr_WarnEx(PyExc_UserWarning, text.c_str(), 1) != 0) throw py::error_already_set();
    }
}

}  // namespace imageproc::python
