// TEMPORARY stand-in until the register-level drives land: both channels float (every register
// reads FFh, writes are ignored), so every slot looks empty. Replaced by the drive model.
#include "platform/sim/SimIde.h"

#include <cstring>

namespace sim {

// An I/O cycle on the ISA bus takes about a microsecond; charging it lets a poll loop on a floating
// bus reach its time-out at instant pace.
constexpr uint64_t IoCycleUs = 1;

struct SimIde::Impl {
    VirtualClock& Clock;
};

SimIde::SimIde(VirtualClock& clock, const BayConfig&, const std::string&)
    : impl_(std::make_unique<Impl>(clock)) {}
SimIde::~SimIde() = default;

uint8_t SimIde::In8(uint16_t) {
    impl_->Clock.Advance(IoCycleUs);
    return 0xFF;
}
void SimIde::Out8(uint16_t, uint8_t) {}
void SimIde::InStr32(uint16_t, uint32_t* dest, size_t dwords) { std::memset(dest, 0xFF, dwords * 4); }
void SimIde::OutStr32(uint16_t, const uint32_t*, size_t) {}
void SimIde::SaveState() {}

// Nothing is kept yet: every drive of the bay with empty lists.
std::string DumpStateJson(const BayConfig& bay) {
    std::string json = "{\"drives\": [";
    for (size_t i = 0; i < bay.Drives.size(); ++i)
        json += (i ? ", " : "") + std::string("{\"slot\": ") + std::to_string(bay.Drives[i].Slot) +
                ", \"written_lbas\": [], \"test_logs\": []}";
    return json + "]}\n";
}

}  // namespace sim
