// The drive state-file reader on any text. What must hold besides the sanitizers' silence:
//   - a refused file gives one line of bounded length, free of control characters;
//   - an accepted file is kept as it was read: written out again and read back, it gives the same
//     drive and the same contents (the same file text and the same `zelkbay dump` entry).
#include <string>

#include "FileRefusal.h"
#include "platform/sim/TomlInput.h"
#include "platform/sim/ide/DriveState.h"

using fuzzcheck::Violation;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    sim::ide::DriveIdentity identity;
    sim::ide::DriveState state;
    sim::FileError error;
    if (!sim::ide::ParseDriveState(text, "fuzz.toml", identity, state, error)) {
        fuzzcheck::CheckRefusal(error);
        return 0;
    }
    const std::string written = sim::ide::DriveStateText(identity, state);
    sim::ide::DriveIdentity again;
    sim::ide::DriveState againState;
    if (!sim::ide::ParseDriveState(written, "written.toml", again, againState, error))
        Violation("a file as the drive writes it is refused:", error.Message());
    if (!(again == identity)) Violation("the drive's identity changed on the way through");
    if (sim::ide::DriveStateText(again, againState) != written ||
        sim::ide::DriveStateJson(0, again, againState) != sim::ide::DriveStateJson(0, identity, state))
        Violation("the contents changed on the way through");
    return 0;
}
