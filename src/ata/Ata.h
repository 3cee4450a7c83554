// CAta: the only code that touches the drives. Register-level access to the two legacy ATA
// channels through the PC's port I/O, the three PIO protocols, status waits and failure records.
#pragma once

#include <cstdint>

#include "ata/AtaDefs.h"

struct TaskFileBlock {
    uint8_t Features = 0;
    uint8_t SectorCount = 0;
    uint8_t SectorNumber = 1;
    uint8_t CylinderLow = 0;
    uint8_t CylinderHigh = 0;
    uint8_t DeviceHead = 0xA0;
    uint8_t Command = 0;
    uint8_t DeviceControl = 0;
};

struct RegisterBlock {
    uint8_t SectorCount = 0;
    uint8_t SectorNumber = 1;
    uint8_t CylinderLow = 0;
    uint8_t CylinderHigh = 0;
    uint8_t DeviceHead = 0xA0;
    uint8_t Error = 0;
    uint8_t Status = 0;
    uint8_t AltStatus = 0;
};

enum AtaProtocol : uint8_t { NonData = 0, PioIn = 1, PioOut = 2 };

enum AtaErrorKind : uint8_t {
    DrqTimeout = 1,
    BusyTimeout = 2,
    NotReady = 3,
    DataUnderrun = 5,
    DataOverrun = 6,
    DeviceError = 8,
    DmaOverrun = 20,
    RecoveredError = 30,
};

class CAta {
public:
    CAta();
    ~CAta();
    CAta(const CAta&) = delete;
    CAta& operator=(const CAta&) = delete;

    uint8_t* ReadBuffer = nullptr;
    uint8_t* WriteBuffer = nullptr;
    TaskFileBlock TaskFile;
    RegisterBlock Registers;
    uint8_t ErrorKind = 0;
    char ErrorText[20] = {};
    uint16_t TimeoutSeconds = 60;
    uint8_t BlockSectors = 1;
    uint8_t UseSectorOverride = 0;
    uint16_t SectorOverride = 0;
    uint32_t ReadBufferSize = 0;
    uint32_t WriteBufferSize = 0;
    uint8_t BuffersAllocated = 0;
    uint16_t SectorsLeft = 256;

    void LoadTaskFile(uint8_t features, uint8_t sectorCount, uint8_t sectorNumber, uint8_t cylinderLow,
                      uint8_t cylinderHigh, uint8_t deviceHead, uint8_t command);
    bool Execute(bool secondary, AtaProtocol protocol);
    bool IssueCommand(uint8_t portOffset);
    bool TransferIn(uint8_t portOffset);
    bool TransferOut(uint8_t portOffset);
    bool FinishNonData(uint8_t portOffset);
    uint8_t ReadRegisters(uint8_t portOffset);
    void SoftReset(bool secondary);
    // Writes the slot's device bit alone to its channel's Device/Head register (before a test).
    void SelectDevice(int slot);
    bool AllocBuffers(uint32_t readBytes, uint32_t writeBytes);
    void FreeBuffers();
    uint32_t CountMismatches(uint32_t readOffset, uint32_t writeOffset, uint32_t count) const;
    bool EnableVendorCommands(int slot);

    bool WaitNotBusy(uint8_t portOffset);
    bool WaitReady(uint8_t portOffset);
    bool RecordError(uint8_t portOffset, AtaErrorKind kind);

    // Sectors the next data transfer moves: the override, one for SMART and IDENTIFY, else Sector
    // Count (0 = 256).
    uint16_t TransferSectors(bool dataIn) const;
};
