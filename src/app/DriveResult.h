// The per-position record of a run: what the scan found and what the tests left behind.
#pragma once

#include <cstdint>

enum DriveKind : uint8_t {
    KindSupported = 0,
    KindOtherSupplier = 1,
    KindAbsent = 2,
    KindNotSupported = 3,
};

// One failing command: the step it failed in, seven registers, and whether it was restored.
struct RegisterCapture {
    uint8_t Step;
    uint8_t Regs[7];
    uint8_t Restored;
};
static_assert(sizeof(RegisterCapture) == 9);

struct DriveResult {
    RegisterCapture ErrCmdRegs[17];
    RegisterCapture ErrStatusRegs[17];
    uint8_t QuickStart[3];
    uint8_t QuickEnd[3];
    uint8_t QuickElapsed[3];
    uint8_t CompStart[3];
    uint8_t CompEnd[3];
    uint8_t CompElapsed[3];
    uint8_t TotalElapsed[3];
    uint8_t ResultFlag;
    uint8_t Kind;
    uint8_t Tested;
    char Model[41];
    char Serial[21];
    char Firmware[9];
    uint16_t SlotMap;
    uint16_t ErrorCode;
    char CodeSuffix[2];
    uint8_t BadBlockCount;
    uint8_t ErrEntryCount;
    uint8_t StepCode;
};
