#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "RuntimeFolderTest.h"

// The program's ends, each in a real child process: what it made goes with it, whichever way it
// ends short of kill -9, and what kill -9 leaves goes at the next start.

namespace imageproc {
namespace {

namespace fs = std::filesystem;
using testing::RuntimeFolderEnvironment;

struct Child {
    pid_t pid = -1;
    std::string folder;  // as it printed it once it had made it and put files in it
};

// Starts the child program, which ends as HOW says (see RuntimeFolderChild.cpp), and waits
// until its folder is made.
Child start(const char* how) {
    int out[2];
    if (::pipe(out) != 0) return {};
    Child child;
    child.pid = ::fork();
    if (child.pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execl(RUNTIME_FOLDER_CHILD, RUNTIME_FOLDER_CHILD, how, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n')
        child.folder += c;
    ::close(out[0]);
    return child;
}

// How the child ended: the signal that ended it, or -1 for an exit with status 0, or -2.
int endOf(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -2;
    if (WIFSIGNALED(status)) return WTERMSIG(status);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? -1 : -2;
}

std::vector<std::string> leftInTmpdir(const RuntimeFolderEnvironment& env) {
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(env.temp.path()))
        left.push_back(entry.path().filename());
    return left;
}

TEST(RuntimeFolderEndTest, EveryEndButKillNineRemovesTheFolder) {
    struct Case {
        const char* how;
        std::initializer_list<int> signals;  // sent in order once the folder is made
        int end;                             // as endOf says
    };
    const Case cases[] = {
        {"wait", {SIGTERM}, SIGTERM},
        {"wait", {SIGINT}, SIGINT},
        {"wait", {SIGHUP}, SIGHUP},
        // An ignored SIGHUP stays ignored (as under nohup): SIGTERM is what ends it.
        {"wait-hup-ignored", {SIGHUP, SIGTERM}, SIGTERM},
        {"return", {}, -1},
        {"end", {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + " " + std::to_string(c.end));
        const RuntimeFolderEnvironment env;
        const Child child = start(c.how);
        ASSERT_GT(child.pid, 0);
        EXPECT_FALSE(child.folder.empty());
        for (const int signal : c.signals)
            ::kill(child.pid, signal);
        EXPECT_EQ(endOf(child.pid), c.end);
        EXPECT_EQ(leftInTmpdir(env), std::vector<std::string>{});
    }
}

TEST(RuntimeFolderEndTest, TheNextStartRemovesWhatKillNineLeft) {
    const RuntimeFolderEnvironment env;
    const Child killed = start("wait");
    ASSERT_GT(killed.pid, 0);
    ::kill(killed.pid, SIGKILL);
    ASSERT_EQ(endOf(killed.pid), SIGKILL);
    ASSERT_TRUE(RuntimeFolderEnvironment::exists(killed.folder + "/dconf/user"));

    const Child next = start("wait");
    ASSERT_GT(next.pid, 0);
    EXPECT_FALSE(RuntimeFolderEnvironment::exists(killed.folder));
    EXPECT_TRUE(RuntimeFolderEnvironment::exists(next.folder + "/dconf/user"));
    ::kill(next.pid, SIGTERM);
    EXPECT_EQ(endOf(next.pid), SIGTERM);
    EXPECT_EQ(leftInTmpdir(env), std::vector<std::string>{});
}

TEST(RuntimeFolderEndTest, AStartLeavesTheFolderOfOneStillRunning) {
    const RuntimeFolderEnvironment env;
    const Child running = start("wait");
    ASSERT_GT(running.pid, 0);
    const Child next = start("return");
    ASSERT_GT(next.pid, 0);
    EXPECT_EQ(endOf(next.pid), -1);
    EXPECT_NE(next.folder, running.folder);
    EXPECT_TRUE(RuntimeFolderEnvironment::exists(running.folder + "/dconf/user"));
    ::kill(running.pid, SIGTERM);
    EXPECT_EQ(endOf(running.pid), SIGTERM);
    EXPECT_EQ(leftInTmpdir(env), std::vector<std::string>{});
}

}  // namespace
}  // namespace imageproc
