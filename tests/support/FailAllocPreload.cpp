// Preloaded into a program (LD_PRELOAD) to make its memory run out at a chosen point, without a
// hook in the program itself. IMAGEPROC_FAIL_ALLOC says which allocations fail:
//
//   BYTES:NTH    the NTH allocation (from 1) of exactly BYTES bytes, and only that one
//   BYTES:NTH+   that one and every later one of the same size
//
// BYTES may be * for any size. Only malloc is counted and refused, which is where operator new
// and the program's picture buffers below 2 MB get their memory; everything else passes through.
// Not for the sanitizer builds, whose allocator must come first.

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" void* __libc_malloc(std::size_t size);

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

}  // namespace

extern "C" void* malloc(std::size_t size) {
    if (refuse(size)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(size);
}
