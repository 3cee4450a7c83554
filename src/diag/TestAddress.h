// Small helpers the drive tests share: a slot's channel and device, LBA task-file bytes, the LBA
// a failing command reports, a hung drive, and the decimal megabyte position of a sector.
#pragma once

#include <cstdint>

#include "ata/Ata.h"
#include "ata/AtaDefs.h"

namespace tests {

inline bool IsSecondary(int slot) { return slot / 2 != 0; }
inline uint8_t DeviceBit(int slot) { return static_cast<uint8_t>((slot % 2) << 4); }

// Device/Head of a command without an address (A0h, B0h for a slave).
inline uint8_t ChsDeviceHead(int slot) { return ata::DeviceHeadChs | DeviceBit(slot); }

// Device/Head of an LBA command: E0h (F0h for a slave) plus LBA bits 24-27.
inline uint8_t LbaDeviceHead(int slot, uint32_t lba) {
    return static_cast<uint8_t>(ata::DeviceHeadLba | DeviceBit(slot) | ((lba >> 24) & 0x0F));
}

// The 28-bit LBA held in Sector Number, Cylinder Low, Cylinder High and Device/Head.
inline uint32_t LbaOf(uint8_t sectorNumber, uint8_t cylinderLow, uint8_t cylinderHigh, uint8_t deviceHead) {
    return (uint32_t{deviceHead} & 0x0F) << 24 | uint32_t{cylinderHigh} << 16 | uint32_t{cylinderLow} << 8 |
           sectorNumber;
}

// The sector at which a read of (a, n) failed, as the drive reports it. A report outside the
// sectors that read covered cannot be trusted to steer a scan and stands for its first sector.
inline uint32_t FailedLbaInChunk(const RegisterBlock& r, uint32_t a, uint32_t n) {
    const uint32_t e = LbaOf(r.SectorNumber, r.CylinderLow, r.CylinderHigh, r.DeviceHead);
    return (e >= a && e - a < n) ? e : a;
}

// A command that failed because the drive stayed busy or never became ready: a hung or absent
// drive (OutcomeDeviceTimeout), not something its sense data could explain.
inline bool DriveHung(const CAta& ata) { return ata.ErrorKind == BusyTimeout || ata.ErrorKind == NotReady; }

// Megabytes are decimal (10^6 bytes) and the factor is held in single precision, a little below
// 0.000512, so 1,000,000 sectors are 511 MB. The product of a 28-bit LBA and a 24-bit mantissa
// is exact in double precision.
inline constexpr float MbPerSector = 0.000512f;
inline uint32_t MbPosition(uint32_t lba) {
    return static_cast<uint32_t>(static_cast<double>(lba) * static_cast<double>(MbPerSector));
}

}  // namespace tests
