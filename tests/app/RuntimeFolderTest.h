#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/TempFolder.h"

namespace imageproc::testing {

// A TMPDIR of its own for one test, with XDG_RUNTIME_DIR as the test sets it; both are put back
// afterwards.
class RuntimeFolderEnvironment {
public:
    RuntimeFolderEnvironment() : tmpdir_(saved("TMPDIR")), runtime_(saved("XDG_RUNTIME_DIR")) {
        ::setenv("TMPDIR", temp.path().c_str(), 1);
        ::unsetenv("XDG_RUNTIME_DIR");
    }
    ~RuntimeFolderEnvironment() {
        restore("TMPDIR", tmpdir_);
        restore("XDG_RUNTIME_DIR", runtime_);
    }
    RuntimeFolderEnvironment(const RuntimeFolderEnvironment&) = delete;
    RuntimeFolderEnvironment& operator=(const RuntimeFolderEnvironment&) = delete;

    // The start of the names the program gives its folders in TMPDIR.
    static std::string prefix() { return "imageproc-runtime-" + std::to_string(::geteuid()) + "-"; }

    static bool exists(const std::string& path) {
        struct stat status {};
        return ::lstat(path.c_str(), &status) == 0;
    }
    static unsigned mode(const std::string& path) {
        struct stat status {};
        return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
    }

    TempFolder temp;

private:
    static std::optional<std::string> saved(const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }

    std::optional<std::string> tmpdir_;
    std::optional<std::string> runtime_;
};

}  // namespace imageproc::testing
