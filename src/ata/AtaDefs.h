// ATA names in one place: ports, status and error bits, opcodes.
#pragma once

#include <array>
#include <cstdint>

namespace ata {

// Register ports of the primary channel; the secondary is 80h lower (port offset 80h).
inline constexpr uint16_t PortData = 0x1F0;
inline constexpr uint16_t PortError = 0x1F1;     // read
inline constexpr uint16_t PortFeatures = 0x1F1;  // write
inline constexpr uint16_t PortSectorCount = 0x1F2;
inline constexpr uint16_t PortSectorNumber = 0x1F3;
inline constexpr uint16_t PortCylinderLow = 0x1F4;
inline constexpr uint16_t PortCylinderHigh = 0x1F5;
inline constexpr uint16_t PortDeviceHead = 0x1F6;
inline constexpr uint16_t PortStatus = 0x1F7;         // read
inline constexpr uint16_t PortCommand = 0x1F7;        // write
inline constexpr uint16_t PortAltStatus = 0x3F6;      // read
inline constexpr uint16_t PortDeviceControl = 0x3F6;  // write
inline constexpr uint8_t SecondaryOffset = 0x80;

// Status bits.
inline constexpr uint8_t StatusBSY = 0x80;
inline constexpr uint8_t StatusDRDY = 0x40;
inline constexpr uint8_t StatusDF = 0x20;
inline constexpr uint8_t StatusDSC = 0x10;
inline constexpr uint8_t StatusDRQ = 0x08;
inline constexpr uint8_t StatusERR = 0x01;

// Error bits.
inline constexpr uint8_t ErrorAMNF = 0x01;
inline constexpr uint8_t ErrorTK0NF = 0x02;
inline constexpr uint8_t ErrorABRT = 0x04;
inline constexpr uint8_t ErrorIDNF = 0x10;
inline constexpr uint8_t ErrorUNC = 0x40;
inline constexpr uint8_t ErrorBBK = 0x80;

// Device Control bits.
inline constexpr uint8_t ControlSRST = 0x04;
inline constexpr uint8_t ControlNIEN = 0x02;

// Device/Head.
inline constexpr uint8_t DeviceHeadChs = 0xA0;
inline constexpr uint8_t DeviceHeadLba = 0xE0;
inline constexpr uint8_t DeviceHeadDev = 0x10;

// Opcodes.
inline constexpr uint8_t CmdReadSectors = 0x20;
inline constexpr uint8_t CmdWriteSectors = 0x30;
inline constexpr uint8_t CmdReadVerify = 0x40;
inline constexpr uint8_t CmdWriteLogPage = 0x64;  // vendor
inline constexpr uint8_t CmdSeek = 0x70;
inline constexpr uint8_t CmdSmart = 0xB0;
inline constexpr uint8_t CmdVendorEnable = 0xC1;  // vendor, with the access key
inline constexpr uint8_t CmdReadLogPage = 0xC2;   // vendor
inline constexpr uint8_t CmdReadBuffer = 0xE4;
inline constexpr uint8_t CmdWriteBuffer = 0xE8;
inline constexpr uint8_t CmdIdentify = 0xEC;
inline constexpr uint8_t CmdSetFeatures = 0xEF;
inline constexpr uint8_t CmdReadSense = 0xFB;      // vendor
inline constexpr uint8_t CmdReadReserved = 0xFC;   // vendor
inline constexpr uint8_t CmdWriteReserved = 0xFD;  // vendor

// SMART subcommands (Features of B0h) and the signature in the cylinder registers.
inline constexpr uint8_t SmartReadData = 0xD0;
inline constexpr uint8_t SmartReadThresholds = 0xD1;
inline constexpr uint8_t SmartEnable = 0xD8;
inline constexpr uint8_t SmartReturnStatus = 0xDA;
inline constexpr uint8_t SmartCylLow = 0x4F;
inline constexpr uint8_t SmartCylHigh = 0xC2;
inline constexpr uint8_t SmartExceededCylLow = 0xF4;
inline constexpr uint8_t SmartExceededCylHigh = 0x2C;

// The vendor byte values SMART READ DATA and READ THRESHOLDS (and D7h) carry in Sector Count and
// Sector Number on the maker's drives.
inline constexpr uint8_t SmartVendorSectorCount = 0x01;
inline constexpr uint8_t SmartVendorSectorNumber = 0x01;

// Vendor log pages (Features of C2h/64h).
inline constexpr uint8_t LogPageErrors = 0x31;
inline constexpr uint8_t LogPageErrorsSecond = 0x32;
inline constexpr uint8_t LogPageTestLog = 0xA0;

// The built-in C1h access key (Features, Sector Count, Sector Number, Cylinder Low, Cylinder High).
// ZELK_ACCESS_KEY overrides it for the program (see AccessKey.h); simulated drives accept it unless
// their bay says otherwise.
inline constexpr std::array<uint8_t, 5> DefaultAccessKey = {0x4B, 0x7E, 0x19, 0xC3, 0x52};

inline constexpr uint32_t SectorBytes = 512;
inline constexpr uint32_t SectorDwords = SectorBytes / 4;

}  // namespace ata
