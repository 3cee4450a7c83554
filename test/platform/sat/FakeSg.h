// A SCSI device for the SAT backend's tests: records every CDB and the data sent, answers with
// scripted replies (the sense bytes the kernel returns), and can hold a command in flight until
// the test lets it go.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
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

// Sense fixtures, as the Linux 6.1 kernel's libata returns them.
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

    void Hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void Release() {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        changed_.notify_all();
    }
    // Waits (without a time limit: the test fails by its own time-out) until a command is held.
    void WaitHeld() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return waiting_; });
    }

    sat::SgReply Send(const sat::SgRequest& request) override {
        std::unique_lock lock(mutex_);
        SentCommand sent;
        sent.Cdb.assign(request.Cdb, request.Cdb + request.CdbLength);
        sent.Direction = request.Direction;
        sent.TimeoutMs = request.TimeoutMs;
        if (request.Direction == sat::DataDirection::ToDevice)
            sent.Data.assign(request.Data, request.Data + request.Length);
        else
            sent.Data.assign(request.Length, 0);
        Sent.push_back(sent);
        waiting_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return !held_; });
        waiting_ = false;
        if (Script.empty()) return Success();
        Scripted next = std::move(Script.front());
        Script.pop_front();
        if (request.Direction == sat::DataDirection::FromDevice)
            for (uint32_t i = 0; i < request.Length && i < next.DataIn.size(); ++i)
                request.Data[i] = next.DataIn[i];
        return next.Reply;
    }
    void DropCache() override {
        std::lock_guard lock(mutex_);
        ++CacheDrops;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false, waiting_ = false;
};

}  // namespace sattest
