#include "platform/TemporaryFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string_view>

#include "platform/AtomicFile.h"
#include "platform/SystemCalls.h"

namespace imageproc::detail {

namespace {

// Tries at a unique temporary name before giving up.
constexpr int kNameTries = 100;

// FNV-1a: a short tag that differs between machines, the same on every start of one.
std::string machineTag() {
    utsname names{};
    const std::string_view machine = ::uname(&names) == 0 ? names.nodename : "";
    std::uint32_t hash = 2166136261u;
    for (const char c : machine) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    char tag[9];
    std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(hash));
    return tag;
}

// The letters of chance at the end of a temporary name, and how many there are.
constexpr std::string_view kLetters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t kChanceLetters = 6;

std::string uniqueName() {
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
    std::string name = temporaryPrefix();
    for (std::size_t i = 0; i < kChanceLetters; ++i)
        name += kLetters[pick(random)];
    return name;
}

}  // namespace

int openIn(int folder, const std::string& name, int flags) {
    // 0666 and the kernel applies the umask: the process-wide umask is never touched, since
    // another thread may be creating files meanwhile.
    return atomicFileCalls().openat(folder, name.c_str(), flags, 0666);
}

const std::string& temporaryPrefix() {
    // Short, so that a target name of the longest legal length still leaves room for it.
    static const std::string prefix = ".imageproc-" + machineTag() + "-";
    return prefix;
}

bool isTemporaryName(std::string_view name) {
    const std::string& prefix = temporaryPrefix();
    if (name.size() != prefix.size() + kChanceLetters || !name.starts_with(prefix)) return false;
    return name.substr(prefix.size()).find_first_not_of(kLetters) == std::string_view::npos;
}

TemporaryFile::~TemporaryFile() {
    // Removed while it is still locked, so that no clear-up takes it for a leftover meanwhile.
    if (!name_.empty()) ::unlinkat(folder_, name_.c_str(), 0);
}

int TemporaryFile::createUnnamed() {
    fd_.reset(openIn(folder_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC));
    if (!fd_.valid()) {
        // A kernel older than O_TMPFILE takes it for a folder and says EISDIR.
        const int error = lastError();
        return error == EOPNOTSUPP || error == EISDIR || error == EINVAL ? kCannotName : error;
    }
    // Nobody else can open a file without a name: the lock is ours at once.
    return lock();
}

int TemporaryFile::createNamed() {
    for (int tries = 0; tries < kNameTries; ++tries) {
        std::string name = uniqueName();
        fd_.reset(openIn(folder_, name, O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC));
        if (!fd_.valid()) {
            if (errno != EEXIST) return lastError();
            continue;
        }
        // Between the create and the lock, a clear-up may have taken the name for a leftover:
        // it holds the lock while it removes the file, and the file has no link once it has.
        const int locked = lock();
        if (locked == EWOULDBLOCK) continue;
        if (locked != 0) return locked;
        struct stat info {};
        if (::fstat(fd_.get(), &info) != 0) return lastError();
        if (info.st_nlink == 0) continue;
        name_ = std::move(name);
        return 0;
    }
    return EEXIST;
}

int TemporaryFile::lock() {
    held_.reset();
    // A file system without locks (an NFS mount without a lock service) gives none to any
    // clear-up either: such a leftover is never taken for abandoned.
    if (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return EWOULDBLOCK;
    held_.reset(::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0));
    return held_.valid() ? 0 : lastError();
}

int TemporaryFile::close() {
    return fd_.close();
}

int TemporaryFile::link(const std::string& name) {
    const auto linkat = atomicFileCalls().linkat;
    // AT_EMPTY_PATH needs no /proc (a chroot may have none), but older kernels allow it only to
    // a process that may read any file.
    if (linkat(held_.get(), "", folder_, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno == EEXIST) return EEXIST;
    const std::string self = "/proc/self/fd/" + std::to_string(held_.get());
    if (linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    return errno == EEXIST ? EEXIST : kCannotName;
}

int TemporaryFile::linkAs(const std::string& name) {
    return link(name);
}

int TemporaryFile::giveName() {
    if (!name_.empty()) return 0;
    for (int tries = 0; tries < kNameTries; ++tries) {
        std::string name = uniqueName();
        const int error = link(name);
        if (error == 0) name_ = std::move(name);
        if (error != EEXIST) return error;
    }
    return EEXIST;
}

int TemporaryFile::renameTo(const std::string& target) {
    if (atomicFileCalls().renameat(folder_, name_.c_str(), folder_, target.c_str()) != 0)
        return lastError();
    name_.clear();
    return 0;
}

}  // namespace imageproc::detail
