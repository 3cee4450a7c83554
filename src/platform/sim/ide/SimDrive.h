// One simulated ATA drive at register level: its register file, the command table, data transfers
// one sector per DRQ, the faults of its bay table, vendor data laid out by its family, virtual-time
// durations, the trace line of every command and what it keeps in the state directory.
//
// Time: a command sets BSY and names the step that follows when its time is up ("start a transfer
// of N sectors, then continue with F"); the channel calls Sync() on every port access, which runs
// the steps that are due at the current simulated time.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/Bay.h"
#include "platform/sim/SimIde.h"
#include "platform/sim/StateStore.h"
#include "platform/sim/Trace.h"
#include "platform/sim/VirtualClock.h"
#include "platform/sim/ide/DriveData.h"
#include "platform/sim/ide/DriveState.h"
#include "platform/sim/ide/DriveTiming.h"

namespace sim::ide {

class SimDrive {
public:
    // Register offsets from the data port (1 Error/Features .. 6 Device/Head).
    enum Register : int {
        RegError = 1,
        RegSectorCount,
        RegSectorNumber,
        RegCylinderLow,
        RegCylinderHigh,
        RegDeviceHead
    };

    // `trace` null: no trace lines. `store` null: nothing outlives the run.
    SimDrive(const DriveConfig& config, VirtualClock& clock, TraceWriter* trace, StateStore* store);
    ~SimDrive();

    // Runs what is due by now.
    void Sync();
    uint8_t Status() const { return status_; }
    // Busy with a known end (a command or reset running), or busy for good (hung).
    bool Busy() const { return status_ & 0x80; }
    bool BusyEndKnown() const { return next_ != nullptr; }
    uint64_t ReadyAt() const { return readyAt_; }

    uint8_t ReadRegister(int reg) const;
    void WriteRegister(int reg, uint8_t value);
    void WriteCommand(uint8_t opcode);
    void ReadData(uint32_t* dest, size_t dwords);
    void WriteData(const uint32_t* src, size_t dwords);
    void ResetAsserted();
    void ResetReleased();

    void SetQuirks(const DriveQuirks& quirks);
    const DriveConfig& Config() const { return config_; }
    const DriveState& State() const { return state_; }
    DriveIdentity Identity() const { return {config_.Model, config_.Serial, config_.Sectors}; }
    uint16_t FamilyCode() const { return family_; }
    bool VendorEnabled() const { return vendorEnabled_; }
    // Writes the state file if the drive was written to since it was last kept (done after every
    // command that changed it); false when it could not be written.
    bool SaveState();

    using Handler = void (SimDrive::*)();
    using Step = void (SimDrive::*)();
    using SectorStep = bool (SimDrive::*)(uint16_t index);

private:
    // Command table.
    struct Entry {
        Handler Run = nullptr;
        uint8_t Flags = 0;
    };
    static const std::array<Entry, 256>& Table();

    // Shared before/after steps.
    void Busy(uint64_t us, Step next);
    void Finish(uint8_t error, SenseCode sense = {});
    void Complete() { Finish(0); }
    // Fails the command after the command overhead.
    void Fail(uint8_t error, SenseCode sense);
    void Abort(SenseCode sense = {0x05, 0x20, 0x00}) { Fail(quirks_.AbortError, sense); }
    void OutOfRange();
    void FinishFailed();
    void FinishMediaError();
    void FailMedia(uint32_t lba, const SenseCode& sense);
    void ResetDone();
    void Trace();
    uint8_t ReadyStatus() const;

    // Transfers.
    void BeginDataIn(uint16_t sectors, SectorStep produce, uint64_t firstUs, uint64_t perSectorUs);
    void BeginDataOut(uint16_t sectors, SectorStep consume, uint64_t firstUs, uint64_t perSectorUs,
                      uint64_t commitUs);
    void OfferSector();
    void AcceptSector();
    void SectorMoved();

    // Addressing.
    bool Address(uint32_t& lba) const;  // the command's start LBA; false for an invalid CHS address
    void SetAddress(uint32_t lba);
    uint16_t CommandCount() const { return in_[RegSectorCount] ? in_[RegSectorCount] : 256; }
    bool InRange(uint32_t lba, uint32_t count) const {
        return lba < config_.Sectors && count <= config_.Sectors - lba;
    }
    struct Fault {
        uint32_t Lba;
        SenseCode Sense;
        bool Curable;
    };
    const Fault* FirstFault(uint32_t lba, uint32_t count) const;
    bool MatchesCommand(const std::vector<CommandRef>& list, uint8_t opcode) const;
    bool ReservedLocationMatches() const;

    // Commands.
    void DoRecalibrate();
    void DoReadSectors();
    void DoWriteSectors();
    void DoReadVerify();
    void DoSeek();
    void DoInitParameters();
    void DoSmart();
    void DoVendorEnable();
    void DoReadLogPage();
    void DoWriteLogPage();
    void DoReadBuffer();
    void DoWriteBuffer();
    void DoIdentify();
    void DoSetFeatures();
    void DoReadSense();
    void DoReadReserved();
    void DoWriteReserved();
    void DoNoMedia();

    // Sector producers (data-in) and consumers (data-out).
    bool ProduceMedia(uint16_t index);
    bool ProduceBlock(uint16_t index);  // from transfer_, sector `index`
    bool ConsumeMedia(uint16_t index);
    bool ConsumeBlock(uint16_t index);  // into transfer_
    void StoreBuffer();
    void StoreLogPage();
    void StoreReserved();

    DriveConfig config_;
    VirtualClock& clock_;
    TraceWriter* trace_;
    StateStore* store_;
    DriveState state_;
    DriveTiming timing_;
    DriveQuirks quirks_;
    std::vector<Fault> faults_;  // sorted by LBA
    uint16_t family_ = 0;
    bool maker_ = false;
    std::array<uint8_t, 3> senseLocation_{};
    std::array<uint8_t, 5> accessKey_{};
    const std::vector<AttributeConfig>* attributes_;

    // Register file: what the host wrote (in_) and what the drive shows (out_), indexed by Register.
    std::array<uint8_t, 7> in_{};
    std::array<uint8_t, 7> out_{};
    uint8_t status_ = 0;
    uint8_t error_ = 0;
    bool hung_ = false;
    bool resetting_ = false;

    // The running command.
    uint8_t opcode_ = 0;
    std::array<uint8_t, 7> issued_{};  // registers as received, for the trace
    uint64_t at_ = 0;                  // simulated time of the drive's current step
    uint64_t readyAt_ = 0;
    Step next_ = nullptr;
    uint32_t lba_ = 0;
    uint16_t sectorsLeft_ = 0, index_ = 0;
    uint32_t moved_ = 0;
    uint64_t perSectorUs_ = 0, commitUs_ = 0;
    SectorStep sectorStep_ = nullptr;
    Step storeStep_ = nullptr;  // what a complete data-out block is for
    uint8_t pendingError_ = 0;
    SenseCode pendingSense_;
    bool dataIn_ = false;
    bool extraDrq_ = false;
    bool changed_ = false;
    Sector block_{};
    size_t blockDword_ = 0;
    std::vector<uint8_t> transfer_;  // multi-sector blocks: log pages

    // Kept while powered.
    SenseCode sense_;
    bool vendorEnabled_ = false;
    bool smartEnabled_ = true;
    Sector buffer_{};
};

}  // namespace sim::ide
