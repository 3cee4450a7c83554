// A bay's state directory, kept as a disk keeps its data. A run holds it for its whole length: the
// directory is checked (made when missing, must be a writable directory), locked with flock on
// "zelk.lock" (which holds the run's process id), and each drive's file is read in full before the
// PC starts. A drive's file is rewritten only when the drive was written to: a temporary file made
// with mkstemp beside it (".<file>.XXXXXX"), fsync, rename, fsync of the directory; the temporary
// files of the bay's drives that a killed run left behind are removed by the next run that holds
// the lock. A file that cannot be read is refused, never replaced.
//
// Files of the earlier layout, "drive<slot>.toml": a drive without a file of its own takes the
// contents of such a file that names it (its own slot's first), and the old file is removed once the
// drive's own file has been written.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/Bay.h"
#include "platform/sim/ide/DriveState.h"

namespace sim {

// Exit status of a run whose drives' state could not be written (one line on standard error says
// which and why); it replaces the status the run would have given.
inline constexpr int ExitStateNotKept = 252;

class StateStore {
public:
    // For a run of `bay` (which names a state directory). Null with `error` (one line) when the
    // directory cannot be used, another run holds it, or a drive's file cannot be read; nothing has
    // been written then.
    static std::unique_ptr<StateStore> Open(const BayConfig& bay, std::string& error);
    ~StateStore();
    StateStore(const StateStore&) = delete;
    StateStore& operator=(const StateStore&) = delete;

    // What the drive in `slot` held when the run started.
    const ide::DriveState& Initial(int slot) const;
    // Writes what the drive `drive` holds now. False when it could not be kept; Unsaved() then says
    // why until a later Save of that drive succeeds.
    bool Save(const DriveConfig& drive, const ide::DriveState& state);
    // The first drive whose latest state could not be written, as one line; empty when all are kept.
    std::string Unsaved() const;

private:
    StateStore() = default;

    std::string dir_;
    int dirFd_ = -1;
    int lockFd_ = -1;
    std::map<int, ide::DriveState> initial_;
    std::map<int, std::string> legacy_;  // slot -> earlier-layout file to remove after the first save
    std::map<int, std::string> failed_;  // slot -> why its latest state is not kept
};

// `zelkbay dump`: what each drive of the bay keeps (in the bay's order), read without a lock and
// without creating anything. Every file is whole (files are replaced by rename), so a run in
// progress shows what it has kept so far. False with `error` for a file that cannot be read.
bool ReadKeptStates(const BayConfig& bay, std::vector<ide::DriveState>& states, std::string& error);

}  // namespace sim
