// Fundamental seek test: 1,000 SEEKs to pseudo-random sectors, then 1,000 READ SECTORS of 64
// sectors at further pseudo-random sectors. Each phase fills ten cells of the QUICK TEST bar.
// A failing SEEK is a hardware error, unless the drive hung (busy or not ready): that ends the
// test with OutcomeDeviceTimeout, as the command-error analysis does for any test command.
#include "diag/SeekTest.h"

#include "app/Zelk.h"
#include "diag/TestAddress.h"

namespace tests {

CSeekRandom& SeekRandom() {
    static CSeekRandom generator;
    return generator;
}

}  // namespace tests

namespace {

constexpr int CommandsPerPhase = 1000;
constexpr int CommandsPerCell = 100;
// Ten cells each on the test bar (cell 0 is column 15); the tenth is drawn after the loop.
constexpr int SeekFirstCell = 30, ReadFirstCell = 40;

void LoadTarget(CAta& ata, int slot, uint32_t t, uint8_t count, uint8_t command) {
    ata.LoadTaskFile(0, count, static_cast<uint8_t>(t), static_cast<uint8_t>(t >> 8),
                     static_cast<uint8_t>(t >> 16), tests::LbaDeviceHead(slot, t), command);
}

}  // namespace

bool CZelk::RandomSeekTest(int slot) {
    const bool secondary = tests::IsSecondary(slot);
    tests::CSeekRandom& random = tests::SeekRandom();

    for (const bool readPhase : {false, true}) {
        const int firstCell = readPhase ? ReadFirstCell : SeekFirstCell;
        int nextCell = CommandsPerCell, cells = 0;
        for (int i = 0; i < CommandsPerPhase; ++i) {
            const uint32_t t = random.NextTarget(LbaSectors);
            if (!readPhase) {
                LoadTarget(*this, slot, t, 0, ata::CmdSeek);
                if (!Execute(secondary, NonData)) {
                    // Mechanical: no sense data, no bad block. A hung drive is told apart.
                    Outcome = tests::DriveHung(*this) ? OutcomeDeviceTimeout : OutcomeHardwareError;
                    return false;
                }
            } else {
                LoadTarget(*this, slot, t, tests::CSeekRandom::ReadSectors(LbaSectors), ata::CmdReadSectors);
                if (!Execute(secondary, PioIn)) {
                    DriveResults[slot].StepCode = StepSeekTest;
                    if (!AnalyseCommandError(slot)) return false;  // a bad block lets it go on
                }
            }
            if (PollQuitRequest()) {
                AbortFlag = 1;
                return true;
            }
            if (i == nextCell) {
                ProgressCell(ProgressTest, ProgressRowQuick, firstCell + cells);
                ++cells;
                nextCell += CommandsPerCell;
            }
        }
        ProgressCell(ProgressTest, ProgressRowQuick, firstCell + cells);
        if (!readPhase && PollQuitRequest()) {
            AbortFlag = 1;
            return true;
        }
    }
    return true;
}
