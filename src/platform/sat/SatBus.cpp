/*
 * Emulates the PC's two IDE channels at port level, each with two positions backed by SAT devices,
 * and runs their commands through SCSI ATA pass-through. Register writes go into a per-channel
 * latch. A write to the command register looks the command up, then either collects data-out words
 * until its buffer is full or launches it at once. A launched command runs through an Exchange,
 * whose Poll resends after UNIT ATTENTION or in the 12-byte form. Status and data accesses call
 * Settle to take the answer, which moves the position to presenting data, to idle, or to hung
 * until a software reset.
 */
#include "platform/sat/SatBus.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ata/AtaDefs.h"

namespace sat {

namespace {

// Read from absent devices and unknown ports, and used as the fill for data reads beyond what a
// command presents.
constexpr uint8_t Floating = 0xFF;
// A status read of a position in flight waits this long for the answer before it says BSY: a poll
// loop then sleeps in the kernel instead of spinning.
constexpr uint32_t StatusWaitMs = 5;
// What a channel shows after power-on or a software reset: the ATA signature, ready.
constexpr ResultRegisters Signature{0x01, 0x01, 0x01, 0x00, 0x00, 0x00, ata::StatusDRDY | ata::StatusDSC};

// Offsets from a channel's base port: offset 7 is Status on read and Command on write, offset 1
// Error on read and Features on write.
constexpr int RegData = 0, RegError = 1, RegSectorCount = 2, RegLbaLow = 3, RegLbaMid = 4, RegLbaHigh = 5,
              RegDevice = 6, RegStatus = 7;

enum class Phase : uint8_t {
    Idle,        // registers as the last command left them
    Collecting,  // data-out: DRQ set, words being written
    InFlight,    // the device has the command
    Presenting,  // data-in: DRQ set, data being read
    Hung,        // the kernel gave up: BSY until a software reset
};

// One of four drives, at index channel * 2 + DEV; Registers is what the task file reads back while
// the position is not busy.
struct Position {
    std::vector<uint8_t> Data;  // the command's data; the device's while in flight
    size_t Offset = 0;
    Phase State = Phase::Idle;
    ResultRegisters Registers = Signature;
    TaskRegisters Sent;
    CommandSpec Spec;
    Exchange Command;
    SatDevice Device;  // after Data: a device still working on it is closed first

