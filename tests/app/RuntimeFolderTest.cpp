#include "RuntimeFolderTest.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "RuntimeFolder.h"

// Which folder Qt is given, and which folders of the program's name a start removes.

namespace imageproc {
namespace {

namespace fs = std::filesystem;
using testing::RuntimeFolderEnvironment;
using Environment = RuntimeFolderEnvironment;

class RuntimeFolderTest : public ::testing::Test {
public:
    void TearDown() override { app::removeRuntimeFolder(); }

    // A fresh folder of the program's own in TMPDIR, named by XDG_RUNTIME_DIR, and empty.
    void expectFresh(const std::string& folder) const {
        EXPECT_EQ(fs::path(folder).parent_path(), env.temp.path());
        const std::string name = fs::path(folder).filename();
        EXPECT_EQ(name.substr(0, name.size() - 6), Environment::prefix());
        struct stat status {};
        ASSERT_EQ(::lstat(folder.c_str(), &status), 0) << folder;
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        EXPECT_EQ(status.st_uid, ::geteuid());
        EXPECT_EQ(status.st_mode & 07777, 0700u);
        EXPECT_TRUE(fs::is_empty(folder)) << folder;
        EXPECT_STREQ(std::getenv("XDG_RUNTIME_DIR"), folder.c_str());
    }

    std::string folder(const std::string& name, mode_t mode) const {
        const std::string path = env.temp.file(name);
        fs::create_directory(path);
        ::chmod(path.c_str(), mode);
        return path;
    }

    RuntimeFolderEnvironment env;
};

// XDG_RUNTIME_DIR is kept only where it was already what Qt asks for; anything else is left
// exactly as it was, mode and contents, and Qt gets a fresh folder.
TEST_F(RuntimeFolderTest, KeepsOnlyAFolderThatWasAlreadyPrivate) {
    struct Case {
        const char* what;
        std::function<std::string(RuntimeFolderTest&)> make;  // the value of XDG_RUNTIME_DIR
        bool kept;
    };
    const std::vector<Case> cases = {
        {"this user's, 0700", [](auto& t) { return t.folder("own", 0700); }, true},
        {"this user's, 0755", [](auto& t) { return t.folder("open", 0755); }, false},
        {"this user's, 0777", [](auto& t) { return t.folder("shared", 0777); }, false},
        {"this user's, 0500", [](auto& t) { return t.folder("readonly", 0500); }, false},
        {"a link to a 0700 folder",
         [](auto& t) {
             const std::string link = t.env.temp.file("link");
             fs::create_directory_symlink(t.folder("target", 0700), link);
             return link;
         },
         false},
        {"a file",
         [](auto& t) {
             t.env.temp.write(t.env.temp.file("file"), "x");
             return t.env.temp.file("file");
         },
         false},
        {"missing", [](auto& t) { return t.env.temp.file("missing"); }, false},
        {"empty", [](auto&) { return std::string(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string named = c.make(*this);
        const unsigned before = Environment::mode(named);
        ::setenv("XDG_RUNTIME_DIR", named.c_str(), 1);
        const std::string given = app::provideRuntimeFolder();
        if (c.kept) {
            EXPECT_EQ(given, named);
            EXPECT_STREQ(std::getenv("XDG_RUNTIME_DIR"), named.c_str());
        } else {
            expectFresh(given);
        }
        EXPECT_EQ(Environment::mode(named), before) << "its mode was changed";
        app::removeRuntimeFolder();
    }
}

// Folders under the names the program uses, opened to everyone with something planted in them,
// are neither taken nor changed.
TEST_F(RuntimeFolderTest, NeverTakesAFolderLeftOpenUnderItsName) {
    const std::string uid = std::to_string(::geteuid());
    for (const std::string& name : {"imageproc-runtime-" + uid, Environment::prefix() + "Ab3dE9"}) {
        SCOPED_TRACE(name);
        const std::string open = folder(name, 0777);
        env.temp.write(open + "/planted", "x");
        const std::string given = app::provideRuntimeFolder();
        expectFresh(given);
        EXPECT_NE(given, open);
        EXPECT_EQ(Environment::mode(open), 0777u);
        EXPECT_TRUE(Environment::exists(open + "/planted"));
        app::removeRuntimeFolder();
        EXPECT_FALSE(Environment::exists(given));
    }
}

// What the folder holds goes with it, to any depth it is likely to have; a link in it is
// removed, not what it names.
TEST_F(RuntimeFolderTest, RemovesItsFolderWithWhatItHolds) {
    const std::string outside = env.temp.file("outside");
    env.temp.write(outside, "keep");
    const std::string given = app::provideRuntimeFolder();
    ASSERT_FALSE(given.empty());
    fs::create_directories(given + "/a/b/c/d");
    env.temp.write(given + "/a/b/c/d/e", "x");
    for (int i = 0; i < 300; ++i)  // more than one listing's worth of names
        env.temp.write(given + "/a/file-with-a-long-name-" + std::to_string(i), "x");
    fs::create_symlink(outside, given + "/a/link");
    fs::create_directory_symlink(env.temp.path(), given + "/up");
    ::mkfifo((given + "/fifo").c_str(), 0600);
    app::removeRuntimeFolder();
    EXPECT_FALSE(Environment::exists(given));
    EXPECT_EQ(env.temp.read(outside), "keep");
    app::removeRuntimeFolder();  // a second time does nothing
    EXPECT_TRUE(Environment::exists(outside));
}

// A start removes the folders that starts killed outright left: its own name exactly (mkdtemp's
// six letters or digits after this user's prefix), this user's, mode 0700, and not locked by
// the live program that made it. Nothing else, and nothing through a link.
TEST_F(RuntimeFolderTest, RemovesOnlyItsOwnStaleFolders) {
    const std::string prefix = Environment::prefix();
    const std::string kept = env.temp.file("kept");
    fs::create_directory(kept);
    env.temp.write(kept + "/file", "x");

    const std::string stale = folder(prefix + "St4le9", 0700);
    fs::create_directories(stale + "/dconf");
    env.temp.write(stale + "/dconf/user", "x");
    fs::create_symlink(kept, stale + "/link");

    std::vector<std::string> others = {
        folder(prefix + "abc12", 0700),
        folder(prefix + "abc1234", 0700),
        folder(prefix + "abc_12", 0700),
        folder(prefix + "abc12~", 0700),
        folder("imageproc-runtime-" + std::to_string(::geteuid() + 1) + "-abc123", 0700),
        folder("other-" + prefix.substr(0, prefix.size() - 1) + "abc123", 0700),
        folder(prefix + "Open12", 0755),
    };
    const std::string link = env.temp.file(prefix + "Link12");
    fs::create_directory_symlink(kept, link);
    others.push_back(link);
    const std::string file = env.temp.file(prefix + "File12");
    env.temp.write(file, "x");
    others.push_back(file);
    const std::string live = folder(prefix + "Live12", 0700);
    const int held = ::open(live.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    others.push_back(live);
    if (::geteuid() == 0) {
        const std::string foreign = folder(prefix + "Othr12", 0700);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        others.push_back(foreign);
    }

    // A usable XDG_RUNTIME_DIR does not spare them.
    ::setenv("XDG_RUNTIME_DIR", folder("own", 0700).c_str(), 1);
    app::provideRuntimeFolder();
    ::close(held);
    EXPECT_FALSE(Environment::exists(stale));
    EXPECT_TRUE(Environment::exists(kept + "/file"));
    for (const std::string& other : others)
        EXPECT_TRUE(Environment::exists(other)) << other;
}

}  // namespace
}  // namespace imageproc
