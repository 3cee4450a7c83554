// The media scans: READ VERIFY over the first 150 MB, the last 50 MB or the whole drive, in
// chunks of 256 sectors. A failing read goes to the command-error analysis, which either records
// the sector as a bad block (the scan resumes right after it) or ends the scan.
//
// Everything the drive reports is checked before it steers the scan: a failing LBA outside the
// chunk just read is taken as the chunk's first sector, and no read ever reaches past the last
// sector of the drive (after a recorded bad block near the end the chunk is shortened, as it is
// after a successful read, and a drive smaller than one chunk gets one read of its size).
// For drives smaller than the supported models: the inner scan of a drive of fewer than 102,400
// sectors starts at sector 0, and a drive of fewer than 1,000 MB gets a whole-drive bar scaled
// to its size (a cell per 1/50 of it) instead of one that never moves.
#include <algorithm>
#include <limits>

#include "app/Zelk.h"
#include "diag/TestAddress.h"

namespace {

constexpr uint32_t SectorsPerMb = 2048;              // the scans' ranges count 512-byte sectors
constexpr uint32_t OuterEnd = 150 * SectorsPerMb;    // 307,200
constexpr uint32_t InnerLength = 50 * SectorsPerMb;  // 102,400
constexpr uint32_t ChunkSectors = 256;

// First fill cell of each scan on the test bar (cell 0 is column 15).
constexpr int OuterFirstCell = 10, InnerFirstCell = 20, AllFirstCell = 0;
constexpr int QuickScanCells = 10, AllScanCells = 50;
constexpr uint32_t OuterCellMb = 15, InnerCellMb = 5;

bool ReadVerify(CAta& ata, int slot, uint32_t lba, uint32_t count) {
    ata.LoadTaskFile(0, static_cast<uint8_t>(count), static_cast<uint8_t>(lba),
                     static_cast<uint8_t>(lba >> 8), static_cast<uint8_t>(lba >> 16),
                     tests::LbaDeviceHead(slot, lba), ata::CmdReadVerify);
    return ata.Execute(tests::IsSecondary(slot), NonData);
}

struct ScanBar {
    uint8_t Row;
    int FirstCell;
    int MaxCells;
    uint32_t BaseMb;  // MB position counted from here
    uint32_t StepMb;  // one cell per StepMb
    uint32_t SpanMb;  // no cell beyond this position
};

// The inner and whole-drive scans: from `start` to the drive's last sector, the last chunk cut
// to end there. The QUICK TEST scan polls for F10 before each read, the whole-drive scan after.
bool ScanToEnd(CZelk& z, int slot, uint32_t start, uint8_t step, bool pollAfterRead, const ScanBar& bar) {
    const uint32_t capacity = z.LbaSectors;
    if (start >= capacity) return true;  // nothing to read
    uint32_t a = start, n = ChunkSectors;
    bool lastChunk = false, finalRead = false;
    if (a + n >= capacity) {
        n = capacity - a;
        lastChunk = true;
    }
    uint32_t threshold = bar.StepMb;
    int cells = 0;
    do {
        if (!pollAfterRead && z.PollQuitRequest()) {
            z.AbortFlag = 1;
            return true;
        }
        if (lastChunk) finalRead = true;
        if (ReadVerify(z, slot, a, n)) {
            a += n;
        } else {
            z.DriveResults[slot].StepCode = step;
            const uint32_t e = tests::FailedLbaInChunk(z.Registers, a, n);
            if (!z.AnalyseCommandError(slot)) return false;
            a = e + 1;
            if (a > capacity - 1) return true;
            finalRead = false;  // the rest of the chunk still has to be read
        }
        if (a + n >= capacity) {
            n = capacity - a;
            lastChunk = true;
        }
        if (pollAfterRead && z.PollQuitRequest()) {
            z.AbortFlag = 1;
            return true;
        }
        const uint32_t mb = tests::MbPosition(a) - bar.BaseMb;
        if (cells < bar.MaxCells && mb == threshold && mb <= bar.SpanMb) {
            z.ProgressCell(ProgressTest, bar.Row, bar.FirstCell + cells);
            ++cells;
            threshold += bar.StepMb;
        }
    } while (!finalRead);
    return true;
}

}  // namespace

bool CZelk::ScanOuterArea(int slot) {
    const uint32_t capacity = LbaSectors;
    uint32_t a = 0, n = std::min(ChunkSectors, capacity);
    uint32_t threshold = OuterCellMb;
    int cells = 0;
    while (a < OuterEnd && a < capacity) {
        if (PollQuitRequest()) {
            AbortFlag = 1;
            return true;
        }
        if (ReadVerify(*this, slot, a, n)) {
            a += n;
        } else {
            DriveResults[slot].StepCode = StepOuterScan;
            const uint32_t e = tests::FailedLbaInChunk(Registers, a, n);
            if (!AnalyseCommandError(slot)) return false;
            a = e + 1;
            if (a > capacity - 1) return true;
        }
        if (a + n >= capacity) n = capacity - a;  // the last read stops at the end of the drive
        if (cells < QuickScanCells && tests::MbPosition(a) == threshold) {
            ProgressCell(ProgressTest, ProgressRowQuick, OuterFirstCell + cells);
            ++cells;
            threshold += OuterCellMb;
        }
    }
    return true;
}

bool CZelk::ScanInnerArea(int slot) {
    const uint32_t capacity = LbaSectors;
    const uint32_t start = capacity > InnerLength ? capacity - InnerLength : 0;
    const ScanBar bar{ProgressRowQuick,         InnerFirstCell, QuickScanCells,
                      tests::MbPosition(start), InnerCellMb,    std::numeric_limits<uint32_t>::max()};
    return ScanToEnd(*this, slot, start, StepInnerScan, false, bar);
}

bool CZelk::ScanAllArea(int slot) {
    const uint32_t totalMb = tests::MbPosition(LbaSectors);
    uint32_t span = totalMb / 1000 * 1000;  // whole thousands of MB
    uint32_t step = span / AllScanCells;
    if (step == 0) {  // below 1,000 MB: scale the bar to the whole drive
        span = totalMb;
        step = std::max<uint32_t>(1, span / AllScanCells);
    }
    const ScanBar bar{ProgressRowComprehensive, AllFirstCell, AllScanCells, 0, step, span};
    return ScanToEnd(*this, slot, 0, StepAllScan, true, bar);
}
