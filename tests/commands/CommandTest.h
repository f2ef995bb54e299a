#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "commands/Commands.h"
#include "commands/Session.h"
#include "support/RecordingHost.h"

namespace imageproc {

// A session over a recording host, with a folder for the pictures a test makes.
class CommandTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const {
        return dir_.filePath(QString::fromStdString(name)).toStdString();
    }

    // Writes the picture as an exact 24-bit bitmap and returns its path.
    std::string bitmap(const std::string& name, const QImage& picture) const;

    // Open Image, choosing the file in the dialog ("" cancels).
    Outcome open(const std::string& file);
    Outcome save(const std::string& file);

    ImgMod& img() { return session_->imgMod; }

    testing::RecordingHost host;

private:
    QTemporaryDir dir_;
    std::unique_ptr<Session> session_ = std::make_unique<Session>();

protected:
    Session& session() { return *session_; }
};

// Whether the store holds the picture's pixels at every position of the rectangle.
::testing::AssertionResult storeHolds(const ImgMod& img, const QImage& picture, QRect area);

// Whether every record of the rectangle is r.
::testing::AssertionResult storeIs(const ImgMod& img, Rgb16 r, QRect area);

}  // namespace imageproc
