/*
 * Turns an ATA task file into a SAT pass-through CDB, and turns the SG_IO reply back into the
 * registers the command ended with. Interpret first checks how the transport ended, then picks a
 * parser by the sense format code. Each parser yields the sense key and, where the sense carries
 * them, the ATA registers. CompleteAddress then rebuilds the address bytes the older fixed layout
 * cannot hold, and Interpret puts back the channel's DEV bit and clears BSY and DRQ.
 */
#include "platform/sat/PassThrough.h"

#include <optional>

#include "ata/AtaDefs.h"

namespace sat {

namespace {

// SCSI and SAT values.
constexpr uint8_t OpAtaPassThrough16 = 0x85;
constexpr uint8_t OpAtaPassThrough12 = 0xA1;
// PROTOCOL values go into bits 4..1 of CDB byte 1, which is why BuildCdb shifts them left by one.
constexpr uint8_t SatNonData = 3, SatPioIn = 4, SatPioOut = 5;  // PROTOCOL field
// Flags for CDB byte 2: T_DIR marks data-in, and BYT_BLOK with T_LENGTH 2 says the transfer length
// is counted in blocks and taken from the Sector Count field.
constexpr uint8_t CkCond = 0x20, TDirIn = 0x08, BytBlok = 0x04, TLengthInCount = 0x02;

constexpr uint8_t SenseFixed = 0x70, SenseFixedDeferred = 0x71;
constexpr uint8_t SenseDescriptor = 0x72, SenseDescriptorDeferred = 0x73;
constexpr uint8_t KeyIllegalRequest = 0x05, KeyUnitAttention = 0x06;
constexpr uint8_t AscInvalidOpcode = 0x20;
constexpr uint8_t DescriptorAtaStatusReturn = 0x09;
constexpr size_t AtaStatusReturnBytes = 14;
constexpr uint16_t DriverTimeout = 0x06;  // low nibble of driver_status

// Both flags start true; only the pre-SAT fixed layout clears them, and CompleteAddress then
// supplies the missing bytes.
struct SenseRegisters {
    ResultRegisters Registers;
    bool LbaLowKnown = true;
    bool LbaMidHighKnown = true;
};

struct SenseParts {
    uint8_t Key = 0, Asc = 0, Ascq = 0;
    std::optional<SenseRegisters> Ata;
};

SenseParts ReadDescriptorSense(const std::vector<uint8_t>& s) {
    SenseParts parts;
    if (s.size() < 8) return parts;
    parts.Key = s[1] & 0x0F;
    parts.Asc = s[2];
    parts.Ascq = s[3];
    // The walk stays within the additional length in byte 7, cut to the buffer's real size, so a
    // truncated reply is never read past its end.
    const size_t end = std::min(s.size(), size_t{8} + s[7]);
    // Each descriptor is a type byte, its own additional length and that many bytes; an ATA Status
    // Return that does not fit its 14 bytes is skipped.
    for (size_t at = 8; at + 2 <= end; at += 2 + s[at + 1]) {
        if (s[at] != DescriptorAtaStatusReturn || at + AtaStatusReturnBytes > end) continue;
        SenseRegisters r;
        // Error, Count and the three LBA bytes come from odd offsets 3 to 11, Device and Status
        // from 12 and 13; the first matching descriptor wins.
        r.Registers.Error = s[at + 3];
        r.Registers.SectorCount = s[at + 5];
        r.Registers.LbaLow = s[at + 7];
        r.Registers.LbaMid = s[at + 9];
        r.Registers.LbaHigh = s[at + 11];
        r.Registers.Device = s[at + 12];
        r.Registers.Status = s[at + 13];
        parts.Ata = r;
        break;
    }
    return parts;
}

SenseParts ReadFixedSense(const std::vector<uint8_t>& s) {
    SenseParts parts;
    // With fewer than 12 bytes the command-specific bytes read below are absent, so nothing is
    // taken; ASC and ASCQ need 14.
    if (s.size() < 12) return parts;
    parts.Key = s[2] & 0x0F;
    if (s.size() >= 14) {
        parts.Asc = s[12];
        parts.Ascq = s[13];
    }
    // ILLEGAL REQUEST is about the CDB: no device register in it.
    if (parts.Key == KeyIllegalRequest) return parts;
    SenseRegisters r;
    // Any nonzero byte among 3..6 selects the SAT layout; when all four are zero, byte 9 (the old
    // layout's Status) decides whether registers are there at all.
    if (s[3] || s[4] || s[5] || s[6]) {
        // SAT: INFORMATION holds Error, Status, Device, Count; COMMAND-SPECIFIC INFORMATION the
        // LBA after one byte of flags.
        r.Registers = {s[3], s[6], s[9], s[10], s[11], s[5], s[4]};
    } else if (s[9]) {
        // libata before it followed SAT: the same four registers eight bytes on, LBA low at 17.
        r.Registers = {s[8], s[11], 0, 0, 0, s[10], s[9]};
        // Byte 17 exists only in a sense of at least 18 bytes; without it CompleteAddress supplies
        // LBA low as well.
        r.LbaLowKnown = s.size() > 17;
        if (r.LbaLowKnown) r.Registers.LbaLow = s[17];
        r.LbaMidHighKnown = false;
    } else {
        return parts;
    }
    parts.Ata = r;
    return parts;
}

// The 28-bit LBA as written: Device low nibble as bits 27..24, then the high, mid and low bytes.
uint32_t SentLba(const TaskRegisters& sent) {
    return static_cast<uint32_t>(sent.Device & 0x0F) << 24 | static_cast<uint32_t>(sent.LbaHigh) << 16 |
           static_cast<uint32_t>(sent.LbaMid) << 8 | sent.LbaLow;
}

// Fills in address bytes the sense did not carry.
void CompleteAddress(SenseRegisters& r, const TaskRegisters& sent, const CommandSpec& spec) {
    ResultRegisters& regs = r.Registers;
    if (r.LbaMidHighKnown) return;
    if (spec.LbaRange && (sent.Device & ata::DeviceHeadLba) == ata::DeviceHeadLba) {
        // Exactly one LBA of [start, start + count) with count <= 256 has the reported low byte.
        const uint32_t start = SentLba(sent);
        // The failing sector's offset from start is (low - start) mod 256. Example: start 0x1234F0
        // with reported low 05h gives (05h - F0h) & FFh = 15h, so lba = 0x123505; the sum is kept
        // to 28 bits. Without a low byte the start itself is given.
        const uint32_t lba = r.LbaLowKnown ? (start + ((regs.LbaLow - start) & 0xFFu)) & 0x0FFFFFFFu : start;
        regs.LbaLow = static_cast<uint8_t>(lba);
        regs.LbaMid = static_cast<uint8_t>(lba >> 8);
        regs.LbaHigh = static_cast<uint8_t>(lba >> 16);
        regs.Device = static_cast<uint8_t>((regs.Device & 0xF0) | (lba >> 24));
        return;
    }
    // A CHS or non-range command: the bytes the sense lost read back as written.
    if (!r.LbaLowKnown) regs.LbaLow = sent.LbaLow;
    regs.LbaMid = sent.LbaMid;
    regs.LbaHigh = sent.LbaHigh;
}

}  // namespace

Cdb BuildCdb(const TaskRegisters& sent, const CommandSpec& spec, CdbForm form) {
    // CK_COND only where registers are read after success; non-data is the protocol unless the
    // spec names a PIO direction.
    uint8_t protocol = SatNonData, flags = spec.RegistersOnSuccess ? CkCond : 0;
    if (spec.Direction == Protocol::PioIn) {
        protocol = SatPioIn;
        flags |= TDirIn | BytBlok | TLengthInCount;
    } else if (spec.Direction == Protocol::PioOut) {
        protocol = SatPioOut;
        flags |= BytBlok | TLengthInCount;
    }
    // The CDB carries DEV clear; Interpret later puts the channel's own DEV bit back into the
    // answer.
    const uint8_t device = static_cast<uint8_t>(sent.Device & ~ata::DeviceHeadDev);
    Cdb cdb;
    uint8_t* b = cdb.Bytes.data();
    // Only the low register bytes of the 16-byte form are filled; the zeroed extended bytes and
    // clear EXTEND bit keep it a 28-bit command.
    if (form == CdbForm::Sixteen) {
        cdb.Length = 16;
        b[0] = OpAtaPassThrough16;
        b[1] = static_cast<uint8_t>(protocol << 1);
        b[2] = flags;
        b[4] = sent.Features;
        b[6] = sent.SectorCount;
        b[8] = sent.LbaLow;
        b[10] = sent.LbaMid;
        b[12] = sent.LbaHigh;
        b[13] = device;
        b[14] = sent.Command;
    } else {
        cdb.Length = 12;
        b[0] = OpAtaPassThrough12;
        b[1] = static_cast<uint8_t>(protocol << 1);
        b[2] = flags;
        b[3] = sent.Features;
        b[4] = sent.SectorCount;
        b[5] = sent.LbaLow;
        b[6] = sent.LbaMid;
        b[7] = sent.LbaHigh;
        b[8] = device;
        b[9] = sent.Command;
    }
    return cdb;
}

ResultRegisters AbortedUnsent(const TaskRegisters& sent) {
    return {ata::ErrorABRT,
            sent.SectorCount,
            sent.LbaLow,
            sent.LbaMid,
            sent.LbaHigh,
            sent.Device,
            static_cast<uint8_t>(ata::StatusDRDY | ata::StatusDSC | ata::StatusERR)};
}

Answer Interpret(const SgReply& reply, const TaskRegisters& sent, const CommandSpec& spec) {
    if (reply.Errno != 0 || reply.HostStatus != 0 || (reply.DriverStatus & 0x0F) == DriverTimeout)
        return {Ending::GaveUp, {}, reply.Errno};

    Answer answer;
    // No sense at all: SCSI status GOOD counts as completed with the registers as written, any
    // other status as aborted.
    if (reply.Sense.empty()) {
        if (reply.ScsiStatus == 0) {
            // GOOD without sense: done, registers unknown beyond that.
            answer.Registers = {0,
                                sent.SectorCount,
                                sent.LbaLow,
                                sent.LbaMid,
                                sent.LbaHigh,
                                sent.Device,
                                static_cast<uint8_t>(ata::StatusDRDY | ata::StatusDSC)};
        } else {
            answer.Registers = AbortedUnsent(sent);
        }
        return answer;
    }

    // Bit 7 is the VALID flag, not part of the format; an unknown format leaves parts empty and
    // ends as aborted below.
    const uint8_t format = reply.Sense[0] & 0x7F;
    SenseParts parts;
    if (format == SenseDescriptor || format == SenseDescriptorDeferred)
        parts = ReadDescriptorSense(reply.Sense);
    else if (format == SenseFixed || format == SenseFixedDeferred)
        parts = ReadFixedSense(reply.Sense);

    if (!parts.Ata) {
        // UNIT ATTENTION without registers: the command did not run, so Exchange::Poll resends it
        // once.
        if (parts.Key == KeyUnitAttention) return {Ending::RetryOnce, {}};
        // INVALID COMMAND OPERATION CODE for the 16-byte opcode; Exchange::Poll switches the
        // device to the 12-byte form.
        if (parts.Key == KeyIllegalRequest && parts.Asc == AscInvalidOpcode && parts.Ascq == 0)
            return {Ending::TryTwelve, {}};
        answer.Registers = AbortedUnsent(sent);
        return answer;
    }
    SenseRegisters r = *parts.Ata;
    CompleteAddress(r, sent, spec);
    answer.Registers = r.Registers;
    // The channel's own DEV bit; a finished command is neither busy nor moving data.
    answer.Registers.Device = static_cast<uint8_t>((answer.Registers.Device & ~ata::DeviceHeadDev) |
                                                   (sent.Device & ata::DeviceHeadDev));
    // ERR stays as reported; only BSY and DRQ are cleared.
    answer.Registers.Status &= static_cast<uint8_t>(~(ata::StatusBSY | ata::StatusDRQ));
    return answer;
}

}  // namespace sat
