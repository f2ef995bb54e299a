#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "LeftoversTest.h"
#include "platform/TemporaryFile.h"
#include "support/TempFolder.h"

// The entries the sweep of a folder takes, and those it leaves.

namespace imageproc {
namespace {

using testing::TempFolder;
namespace fs = std::filesystem;

// What lies in the folder under a name, and how it is held.
enum class Planted {
    File,       // a file of the user's, last written eleven minutes ago
    Fresh,      // the same, written just now
    Flocked,    // the same, under a live writer's flock
    PosixLock,  // the same, under a POSIX lock (fcntl) of a live process
    HardLink,   // the same, under a second name too
    Folder,
    Fifo,
};

struct PlantedCase {
    const char* name;
    std::string entry;
    Planted what;
    bool removed;
};

void PrintTo(const PlantedCase& c, std::ostream* out) {
    *out << c.name;
}

std::string ours(const std::string& letters) {
    return detail::temporaryPrefix() + letters;
}

std::string otherMachine() {
    std::string name = ours("Ab12Cd");
    name[11] = name[11] == '0' ? '1' : '0';  // the first letter of the tag
    return name;
}

class PlantedTest : public LeftoversTest, public ::testing::WithParamInterface<PlantedCase> {
protected:
    void TearDown() override {
        for (const int fd : held_)
            ::close(fd);
        LeftoversTest::TearDown();
    }

    void plant(const PlantedCase& c) {
        const std::string at = path(c.entry);
        if (c.what == Planted::Folder) {
            ASSERT_TRUE(fs::create_directory(at));
            return;
        }
        if (c.what == Planted::Fifo) {
            ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
            return;
        }
        TempFolder::write(at, "bytes of a killed save");
        if (c.what != Planted::Fresh) backdate(c.entry);
        if (c.what == Planted::HardLink) {
            ASSERT_EQ(::link(at.c_str(), path("photo.bmp").c_str()), 0);
        }
        if (c.what == Planted::Flocked || c.what == Planted::PosixLock) {
            const int fd = ::open(at.c_str(), O_RDWR);
            ASSERT_GE(fd, 0);
            held_.push_back(fd);
            if (c.what == Planted::Flocked) {
                ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
            } else {
                struct flock lock {};
                lock.l_type = F_WRLCK;
                lock.l_whence = SEEK_SET;
                lock.l_len = 1;
                ASSERT_EQ(::fcntl(fd, F_SETLK, &lock), 0);
            }
        }
    }

    std::vector<int> held_;
};

// Only a regular file of the user's, with the exact name this machine's saves give, untouched for
// ten minutes and with no lock on it, is taken; a FIFO under such a name is not even opened.
TEST_P(PlantedTest, TakesOnlyAbandonedTemporariesOfThisMachine) {
    const PlantedCase& c = GetParam();
    plant(c);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, folder_.path().c_str(), IN_OPEN), 0);

    saveAnother("new.bmp");

    std::vector<std::string> expected = {"new.bmp"};
    if (!c.removed) expected.push_back(c.entry);
    if (c.what == Planted::HardLink) expected.push_back("photo.bmp");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries(), expected);
    if (c.what == Planted::Fifo) {
        // The events of the opens in the folder: none of the FIFO.
        alignas(inotify_event) char events[4096];
        const ssize_t n = ::read(watch, events, sizeof events);
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            EXPECT_NE(std::string(event->len > 0 ? event->name : ""), c.entry);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    ::close(watch);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, PlantedTest,
    ::testing::Values(PlantedCase{"Abandoned", ours("Ab12Cd"), Planted::File, true},
                      PlantedCase{"EveryKindOfLetter", ours("azAZ09"), Planted::File, true},
                      // An older program's name, which no lock protected.
                      PlantedCase{"WithoutMachineTag", ".imageproc-Ab12Cd", Planted::File, false},
                      // Another machine's, whose locks this one cannot see.
                      PlantedCase{"OtherMachine", otherMachine(), Planted::File, false},
                      PlantedCase{"OneLetterMore", ours("Ab12Cd7"), Planted::File, false},
                      PlantedCase{"BackupName", ours("notes~"), Planted::File, false},
                      PlantedCase{"Dots", ours("a.b.cd"), Planted::File, false},
                      PlantedCase{"Dashes", ours("ab-_cd"), Planted::File, false},
                      PlantedCase{"WrittenJustNow", ours("Fresh0"), Planted::Fresh, false},
                      PlantedCase{"LiveWritersFlock", ours("Live00"), Planted::Flocked, false},
                      PlantedCase{"LivePosixLock", ours("Posix0"), Planted::PosixLock, false},
                      PlantedCase{"AnotherName", ours("Linked"), Planted::HardLink, false},
                      PlantedCase{"Folder", ours("Folder"), Planted::Folder, false},
                      PlantedCase{"Fifo", ours("Fifo00"), Planted::Fifo, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Root's save, or anyone's in a shared folder, leaves another user's file that the name fits.
TEST_F(LeftoversTest, AnotherUsersFileIsKept) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    const std::string name = ours("Ab12Cd");
    TempFolder::write(path(name), "another user's bytes");
    ASSERT_EQ(::chown(path(name).c_str(), 65534, 65534), 0);
    backdate(name);

    saveAnother("new.bmp");

    EXPECT_EQ(entries(), (std::vector<std::string>{name, "new.bmp"}));
}

}  // namespace
}  // namespace imageproc
