// One ATA command as a SCSI ATA PASS-THROUGH: the CDB built from the task-file registers, and the
// registers read back from what the kernel (or a USB bridge) answers.
//
// Commands go out with CK_COND, so a command that succeeded also returns its registers (SMART
// RETURN STATUS answers in the cylinder registers); READ VERIFY, whose registers nothing reads
// after a success, goes without (SatCommands.h). The answer is read from:
//   - descriptor sense (72h) with an ATA Status Return descriptor (09h): every register whole;
//   - fixed-format sense (70h) as SAT lays it out: Error, Status, Device, Count in bytes 3..6,
//     LBA low, mid and high in bytes 9..11;
//   - fixed-format sense as libata laid it out before it followed SAT (Linux 6.1 among them):
//     Error, Status, Device, Count in bytes 8..11 and LBA low in byte 17; LBA mid and high fall
//     past the 18 bytes of the sense and are lost. A command that covers a range of LBAs (at most
//     256 sectors, as every such command ZELK sends) gets its failing LBA back whole all the same:
//     exactly one LBA of the range has the reported low byte. Other commands read their mid and
//     high bytes back as they were written.
// Success is decided by ERR in the returned Status alone: libata answers a PIO data-in command
// that succeeded on AHCI with ABORTED COMMAND and Status 58h.
// An answer without ATA registers (libata refuses some commands itself with ILLEGAL REQUEST, a
// bridge answers GOOD without sense) reads as aborted (Status 51h, Error ABRT), or as completed
// with Status 50h for GOOD. A command the kernel gave up on (time-out, a vanished device) is
// reported as such: the channel then keeps BSY.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/sat/SatCommands.h"

namespace sat {

// The command block as the program wrote it to the task file.
struct TaskRegisters {
    uint8_t Features = 0;
    uint8_t SectorCount = 0;
    uint8_t LbaLow = 0;   // Sector Number
    uint8_t LbaMid = 0;   // Cylinder Low
    uint8_t LbaHigh = 0;  // Cylinder High
    uint8_t Device = 0;   // Device/Head
    uint8_t Command = 0;
};

// The registers a command ended with.
struct ResultRegisters {
    uint8_t Error = 0;
    uint8_t SectorCount = 0;
    uint8_t LbaLow = 0;
    uint8_t LbaMid = 0;
    uint8_t LbaHigh = 0;
    uint8_t Device = 0;
    uint8_t Status = 0;
    bool operator==(const ResultRegisters&) const = default;
};

enum class CdbForm : uint8_t { Sixteen, Twelve };

struct Cdb {
    std::array<uint8_t, 16> Bytes{};
    size_t Length = 0;
};

// ATA PASS-THROUGH (16) or (12) for the command block. The Device/Head DEV bit is sent clear: the
// device behind a SCSI node is its own (libata puts its own DEV bit in).
Cdb BuildCdb(const TaskRegisters& sent, const CommandSpec& spec, CdbForm form);

// What SG_IO answered.
struct SgReply {
    int Errno = 0;            // the ioctl failed with this; nothing else is valid then
    uint8_t ScsiStatus = 0;   // SAM status (02h CHECK CONDITION)
    uint16_t HostStatus = 0;  // 0 DID_OK; others: the command did not complete (time-out, no device)
    uint16_t DriverStatus = 0;
    std::vector<uint8_t> Sense;
};

enum class Ending : uint8_t {
    Completed,  // Registers hold what the device ended with (ERR tells success)
    GaveUp,     // the kernel gave up on the command or the device: nothing known
    RetryOnce,  // UNIT ATTENTION: the command never ran; sending it again is safe
    TryTwelve,  // the device does not know ATA PASS-THROUGH (16)
};

struct Answer {
    Ending How = Ending::Completed;
    ResultRegisters Registers;
    int Errno = 0;  // GaveUp: the system call's failure, if that was it
};

Answer Interpret(const SgReply& reply, const TaskRegisters& sent, const CommandSpec& spec);

// The registers of a command that never reached the device: aborted (51h, ABRT), the address
// registers as written.
ResultRegisters AbortedUnsent(const TaskRegisters& sent);

}  // namespace sat
