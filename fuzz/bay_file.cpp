// The bay-file loader on any text. What must hold besides the sanitizers' silence:
//   - a refused file gives one line of bounded length, free of control characters;
//   - an accepted bay keeps its promises (a drive per slot at most, slots 0..3, sizes of 28-bit
//     LBA, at most 30 attributes), and a simulated PC can be built from it.
#include <string>

#include "FileRefusal.h"
#include "platform/sim/Bay.h"
#include "platform/sim/SimPc.h"

using fuzzcheck::Violation;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    sim::BayConfig bay;
    sim::BayError error;
    if (!sim::LoadBayText(text, "fuzz.toml", "/nonexistent", bay, error)) {
        fuzzcheck::CheckRefusal(error);
        return 0;
    }
    bool slots[4] = {};
    for (const sim::DriveConfig& drive : bay.Drives) {
        if (drive.Slot < 0 || drive.Slot > 3 || slots[drive.Slot])
            Violation("slot out of range or taken twice");
        slots[drive.Slot] = true;
        if (drive.Sectors < 1 || drive.Sectors > 268435455) Violation("size beyond 28-bit LBA");
        if (drive.Attributes && drive.Attributes->size() > 30) Violation("more than 30 attributes");
    }
    bay.Machine.StateDir.clear();  // nothing of a fuzzed bay reaches the disk
    bay.Machine.PaceMode = sim::Pace::Instant;
    sim::SimPc pc(bay);
    return 0;
}