    bool Present() const { return Device.Transport != nullptr; }
};

// Latch holds the last value written to each register and feeds the next command; Control keeps
// the last Device Control byte so a rising SRST can be seen.
struct Channel {
    TaskRegisters Latch;
    int Selected = 0;
    uint8_t Control = 0;
};

uint16_t Base(int channel) { return channel == 0 ? ata::PortData : ata::PortData - ata::SecondaryOffset; }
uint16_t ControlPort(int channel) {
    return channel == 0 ? ata::PortDeviceControl : ata::PortDeviceControl - ata::SecondaryOffset;
}

}  // namespace

// Keeps everything Send needs, so that the command can be sent again; retried_ is reset so each
// command gets its own single retry.
void Exchange::Start(SatDevice& device, const TaskRegisters& sent, const CommandSpec& spec, uint8_t* data,
                     uint32_t timeoutMs) {
    device_ = &device;
    sent_ = sent;
    spec_ = spec;
    data_ = data;
    timeoutMs_ = timeoutMs;
    retried_ = false;
    Send();
}

void Exchange::Send() {
    // Rebuilt on each send because Poll may have switched the device's form; kept in cdb_ so its
    // bytes stay valid after Send returns.
    cdb_ = BuildCdb(sent_, spec_, device_->Form);
    const uint32_t bytes = TransferSectors(spec_, sent_.SectorCount) * ata::SectorBytes;
    const DataDirection direction = spec_.Direction == Protocol::PioIn    ? DataDirection::FromDevice
                                    : spec_.Direction == Protocol::PioOut ? DataDirection::ToDevice
                                                                          : DataDirection::None;
    // With no bytes to move, no data pointer is passed even if one was given.
    device_->Transport->Start(
        {cdb_.Bytes.data(), cdb_.Length, direction, bytes ? data_ : nullptr, bytes, timeoutMs_});
}

// Returns nothing while the reply is outstanding or after a resend, so the caller keeps polling.
std::optional<Answer> Exchange::Poll(uint32_t waitMs) {
    const std::optional<SgReply> reply = device_->Transport->Collect(waitMs);
    if (!reply) return std::nullopt;
    Answer answer = Interpret(*reply, sent_, spec_);
    // The 12-byte form stays on the device for all later commands; a refusal in that form falls
    // through to an aborted answer.
    if (answer.How == Ending::TryTwelve && device_->Form == CdbForm::Sixteen) {
        device_->Form = CdbForm::Twelve;
        Send();
        return std::nullopt;
    }
    if (answer.How == Ending::RetryOnce && !retried_) {
        retried_ = true;
        Send();
        return std::nullopt;
    }
    // Leftover RetryOnce or TryTwelve become a completed command with aborted registers, so GaveUp
    // is the only non-Completed ending that leaves Poll.
    if (answer.How == Ending::TryTwelve || answer.How == Ending::RetryOnce)
        answer = {Ending::Completed, AbortedUnsent(sent_)};
    return answer;
}

Answer RunCommand(SatDevice& device, const TaskRegisters& sent, const CommandSpec& spec, uint8_t* data,
                  uint32_t timeoutMs) {
    constexpr uint32_t WaitMs = 1000;
    Exchange exchange;
    exchange.Start(device, sent, spec, data, timeoutMs);
    for (;;)
        if (std::optional<Answer> answer = exchange.Poll(WaitMs)) return *answer;
}

struct SatBus::Impl {
    std::array<Position, 4> Positions;
    Channel Channels[2];
    uint32_t TimeoutMs;

    Position& Selected(int channel) { return Positions[channel * 2 + Channels[channel].Selected]; }

    // Takes the worker's answer once it is there; `wait` lets a status poll wait a little for it.
    void Settle(Position& p, bool wait) {
        if (p.State != Phase::InFlight) return;
        const std::optional<Answer> answer = p.Command.Poll(wait ? StatusWaitMs : 0);
        if (!answer) return;
        // Even a failed write may have changed sectors.
        if (p.Spec.WritesMedia) p.Device.Transport->DropCache();
        // After Poll only GaveUp gets here: the position reads BSY until a software reset.
        if (answer->How != Ending::Completed) {
            p.State = Phase::Hung;
            return;
        }
        p.Registers = answer->Registers;
        const bool ok = !(answer->Registers.Status & ata::StatusERR);
        // A PIO data-in that ended without ERR presents its data; an error, a data-out or a
        // non-data command returns to Idle.
        p.State = ok && p.Spec.Direction == Protocol::PioIn ? Phase::Presenting : Phase::Idle;
        p.Offset = 0;
    }

    void Launch(Position& p) {
        p.Command.Start(p.Device, p.Sent, p.Spec, p.Data.data(), TimeoutMs);
        p.State = Phase::InFlight;
    }

    void WriteCommand(Channel& c, Position& p, uint8_t command) {
        // A new command is refused while one runs or the position is hung; in Collecting or
        // Presenting it replaces the unfinished transfer.
        if (!p.Present() || p.State == Phase::InFlight || p.State == Phase::Hung) return;
        TaskRegisters sent = c.Latch;
        sent.Command = command;
        const std::optional<CommandSpec> spec = LookUpCommand(command, sent.Features);
        if (!spec) {
            // No guessing of data phases: what the table does not know never reaches a device.
            p.Registers = AbortedUnsent(sent);
            p.State = Phase::Idle;
            return;
        }
        p.Sent = sent;
        p.Spec = *spec;
        p.Data.assign(TransferSectors(*spec, sent.SectorCount) * ata::SectorBytes, 0);
        p.Offset = 0;
        if (spec->Direction == Protocol::PioOut) {
            p.State = Phase::Collecting;
            // Only Status changes: DRQ asks for the data, and WriteData launches the command once
            // the buffer is full.
            p.Registers.Status = ata::StatusDRDY | ata::StatusDSC | ata::StatusDRQ;
            return;
        }
        Launch(p);
    }

