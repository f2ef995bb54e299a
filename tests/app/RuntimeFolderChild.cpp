#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "RuntimeFolder.h"
#include "platform/Process.h"

// The desktop program's start and ends, for the runtime folder's tests: makes the folder as the
// program does, puts in it what Qt might, prints its path on a line, then ends as the argument
// says: "return" from main, "end" as File, Exit does, or "wait" for a signal ("wait-hup-ignored"
// with SIGHUP ignored from the start, as under nohup).
int main(int argc, char** argv) {
    const std::string_view how = argc > 1 ? argv[1] : "";
    if (how == "wait-hup-ignored") std::signal(SIGHUP, SIG_IGN);
    const std::string folder = imageproc::app::provideRuntimeFolder();
    if (folder.empty()) return 3;
    std::ofstream(folder + "/bus") << "socket";
    ::mkdir((folder + "/dconf").c_str(), 0700);
    std::ofstream(folder + "/dconf/user") << "settings";
    std::printf("%s\n", folder.c_str());
    std::fflush(stdout);
    if (how == "return") return 0;
    if (how == "end") imageproc::process::endProgram();
    for (;;)
        ::pause();
}
