// Buffer write/read test: three 512-byte patterns, five times each, sent to the drive's sector
// buffer with WRITE BUFFER and fetched back with READ BUFFER. The medium is not touched.
#include <cstring>

#include "app/Zelk.h"
#include "diag/TestAddress.h"

namespace {

constexpr int PatternCount = 3;
constexpr int Repetitions = 5;

// Fills exactly one sector: pattern 0 gives all 00h, pattern 1 all FFh, and any other value a ramp
// of 0 to 15 that repeats every 16 bytes, so byte 17 gets 1.
void FillPattern(uint8_t* block, int pattern) {
    switch (pattern) {
        case 0:
            std::memset(block, 0x00, ata::SectorBytes);
            break;
        case 1:
            std::memset(block, 0xFF, ata::SectorBytes);
            break;
        default:
            for (uint32_t k = 0; k < ata::SectorBytes; ++k) block[k] = static_cast<uint8_t>(k % 16);
            break;
    }
}

}  // namespace

// Runs 3 patterns 5 times each, 15 round trips in all. WriteBuffer is refilled before every WRITE
// BUFFER. A mismatch sets OutcomeBufferMismatch and fails the test. A failed Execute returns false
// and leaves Outcome as it was. A quit request sets AbortFlag and returns true, so the caller must
// check AbortFlag to tell an abort from a pass.
bool CZelk::BufferWriteReadTest(int slot) {
    const bool secondary = tests::IsSecondary(slot);
    const uint8_t deviceHead = tests::ChsDeviceHead(slot);
    for (int pattern = 0; pattern < PatternCount; ++pattern) {
        for (int r = 0; r < Repetitions; ++r) {
            FillPattern(WriteBuffer, pattern);
            LoadTaskFile(0, 1, 0, 0, 0, deviceHead, ata::CmdWriteBuffer);
            if (!Execute(secondary, PioOut)) return false;
            LoadTaskFile(0, 1, 0, 0, 0, deviceHead, ata::CmdReadBuffer);
            if (!Execute(secondary, PioIn)) return false;
            if (CountMismatches(0, 0, ata::SectorBytes) != 0) {
                Outcome = OutcomeBufferMismatch;
                return false;
            }
            if (PollQuitRequest()) {
                AbortFlag = 1;
                return true;
            }
        }
        if (PollQuitRequest()) {
            AbortFlag = 1;
            return true;
        }
    }
    return true;
}