    void WriteControl(int channel, uint8_t value) {
        Channel& c = Channels[channel];
        // Only a change of SRST from clear to set resets; holding it set across writes does
        // nothing further.
        const bool rising = !(c.Control & ata::ControlSRST) && (value & ata::ControlSRST);
        c.Control = value;
        if (!rising) return;
        for (int i = 0; i < 2; ++i) {
            Position& p = Positions[channel * 2 + i];
            if (!p.Present()) continue;
            Settle(p, false);
            // A position still in flight stays busy; a hung one is released here and shows the
            // signature again.
            if (p.State == Phase::InFlight) continue;  // the device is still working on it
            p.State = Phase::Idle;
            p.Registers = Signature;
        }
        c.Selected = 0;
    }

    uint8_t ReadRegister(int channel, int reg) {
        Position& p = Selected(channel);
        if (!p.Present()) {
            // The other device answers for a missing one: Status 00h, the shared register file.
            Position& other = Positions[channel * 2 + 1 - Channels[channel].Selected];
            if (!other.Present()) return Floating;
            if (reg == RegStatus) return 0x00;
            Settle(other, false);
            // A busy or hung other device makes every register read BSY.
            if (other.State == Phase::InFlight || other.State == Phase::Hung) return ata::StatusBSY;
            return RegisterOf(other.Registers, reg);
        }
        // Settling first lets this read see a command that has just finished.
        Settle(p, reg == RegStatus);
        const ResultRegisters& r = p.Registers;
        switch (p.State) {
            case Phase::InFlight:
            case Phase::Hung:
                return ata::StatusBSY;  // while BSY every register reads Status
            case Phase::Presenting:
                // DRQ is added on read only, so Registers.Status keeps the device's value for
                // after the data.
                if (reg == RegStatus) return static_cast<uint8_t>(r.Status | ata::StatusDRQ);
                break;
            case Phase::Idle:
            case Phase::Collecting:
                break;
        }
        return RegisterOf(r, reg);
    }

    static uint8_t RegisterOf(const ResultRegisters& r, int reg) {
        switch (reg) {
            case RegError:
                return r.Error;
            case RegSectorCount:
                return r.SectorCount;
            case RegLbaLow:
                return r.LbaLow;
            case RegLbaMid:
                return r.LbaMid;
            case RegLbaHigh:
                return r.LbaHigh;
            case RegDevice:
                return r.Device;
            case RegStatus:
                return r.Status;
            default:
                return 0x00;  // the data port is read as double words
        }
    }

    void WriteRegister(int channel, int reg, uint8_t value) {
        Channel& c = Channels[channel];
        Position& selected = Selected(channel);
        // Settling first lets a command that just finished count as Idle for the selection test
        // below.
        Settle(selected, false);
        if (reg == RegStatus) return WriteCommand(c, selected, value);
        if (reg == RegData) return;
        // Selection holds while the selected device is busy or moving data.
        if (reg == RegDevice && (selected.State == Phase::Idle || !selected.Present()))
            c.Selected = (value & ata::DeviceHeadDev) ? 1 : 0;
        switch (reg) {
            case RegError:
                c.Latch.Features = value;
                return;  // Features is write-only
            case RegSectorCount:
                c.Latch.SectorCount = value;
                break;
            case RegLbaLow:
                c.Latch.LbaLow = value;
                break;
            case RegLbaMid:
                c.Latch.LbaMid = value;
                break;
            case RegLbaHigh:
                c.Latch.LbaHigh = value;
                break;
            case RegDevice:
                c.Latch.Device = value;
                break;
        }
        // The task file is one set of registers for both devices: what is written reads back.
        for (int i = 0; i < 2; ++i) {
            Position& p = Positions[channel * 2 + i];
            if (!p.Present() || p.State != Phase::Idle) continue;
            uint8_t* field = reg == RegSectorCount ? &p.Registers.SectorCount
                             : reg == RegLbaLow    ? &p.Registers.LbaLow
                             : reg == RegLbaMid    ? &p.Registers.LbaMid
                             : reg == RegLbaHigh   ? &p.Registers.LbaHigh
                                                   : &p.Registers.Device;
            *field = value;
        }
    }

