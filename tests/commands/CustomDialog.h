#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "commands/CustomFilterModel.h"
#include "commands/Session.h"
#include "support/RecordingHost.h"
#include "support/TempFolder.h"

namespace imageproc {

// The boxes of the three by three grid inside the five by five one.
inline constexpr int kInner[] = {6, 7, 8, 11, 12, 13, 16, 17, 18};

// The dialog over a fresh shared state, with a recording host as its window and file dialogs.
class CustomDialog : public ::testing::Test {
protected:
    CustomFilterModel& dialog() { return host.customFilterModel(img); }

    // The events from the n-th on that start with prefix.
    std::vector<std::string> eventsFrom(std::size_t n, const std::string& prefix) const;

    static std::vector<std::string> ringEvents(bool visible);

    // A file of these fields in the folder, as Save Filter writes them.
    std::string filterFile(const std::vector<std::string>& fields, const std::string& name);

    Outcome load(const std::string& path);
    Outcome save(const std::string& path);

    std::unique_ptr<Session> session = std::make_unique<Session>();
    ImgMod& img = session->imgMod;
    testing::RecordingHost host;
    testing::TempFolder folder;
};

}  // namespace imageproc
