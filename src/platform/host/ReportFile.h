// ZELK_REPORT=FILE: the run report's lines appended to FILE.
//
// FILE is opened when the session starts (created when missing, never truncated); a FILE that
// cannot be opened for appending is refused then. Each line is written whole under an exclusive
// lock of the file and synced to the disk before Append returns, so a run that is killed keeps
// every line it wrote and two runs sharing one report never mix their lines. When an earlier
// writer left the file without a final newline (a power cut in the middle of a line), the next
// line starts on a line of its own.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/Pc.h"

namespace host {

class ReportFile : public platform::ReportSink {
public:
    // Opens FILE; on failure returns nullptr and `error` holds the one line for standard error.
    static std::unique_ptr<ReportFile> Open(const std::string& path, std::string& error);
    ~ReportFile() override;
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    void Append(std::string_view line) override;
    // The first line that could not be kept, as one line for standard error ("" when all were).
    const std::string& Failure() const { return failure_; }

private:
    ReportFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    bool Write(std::string_view bytes);
    bool EndsInNewline();

    int fd_;
    std::string path_;
    std::string failure_;
};

}  // namespace host
