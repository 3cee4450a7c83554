// ZELK_REPORT=FILE: the run report's lines appended to FILE.
//
// FILE is opened when the session starts (created when missing, never truncated); a FILE that
// cannot be opened for appending is refused then. Each line is written whole under an exclusive
// lock of the file and synced to the disk before Append returns, so a run that is killed keeps
// every line it wrote and two runs sharing one report never mix their lines. When an earlier
// writer left the file without a final newline (a power cut in the middle of a line), the next
// line starts on a line of its own. A line that cannot be written whole (a full disk) is taken
// back: the file is cut to its length before it, so every line stays a whole object.
//
// No wait is without end: the lock, a FIFO's reader taking the line (FILE may be a FIFO or a
// device, written without blocking) and, at the start, a FIFO's reader to appear are each waited
// for at most `wait`. A wait that runs out loses that line and every later one, which then wait
// no more.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Pc.h"

namespace host {

class ReportFile : public platform::ReportSink {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds DefaultWait{3000};

    // Opens FILE; on failure returns nullptr and `error` holds the one line for standard error.
    static std::unique_ptr<ReportFile> Open(const std::string& path, std::string& error,
                                            std::chrono::milliseconds wait = DefaultWait);
    ~ReportFile() override;
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    void Append(std::string_view line) override;
    // What could not be kept, as one line for standard error: how many lines and the first one's
    // cause ("" when all were kept).
    std::string Failure() const;

private:
    ReportFile(int fd, std::string path, bool regular, std::chrono::milliseconds wait)
        : fd_(fd), path_(std::move(path)), regular_(regular), wait_(wait) {}
    bool Lock(Clock::time_point deadline);
    // False with `cause_` set (when it is the first loss); `timedOut` when the deadline passed.
    bool Write(std::string_view bytes, Clock::time_point deadline, bool& timedOut);
    bool EndsInNewline();
    void Lose(const std::string& cause);

    int fd_;
    std::string path_;
    bool regular_;
    std::chrono::milliseconds wait_;
    bool givenUp_ = false;  // a wait ran out: later lines are lost without waiting again
    int lost_ = 0;
    std::string cause_;
};

}  // namespace host
