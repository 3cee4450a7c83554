// What the Pre-SMART and Post-SMART checks return (kept in CZelk::SmartStatus). The runners treat
// SmartCheckExceeded, SmartCheckErrorLog and SmartCheckPreFailure as a failure; everything else,
// including the ReadAll failure codes passed on by the Post-SMART check, as a pass.
#pragma once

#include <cstdint>

#include "diag/DrvInfo.h"
#include "smart/Smart.h"

enum SmartCheckResult : uint8_t {
    SmartCheckPass = 0x01,  // no problem found, or the drive rejected a SMART command
    SmartCheckExceeded = 0x03,
    SmartCheckEnableFailed = SmartReadEnableFailed,  // 0Ah..0Ch, 14h: tables not read, a pass
    SmartCheckReadDataFailed = SmartReadDataFailed,
    SmartCheckReadThresholdsFailed = SmartReadThresholdsFailed,
    SmartCheckNoMemory = SmartReadNoMemory,
    SmartCheckErrorLog = 0x30,    // a listed hardware-error entry in the drive's error log
    SmartCheckPreFailure = 0x31,  // a pre-failure attribute's worst value reached its threshold
};

// Whether an error-log entry is one of the hardware errors (sense key 04h) that fail the drive.
bool IsHardwareEntry(const ErrorLogEntry& entry);
