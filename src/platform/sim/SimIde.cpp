// The two legacy IDE channels: port decoding, device selection by the DEV bit, the Device Control
// register with software reset, and what the bus shows where drives are missing.
//
//   no drive on a channel   the bus floats: every register reads FFh (BSY set), writes go nowhere
//   one drive, other slot   selecting the missing device: Status and Alternate Status read 00h (the
//                           present drive answers for it, as ATA has device 0 do), the other
//                           registers read the shared register file; commands go nowhere
//
// Polling costs simulated time (see the header); at instant pace a status read that finds a drive
// busy with a known end moves the clock towards that end, one BIOS tick at most (see ReadStatus).
#include "platform/sim/SimIde.h"

#include <algorithm>
#include <cstring>

#include "ata/AtaDefs.h"
#include "platform/sim/StateStore.h"
#include "platform/sim/Trace.h"
#include "platform/sim/ide/SimDrive.h"

namespace sim {

using ide::SimDrive;

namespace {

constexpr uint64_t RegisterAccessNs = 1000;
constexpr uint64_t DataDwordNs = 240;
constexpr uint32_t MaxPollShift = 10;      // 1024 us
constexpr uint64_t MaxBusyStepUs = 54925;  // one BIOS tick

constexpr uint16_t ChannelBase[2] = {ata::PortData, ata::PortData - ata::SecondaryOffset};
constexpr uint16_t ControlPort[2] = {ata::PortDeviceControl, ata::PortDeviceControl - ata::SecondaryOffset};

struct Channel {
    std::unique_ptr<SimDrive> Drives[2];
    int Selected = 0;
    uint8_t Control = 0;
    uint32_t Polls = 0;  // status reads in a row that found the same value
    uint8_t LastStatus = 0;

    bool Floating() const { return !Drives[0] && !Drives[1]; }
    SimDrive* Current() const { return Drives[Selected].get(); }
    SimDrive* Any() const { return Drives[0] ? Drives[0].get() : Drives[1].get(); }
};

}  // namespace

struct SimIde::Impl {
    Impl(VirtualClock& c, const std::string& tracePath) : clock(c), trace(tracePath) {}

    VirtualClock& clock;
    TraceWriter trace;
    Channel channels[2];
    uint64_t owedNs = 0;

    void Charge(uint64_t ns) {
        if (clock.GetPace() != Pace::Instant) return;
        owedNs += ns;
        if (owedNs >= 1000) {
            clock.Advance(owedNs / 1000);
            owedNs %= 1000;
        }
    }

    // Status reads: at instant pace a drive busy with a known end moves the clock towards that
    // end, a tick at a time (the poll loop would spin until then, and a time-out that comes first
    // still sees it busy); at realtime pace the loop really spins, so that a host time-out shorter
    // than a stall comes on time and the program keeps running while it waits. Reads that keep
    // finding the same value cost more each time (hung drive, floating bus, a device that never
    // becomes ready), so a time-out comes after few host iterations.
    uint8_t ReadStatus(Channel& c) {
        uint8_t status;
        SimDrive* drive = c.Current();
        if (c.Floating()) {
            status = 0xFF;
        } else if (!drive) {
            status = 0x00;
        } else {
            drive->Sync();
            status = drive->Status();
            if ((status & ata::StatusBSY) && drive->BusyEndKnown() && clock.GetPace() == Pace::Instant) {
                clock.WaitUntil(std::min(drive->ReadyAt(), clock.NowUs() + MaxBusyStepUs));
                c.Polls = 0;
                return status;
            }
        }
        if (c.Polls > 0 && status == c.LastStatus) {
            clock.Advance(uint64_t{1} << std::min(c.Polls - 1, MaxPollShift));
            ++c.Polls;
        } else {
            c.Polls = 1;
        }
        c.LastStatus = status;
        return status;
    }

