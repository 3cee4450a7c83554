// CAta: the command protocols step by step, the status waits and the failure record.
//
// Port numbers are the primary channel's minus the port offset (00h primary, 80h secondary).
// Time-outs count BIOS ticks from the monotonic tick counter, so a wait across midnight still ends
// at its limit. A wait times out only when the status read after the limit has passed still shows
// the drive not ready: the limit is taken before each status read and judged after it. A process
// stopped past the limit (Ctrl-Z, SIGSTOP) thus finds a drive that finished meanwhile ready,
// instead of failing it; a drive that became ready in the last pass counts as ready. The settle delays after
// device selection and with SRST are timed (400 ns, 5 us).
//
// One guard beyond the plain protocol: a data transfer whose length does not fit the buffer it
// moves through (Sector Count 0 means 256 sectors, 128 KiB) is refused before the command goes to
// the drive, as DataOverrun, instead of running past the end of the buffer. And every transfer starts
// with one sector per DRQ block, so a transfer that failed after clamping the block to zero sectors
// cannot leave the next one counting nothing forever. AllocBuffers called again replaces the
// buffers rather than leaking them.
#include "ata/Ata.h"

#include <cstdlib>
#include <cstring>

#include "ata/AccessKey.h"
#include "platform/Pc.h"

using namespace ata;

namespace {

platform::PortIo& Ports() { return *platform::Pc().Ports; }
platform::BiosClock& Clock() { return *platform::Pc().Clock; }

uint16_t Port(uint16_t primary, uint8_t portOffset) { return static_cast<uint16_t>(primary - portOffset); }

constexpr uint32_t SettleAfterSelectNs = 400;
constexpr uint32_t SoftResetPulseNs = 5000;

// Texts of the failure kinds; DeviceError takes its text from the Error register instead.
const char* KindText(AtaErrorKind kind) {
    switch (kind) {
        case DrqTimeout:
            return "DRQ Assert Timeout";
        case BusyTimeout:
            return "BSY Clear Timeout";
        case NotReady:
            return "Device Not Ready";
        case DataUnderrun:
            return "Data Underrun";
        case DataOverrun:
            return "Data Overrun";
        case DmaOverrun:
            return "DMA Data Overrun";
        case RecoveredError:
            return "Recovered Error";
        default:
            return "";
    }
}

struct ErrorRegisterText {
    uint8_t Value;
    const char* Text;
};
constexpr ErrorRegisterText ErrorRegisterTexts[] = {
    {ErrorAMNF, "Addr Mark Not Found"}, {ErrorTK0NF, "Track 0 Not Found"}, {ErrorABRT, "Aborted Command"},
    {ErrorIDNF, "ID Not Found"},        {ErrorUNC, "Uncorrectable Error"}, {ErrorBBK, "CRC Error Occured"},
};

const char* DeviceErrorText(uint8_t error) {
    for (const auto& row : ErrorRegisterTexts)
        if (row.Value == error) return row.Text;
    return "Unknown Error";
}

// True while the limit has not been passed: more than `limit` seconds must have elapsed.
bool WithinLimit(uint16_t limit, uint64_t startTicks) {
    if (limit == 0) return true;
    double elapsed =
        static_cast<double>(Clock().MonotonicTicks() - startTicks) / platform::BiosClock::TicksPerSecond;
    return !(limit < elapsed);
}

}  // namespace

CAta::CAta() { ata::AccessKey(); }

CAta::~CAta() {
    if (BuffersAllocated) FreeBuffers();
}

void CAta::LoadTaskFile(uint8_t features, uint8_t sectorCount, uint8_t sectorNumber, uint8_t cylinderLow,
                        uint8_t cylinderHigh, uint8_t deviceHead, uint8_t command) {
    TaskFile.Features = features;
    TaskFile.SectorCount = sectorCount;
    TaskFile.SectorNumber = sectorNumber;
    TaskFile.CylinderLow = cylinderLow;
    TaskFile.CylinderHigh = cylinderHigh;
    TaskFile.DeviceHead = deviceHead;
    TaskFile.Command = command;
}

uint16_t CAta::TransferSectors(bool dataIn) const {
    if (UseSectorOverride == 1) return SectorOverride;
    if (TaskFile.Command == CmdSmart || (dataIn && TaskFile.Command == CmdIdentify)) return 1;
    return TaskFile.SectorCount == 0 ? 256 : TaskFile.SectorCount;
}

