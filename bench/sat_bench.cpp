// What the SAT backend itself costs per command: READ VERIFY of 256 sectors through CAta and the
// SAT channels to a device that answers at once with the kernel's success sense (registers,
// CDB, sense decoding, no system call). Target: at most 2 us of processor time per command (the
// CPU column; real time adds whatever else the machine runs), so that ZELK keeps 0.9
// times the rate of a tool that sends the same commands itself (some 100 us each or more).
#include <benchmark/benchmark.h>

#include "ata/Ata.h"
#include "ata/AtaDefs.h"
#include "platform/host/HostPc.h"
#include "platform/sat/SatBus.h"

namespace {

using namespace ata;

// Answers every command at once with the sense libata gives a READ VERIFY that succeeded.
class InstantDevice : public sat::SgTransport {
public:
    void Start(const sat::SgRequest&) override {}
    std::optional<sat::SgReply> Collect(uint32_t) override {
        sat::SgReply reply;
        reply.ScsiStatus = 0x02;
        reply.DriverStatus = 0x08;
        reply.Sense = {0x72, 0x01, 0x00, 0x1D, 0,    0, 0, 0x0E, 0x09, 0x0C, 0,
                       0,    0,    0,    0,    0x00, 0, 0, 0,    0,    0xE0, 0x50};
        return reply;
    }
    void DropCache() override {}
};

void BM_ReadVerifyThroughSatBus(benchmark::State& state) {
    std::array<sat::SatDevice, 4> devices;
    devices[0].Transport = std::make_unique<InstantDevice>();
    sat::SatBus bus(std::move(devices));
    host::LocalClock clock;
    const platform::Machine previous = platform::Install({&bus, &clock, nullptr, nullptr, nullptr});
    {
        CAta ata;
        uint32_t lba = 0;
        for (auto _ : state) {
            ata.LoadTaskFile(0, 0, static_cast<uint8_t>(lba), static_cast<uint8_t>(lba >> 8),
                             static_cast<uint8_t>(lba >> 16), DeviceHeadLba, CmdReadVerify);
            if (!ata.Execute(false, NonData)) state.SkipWithError("READ VERIFY failed");
            lba = (lba + 256) % 20000000;
        }
        state.SetItemsProcessed(state.iterations());
    }
    platform::Install(previous);
}
BENCHMARK(BM_ReadVerifyThroughSatBus)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