    void WriteControl(int index, uint8_t value) {
        Channel& c = channels[index];
        const bool was = c.Control & ata::ControlSRST, now = value & ata::ControlSRST;
        c.Control = value;
        if (!was && now) {
            if (trace.Enabled()) trace.Line(clock.NowUs(), "chan=" + std::to_string(index) + " srst");
            for (auto& drive : c.Drives)
                if (drive) drive->ResetAsserted();
            c.Selected = 0;
        } else if (was && !now) {
            for (auto& drive : c.Drives)
                if (drive) drive->ResetReleased();
        }
    }
};

SimIde::SimIde(VirtualClock& clock, const BayConfig& bay, const std::string& tracePath, StateStore* store)
    : impl_(std::make_unique<Impl>(clock, tracePath)) {
    TraceWriter* trace = impl_->trace.Enabled() ? &impl_->trace : nullptr;
    for (const DriveConfig& drive : bay.Drives) {
        if (drive.Slot < 0 || drive.Slot > 3) continue;
        impl_->channels[drive.Slot / 2].Drives[drive.Slot % 2] =
            std::make_unique<SimDrive>(drive, clock, trace, store);
    }
}

SimIde::~SimIde() { SaveState(); }

uint8_t SimIde::In8(uint16_t port) {
    impl_->Charge(RegisterAccessNs);
    for (int index = 0; index < 2; ++index) {
        Channel& c = impl_->channels[index];
        if (port == ControlPort[index]) return impl_->ReadStatus(c);  // Alternate Status
        if (port < ChannelBase[index] || port > ChannelBase[index] + 7) continue;
        const int reg = port - ChannelBase[index];
        if (reg == 7) return impl_->ReadStatus(c);
        c.Polls = 0;
        if (c.Floating()) return 0xFF;
        if (reg == 0) return 0x00;  // the data port is read as double words only
        SimDrive* drive = c.Current() ? c.Current() : c.Any();
        drive->Sync();
        return drive->ReadRegister(reg);
    }
    return 0xFF;  // nothing decodes this port
}

void SimIde::Out8(uint16_t port, uint8_t value) {
    impl_->Charge(RegisterAccessNs);
    for (int index = 0; index < 2; ++index) {
        Channel& c = impl_->channels[index];
        if (port == ControlPort[index]) return impl_->WriteControl(index, value);
        if (port < ChannelBase[index] || port > ChannelBase[index] + 7) continue;
        const int reg = port - ChannelBase[index];
        c.Polls = 0;
        if (c.Floating() || reg == 0) return;
        if (reg == 7) {
            if (SimDrive* drive = c.Current()) drive->WriteCommand(value);
            return;
        }
        if (reg == SimDrive::RegDeviceHead) {
            // Selection does not change while the selected drive is busy or moving data.
            SimDrive* current = c.Current();
            if (current) current->Sync();
            if (!current || !(current->Status() & (ata::StatusBSY | ata::StatusDRQ)))
                c.Selected = (value & ata::DeviceHeadDev) ? 1 : 0;
        }
        for (auto& drive : c.Drives)
            if (drive) {
                drive->Sync();
                drive->WriteRegister(reg, value);
            }
        return;
    }
}

void SimIde::InStr32(uint16_t port, uint32_t* dest, size_t dwords) {
    impl_->Charge(RegisterAccessNs + DataDwordNs * dwords);
    for (int index = 0; index < 2; ++index) {
        Channel& c = impl_->channels[index];
        if (port != ChannelBase[index]) continue;
        c.Polls = 0;
        if (SimDrive* drive = c.Current()) return drive->ReadData(dest, dwords);
        break;
    }
    std::memset(dest, 0xFF, dwords * 4);
}

void SimIde::OutStr32(uint16_t port, const uint32_t* src, size_t dwords) {
    impl_->Charge(RegisterAccessNs + DataDwordNs * dwords);
    for (int index = 0; index < 2; ++index) {
        Channel& c = impl_->channels[index];
        if (port != ChannelBase[index]) continue;
        c.Polls = 0;
        if (SimDrive* drive = c.Current()) drive->WriteData(src, dwords);
        return;
    }
}

bool SimIde::SaveState() {
    bool kept = true;
    for (Channel& c : impl_->channels)
        for (auto& drive : c.Drives)
            if (drive && !drive->SaveState()) kept = false;
    return kept;
}

void SimIde::SetQuirks(int slot, const DriveQuirks& quirks) {
    if (slot < 0 || slot > 3) return;
    if (auto& drive = impl_->channels[slot / 2].Drives[slot % 2]) drive->SetQuirks(quirks);
}

bool SimIde::HasDrive(int slot) const {
    return slot >= 0 && slot <= 3 && impl_->channels[slot / 2].Drives[slot % 2] != nullptr;
}

bool DumpStateJson(const BayConfig& bay, std::string& json, std::string& error) {
    std::vector<ide::DriveState> states;
    if (!ReadKeptStates(bay, states, error)) return false;
    std::vector<size_t> order;
    for (size_t i = 0; i < bay.Drives.size(); ++i) order.push_back(i);
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return bay.Drives[a].Slot < bay.Drives[b].Slot; });
    json = "{\"drives\": [";
    for (size_t i = 0; i < order.size(); ++i) {
        const DriveConfig& drive = bay.Drives[order[i]];
        const ide::DriveIdentity identity{drive.Model, drive.Serial, drive.Sectors};
        json += (i ? ", " : "") + ide::DriveStateJson(drive.Slot, identity, states[order[i]]);
    }
    json += "]}\n";
    return true;
}

}  // namespace sim
