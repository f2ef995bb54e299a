#include "support/FifoWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <utility>

namespace imageproc::testing {

FifoWriter::FifoWriter(const std::string& fifo, std::string bytes) {
    std::signal(SIGPIPE, SIG_IGN);
    thread_ = std::thread([this, fifo, bytes = std::move(bytes)] {
        int fd = -1;
        while (fd < 0 && !done_) {
            fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (fd < 0) return;
        ::fcntl(fd, F_SETFL, 0);
        const char* data = bytes.data();
        std::size_t left = bytes.size();
        while (left > 0) {
            const ssize_t n = ::write(fd, data, left);
            if (n <= 0) break;
            data += n;
            left -= static_cast<std::size_t>(n);
        }
        ::close(fd);
        whole_ = left == 0;
    });
}

FifoWriter::~FifoWriter() {
    finish();
}

bool FifoWriter::finish() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
    return whole_;
}

}  // namespace imageproc::testing
