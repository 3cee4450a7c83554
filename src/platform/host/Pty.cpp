/*
 * Sets up a pseudo-terminal pair and a pipe, whose descriptors each object owns and closes in its
 * destructor. Type and Drain work on the master side. Resize works on the slave side and signals
 * this process. The pipe's write end can be closed early, so the reader sees end of input.
 */
#include "platform/host/Pty.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace host {

namespace {
constexpr int kQuietMs = 20;
}

PtyPair::~PtyPair() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
}

bool PtyPair::Open(int columns, int rows) {
    // grantpt and unlockpt must succeed before the slave can be opened by its name. O_NOCTTY keeps
    // either side from becoming this process's controlling terminal. On failure, whatever opened
    // stays for the destructor to close.
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return false;
    const char* name = ptsname(master_);
    if (!name) return false;
    slave_ = open(name, O_RDWR | O_NOCTTY);
    if (slave_ < 0) return false;
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    // The size goes on the slave at once, so a first size query there already sees columns by
    // rows.
    return ioctl(slave_, TIOCSWINSZ, &size) == 0;
}

void PtyPair::Resize(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(slave_, TIOCSWINSZ, &size);
    raise(SIGWINCH);
}

std::string PtyPair::Drain(int firstWaitMs) {
    std::string out;
    int waitMs = firstWaitMs;
    for (;;) {
        pollfd p{master_, POLLIN, 0};
        // Only the first poll waits firstWaitMs. After that, 20 ms of silence ends the drain, and
        // Drain returns an empty string if nothing came at all.
        if (poll(&p, 1, waitMs) <= 0) break;
        char buffer[8192];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, static_cast<size_t>(n));
        waitMs = kQuietMs;
    }
    return out;
}

// The result of write is discarded, and a partial write is not retried.
void PtyPair::Type(const std::string& bytes) { (void)!write(master_, bytes.data(), bytes.size()); }

PipePair::PipePair() {
    int ends[2];
    // If pipe fails, both ends stay -1.
    if (pipe(ends) == 0) {
        read_ = ends[0];
        write_ = ends[1];
    }
}

PipePair::~PipePair() {
    CloseWriteEnd();
    if (read_ >= 0) close(read_);
}

void PipePair::Write(const std::string& bytes) { (void)!write(write_, bytes.data(), bytes.size()); }

void PipePair::CloseWriteEnd() {
    if (write_ >= 0) close(write_);
    // With -1, a second call, including the destructor's, closes nothing.
    write_ = -1;
}

}  // namespace host
