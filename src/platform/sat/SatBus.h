// The SAT backend's channels (ZELK_BUS=sat:...): the task-file registers of the two legacy
// channels, each position backed by one SCSI device, every command sent as one ATA PASS-THROUGH.
//
//   register writes   latched per channel; Device/Head bit 4 selects the position
//   Command           non-data and data-in commands go out at once; a data-out command collects
//                     the words written to the data port (DRQ set) and goes out with the last one
//   while it runs     every register of that position reads BSY: the pass-through is started and
//                     collected later (SgTransport), so ZELK's own time-outs and key polls go on
//   after it          the registers the device ended with; a data-in command's data is read out
//                     through the data port with DRQ set, DRQ clear after the last word
//   unknown command   not in the command table (SatCommands.h): ends aborted (51h, Error ABRT)
//                     without reaching the device
//   kernel gave up    the position keeps BSY (until a software reset), so ZELK's own limit
//                     decides, as with a hung drive on the ports
//   empty position    a channel without any device floats: every register reads FFh; on a
//                     channel with one device, selecting the missing one reads Status 00h and
//                     the other registers from the present device (it answers for the missing
//                     one, as ATA has it), so ZELK can select a slave behind an absent master
//   SRST              answered as a channel would after a reset (Status 50h, the ATA signature,
//                     device 0 selected); the devices themselves are not reset
// After a command that wrote sectors the kernel's cached copy of that disk is dropped.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/Pc.h"
#include "platform/sat/PassThrough.h"
#include "platform/sat/SgTransport.h"

namespace sat {

// SG_IO's own limit: above ZELK's longest wait (60 s), so that ZELK's limit decides first.
inline constexpr uint32_t CommandTimeoutMs = 75000;

// One device at a position: its transport and the CDB form it takes.
struct SatDevice {
    std::unique_ptr<SgTransport> Transport;
    CdbForm Form = CdbForm::Sixteen;
};

// One command through a device until it has an answer, as the channel and the opening probe send
// it: a device that refuses the 16-byte CDB is switched to the 12-byte form (kept in the device),
// a UNIT ATTENTION is answered by sending once more. `data` holds TransferSectors * 512 bytes and
// must live until the answer is there.
class Exchange {
public:
    void Start(SatDevice& device, const TaskRegisters& sent, const CommandSpec& spec, uint8_t* data,
               uint32_t timeoutMs);
    // The answer once it is there, waiting at most `waitMs` for the device.
    std::optional<Answer> Poll(uint32_t waitMs);

private:
    void Send();

    SatDevice* device_ = nullptr;
    TaskRegisters sent_;
    CommandSpec spec_;
    uint8_t* data_ = nullptr;
    uint32_t timeoutMs_ = 0;
    bool retried_ = false;
    Cdb cdb_;
};

// Start, then wait for the answer.
Answer RunCommand(SatDevice& device, const TaskRegisters& sent, const CommandSpec& spec, uint8_t* data,
                  uint32_t timeoutMs);

class SatBus : public platform::PortIo {
public:
    explicit SatBus(std::array<SatDevice, 4> devices, uint32_t timeoutMs = CommandTimeoutMs);
    ~SatBus() override;
    SatBus(const SatBus&) = delete;
    SatBus& operator=(const SatBus&) = delete;

    uint8_t In8(uint16_t port) override;
    void Out8(uint16_t port, uint8_t value) override;
    void InStr32(uint16_t port, uint32_t* dest, size_t dwords) override;
    void OutStr32(uint16_t port, const uint32_t* src, size_t dwords) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sat
