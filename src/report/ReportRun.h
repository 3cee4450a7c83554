// What the run report (ZELK_REPORT) keeps across a run: the mode and arguments it names in every
// object, and per position the bad-block list entries of the last test reported, which a
// restoration that follows restores.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class ReportedTest : uint8_t { Quick, Comprehensive, Restoration };

// A test object of a mode that gives no exit status, or of a test after which the run goes on.
inline constexpr int NoExitStatus = -1;

namespace report {

inline constexpr int FormatVersion = 1;

// Entries [First, First + Count) of a DriveResult's bad-block list.
struct BlockRange {
    uint8_t First = 0;
    uint8_t Count = 0;
};

struct ReportRun {
    std::string Mode;  // "interactive", "summary", "exit-code"
    std::vector<std::string> Arguments;
    BlockRange LastBlocks[4];
};

}  // namespace report
