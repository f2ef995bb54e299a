#include "platform/Cpu.h"

#include <cstdlib>
#include <string_view>

namespace imageproc::cpu {

namespace {

bool plainAsked() {
    const char* value = std::getenv("IMAGEPROC_PLAIN");
    return value && *value && std::string_view(value) != "0";
}

}  // namespace

#if defined(__x86_64__) || defined(__i386__)
bool hasSsse3() {
    static const bool yes = !plainAsked() && __builtin_cpu_supports("ssse3");
    return yes;
}

bool hasAvx2() {
    static const bool yes = !plainAsked() && __builtin_cpu_supports("avx2");
    return yes;
}
#else
bool hasSsse3() {
    return false;
}

bool hasAvx2() {
    return false;
}
#endif

}  // namespace imageproc::cpu
