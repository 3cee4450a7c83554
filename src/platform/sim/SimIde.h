// The simulated PC's two legacy IDE channels with their register-level drives: the PortIo that
// CAta talks to when ZELK runs on a bay.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Pc.h"
#include "platform/sim/Bay.h"
#include "platform/sim/VirtualClock.h"

namespace sim {

class SimIde : public platform::PortIo {
public:
    // Drives from the bay; `tracePath` empty: no trace. The state directory comes from the bay.
    SimIde(VirtualClock& clock, const BayConfig& bay, const std::string& tracePath);
    ~SimIde() override;

    uint8_t In8(uint16_t port) override;
    void Out8(uint16_t port, uint8_t value) override;
    void InStr32(uint16_t port, uint32_t* dest, size_t dwords) override;
    void OutStr32(uint16_t port, const uint32_t* src, size_t dwords) override;

    // Writes what the drives keep to the state directory (also done by the destructor).
    void SaveState();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// `zelkbay dump`: what the bay's drives keep in its state directory, as JSON
// ({"drives": [{"slot": n, "written_lbas": [...], "test_logs": [...]}, ...]}).
std::string DumpStateJson(const BayConfig& bay);

}  // namespace sim
