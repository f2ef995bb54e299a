#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace imageproc::testing {

// Writes the bytes into an existing FIFO from a thread of its own, as cat would, once a reader
// opens it. The writer waits for the reader without blocking, so that a program that never opens
// the FIFO fails the test instead of hanging it. SIGPIPE is ignored from then on: a reader that
// stops early must fail the test, not end it.
class FifoWriter {
public:
    FifoWriter(const std::string& fifo, std::string bytes);
    ~FifoWriter();
    FifoWriter(const FifoWriter&) = delete;
    FifoWriter& operator=(const FifoWriter&) = delete;

    // Stops waiting for a reader and joins the thread: whether every byte was written.
    bool finish();

private:
    std::atomic<bool> done_{false};
    std::atomic<bool> whole_{false};
    std::thread thread_;
};

}  // namespace imageproc::testing
