// The output names the entries of a batch have taken: told apart by their names, whatever their
// digests, at a bounded cost a name whatever the list holds, and still taken when a list's line
// changes under them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Inputs.h"
#include "cli/TakenOutputs.h"
#include "support/CollidingNames.h"
#include "support/TempFolder.h"

namespace imageproc::cli {
namespace {

using imageproc::testing::TempFolder;

// A recall over a table of the outputs noted so far, by position; an empty one cannot be had.
struct Outputs {
    std::optional<std::string> operator()(std::size_t position) const {
        if (recalls != nullptr) ++*recalls;
        if (position >= names->size() || (*names)[position].empty()) return std::nullopt;
        return (*names)[position];
    }
    const std::vector<std::string>* names;
    std::size_t* recalls = nullptr;
};

TEST(TakenOutputNames, ALaterEntryNeverTakesAnEarlierOnesOutput) {
    std::vector<std::string> names;
    TakenOutputs taken(Outputs{&names});
    const auto take = [&](const std::string& name) {
        names.push_back(name);
        return taken.take(name, names.size() - 1);
    };
    EXPECT_TRUE(take("out/a.bmp"));
    EXPECT_TRUE(take("out/b.bmp"));
    EXPECT_FALSE(take("out/a.bmp"));
    EXPECT_TRUE(take("out/A.bmp"));
    EXPECT_FALSE(take("out/b.bmp"));
    EXPECT_FALSE(take("out/a.bmp"));
    // Far more than are kept apart before they are merged into the sorted entries.
    for (int i = 0; i < 50000; ++i)
        ASSERT_TRUE(take("out/n" + std::to_string(i) + ".bmp")) << i;
    for (int i = 49999; i >= 0; i -= 7)
        ASSERT_FALSE(take("out/n" + std::to_string(i) + ".bmp")) << i;
    EXPECT_FALSE(take("out/a.bmp"));
    EXPECT_TRUE(take("out/n50000.bmp"));
}

// With a digest that short names of one length share, past a merge into the sorted entries: two
// names are told apart by their names; an earlier one that comes back with another digest (its
// line was edited) or not at all still counts as taken, and the first change is said once.
TEST(TakenOutputNames, ADigestAloneNeverDecides) {
    struct Case {
        const char* name;
        std::size_t before;  // long names taken first
    };
    for (const Case c : {Case{"recent", 0}, Case{"sorted", 20000}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> names;
        TakenOutputs taken(Outputs{&names}, [](std::string_view name) -> std::uint64_t {
            return name.size() < 12 ? name.size() : std::hash<std::string_view>{}(name);
        });
        const auto take = [&](const std::string& name) {
            names.push_back(name);
            return taken.take(name, names.size() - 1);
        };
        for (std::size_t i = 0; i < c.before; ++i)
            ASSERT_TRUE(take("out/long-" + std::to_string(1000000 + i) + ".bmp"));
        const std::size_t first = names.size();
        EXPECT_TRUE(take("out/a.bmp"));
        EXPECT_TRUE(take("out/b.bmp")) << "out/a.bmp and out/b.bmp share a digest only";
        EXPECT_TRUE(take("out/c.bmp"));
        EXPECT_FALSE(take("out/b.bmp"));
        EXPECT_EQ(taken.takeWarning(), "");

        names[first] = "out/z.bmp";  // edited to a name of the same digest: told apart
        EXPECT_TRUE(take("out/a.bmp"));
        names[first + 1] = "out/bb.bmp";  // edited: its digest no longer matches
        EXPECT_FALSE(take("out/b.bmp"));
        names[first + 2].clear();  // can no longer be had
        EXPECT_FALSE(take("out/c.bmp"));
        EXPECT_NE(taken.takeWarning(), "");
        names[first + 1] = "out/bbb.bmp";
        EXPECT_FALSE(take("out/b.bmp"));
        EXPECT_EQ(taken.takeWarning(), "") << "said once";
    }
}

// Names crafted to share the unkeyed digest, as a list can be made to, are no more alike than
// any others under the run's key: no name is read again but those taken twice, once each.
TEST(TakenOutputNames, CraftedNamesCostNoMoreThanAnyOthers) {
    const std::vector<std::string> crafted = testing::collidingNames("od/", ".bmp", 12);
    ASSERT_EQ(crafted.size(), 4096u);
    for (const std::string& name : crafted)
        ASSERT_EQ(testing::unkeyedDigest(name), testing::unkeyedDigest(crafted[0])) << name;

    std::vector<std::string> names;
    std::size_t recalls = 0;
    TakenOutputs taken(Outputs{&names, &recalls});
    for (const std::string& name : crafted) {
        names.push_back(name);
        ASSERT_TRUE(taken.take(name, names.size() - 1)) << name;
    }
    EXPECT_EQ(recalls, 0u) << "earlier names read again for " << crafted.size() << " new ones";
    for (std::size_t i = 0; i < crafted.size(); i += 64) {
        names.push_back(crafted[i]);
        ASSERT_FALSE(taken.take(crafted[i], names.size() - 1)) << crafted[i];
    }
    EXPECT_EQ(recalls, crafted.size() / 64);
}

// A key of its own for every run: the digests of one run tell nothing of another's.
TEST(TakenOutputNames, EachRunHasItsOwnKey) {
    const TakenOutputs::Digest one = TakenOutputs::keyedDigest();
    const TakenOutputs::Digest other = TakenOutputs::keyedDigest();
    for (const std::string name : {"", "od/a.bmp", "od/b.bmp"}) {
        EXPECT_EQ(one(name), one(name));
        EXPECT_NE(one(name), other(name)) << name;
    }
    EXPECT_NE(one("od/a.bmp"), one("od/b.bmp"));
}

// A list in a file changed in place while the batch runs: an output that an earlier line took
// stays taken, though that line now names another picture (the output a later line would write
// over) or none, and the change is said.
TEST(InputListReading, AnOutputStaysTakenWhenItsLineChanges) {
    struct Case {
        const char* name;
        std::uint64_t at;  // where the list is written over, or cut when bytes is empty
        std::string bytes;
    };
    for (const Case& c : {Case{"renamed", 2, "y"}, Case{"cut_short", 0, ""},
                          Case{"line_break_inserted", 3, "\n"}}) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = folder.file("list");
        TempFolder::write(path, "a/x.bmp\nc/z.bmp\nb/x.bmp\n");
        const int fd = ::open(path.c_str(), O_RDONLY);
        InputList list({}, fd, "list", '\n', true);
        const auto outputOf = [](const std::string& name) {
            return "od/" + name.substr(name.find('/') + 1);
        };
        TakenOutputs taken([&](std::size_t position) -> std::optional<std::string> {
            const std::optional<std::string> name = list.nameAt(position);
            return name ? std::optional(outputOf(*name)) : std::nullopt;
        });
        const auto takeNext = [&] {
            const std::optional<InputEntry> entry = list.next();
            return entry && taken.take(outputOf(entry->path), entry->position);
        };
        EXPECT_TRUE(takeNext());  // a/x.bmp takes od/x.bmp; the list is read whole by now
        const int writing = ::open(path.c_str(), O_WRONLY);
        if (c.bytes.empty()) {
            ASSERT_EQ(::ftruncate(writing, static_cast<off_t>(c.at)), 0);
        } else {
            ASSERT_EQ(::pwrite(writing, c.bytes.data(), c.bytes.size(), static_cast<off_t>(c.at)),
                      static_cast<ssize_t>(c.bytes.size()));
        }
        ::close(writing);
        EXPECT_TRUE(takeNext());  // c/z.bmp
        EXPECT_FALSE(takeNext()) << "b/x.bmp written over a/x.bmp's output";
        EXPECT_NE(list.takeWarning() + taken.takeWarning(), "");
        ::close(fd);
    }
}

}  // namespace
}  // namespace imageproc::cli
