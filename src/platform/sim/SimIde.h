// The simulated PC's two legacy IDE channels with their register-level drives: the PortIo that
// CAta talks to when ZELK runs on a bay.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/Pc.h"
#include "platform/sim/Bay.h"
#include "platform/sim/VirtualClock.h"

namespace sim {

// Answers of a drive rewritten from outside, for fuzzing what the program makes of drive data. Each
// hook gets what the drive would answer and may change it. Registers are indexed as on the channel:
// 1 Error/Features .. 6 Device/Head.
class DriveAnswers {
public:
    virtual ~DriveAnswers() = default;
    // A command as the drive received it, before the drive acts on it.
    virtual void Command(uint8_t opcode, const std::array<uint8_t, 7>& registers) = 0;
    // The data block of a data-in command other than a media read (IDENTIFY, SMART data and
    // thresholds, vendor log pages and sense data, the buffer, the reserved area).
    virtual void Data(uint8_t opcode, std::span<uint8_t> block) = 0;
    // The end of a command: Status (BSY and DRQ stay the drive's), Error and the registers shown.
    virtual void Ending(uint8_t opcode, uint8_t& status, uint8_t& error,
                        std::array<uint8_t, 7>& registers) = 0;
};

// Misbehaviour no bay file asks for, for the protocol tests of the program.
struct DriveQuirks {
    bool NeverDsc = false;      // DSC is never set in Status
    bool NoDataDrq = false;     // data-in commands complete without ever asserting DRQ
    bool ExtraDrq = false;      // DRQ stays asserted for one more sector after the last one
    uint64_t ExtraBusyUs = 0;   // every command stays busy this much longer before it ends
    uint8_t AbortError = 0x04;  // Error register of an aborted command
    DriveAnswers* Answers = nullptr;
};

// Port costs in pace "instant" (simulated time spent per access, so polling takes time): 1 us per
// register access, 240 ns per double word on the data port. A status read that finds a drive busy
// with a known end moves the clock towards that end, by one BIOS tick at most; status reads that
// keep finding the same value (a hung drive, a floating bus, a drive that never becomes ready) cost
// more each time, from 1 us doubling up to 1 ms, so a poll loop reaches a 60-second limit after
// some 60,000 reads.
class StateStore;

class SimIde : public platform::PortIo {
public:
    // Drives from the bay; `tracePath` empty: no trace. `store` (the bay's state directory, open for
    // this run) null: nothing outlives the run.
    SimIde(VirtualClock& clock, const BayConfig& bay, const std::string& tracePath,
           StateStore* store = nullptr);
    ~SimIde() override;

    uint8_t In8(uint16_t port) override;
    void Out8(uint16_t port, uint8_t value) override;
    void InStr32(uint16_t port, uint32_t* dest, size_t dwords) override;
    void OutStr32(uint16_t port, const uint32_t* src, size_t dwords) override;

    // Writes what the drives keep to the state directory where a drive was written to since it was
    // last kept (also done after each command that changed it, and by the destructor). False when a
    // drive's state could not be written (the store says why).
    bool SaveState();

    // Test hooks.
    void SetQuirks(int slot, const DriveQuirks& quirks);
    bool HasDrive(int slot) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// `zelkbay dump`: what the bay's drives keep in its state directory, as JSON
// ({"drives": [{"slot": n, "written_lbas": [...], "test_logs": [...]}, ...]}). False with `error` (one
// line) when a drive's file cannot be read.
bool DumpStateJson(const BayConfig& bay, std::string& json, std::string& error);

}  // namespace sim