    void ReadData(int channel, uint8_t* dest, size_t bytes) {
        Position& p = Selected(channel);
        size_t moved = 0;
        if (p.Present()) {
            Settle(p, false);
            if (p.State == Phase::Presenting) {
                // Reads past the presented data get Floating bytes; once the last byte is read the
                // position goes Idle.
                moved = std::min(bytes, p.Data.size() - p.Offset);
                std::memcpy(dest, p.Data.data() + p.Offset, moved);
                p.Offset += moved;
                if (p.Offset >= p.Data.size()) p.State = Phase::Idle;
            }
        }
        // Whatever was not copied, including everything when nothing is presented, reads as
        // Floating.
        std::memset(dest + moved, Floating, bytes - moved);
    }

    void WriteData(int channel, const uint8_t* src, size_t bytes) {
        Position& p = Selected(channel);
        if (!p.Present() || p.State != Phase::Collecting) return;
        // Bytes beyond the buffer are dropped; the command launches as soon as the last byte
        // arrives.
        const size_t moved = std::min(bytes, p.Data.size() - p.Offset);
        std::memcpy(p.Data.data() + p.Offset, src, moved);
        p.Offset += moved;
        if (p.Offset >= p.Data.size()) Launch(p);
    }
};

SatBus::SatBus(std::array<SatDevice, 4> devices, uint32_t timeoutMs) : impl_(std::make_unique<Impl>()) {
    impl_->TimeoutMs = timeoutMs;
    // Device i goes to channel i / 2 with DEV i % 2.
    for (size_t i = 0; i < devices.size(); ++i) impl_->Positions[i].Device = std::move(devices[i]);
}

SatBus::~SatBus() = default;

uint8_t SatBus::In8(uint16_t port) {
    for (int channel = 0; channel < 2; ++channel) {
        // A control-port read is an alternate status read: the same Status, with the same settle
        // and short wait.
        if (port == ControlPort(channel)) return impl_->ReadRegister(channel, RegStatus);
        if (port >= Base(channel) && port <= Base(channel) + 7)
            return impl_->ReadRegister(channel, port - Base(channel));
    }
    return Floating;
}

void SatBus::Out8(uint16_t port, uint8_t value) {
    for (int channel = 0; channel < 2; ++channel) {
        if (port == ControlPort(channel)) return impl_->WriteControl(channel, value);
        if (port >= Base(channel) && port <= Base(channel) + 7)
            return impl_->WriteRegister(channel, port - Base(channel), value);
    }
}

void SatBus::InStr32(uint16_t port, uint32_t* dest, size_t dwords) {
    for (int channel = 0; channel < 2; ++channel)
        if (port == Base(channel))
            return impl_->ReadData(channel, reinterpret_cast<uint8_t*>(dest), dwords * 4);
    // A string read from any other port yields Floating bytes.
    std::memset(dest, Floating, dwords * 4);
}

void SatBus::OutStr32(uint16_t port, const uint32_t* src, size_t dwords) {
    for (int channel = 0; channel < 2; ++channel)
        if (port == Base(channel))
            return impl_->WriteData(channel, reinterpret_cast<const uint8_t*>(src), dwords * 4);
}

}  // namespace sat
