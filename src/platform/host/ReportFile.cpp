#include "platform/host/ReportFile.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace host {

namespace {

using namespace std::chrono;

constexpr milliseconds RetryEvery{10};

std::string Prefix(const std::string& path) { return "zelk: ZELK_REPORT=" + path + ": "; }

std::string For(milliseconds wait) {
    return wait.count() % 1000 == 0 ? std::to_string(wait.count() / 1000) + " seconds"
                                    : std::to_string(wait.count()) + " ms";
}

// What is left until `deadline`, in whole milliseconds for poll (0 once it has passed).
int Left(ReportFile::Clock::time_point deadline) {
    const auto left = duration_cast<milliseconds>(deadline - ReportFile::Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

void Pause(ReportFile::Clock::time_point deadline) {
    poll(nullptr, 0, std::min(Left(deadline), static_cast<int>(RetryEvery.count())));
}

// A pipe whose reader has gone answers EPIPE and raises SIGPIPE, which would end the run: blocked
// while the report writes, and a SIGPIPE of its own taken back.
class NoSigpipe {
public:
    NoSigpipe() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        alreadyPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    }
    ~NoSigpipe() {
        if (raised_ && !alreadyPending_) {
            const timespec none{};
            sigtimedwait(&pipe_, nullptr, &none);
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    NoSigpipe(const NoSigpipe&) = delete;
    NoSigpipe& operator=(const NoSigpipe&) = delete;
    void Raised() { raised_ = true; }

private:
    sigset_t pipe_, old_;
    bool alreadyPending_ = false, raised_ = false;
};

}  // namespace

std::unique_ptr<ReportFile> ReportFile::Open(const std::string& path, std::string& error, milliseconds wait) {
    const auto deadline = Clock::now() + wait;
    // Never blocks: not on a FIFO without a reader, not on writes a reader does not take.
    constexpr int flags = O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    struct stat st {};
    const bool fifo = stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    int fd = -1;
    if (fifo) {
        // Write-only, so that the run is never its own reader; a reader about to open it is waited for.
        while ((fd = open(path.c_str(), O_WRONLY | flags, 0666)) < 0 && (errno == ENXIO || errno == EINTR) &&
               Clock::now() < deadline)
            Pause(deadline);
        if (fd < 0 && errno == ENXIO) {
            error = Prefix(path) +
                    "cannot be opened for appending: no process had the FIFO open for reading within " +
                    For(wait);
            return nullptr;
        }
    } else {
        // Read access only serves the look at the last byte; a write-only file is still a report.
        fd = open(path.c_str(), O_RDWR | flags, 0666);
        if (fd < 0 && errno == EACCES) fd = open(path.c_str(), O_WRONLY | flags, 0666);
    }
    if (fd < 0 || fstat(fd, &st) != 0) {
        error = Prefix(path) + "cannot be opened for appending: " + std::strerror(errno);
        if (fd >= 0) close(fd);
        return nullptr;
    }
    return std::unique_ptr<ReportFile>(new ReportFile(fd, path, S_ISREG(st.st_mode), wait));
}

ReportFile::~ReportFile() { close(fd_); }

std::string ReportFile::Failure() const {
    if (lost_ == 0) return "";
    const std::string count = lost_ == 1 ? "a test's line could not be kept"
                                         : std::to_string(lost_) + " tests' lines could not be kept";
    return Prefix(path_) + count + ": " + cause_;
}

void ReportFile::Lose(const std::string& cause) {
    if (lost_++ == 0) cause_ = cause;
}

bool ReportFile::Lock(Clock::time_point deadline) {
    for (;;) {
        if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return true;  // a file without locks: written as is
        if (Clock::now() >= deadline) return false;
        Pause(deadline);
    }
}

bool ReportFile::Write(std::string_view bytes, Clock::time_point deadline, bool& timedOut) {
    timedOut = false;
    NoSigpipe guard;
    while (!bytes.empty()) {
        const ssize_t n = write(fd_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd ready{fd_, POLLOUT, 0};
            if (Clock::now() < deadline && poll(&ready, 1, Left(deadline)) != 0) continue;
            timedOut = true;
            Lose("no process took it within " + For(wait_));
            return false;
        }
        if (n < 0 && errno == EPIPE) guard.Raised();
        Lose(n < 0 ? std::strerror(errno) : "short write");
        return false;
    }
    return true;
}

bool ReportFile::EndsInNewline() {
    struct stat st {};
    if (fstat(fd_, &st) != 0 || st.st_size == 0) return true;
    char last = '\n';
    // A file that cannot be read back (write-only) is taken as whole.
    if (pread(fd_, &last, 1, st.st_size - 1) != 1) return true;
    return last == '\n';
}

void ReportFile::Append(std::string_view line) {
    if (givenUp_) {
        Lose("");
        return;
    }
    const auto deadline = Clock::now() + wait_;
    if (!Lock(deadline)) {
        givenUp_ = true;
        Lose("another process held the file's lock for " + For(wait_));
        return;
    }
    struct stat st {};
    const bool measured = regular_ && fstat(fd_, &st) == 0;
    std::string text = regular_ && !EndsInNewline() ? "\n" : "";
    text.append(line);
    text += '\n';
    bool timedOut = false;
    bool kept = Write(text, deadline, timedOut);
    // A file system that cannot sync (EINVAL) keeps the line as well as it can.
    if (kept && regular_ && fsync(fd_) != 0 && errno != EINVAL) {
        Lose(std::strerror(errno));
        kept = false;
    }
    // Taken back whole, so that no later reader finds half an object. A pipe cannot be taken back.
    if (!kept && measured && ftruncate(fd_, st.st_size) == 0) fsync(fd_);
    if (timedOut) givenUp_ = true;
    flock(fd_, LOCK_UN);
}

}  // namespace host