bool CAta::Execute(bool secondary, AtaProtocol protocol) {
    uint8_t portOffset = secondary ? SecondaryOffset : 0;
    if (protocol == PioIn || protocol == PioOut) {
        const uint8_t* buffer = protocol == PioIn ? ReadBuffer : WriteBuffer;
        uint32_t size = protocol == PioIn ? ReadBufferSize : WriteBufferSize;
        if (!buffer || static_cast<uint32_t>(TransferSectors(protocol == PioIn)) * SectorBytes > size) {
            ErrorKind = 0;
            std::memset(ErrorText, 0, sizeof ErrorText);
            return RecordError(portOffset, DataOverrun);
        }
    }
    if (!IssueCommand(portOffset)) return false;
    switch (protocol) {
        case NonData:
            return FinishNonData(portOffset);
        case PioIn:
            return TransferIn(portOffset);
        case PioOut:
            return TransferOut(portOffset);
    }
    return false;
}

bool CAta::IssueCommand(uint8_t portOffset) {
    ErrorKind = 0;
    std::memset(ErrorText, 0, sizeof ErrorText);
    if (!WaitNotBusy(portOffset)) return RecordError(portOffset, BusyTimeout);
    platform::PortIo& io = Ports();
    io.Out8(Port(PortDeviceHead, portOffset), TaskFile.DeviceHead);
    Clock().DelayNs(SettleAfterSelectNs);
    if (!WaitReady(portOffset)) return RecordError(portOffset, NotReady);
    io.Out8(Port(PortFeatures, portOffset), TaskFile.Features);
    io.Out8(Port(PortSectorCount, portOffset), TaskFile.SectorCount);
    io.Out8(Port(PortSectorNumber, portOffset), TaskFile.SectorNumber);
    io.Out8(Port(PortCylinderLow, portOffset), TaskFile.CylinderLow);
    io.Out8(Port(PortCylinderHigh, portOffset), TaskFile.CylinderHigh);
    io.Out8(Port(PortDeviceHead, portOffset), TaskFile.DeviceHead);
    io.Out8(Port(PortCommand, portOffset), TaskFile.Command);
    return true;
}

bool CAta::TransferIn(uint8_t portOffset) {
    platform::PortIo& io = Ports();
    const uint16_t status = Port(PortStatus, portOffset), data = Port(PortData, portOffset);
    uint32_t p = 0;
    BlockSectors = 1;
    SectorsLeft = TransferSectors(true);
    if (!WaitNotBusy(portOffset)) return RecordError(portOffset, BusyTimeout);
    for (;;) {
        Registers.Status = io.In8(status);
        if (Registers.Status & StatusDRQ) {
            if (SectorsLeft < BlockSectors) BlockSectors = static_cast<uint8_t>(SectorsLeft);
            io.InStr32(data, reinterpret_cast<uint32_t*>(ReadBuffer + p), SectorDwords * BlockSectors);
            p += SectorBytes * BlockSectors;
        }
        if (io.In8(status) & StatusERR) return RecordError(portOffset, DeviceError);
        SectorsLeft = SectorsLeft > BlockSectors ? SectorsLeft - BlockSectors : 0;
        if (!WaitNotBusy(portOffset)) return RecordError(portOffset, BusyTimeout);
        if (SectorsLeft == 0) break;
    }
    if (Registers.AltStatus & StatusDRQ) return RecordError(portOffset, DataOverrun);
    BlockSectors = 1;
    ReadRegisters(portOffset);
    return true;
}

bool CAta::TransferOut(uint8_t portOffset) {
    platform::PortIo& io = Ports();
    const uint16_t status = Port(PortStatus, portOffset), data = Port(PortData, portOffset);
    uint32_t p = 0;
    BlockSectors = 1;
    SectorsLeft = TransferSectors(false);
    for (;;) {
        if (!WaitNotBusy(portOffset)) return RecordError(portOffset, BusyTimeout);
        if (io.In8(status) & StatusERR) return RecordError(portOffset, DeviceError);
        if (io.In8(status) & StatusDRQ) {
            if (SectorsLeft < BlockSectors) BlockSectors = static_cast<uint8_t>(SectorsLeft);
            io.OutStr32(data, reinterpret_cast<const uint32_t*>(WriteBuffer + p),
                        SectorDwords * BlockSectors);
            p += SectorBytes * BlockSectors;
        }
        if (io.In8(status) & StatusERR) return RecordError(portOffset, DeviceError);
        if (!WaitNotBusy(portOffset)) return RecordError(portOffset, BusyTimeout);
        Registers.AltStatus = io.In8(Port(PortAltStatus, portOffset));
        if (Registers.AltStatus & StatusERR) return RecordError(portOffset, DeviceError);
        SectorsLeft = SectorsLeft > BlockSectors ? SectorsLeft - BlockSectors : 0;
        if (SectorsLeft == 0) break;
    }
    if (Registers.AltStatus & StatusDRQ) return RecordError(portOffset, DataOverrun);
    BlockSectors = 1;
    ReadRegisters(portOffset);
    return true;
}

bool CAta::FinishNonData(uint8_t portOffset) {
    if (!WaitNotBusy(portOffset)) return RecordError(portOffset, BusyTimeout);
    if (Ports().In8(Port(PortStatus, portOffset)) & StatusERR) return RecordError(portOffset, DeviceError);
    ReadRegisters(portOffset);
    return true;
}

