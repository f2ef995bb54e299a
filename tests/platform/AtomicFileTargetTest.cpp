// Where a save's bytes end up: new and replaced files, symbolic links replaced and never written
// through, the longest names, and the targets refused with the system's reason.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "AtomicFileTest.h"
#include "support/TempFolder.h"

namespace imageproc {
namespace {

using testing::save;
using testing::TempFolder;
namespace fs = std::filesystem;

// What lies at the name before the save, and where the bytes end up.

struct TargetCase {
    std::string name;
    void (*prepare)(const TempFolder&);
    std::string saveTo;                // a name in the folder
    std::string error;                 // the system's reason, or empty when the save succeeds
    std::string holder;                // the file that holds the bytes afterwards
    std::vector<std::string> entries;  // the folder afterwards: no temporary file in it
    std::vector<std::string> links;    // entries that must still be symbolic links
    mode_t mode = 0;                   // the holder's mode afterwards, where it matters
    std::string kept = {};             // a file a link led to, which must still hold "old"
};

void PrintTo(const TargetCase& c, std::ostream* out) {
    *out << c.name;
}

void link(const TempFolder& folder, const char* name, const char* target) {
    ASSERT_EQ(::symlink(target, folder.file(name).c_str()), 0) << name;
}

const std::string kLongestName(255, 'n');

std::vector<TargetCase> targetCases() {
    return {
        {"NewFile", [](const TempFolder&) {}, "new.bmp", "", "new.bmp", {"new.bmp"}, {}},
        {"ReplacedFileKeepsItsMode",
         [](const TempFolder& f) {
             TempFolder::write(f.file("old.bmp"), "old");
             ASSERT_EQ(::chmod(f.file("old.bmp").c_str(), 0604), 0);
         },
         "old.bmp",
         "",
         "old.bmp",
         {"old.bmp"},
         {},
         0604},
        // A link is never written through: the new file takes its name, as install does.
        {"LinkToAFileIsReplacedAndTheFileKept",
         [](const TempFolder& f) {
             TempFolder::write(f.file("target.bmp"), "old");
             ASSERT_EQ(::chmod(f.file("target.bmp").c_str(), 0604), 0);
             link(f, "link.bmp", "target.bmp");
         },
         "link.bmp",
         "",
         "link.bmp",
         {"link.bmp", "target.bmp"},
         {},
         0,
         "target.bmp"},
        {"LinkByAbsolutePathIsReplaced",
         [](const TempFolder& f) {
             ASSERT_TRUE(fs::create_directory(f.file("sub")));
             TempFolder::write(f.file("sub/target.bmp"), "old");
             ASSERT_EQ(::chmod(f.file("sub/target.bmp").c_str(), 0604), 0);
             link(f, "link.bmp", f.file("sub/target.bmp").c_str());
         },
         "link.bmp",
         "",
         "link.bmp",
         {"link.bmp", "sub", "sub/target.bmp"},
         {},
         0,
         "sub/target.bmp"},
        {"DanglingLinkIsReplacedAndCreatesNothing",
         [](const TempFolder& f) { link(f, "link.bmp", "made.bmp"); },
         "link.bmp",
         "",
         "link.bmp",
         {"link.bmp"},
         {}},
        {"DanglingChainIsNotFollowed",
         [](const TempFolder& f) {
             ASSERT_TRUE(fs::create_directory(f.file("sub")));
             link(f, "first.bmp", "sub/second.bmp");
             link(f, "sub/second.bmp", "made.bmp");
         },
         "first.bmp",
         "",
         "first.bmp",
         {"first.bmp", "sub", "sub/second.bmp"},
         {"sub/second.bmp"}},
        {"LinkToAFolderIsReplaced",
         [](const TempFolder& f) {
             ASSERT_TRUE(fs::create_directory(f.file("sub")));
             link(f, "link.bmp", "sub");
         },
         "link.bmp",
         "",
         "link.bmp",
         {"link.bmp", "sub"},
         {}},
        {"LinkLoopIsReplaced",
         [](const TempFolder& f) {
             link(f, "a.bmp", "b.bmp");
             link(f, "b.bmp", "a.bmp");
         },
         "a.bmp",
         "",
         "a.bmp",
         {"a.bmp", "b.bmp"},
         {"b.bmp"}},
        {"LongestLegalName",
         [](const TempFolder&) {},
         kLongestName,
         "",
         kLongestName,
         {kLongestName},
         {}},
        {"ReplacedFileWithTheLongestLegalName",
         [](const TempFolder& f) { TempFolder::write(f.file(kLongestName), "old"); },
         kLongestName,
         "",
         kLongestName,
         {kLongestName},
         {}},
    };
}

// What a file made new gets: 0666 less the umask.
mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

class AtomicFileTargetTest
    : public AtomicFileTest,
      public ::testing::WithParamInterface<std::tuple<TargetCase, Temporaries>> {};

TEST_P(AtomicFileTargetTest, WritesWhereTheNameLeadsAndLeavesNoTemporaryFile) {
    const auto& [c, kind] = GetParam();
    c.prepare(folder_);
    use(kind);

    const std::string result = save(path(c.saveTo), kBytes);

    EXPECT_EQ(result, c.error);
    if (!c.holder.empty()) {
        EXPECT_EQ(TempFolder::read(path(c.holder)), kBytes);
        EXPECT_FALSE(isLink(c.holder));
        EXPECT_EQ(modeOf(path(c.holder)), c.mode != 0 ? c.mode : newFileMode());
    }
    if (!c.kept.empty()) {
        EXPECT_EQ(TempFolder::read(path(c.kept)), "old");
        EXPECT_EQ(modeOf(path(c.kept)), 0604u);
    }
    EXPECT_EQ(entries(), c.entries);
    for (const auto& name : c.links)
        EXPECT_TRUE(isLink(name)) << name;
}

INSTANTIATE_TEST_SUITE_P(Targets, AtomicFileTargetTest,
                         ::testing::Combine(::testing::ValuesIn(targetCases()),
                                            ::testing::Values(Temporaries::Unnamed,
                                                              Temporaries::Refused,
                                                              Temporaries::Unlinkable)),
                         [](const auto& info) {
                             return std::get<0>(info.param).name + "_" +
                                    nameOf(std::get<1>(info.param));
                         });

TEST_F(AtomicFileTest, RefusedTargetsGiveTheReason) {
    ASSERT_TRUE(fs::create_directory(path("folder")));
    EXPECT_EQ(save(path("folder"), "x"), "Is a directory");
    EXPECT_EQ(save(path("no/such/folder.bmp"), "x"), "No such file or directory");
    const std::string longName = path(std::string(300, 'n'));
    EXPECT_EQ(save(longName, "x"), "File name too long");
    EXPECT_EQ(save("", "x"), "the file has no name");
    EXPECT_EQ(entries(), std::vector<std::string>{"folder"});
}

}  // namespace
}  // namespace imageproc
