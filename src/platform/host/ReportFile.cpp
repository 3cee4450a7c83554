#include "platform/host/ReportFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

namespace {

std::string Problem(const std::string& path, const char* what) {
    const char* cause = errno ? std::strerror(errno) : "short write";
    return "zelk: ZELK_REPORT=" + path + ": " + what + ": " + cause;
}

// Holds the file's exclusive lock for one line.
class LineLock {
public:
    explicit LineLock(int fd) : fd_(fd) {
        while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~LineLock() { flock(fd_, LOCK_UN); }
    LineLock(const LineLock&) = delete;
    LineLock& operator=(const LineLock&) = delete;

private:
    int fd_;
};

}  // namespace

std::unique_ptr<ReportFile> ReportFile::Open(const std::string& path, std::string& error) {
    constexpr int flags = O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY;
    // Read access only serves the look at the last byte; a write-only file is still a report.
    int fd = open(path.c_str(), O_RDWR | flags, 0666);
    if (fd < 0 && errno == EACCES) fd = open(path.c_str(), O_WRONLY | flags, 0666);
    if (fd < 0) {
        error = Problem(path, "cannot be opened for appending");
        return nullptr;
    }
    return std::unique_ptr<ReportFile>(new ReportFile(fd, path));
}

ReportFile::~ReportFile() { close(fd_); }

bool ReportFile::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool ReportFile::EndsInNewline() {
    struct stat st {};
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return true;
    char last = '\n';
    // A file that cannot be read back (write-only) is taken as whole.
    if (pread(fd_, &last, 1, st.st_size - 1) != 1) return true;
    return last == '\n';
}

void ReportFile::Append(std::string_view line) {
    const LineLock lock(fd_);
    std::string text = EndsInNewline() ? "" : "\n";
    text.append(line);
    text += '\n';
    errno = 0;
    bool kept = Write(text);
    // Devices and pipes (/dev/null, /dev/stdout) have nothing to sync.
    if (kept && fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) kept = false;
    if (!kept && failure_.empty()) failure_ = Problem(path_, "a test's line could not be kept");
}

}  // namespace host
