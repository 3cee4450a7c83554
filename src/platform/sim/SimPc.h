// A whole simulated PC built from a bay: clock, BIOS keyboard queue, video, DOS facts and the IDE
// channels. Install() makes it the machine the system talks to.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Pc.h"
#include "platform/sim/Bay.h"
#include "platform/sim/SimIde.h"
#include "platform/sim/StateStore.h"
#include "platform/sim/VirtualClock.h"

namespace sim {

class SimPc {
public:
    // `store`: the bay's state directory opened for this run (StateStore::Open); none: nothing
    // written to the drives outlives the PC.
    explicit SimPc(const BayConfig& bay, const std::string& tracePath = {},
                   std::unique_ptr<StateStore> store = {});
    ~SimPc();

    // Makes this PC the installed one (and puts the previous one back on destruction).
    void Install();
    platform::Machine Machine();

    VirtualClock& Clock();
    SimIde& Ide();
    platform::TextScreen& Screen();
    // Keys for the BIOS keyboard queue, in order (scan << 8 | character).
    void PushKey(platform::KeyEvent key);
    // Keys pushed and not yet read.
    size_t PendingKeys() const;
    // Called when the program waits for a key and the queue is empty. Default: exit status 251
    // with one line on standard error (252 when what the drives hold could not be kept). Tests set
    // their own (for example to fail the test).
    void OnKeyboardStarved(std::function<platform::KeyEvent()> handler);
    // Video modes set by the program, in order (the trace also records them).
    const std::vector<uint8_t>& ModeSets() const;
    // Keeps what the drives hold; false with `error` (one line) when a drive's state could not be
    // written to the state directory.
    bool KeepState(std::string& error);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sim
