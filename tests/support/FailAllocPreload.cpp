// Preloaded into a program (LD_PRELOAD) to make its memory run out at a chosen point, without a
// hook in the program itself. IMAGEPROC_FAIL_ALLOC says which allocations fail:
//
//   BYTES:NTH    the NTH allocation (from 1) of exactly BYTES bytes, and only that one
//   BYTES:NTH+   that one and every later one of the same size
//
// BYTES may be * for any size. Every way a program asks for memory is counted and refused in the
// same count: malloc (where operator new and the picture buffers below 2 MB get theirs), calloc
// (where the C library's threads register their destructors), realloc to a new size, the aligned
// allocations (posix_memalign, aligned_alloc, memalign, valloc, pvalloc) and anonymous mmap (the
// large picture buffers). A realloc is counted at the size it asks for; free, munmap and file
// mappings pass through. Not for the sanitizer builds, whose allocator must come first.

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
}

namespace {

struct Rule {
    bool parsed = false;
    bool active = false;
    bool anySize = false;
    std::size_t bytes = 0;
    unsigned long nth = 0;
    bool andLater = false;
};

// Read once, without allocating: getenv and a hand-made parse.
Rule readRule() {
    Rule rule;
    rule.parsed = true;
    const char* text = std::getenv("IMAGEPROC_FAIL_ALLOC");
    if (!text || !*text) return rule;
    const char* p = text;
    if (*p == '*') {
        rule.anySize = true;
        ++p;
    } else {
        while (*p >= '0' && *p <= '9')
            rule.bytes = rule.bytes * 10 + static_cast<std::size_t>(*p++ - '0');
    }
    if (*p++ != ':') return rule;
    while (*p >= '0' && *p <= '9')
        rule.nth = rule.nth * 10 + static_cast<unsigned long>(*p++ - '0');
    rule.andLater = *p == '+';
    rule.active = rule.nth > 0;
    return rule;
}

Rule rule;
std::atomic<unsigned long> matching{0};

bool refuse(std::size_t size) {
    if (!rule.parsed) rule = readRule();
    if (!rule.active || (!rule.anySize && size != rule.bytes)) return false;
    const unsigned long count = matching.fetch_add(1) + 1;
    return count == rule.nth || (rule.andLater && count > rule.nth);
}

// The refusal as the C library gives it.
void* refused() {
    errno = ENOMEM;
    return nullptr;
}

bool isPowerOfTwo(std::size_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

}  // namespace

extern "C" void* malloc(std::size_t size) {
    return refuse(size) ? refused() : __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size) {
    std::size_t bytes = 0;
    // An overflowing product is the library's own refusal, not one of ours.
    if (!__builtin_mul_overflow(count, size, &bytes) && refuse(bytes)) return refused();
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, std::size_t size) {
    // realloc(p, 0) frees: nothing is asked for.
    if ((size != 0 || !block) && refuse(size)) return refused();
    return __libc_realloc(block, size);
}

extern "C" void* memalign(std::size_t alignment, std::size_t size) {
    return refuse(size) ? refused() : __libc_memalign(alignment, size);
}

extern "C" void* aligned_alloc(std::size_t alignment, std::size_t size) {
    return refuse(size) ? refused() : __libc_memalign(alignment, size);
}

extern "C" int posix_memalign(void** result, std::size_t alignment, std::size_t size) {
    if (!isPowerOfTwo(alignment) || alignment % sizeof(void*) != 0) return EINVAL;
    if (refuse(size)) return ENOMEM;
    void* block = __libc_memalign(alignment, size);
    if (!block) return ENOMEM;
    *result = block;
    return 0;
}

extern "C" void* valloc(std::size_t size) {
    return refuse(size) ? refused() : __libc_valloc(size);
}

extern "C" void* pvalloc(std::size_t size) {
    return refuse(size) ? refused() : __libc_pvalloc(size);
}

// The system call itself: the C library's own name for it is private to it.
extern "C" void* mmap(void* address, std::size_t length, int protection, int flags, int fd,
                      off_t offset) {
    if ((flags & MAP_ANONYMOUS) != 0 && refuse(length)) {
        errno = ENOMEM;
        return MAP_FAILED;
    }
    const long mapped = ::syscall(SYS_mmap, address, length, protection, flags, fd, offset);
    return reinterpret_cast<void*>(mapped);
}

extern "C" void* mmap64(void* address, std::size_t length, int protection, int flags, int fd,
                        off_t offset) {
    return mmap(address, length, protection, flags, fd, offset);
}
