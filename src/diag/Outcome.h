// What a test leaves behind for the modes: the failure category (CZelk::Outcome) and the step that
// was running (DriveResult::StepCode), plus the size of a drive's bad-block list.
#pragma once

#include <cstdint>

// Value of CZelk::Outcome. 1 is not used.
enum OutcomeCategory : uint8_t {
    OutcomeNone = 0,            // reset by the modes before each test
    OutcomeDeviceTimeout = 2,   // the test command ended BusyTimeout or NotReady: hung or absent drive
    OutcomeHardwareError = 3,   // sense key 04h or ASC 04h; a failing SEEK
    OutcomeBadBlockLimit = 4,   // the drive's bad-block list is full (BadBlockListLimit entries)
    OutcomeBufferMismatch = 5,  // READ BUFFER returned other data than WRITE BUFFER sent
    OutcomeSenseFailed = 6,     // the sense-data command (FBh) failed
    OutcomeUnclassified = 7,    // the sense data fit none of the above
};

// Value of DriveResult::StepCode: the step being run, or the one at which the test stopped.
enum StepCode : uint8_t {
    StepNone = 0,
    StepPreSmart = 1,        // QUICK TEST: Pre-SMART Check
    StepBufferTest = 2,      // QUICK TEST: Buffer Write/Read Test
    StepOuterScan = 3,       // QUICK TEST: Media Scan for Outer Area
    StepInnerScan = 4,       // QUICK TEST: Media Scan for Inner Area
    StepSeekTest = 5,        // QUICK TEST: Fundamental Seek Test
    StepQuickPostSmart = 6,  // QUICK TEST: Post-SMART Check
    StepAllScan = 7,         // COMPREHENSIVE TEST: Media Scan for All Area
    StepCompPostSmart = 8,   // COMPREHENSIVE TEST: Post-SMART Check
};

// The bad-block list of a DriveResult: room for ErrListCapacity entries, of which at most
// BadBlockListLimit are ever filled (the log records carry ten entry slots). The limit counts
// per test: each runner starts the list afresh (StartBadBlockList).
inline constexpr uint8_t ErrListCapacity = 17;
inline constexpr uint8_t BadBlockListLimit = 10;