uint8_t CAta::ReadRegisters(uint8_t portOffset) {
    platform::PortIo& io = Ports();
    Registers.Status = io.In8(Port(PortStatus, portOffset));
    Registers.DeviceHead = io.In8(Port(PortDeviceHead, portOffset));
    Registers.CylinderHigh = io.In8(Port(PortCylinderHigh, portOffset));
    Registers.CylinderLow = io.In8(Port(PortCylinderLow, portOffset));
    Registers.SectorNumber = io.In8(Port(PortSectorNumber, portOffset));
    Registers.SectorCount = io.In8(Port(PortSectorCount, portOffset));
    Registers.Error = io.In8(Port(PortError, portOffset));
    Registers.AltStatus = io.In8(Port(PortAltStatus, portOffset));
    return Registers.AltStatus;
}

void CAta::SoftReset(bool secondary) {
    const uint16_t control = Port(PortDeviceControl, secondary ? SecondaryOffset : 0);
    std::memset(ErrorText, 0, sizeof ErrorText);
    TaskFile.DeviceControl = ControlSRST;
    Ports().Out8(control, TaskFile.DeviceControl);
    Clock().DelayNs(SoftResetPulseNs);
    TaskFile.DeviceControl = 0;
    Ports().Out8(control, TaskFile.DeviceControl);
}

void CAta::SelectDevice(int slot) {
    Ports().Out8(Port(PortDeviceHead, slot / 2 ? SecondaryOffset : 0),
                 static_cast<uint8_t>((slot % 2) * DeviceHeadDev));
}

bool CAta::AllocBuffers(uint32_t readBytes, uint32_t writeBytes) {
    // Buffers already held are given back first, and a half-done allocation is undone: nothing is
    // left that no one releases.
    FreeBuffers();
    ReadBuffer = static_cast<uint8_t*>(std::calloc(readBytes, 1));
    if (!ReadBuffer) return false;
    WriteBuffer = static_cast<uint8_t*>(std::calloc(writeBytes, 1));
    if (!WriteBuffer) {
        FreeBuffers();
        return false;
    }
    ReadBufferSize = readBytes;
    WriteBufferSize = writeBytes;
    BuffersAllocated = 1;
    return true;
}

void CAta::FreeBuffers() {
    std::free(ReadBuffer);
    std::free(WriteBuffer);
    ReadBuffer = WriteBuffer = nullptr;
    ReadBufferSize = WriteBufferSize = 0;
    BuffersAllocated = 0;
}

uint32_t CAta::CountMismatches(uint32_t readOffset, uint32_t writeOffset, uint32_t count) const {
    uint32_t mismatches = 0;
    for (uint32_t i = 0; i < count; ++i)
        if (ReadBuffer[readOffset + i] != WriteBuffer[writeOffset + i]) ++mismatches;
    return mismatches;
}

bool CAta::EnableVendorCommands(int slot) {
    const AccessKeyBytes& key = ata::AccessKey();
    LoadTaskFile(key[0], key[1], key[2], key[3], key[4],
                 static_cast<uint8_t>(DeviceHeadChs | (slot % 2) << 4), CmdVendorEnable);
    return Execute(slot / 2 != 0, NonData);
}

bool CAta::WaitNotBusy(uint8_t portOffset) {
    platform::PortIo& io = Ports();
    const uint16_t altStatus = Port(PortAltStatus, portOffset);
    const uint64_t start = Clock().MonotonicTicks();
    for (;;) {
        const bool overLimit = !WithinLimit(TimeoutSeconds, start);
        Registers.AltStatus = io.In8(altStatus);
        if (!(Registers.AltStatus & StatusBSY)) return true;
        if (overLimit) return false;
    }
}

bool CAta::WaitReady(uint8_t portOffset) {
    platform::PortIo& io = Ports();
    const uint16_t status = Port(PortStatus, portOffset);
    const uint64_t start = Clock().MonotonicTicks();
    for (;;) {
        const bool overLimit = !WithinLimit(TimeoutSeconds, start);
        Registers.Status = io.In8(status);
        uint8_t s = Registers.Status;
        if (!(s & StatusBSY) && (s & StatusDRDY) && !(s & StatusDF) && (s & StatusDSC)) return true;
        if (overLimit) return false;
    }
}

bool CAta::RecordError(uint8_t portOffset, AtaErrorKind kind) {
    ReadRegisters(portOffset);
    ErrorKind = kind;
    std::memset(ErrorText, 0, sizeof ErrorText);
    const char* text = kind == DeviceError ? DeviceErrorText(Registers.Error) : KindText(kind);
    std::strncpy(ErrorText, text, sizeof ErrorText - 1);
    return false;
}
