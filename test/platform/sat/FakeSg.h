// A SCSI device for the SAT backend's tests: records every CDB and the data sent, answers with
// scripted replies (the sense bytes the kernel returns), and can keep a command in flight.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sat/SgTransport.h"

namespace sattest {

struct SentCommand {
    std::vector<uint8_t> Cdb;
    sat::DataDirection Direction = sat::DataDirection::None;
    std::vector<uint8_t> Data;  // what went to the device (data-out) or its length in zeros
    uint32_t TimeoutMs = 0;
};

struct Scripted {
    sat::SgReply Reply;
    std::vector<uint8_t> DataIn;  // copied into the buffer of a data-in command
};

// Bytes from hexadecimal text ("7201001d...").
inline std::vector<uint8_t> Hex(std::string_view text) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
    return bytes;
}

// Sense data exactly as the Debian 6.1 kernel's libata returned it on QEMU 7.2 (ata_piix on
// -machine pc, ahci on q35), for the commands named.
namespace measured {
// IDENTIFY DEVICE with CK_COND on PIIX: RECOVERED ERROR 00h/1Dh, descriptor, Status 50h.
inline constexpr std::string_view IdentifyPiix = "7201001d0000000e090c00000001000000000000a050";
// The same on AHCI: ABORTED COMMAND, fixed format, Status 58h (DRQ), the data complete.
inline constexpr std::string_view IdentifyAhci = "70000b000000000a0058a001000000000000";
// READ SECTORS of 8 from LBA 0 on AHCI: LBA low 08 only.
inline constexpr std::string_view Read8Ahci = "70000b000000000a0058e000000000000008";
// WRITE SECTORS of 1 at LBA 7: the registers after the transfer (LBA 8).
inline constexpr std::string_view Write1 = "7201001d0000000e090c00000000000800000000e050";
// Vendor FBh aborted by QEMU: fixed, Error 04h, Status 41h.
inline constexpr std::string_view AbortedFixed = "70000b000000000a0441a000000000000000";
// READ SECTORS of 8 from 12340h failing at 12345h: fixed, LBA low 45h only, Count 03 left.
inline constexpr std::string_view ReadErrorFixed = "70000b000000000a0441e003000000000045";
// The same with D_SENSE set: descriptor, LBA whole.
inline constexpr std::string_view ReadErrorDescriptor = "720b00000000000e090c00040003004500230001e041";
// SET FEATURES 03h, refused by libata itself: ILLEGAL REQUEST 24h/00h, field pointer byte 4.
inline constexpr std::string_view SetFeatures03Refused =
    "700005000000001200000000240000c000040000000000000000";
// IDENTIFY DEVICE to an ATAPI device: aborted, the packet signature in Count and LBA low.
inline constexpr std::string_view IdentifyAtapi = "70000b000000000a0441a001000000000001";
}  // namespace measured

// Sense built from registers, for answers no QEMU run gave (other drives, USB bridges).
// Success with CK_COND: RECOVERED ERROR 00h/1Dh, ATA Status Return descriptor.
inline std::vector<uint8_t> DescriptorSense(uint8_t key, uint8_t error, uint8_t count, uint8_t lbaLow,
                                            uint8_t lbaMid, uint8_t lbaHigh, uint8_t device, uint8_t status) {
    const uint8_t asc = 0x00, ascq = key == 0x01 ? 0x1D : 0x00;  // ATA PASS-THROUGH INFORMATION AVAILABLE
    return {0x72,  key,  asc,   ascq, 0,      0,    0,      14,   0x09,    0x0C,   0x00,
            error, 0x00, count, 0x00, lbaLow, 0x00, lbaMid, 0x00, lbaHigh, device, status};
}

// An aborted command, fixed format as libata 6.1 lays it out: Error, Status, Device, Count in
// bytes 8..11, LBA low in byte 17, 18 bytes in all.
inline std::vector<uint8_t> LibataFixedSense(uint8_t key, uint8_t asc, uint8_t ascq, uint8_t error,
                                             uint8_t status, uint8_t device, uint8_t count, uint8_t lbaLow) {
    return {0x70, 0x00, key, 0, 0, 0, 0, 0x0A, error, status, device, count, asc, ascq, 0, 0, 0x00, lbaLow};
}

// Fixed format as SAT lays it out (USB bridges): INFORMATION and COMMAND-SPECIFIC INFORMATION.
inline std::vector<uint8_t> SatFixedSense(uint8_t key, uint8_t error, uint8_t status, uint8_t device,
                                          uint8_t count, uint8_t lbaLow, uint8_t lbaMid, uint8_t lbaHigh) {
    return {0x70,   0x00,   key,     error, status, device, count, 0x0A, 0x00,
            lbaLow, lbaMid, lbaHigh, 0x00,  0x1D,   0,      0,     0,    0};
}

inline sat::SgReply CheckCondition(std::vector<uint8_t> sense) {
    sat::SgReply reply;
    reply.ScsiStatus = 0x02;
    reply.DriverStatus = 0x08;
    reply.Sense = std::move(sense);
    return reply;
}

// Success with the registers a command of that kind ends with.
inline sat::SgReply Success(uint8_t status = 0x50, uint8_t lbaLow = 0x01, uint8_t lbaMid = 0,
                            uint8_t lbaHigh = 0, uint8_t count = 0x01, uint8_t device = 0xA0) {
    return CheckCondition(DescriptorSense(0x01, 0x00, count, lbaLow, lbaMid, lbaHigh, device, status));
}

class FakeSg : public sat::SgTransport {
public:
    // Replies in order; when they run out every command succeeds (50h).
    std::deque<Scripted> Script;
    std::vector<SentCommand> Sent;
    int CacheDrops = 0;
    // The device keeps the command: no answer until this is cleared.
    bool Held = false;

    void Start(const sat::SgRequest& request) override {
        SentCommand sent;
        sent.Cdb.assign(request.Cdb, request.Cdb + request.CdbLength);
        sent.Direction = request.Direction;
        sent.TimeoutMs = request.TimeoutMs;
        if (request.Direction == sat::DataDirection::ToDevice)
            sent.Data.assign(request.Data, request.Data + request.Length);
        else
            sent.Data.assign(request.Length, 0);
        Sent.push_back(sent);
        pending_ = request;
        started_ = true;
    }
    std::optional<sat::SgReply> Collect(uint32_t) override {
        if (!started_ || Held) return std::nullopt;
        started_ = false;
        if (Script.empty()) return Success();
        Scripted next = std::move(Script.front());
        Script.pop_front();
        if (pending_.Direction == sat::DataDirection::FromDevice)
            std::copy_n(next.DataIn.begin(), std::min<size_t>(pending_.Length, next.DataIn.size()),
                        pending_.Data);
        return next.Reply;
    }
    void DropCache() override { ++CacheDrops; }

private:
    sat::SgRequest pending_;
    bool started_ = false;
};

}  // namespace sattest
