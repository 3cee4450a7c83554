/*
 * Simulates one IDE drive's register interface on a virtual clock. A host writes registers and
 * then an opcode, and the drive dispatches the opcode through a 256-entry table to a handler. Each
 * handler schedules its next step with Busy, and Sync runs that step once simulated time reaches
 * readyAt_. Data commands go through BeginDataIn or BeginDataOut, which offer or accept one
 * 512-byte block per DRQ phase; ReadData and WriteData copy dwords, and SectorMoved advances to
 * the next sector or to Complete. Every command ends in Finish, which sets status, error and
 * sense, writes a trace line and saves state_ (written sectors, log pages, reserved sectors)
 * through the store when it changed.
 */
#include "platform/sim/ide/SimDrive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ata/AtaDefs.h"
#include "ident/Family.h"
#include "ident/ModelTable.h"

namespace sim::ide {

using namespace ata;

namespace {

// Command table flags.
constexpr uint8_t FlagMaker = 0x01;   // the maker's own command: other suppliers' drives abort it
constexpr uint8_t FlagVendor = 0x02;  // refused until C1h gave the access key

// This is the status shown while a step is pending: BSY together with DRDY and DSC. Busy drops DSC
// from it under the NeverDsc quirk.
constexpr uint8_t StatusBusy = StatusBSY | StatusDRDY | StatusDSC;

// Finish stores one of these as sense_ for READ SENSE to report. SenseNone follows any success,
// and each failing path picks one of the others.
constexpr SenseCode SenseNone{0x00, 0x00, 0x00};
constexpr SenseCode SenseInvalidField{0x05, 0x24, 0x00};
constexpr SenseCode SenseOutOfRange{0x05, 0x21, 0x00};
constexpr SenseCode SenseRejected{0x0B, 0x00, 0x00};
constexpr SenseCode SenseUnrecoveredRead{0x03, 0x11, 0x00};

// Models starting with this text count as the maker's own. The constructor compares only its
// length, which is sizeof minus the terminating NUL.
constexpr char MakerPrefix[] = "TALVERO";

// SET FEATURES subcommands the drive knows: write cache, transfer mode, look-ahead, defaults.
constexpr uint8_t KnownFeatures[] = {0x02, 0x03, 0x05, 0x55, 0x66, 0x82, 0x85, 0xAA, 0xCC};

// Used as senseLocation_ when the config gives none. ReservedLocationMatches derives the expected
// reserved-area cylinder registers from these bytes.
constexpr std::array<uint8_t, 3> DefaultSenseLocation = {0x00, 0x01, 0x10};

}  // namespace

// Built once, on first use, by the lambda. An entry left empty (Run null) makes WriteCommand abort
// that opcode. Every opcode from 10h to 1Fh recalibrates, and every opcode from 70h to 7Fh seeks.
const std::array<SimDrive::Entry, 256>& SimDrive::Table() {
    static const std::array<Entry, 256> table = [] {
        std::array<Entry, 256> t{};
        for (int op = 0x10; op <= 0x1F; ++op) t[op] = {&SimDrive::DoRecalibrate, 0};
        t[0x20] = t[0x21] = {&SimDrive::DoReadSectors, 0};
        t[0x30] = t[0x31] = {&SimDrive::DoWriteSectors, 0};
        t[0x40] = t[0x41] = {&SimDrive::DoReadVerify, 0};
        for (int op = 0x70; op <= 0x7F; ++op) t[op] = {&SimDrive::DoSeek, 0};
        t[0x91] = {&SimDrive::DoInitParameters, 0};
        t[CmdSmart] = {&SimDrive::DoSmart, 0};
        t[CmdVendorEnable] = {&SimDrive::DoVendorEnable, FlagMaker};
        t[CmdReadLogPage] = {&SimDrive::DoReadLogPage, FlagMaker | FlagVendor};
        t[CmdWriteLogPage] = {&SimDrive::DoWriteLogPage, FlagMaker | FlagVendor};
        t[CmdReadBuffer] = {&SimDrive::DoReadBuffer, 0};
        t[CmdWriteBuffer] = {&SimDrive::DoWriteBuffer, 0};
        t[0xE7] = {&SimDrive::DoNoMedia, 0};  // FLUSH CACHE
        t[CmdIdentify] = {&SimDrive::DoIdentify, 0};
        t[CmdSetFeatures] = {&SimDrive::DoSetFeatures, 0};
        t[CmdReadSense] = {&SimDrive::DoReadSense, FlagMaker};
        t[CmdReadReserved] = {&SimDrive::DoReadReserved, FlagMaker | FlagVendor};
        t[CmdWriteReserved] = {&SimDrive::DoWriteReserved, FlagMaker | FlagVendor};
        return t;
    }();
    return table;
}

SimDrive::SimDrive(const DriveConfig& config, VirtualClock& clock, TraceWriter* trace, StateStore* store)
    : config_(config),
      clock_(clock),
      trace_(trace),
      store_(store),
      timing_(config.Sectors, config.ZeroTiming) {
    // The family of the supported-model row the model matches; other models: every other family.
    // Matched as the program sees it: the model text blank-padded to 40 characters.
    std::string shown = config_.Model.substr(0, 40);
    // substr cuts a longer model to 40 characters and resize blank-pads a shorter one, so both
    // compare as the padded 40-character text would.
    shown.resize(40, ' ');
    const ident::ModelEntry* row = ident::MatchModel(shown.c_str());
    // family_ is 0 when no supported-model row matches.
    family_ = row ? row->FamilyCode() : 0;
    maker_ = config_.Model.compare(0, sizeof MakerPrefix - 1, MakerPrefix) == 0;
    senseLocation_ = config_.SenseLocation.value_or(DefaultSenseLocation);
    accessKey_ = config_.AccessKey.value_or(DefaultAccessKey);
    attributes_ = config_.Attributes ? &*config_.Attributes : &HealthyAttributes();
    // Unreadable sectors are marked Curable, so they read again once written. Faulty ones keep
    // their configured key and ASC even after a write.
    for (uint32_t lba : config_.Unreadable) faults_.push_back({lba, SenseUnrecoveredRead, true});
    for (const FaultyConfig& f : config_.Faulty) faults_.push_back({f.Lba, {f.Key, f.Asc, 0}, false});
    // Sorted by LBA for FirstFault's lower_bound. The sort is stable, so at the same LBA an
    // unreadable entry stays ahead of a faulty one.
    std::stable_sort(faults_.begin(), faults_.end(),
                     [](const Fault& a, const Fault& b) { return a.Lba < b.Lba; });
    // Without a store the drive starts with empty state, and SaveState has nothing to do.
    if (store_) state_ = store_->Initial(config_.Slot);
    // Power-on: ready, with the diagnostic signature in the registers.
    status_ = ReadyStatus();
    error_ = 0x01;
    out_[RegSectorCount] = out_[RegSectorNumber] = 1;
    // in_ copies the signature so that register reads and the first command see the same values.
    in_ = out_;
}

SimDrive::~SimDrive() { SaveState(); }

bool SimDrive::SaveState() {
    // Having nothing changed, or no store, counts as success. After a failed save changed_ stays
    // set, so the next Finish tries again.
    if (!changed_ || !store_) return true;
    if (!store_->Save(config_, state_)) return false;
    changed_ = false;
    return true;
}

void SimDrive::SetQuirks(const DriveQuirks& quirks) {
    quirks_ = quirks;
    // While idle, a quirk change applies at once: DSC follows NeverDsc and a pending ERR is kept.
    // During a command, the next step or Finish applies it.
    if (!(status_ & (StatusBSY | StatusDRQ))) status_ = ReadyStatus() | (status_ & StatusERR);
}

uint8_t SimDrive::ReadyStatus() const { return quirks_.NeverDsc ? StatusDRDY : StatusDRDY | StatusDSC; }

// ---- time ----

void SimDrive::Busy(uint64_t us, Step next) {
    status_ = quirks_.NeverDsc ? (StatusBusy & ~StatusDSC) : StatusBusy;
    // at_ is the time of the step now running, not the wall time of the Sync call. Chained steps
    // therefore add up in simulated time even when Sync catches up late.
    readyAt_ = at_ + us;
    next_ = next;
}

void SimDrive::Sync() {
    if (!next_) return;
    uint64_t now = clock_.NowUs();
    // Runs every step that is due, in order. next_ is cleared before each call so a step can
    // schedule a successor. A successor already due, such as Busy(0, ...), runs in the same call.
    while (next_ && readyAt_ <= now) {
        at_ = readyAt_;
        Step step = next_;
        next_ = nullptr;
        (this->*step)();
    }
}

// ---- the shared steps around every command ----

void SimDrive::WriteCommand(uint8_t opcode) {
    // Catches up first, so a command that has already finished by now does not block this one.
    Sync();
    // A command written while hung, in reset, busy or during a transfer has no effect at all.
    if (hung_ || resetting_ || (status_ & (StatusBSY | StatusDRQ))) return;
    at_ = clock_.NowUs();
    opcode_ = opcode;
    // issued_ keeps the registers as the command received them, for the trace and the log records.
    // out_ starts as a copy, so registers a command leaves alone read back as written.
    issued_ = in_;
    out_ = in_;
    dataIn_ = false;
    moved_ = 0;
    extraDrq_ = false;
    if (quirks_.Answers) quirks_.Answers->Command(opcode, issued_);
    if (MatchesCommand(config_.Hang, opcode)) {
        // HangSeconds 0 hangs for good. ResetAsserted and ResetReleased return early while hung_,
        // so a reset does not end it.
        if (config_.HangSeconds == 0) {
            hung_ = true;
            status_ = StatusBusy;
            next_ = nullptr;
            return;
        }
        // A stall: busy far beyond a host's time-out, then the command ends aborted and the drive
        // takes commands again.
        pendingError_ = ErrorABRT;
        pendingSense_ = SenseRejected;
        // For example, HangSeconds 30 keeps the drive busy for 30,000,000 us, after which
        // FinishFailed ends the command with ABRT and SenseRejected.
        Busy(uint64_t{config_.HangSeconds} * 1000000, &SimDrive::FinishFailed);
        Sync();
        return;
    }
    const Entry& entry = Table()[opcode];
    // Configured rejections abort with SenseRejected. Opcodes with no handler, maker commands on
    // another maker's drive, and vendor commands before DoVendorEnable accepted the key all take a
    // plain Abort().
    if (MatchesCommand(config_.Reject, opcode))
        Abort(SenseRejected);
    else if (!entry.Run || ((entry.Flags & FlagMaker) && !maker_) ||
             ((entry.Flags & FlagVendor) && !vendorEnabled_))
        Abort();
    else
        (this->*entry.Run)();
    // ExtraBusyUs lengthens whatever step the handler scheduled. Sync then runs that step at once
    // if it is already due, as it is with zero timing and no extra busy time.
    readyAt_ += quirks_.ExtraBusyUs;
    Sync();
}

void SimDrive::Finish(uint8_t error, SenseCode sense) {
    next_ = nullptr;
    status_ = ReadyStatus() | (error ? StatusERR : 0);
    error_ = error;
    if (quirks_.Answers) {
        quirks_.Answers->Ending(opcode_, status_, error_, out_);
        status_ &= static_cast<uint8_t>(~(StatusBSY | StatusDRQ));
    }
    // READ SENSE leaves sense_ alone so it can report the previous command's failure. Any other
    // command clears sense_ on success.
    if (opcode_ != CmdReadSense) sense_ = error ? sense : SenseNone;
    // Only after a data-in command that moved at least one sector without error. The extra block
    // reads as zeros, and SectorMoved drops its DRQ without counting it.
    if (quirks_.ExtraDrq && dataIn_ && !error && moved_ > 0) {
        // One block too many: DRQ stays up until the host takes it.
        extraDrq_ = true;
        block_.fill(0);
        blockDword_ = 0;
        status_ |= StatusDRQ;
    }
    Trace();
    // Saves after each command that changed state, so the state file follows every write.
    if (changed_) SaveState();
}

void SimDrive::Fail(uint8_t error, SenseCode sense) {
    dataIn_ = false;
    pendingError_ = error;
    pendingSense_ = sense;
    Busy(timing_.Overhead(), &SimDrive::FinishFailed);
}

void SimDrive::FinishFailed() { Finish(pendingError_, pendingSense_); }

void SimDrive::FailMedia(uint32_t lba, const SenseCode& sense) {
    // The failing sector goes into the address registers, in LBA or CHS form according to the
    // command's mode.
    SetAddress(lba);
    Finish(ErrorUNC, sense);
}

void SimDrive::Trace() {
    if (!trace_) return;
    char fields[128];
    // fea is the register written at the error index (features). All register values come from
    // issued_, while st, err and xfer are the final ones.
    std::snprintf(
        fields, sizeof fields,
        "slot=%d cmd=%02X fea=%02X cnt=%02X sn=%02X cl=%02X ch=%02X dh=%02X st=%02X err=%02X xfer=%u",
        config_.Slot, opcode_, issued_[RegError], issued_[RegSectorCount], issued_[RegSectorNumber],
        issued_[RegCylinderLow], issued_[RegCylinderHigh], issued_[RegDeviceHead], status_, error_, moved_);
    trace_->Line(at_, fields);
}

bool SimDrive::MatchesCommand(const std::vector<CommandRef>& list, uint8_t opcode) const {
    for (const CommandRef& ref : list)
        if (ref.Opcode == opcode && (ref.Subcommand < 0 || ref.Subcommand == in_[RegError])) return true;
    return false;
}

// ---- register file ----

uint8_t SimDrive::ReadRegister(int reg) const { return reg == RegError ? error_ : out_[reg]; }

void SimDrive::WriteRegister(int reg, uint8_t value) {
    // Writes while BSY or DRQ is up are lost. Each write goes to in_, which the next command
    // reads, and to out_, which register reads return.
    if (status_ & (StatusBSY | StatusDRQ)) return;
    in_[reg] = value;
    out_[reg] = value;
}

// ---- reset ----

void SimDrive::ResetAsserted() {
    Sync();
    if (hung_) return;
    next_ = nullptr;  // a command cut short never finishes: no trace line
    resetting_ = true;
    extraDrq_ = false;
    // BSY stays up for as long as reset is asserted.
    status_ = StatusBusy;
}

void SimDrive::ResetReleased() {
    // A release without an assertion does nothing. Vendor access is withdrawn by every reset, so
    // C1h must be sent again.
    if (hung_ || !resetting_) return;
    resetting_ = false;
    vendorEnabled_ = false;
    at_ = clock_.NowUs();
    // With normal timing the drive stays busy for 40 ms, then ResetDone restores the ready
    // signature.
    Busy(timing_.Reset(), &SimDrive::ResetDone);
    Sync();
}

void SimDrive::ResetDone() {
    status_ = ReadyStatus();
    error_ = 0x01;  // diagnostic passed
    // Every register is cleared first; then count and sector number are set to 1 as the diagnostic
    // signature.
    out_ = {};
    out_[RegSectorCount] = out_[RegSectorNumber] = 1;
    in_ = out_;
}

// ---- transfers ----

void SimDrive::BeginDataIn(uint16_t sectors, SectorStep produce, uint64_t firstUs, uint64_t perSectorUs) {
    dataIn_ = true;
    sectorsLeft_ = sectors;
    index_ = 0;
    sectorStep_ = produce;
    perSectorUs_ = perSectorUs;
    // Quirk answers may alter blocks served from transfer_. Media reads (ProduceMedia) are never
    // offered to them.
    if (quirks_.Answers && produce == &SimDrive::ProduceBlock) quirks_.Answers->Data(opcode_, transfer_);
    // Under NoDataDrq the command completes after firstUs without ever raising DRQ, so the host
    // gets no data.
    if (quirks_.NoDataDrq) {
        Busy(firstUs, &SimDrive::Complete);
        return;
    }
    Busy(firstUs, &SimDrive::OfferSector);
}

void SimDrive::BeginDataOut(uint16_t sectors, SectorStep consume, uint64_t firstUs, uint64_t perSectorUs,
                            uint64_t commitUs) {
    dataIn_ = false;
    sectorsLeft_ = sectors;
    index_ = 0;
    sectorStep_ = consume;
    perSectorUs_ = perSectorUs;
    commitUs_ = commitUs;
    // The first DRQ rises after firstUs. The consume step runs only once a whole block has
    // arrived, in SectorMoved.
    Busy(firstUs, &SimDrive::AcceptSector);
}

void SimDrive::OfferSector() {
    // For data-in the producer fills block_ before DRQ rises.
    if (!(this->*sectorStep_)(index_)) return;  // the producer finished the command with an error
    blockDword_ = 0;
    status_ = ReadyStatus() | StatusDRQ;
}

void SimDrive::AcceptSector() {
    blockDword_ = 0;
    status_ = ReadyStatus() | StatusDRQ;
}

void SimDrive::ReadData(uint32_t* dest, size_t dwords) {
    Sync();
    while (dwords > 0) {
        if (!(status_ & StatusDRQ) || !dataIn_) {
            // The rest of the host's buffer is zero-filled.
            std::memset(dest, 0, dwords * 4);  // no DRQ: the access is ignored
            return;
        }
        // Copies only up to the end of the current block. Once a block completes, SectorMoved may
        // raise DRQ for the next one at once (zero per-sector time), and the loop goes on into it.
        // Otherwise status is busy and the remaining dwords read as zeros.
        size_t n = std::min(dwords, SectorDwords - blockDword_);
        std::memcpy(dest, block_.data() + 4 * blockDword_, n * 4);
        dest += n;
        dwords -= n;
        blockDword_ += n;
        if (blockDword_ == SectorDwords) SectorMoved();
    }
}

void SimDrive::WriteData(const uint32_t* src, size_t dwords) {
    Sync();
    while (dwords > 0) {
        // Without DRQ the rest of src is dropped.
        if (!(status_ & StatusDRQ) || dataIn_) return;  // no DRQ: the access is ignored
        size_t n = std::min(dwords, SectorDwords - blockDword_);
        std::memcpy(block_.data() + 4 * blockDword_, src, n * 4);
        src += n;
        dwords -= n;
        blockDword_ += n;
        if (blockDword_ == SectorDwords) SectorMoved();
    }
}

void SimDrive::SectorMoved() {
    status_ &= static_cast<uint8_t>(~StatusDRQ);
    // The surplus block from the ExtraDrq quirk is swallowed: it is neither counted nor passed to
    // a step.
    if (extraDrq_) {
        extraDrq_ = false;
        return;
    }
    // The next sector is timed from the moment the host finished this block.
    at_ = clock_.NowUs();
    ++moved_;
    // For data-out the consumer stores the block now. For data-in the producer already ran in
    // OfferSector.
    if (!dataIn_ && !(this->*sectorStep_)(index_)) return;
    ++index_;
    --sectorsLeft_;
    // After the last sector, data-in completes at once, while data-out waits commitUs_ for the
    // drive to write what it buffered.
    if (sectorsLeft_ > 0)
        Busy(perSectorUs_, dataIn_ ? &SimDrive::OfferSector : &SimDrive::AcceptSector);
    else if (dataIn_)
        Busy(0, &SimDrive::Complete);
    else
        Busy(commitUs_, &SimDrive::Complete);
    Sync();
}

// ---- addressing ----

bool SimDrive::Address(uint32_t& lba) const {
    uint8_t dh = in_[RegDeviceHead];
    // With the LBA bit (40h) set, the 28-bit address is the low nibble of device/head over
    // cylinder high, cylinder low and sector number.
    if (dh & 0x40) {
        lba = static_cast<uint32_t>(dh & 0x0F) << 24 | in_[RegCylinderHigh] << 16 | in_[RegCylinderLow] << 8 |
              in_[RegSectorNumber];
        return true;
    }
    Geometry g = DefaultGeometry(config_.Sectors);
    uint32_t cylinder = in_[RegCylinderHigh] << 8 | in_[RegCylinderLow];
    uint32_t head = dh & 0x0F, sector = in_[RegSectorNumber];
    if (sector == 0 || sector > g.SectorsPerTrack || head >= g.Heads) return false;
    // For example, with 16 heads and 63 sectors per track, cylinder 2, head 3, sector 5 gives
    // (2*16+3)*63+4 = 2209. The cylinder is not checked here; callers follow with InRange.
    lba = (cylinder * g.Heads + head) * g.SectorsPerTrack + sector - 1;
    return true;
}

void SimDrive::SetAddress(uint32_t lba) {
    uint8_t dh = in_[RegDeviceHead];
    if (dh & 0x40) {
        out_[RegSectorNumber] = static_cast<uint8_t>(lba);
        out_[RegCylinderLow] = static_cast<uint8_t>(lba >> 8);
        out_[RegCylinderHigh] = static_cast<uint8_t>(lba >> 16);
        out_[RegDeviceHead] = static_cast<uint8_t>((dh & 0xF0) | ((lba >> 24) & 0x0F));
        return;
    }
    Geometry g = DefaultGeometry(config_.Sectors);
    // The inverse of Address, so the registers name the sector the same way the command did.
    uint32_t cylinder = lba / (g.Heads * g.SectorsPerTrack);
    uint32_t rest = lba % (g.Heads * g.SectorsPerTrack);
    out_[RegSectorNumber] = static_cast<uint8_t>(rest % g.SectorsPerTrack + 1);
    out_[RegCylinderLow] = static_cast<uint8_t>(cylinder);
    out_[RegCylinderHigh] = static_cast<uint8_t>(cylinder >> 8);
    // Keeps the command's top nibble of device/head, the mode and drive-select bits.
    out_[RegDeviceHead] = static_cast<uint8_t>((dh & 0xF0) | (rest / g.SectorsPerTrack));
}

const SimDrive::Fault* SimDrive::FirstFault(uint32_t lba, uint32_t count) const {
    auto it = std::lower_bound(faults_.begin(), faults_.end(), lba,
                               [](const Fault& f, uint32_t value) { return f.Lba < value; });
    // lower_bound finds the first fault at or after lba. The unsigned difference then stops the
    // loop at lba+count.
    for (; it != faults_.end() && it->Lba - lba < count; ++it)
        if (!it->Curable || !state_.SectorData.count(it->Lba)) return &*it;
    return nullptr;
}

// ---- media commands ----

void SimDrive::DoRecalibrate() { Busy(timing_.Overhead() + timing_.Seek(0), &SimDrive::Complete); }

void SimDrive::DoInitParameters() { Busy(timing_.Overhead(), &SimDrive::Complete); }

void SimDrive::DoNoMedia() { Busy(timing_.Overhead(), &SimDrive::Complete); }

void SimDrive::DoReadVerify() {
    uint32_t lba;
    uint16_t count = CommandCount();
    if (!Address(lba) || !InRange(lba, count)) return OutOfRange();
    // Access is taken as of the end of the command overhead and moves the remembered head.
    uint64_t access = timing_.Access(lba, at_ + timing_.Overhead());
    if (const Fault* fault = FirstFault(lba, count)) {
        lba_ = fault->Lba;
        pendingSense_ = fault->Sense;
        // Verify stops at the fault. Media time covers the sectors up to and including it; for
        // example lba 100, count 10 and a fault at 103 charge 4 sectors.
        Busy(timing_.Overhead() + access + timing_.Media(lba, fault->Lba - lba + 1),
             &SimDrive::FinishMediaError);
        return;
    }
    Busy(timing_.Overhead() + access + timing_.Media(lba, count), &SimDrive::Complete);
}

void SimDrive::FinishMediaError() { FailMedia(lba_, pendingSense_); }

// ID not found: the address is not on the drive.
void SimDrive::OutOfRange() { Fail(ErrorIDNF, SenseOutOfRange); }

void SimDrive::DoSeek() {
    uint32_t lba;
    if (!Address(lba) || !InRange(lba, 1)) return OutOfRange();
    Busy(timing_.Overhead() + timing_.Seek(lba), &SimDrive::Complete);
}

void SimDrive::DoReadSectors() {
    uint32_t lba;
    uint16_t count = CommandCount();
    if (!Address(lba) || !InRange(lba, count)) return OutOfRange();
    lba_ = lba;
    const uint64_t access = timing_.Access(lba, at_ + timing_.Overhead());
    // Media leaves the heads after the range. perSector is the integer average over the range, and
    // the first sector also carries the overhead and the access time.
    const uint64_t perSector = timing_.Media(lba, count) / count;  // the heads end after the range
    BeginDataIn(count, &SimDrive::ProduceMedia, timing_.Overhead() + access + perSector, perSector);
}

bool SimDrive::ProduceMedia(uint16_t index) {
    uint32_t lba = lba_ + index;
    // Checked as each sector is produced, so the sectors before a bad one are transferred. The
    // command then ends with the bad sector's address.
    if (const Fault* fault = FirstFault(lba, 1)) {
        FailMedia(lba, fault->Sense);
        return false;
    }
    auto written = state_.SectorData.find(lba);
    if (written != state_.SectorData.end()) {
        block_ = written->second;
    } else {
        // A sector never written here: a pattern that tells sectors apart.
        for (uint32_t i = 0; i < SectorDwords; ++i) {
            // The word depends only on lba and the dword index, so rereading an unwritten sector
            // returns the same bytes.
            uint32_t word = (lba + 1) * 0x9E3779B1u ^ i * 0x85EBCA77u;
            std::memcpy(block_.data() + 4 * i, &word, 4);
        }
    }
    // The address registers follow the last sector produced.
    SetAddress(lba);
    return true;
}

void SimDrive::DoWriteSectors() {
    uint32_t lba;
    uint16_t count = CommandCount();
    if (!Address(lba) || !InRange(lba, count)) return OutOfRange();
    lba_ = lba;
    // The drive takes the data into its buffer, then seeks and writes.
    const uint64_t access = timing_.Access(lba, at_ + timing_.Overhead());
    // The data is taken at buffer speed with no per-sector delay. Seek, rotation and media time
    // are charged once, after the last block, as the commit time.
    BeginDataOut(count, &SimDrive::ConsumeMedia, timing_.Overhead(), 0, access + timing_.Media(lba, count));
}

bool SimDrive::ConsumeMedia(uint16_t index) {
    uint32_t lba = lba_ + index;
    // The last write wins in SectorData, while WrittenLbas keeps every write, repeats included.
    // Writing a sector also cures an Unreadable fault on it.
    state_.SectorData[lba] = block_;
    state_.WrittenLbas.push_back(lba);
    changed_ = true;
    SetAddress(lba);
    return true;
}

// ---- identification, buffer, features ----

void SimDrive::DoIdentify() {
    // transfer_ is what ProduceBlock serves, 512 bytes per sector index.
    transfer_.assign(512, 0);
    Sector identify = BuildIdentify(config_);
    std::copy(identify.begin(), identify.end(), transfer_.begin());
    BeginDataIn(1, &SimDrive::ProduceBlock, timing_.Overhead(), 0);
}

bool SimDrive::ProduceBlock(uint16_t index) {
    std::memcpy(block_.data(), transfer_.data() + 512 * index, 512);
    return true;
}

bool SimDrive::ConsumeBlock(uint16_t index) {
    std::memcpy(transfer_.data() + 512 * index, block_.data(), 512);
    // storeStep_ is set by the command before BeginDataOut and runs once, when the last block has
    // arrived.
    if (sectorsLeft_ == 1) (this->*storeStep_)();  // the last sector: the block is complete
    return true;
}

void SimDrive::DoWriteBuffer() {
    transfer_.assign(512, 0);
    storeStep_ = &SimDrive::StoreBuffer;
    BeginDataOut(1, &SimDrive::ConsumeBlock, timing_.Overhead(), 0, 0);
}

void SimDrive::StoreBuffer() { std::memcpy(buffer_.data(), transfer_.data(), 512); }

void SimDrive::DoReadBuffer() {
    transfer_.assign(512, 0);
    // BufferShifted serves the buffer rotated by one byte: byte 1 comes first and byte 0 last.
    if (config_.BufferShifted)
        std::rotate_copy(buffer_.begin(), buffer_.begin() + 1, buffer_.end(), transfer_.begin());
    else
        std::copy(buffer_.begin(), buffer_.end(), transfer_.begin());
    BeginDataIn(1, &SimDrive::ProduceBlock, timing_.Overhead(), 0);
}

void SimDrive::DoSetFeatures() {
    // The subcommand sits in the features register; anything outside KnownFeatures aborts with an
    // invalid-field sense.
    if (std::find(std::begin(KnownFeatures), std::end(KnownFeatures), in_[RegError]) ==
        std::end(KnownFeatures))
        return Abort(SenseInvalidField);
    Busy(timing_.Overhead(), &SimDrive::Complete);
}

// ---- SMART ----

void SimDrive::DoSmart() {
    const uint8_t sub = in_[RegError];
    // In Unsupported mode, or without the SMART signature in the cylinder registers, every
    // subcommand aborts.
    if (config_.Smart == SmartMode::Unsupported || in_[RegCylinderLow] != SmartCylLow ||
        in_[RegCylinderHigh] != SmartCylHigh)
        return Abort();
    // While SMART is disabled, only ENABLE OPERATIONS is accepted.
    if (!smartEnabled_ && sub != SmartEnable) return Abort();
    switch (sub) {
        case SmartEnable:
            smartEnabled_ = true;
            return Busy(timing_.Overhead(), &SimDrive::Complete);
        case 0xD9:  // DISABLE OPERATIONS
            smartEnabled_ = false;
            return Busy(timing_.Overhead(), &SimDrive::Complete);
        case SmartReturnStatus:
            // Otherwise the cylinder registers keep the values the host wrote, because out_
            // started as a copy of in_.
            if (config_.Smart == SmartMode::Exceeded) {
                out_[RegCylinderLow] = SmartExceededCylLow;
                out_[RegCylinderHigh] = SmartExceededCylHigh;
            }
            return Busy(timing_.Overhead(), &SimDrive::Complete);
        case SmartReadData:
        case SmartReadThresholds: {
            // Both reads also require the count and sector-number values named by these constants.
            if (in_[RegSectorCount] != SmartVendorSectorCount ||
                in_[RegSectorNumber] != SmartVendorSectorNumber)
                return Abort(SenseInvalidField);
            Sector data =
                sub == SmartReadData ? BuildSmartData(*attributes_) : BuildSmartThresholds(*attributes_);
            transfer_.assign(data.begin(), data.end());
            return BeginDataIn(1, &SimDrive::ProduceBlock, timing_.Vendor(), 0);
        }
        default:
            return Abort(SenseInvalidField);
    }
}

// ---- the maker's vendor commands ----

void SimDrive::DoVendorEnable() {
    // The key is the five registers in this order, compared with accessKey_ as a whole.
    std::array<uint8_t, 5> key = {in_[RegError], in_[RegSectorCount], in_[RegSectorNumber],
                                  in_[RegCylinderLow], in_[RegCylinderHigh]};
    // A wrong key also withdraws access granted earlier.
    vendorEnabled_ = key == accessKey_;
    if (!vendorEnabled_) return Abort(SenseInvalidField);
    Busy(timing_.Overhead(), &SimDrive::Complete);
}

void SimDrive::DoReadLogPage() {
    const uint8_t page = in_[RegError];
    const ident::FamilyTraits& traits = ident::TraitsOf(family_);
    if (page == LogPageErrors || page == LogPageErrorsSecond) {
        ErrorLogLayout layout = ErrorLogLayoutOf(family_);
        // A Stride of 0 means this family has no error-log layout, so the page is refused.
        if (layout.Stride == 0) return Abort(SenseInvalidField);
        transfer_ = BuildErrorLogPage(page == LogPageErrors ? config_.Log31 : config_.Log32, layout);
        return BeginDataIn(8, &SimDrive::ProduceBlock, timing_.Vendor(), 0);
    }
    if (page == LogPageTestLog && traits.LogPageRecord) {
        auto stored = state_.LogPages.find(page);
        // A page never written reads as zeros. resize pads a shorter stored page to the two blocks
        // served.
        transfer_ = stored != state_.LogPages.end() ? stored->second : std::vector<uint8_t>(1024, 0);
        transfer_.resize(1024, 0);
        // Flips one bit in the copy served; the stored page is unchanged.
        if (config_.LogReadbackCorrupt) transfer_[100] ^= 0x01;
        return BeginDataIn(2, &SimDrive::ProduceBlock, timing_.Vendor(), 0);
    }
    Abort(SenseInvalidField);
}

void SimDrive::DoWriteLogPage() {
    if (in_[RegError] != LogPageTestLog || !ident::TraitsOf(family_).LogPageRecord)
        return Abort(SenseInvalidField);
    transfer_.assign(1024, 0);
    storeStep_ = &SimDrive::StoreLogPage;
    // The commit charges vendor time plus one revolution after the two blocks arrive.
    BeginDataOut(2, &SimDrive::ConsumeBlock, timing_.Overhead(), 0, timing_.Vendor() + timing_.Revolution());
}

void SimDrive::StoreLogPage() {
    state_.LogPages[LogPageTestLog] = transfer_;
    // The record takes its registers from issued_, as the command received them.
    state_.TestLogs.push_back({false, issued_[RegCylinderLow], issued_[RegCylinderHigh],
                               issued_[RegDeviceHead], issued_[RegSectorCount], transfer_});
    changed_ = true;
}

void SimDrive::DoReadSense() {
    Sector sense = BuildSense(family_, sense_, senseLocation_);
    transfer_.assign(sense.begin(), sense.end());
    BeginDataIn(1, &SimDrive::ProduceBlock, timing_.Overhead(), 0);
}

// Where this drive keeps its reserved-area log, as its family addresses it.
bool SimDrive::ReservedLocationMatches() const {
    const ident::FamilyTraits& traits = ident::TraitsOf(family_);
    if (traits.LogPageRecord) return false;
    // From the host's device/head only the drive-select bit is kept; everything else must equal
    // the family's base.
    const uint8_t device = in_[RegDeviceHead] & DeviceHeadDev;
    const bool modelH = config_.Model.size() > 16 && config_.Model[16] == 'H';
    // These defaults serve FromSense1918: cylinder low is sense location byte 1 plus 3, and
    // cylinder high is byte 0.
    uint8_t cl = static_cast<uint8_t>(senseLocation_[1] + 3), ch = senseLocation_[0];
    uint8_t base = traits.DeviceHeadBase, count = traits.ReservedSectorCount;
    if (traits.Location == ident::ReservedLocation::FixedByModelH && !modelH)
        base = traits.OtherDeviceHeadBase;
    switch (traits.Location) {
        case ident::ReservedLocation::FromSense2019:
            cl = static_cast<uint8_t>(senseLocation_[2] + 3);
            ch = senseLocation_[1];
            break;
        case ident::ReservedLocation::FromSense1918:
            break;
        case ident::ReservedLocation::FixedByModelH: {
            uint8_t fixed = modelH ? traits.HCylinderLow : traits.OtherCylinderLow;
            // A fixed cylinder of 0 keeps the values derived from the sense location.
            if (fixed) {
                cl = fixed;
                ch = 0;
            }
            break;
        }
    }
    // All five registers must match exactly, and the sector number must be 0.
    return in_[RegCylinderLow] == cl && in_[RegCylinderHigh] == ch && in_[RegSectorCount] == count &&
           in_[RegDeviceHead] == (base | device) && in_[RegSectorNumber] == 0;
}

void SimDrive::DoWriteReserved() {
    if (!ReservedLocationMatches()) return Abort(SenseOutOfRange);
    transfer_.assign(512, 0);
    storeStep_ = &SimDrive::StoreReserved;
    BeginDataOut(1, &SimDrive::ConsumeBlock, timing_.Overhead(), 0, timing_.Vendor() + timing_.Revolution());
}

void SimDrive::StoreReserved() {
    Sector data;
    std::memcpy(data.data(), transfer_.data(), 512);
    // The key comes from issued_. DoReadReserved builds the same key from in_, which equals
    // issued_ while its command starts.
    uint32_t key = DriveState::ReservedKey(issued_[RegCylinderLow], issued_[RegCylinderHigh],
                                           issued_[RegDeviceHead], issued_[RegSectorCount]);
    state_.ReservedSectors[key] = data;
    state_.TestLogs.push_back({true, issued_[RegCylinderLow], issued_[RegCylinderHigh],
                               issued_[RegDeviceHead], issued_[RegSectorCount], transfer_});
    changed_ = true;
}

void SimDrive::DoReadReserved() {
    if (!ReservedLocationMatches()) return Abort(SenseOutOfRange);
    transfer_.assign(512, 0);
    // A reserved sector never written reads as 512 zeros.
    auto stored = state_.ReservedSectors.find(DriveState::ReservedKey(
        in_[RegCylinderLow], in_[RegCylinderHigh], in_[RegDeviceHead], in_[RegSectorCount]));
    if (stored != state_.ReservedSectors.end())
        std::copy(stored->second.begin(), stored->second.end(), transfer_.begin());
    BeginDataIn(1, &SimDrive::ProduceBlock, timing_.Vendor(), 0);
}

}  // namespace sim::ide
