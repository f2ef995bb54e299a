#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "commands/Session.h"
#include "support/RecordingHost.h"

namespace imageproc {

using Picture = std::function<int(int x, int y, int channel)>;

// Channels that differ from pixel to pixel and from channel to channel.
int varied(int x, int y, int c);

// Texts typed in the dialog: a box index and its text; 25 is the divisor, 26 the bias.
using Texts = std::vector<std::pair<int, std::string>>;

inline const std::pair<int, std::string> kCentreOne{12, "1"};
inline const std::pair<int, std::string> kDivideByOne{25, "1"};
inline const std::pair<int, std::string> kNoBias{26, "0"};

// A picture read in: the store holds it and Picture1 shows it at its size. Its tests live in one
// file per behaviour: the rule's pixels, the run around them.
class CustomRun : public ::testing::Test {
protected:
    void picture(int width, int height, const Picture& channels);

    int shown(int x, int y, int c);

    // The user: types these texts, chooses the size and presses Process Now.
    void user(Texts texts, bool fiveByFive = false);

    // Every box empty but the given ones.
    static Texts only(Texts t);

    std::size_t position(const std::string& event) const;

    std::unique_ptr<Session> session = std::make_unique<Session>();
    ImgMod& img = session->imgMod;
    testing::RecordingHost host;
    Picture picture_;
};

}  // namespace imageproc
