// READ VERIFY of 256 sectors on a zero-timing simulated drive: through CAta, and the same register
// sequence written straight against the simulated channels. Targets: at least 1,000,000 commands
// per second through CAta on one core, and CAta costing at most 1.5 times the bare sequence.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "ata/Ata.h"
#include "ata/AtaDefs.h"
#include "platform/sim/Bay.h"
#include "platform/sim/SimPc.h"

namespace {

using namespace ata;

constexpr uint32_t DriveSectors = 20000000;

sim::BayConfig Bay() {
    const char* text = R"([machine]
pace = "instant"
clock = "2026-12-12 09:30:00"

[[drive]]
slot = 0
model = "TALVERO TN60102AY"
sectors = 20000000
timing = "zero"
)";
    sim::BayConfig bay;
    sim::BayError error;
    if (!sim::LoadBayText(text, "bench.toml", ".", bay, error)) {
        std::fprintf(stderr, "%s\n", error.Message().c_str());
        std::abort();
    }
    return bay;
}

void BM_ReadVerifyThroughCAta(benchmark::State& state) {
    sim::SimPc pc(Bay());
    pc.Install();
    CAta ata;
    uint32_t lba = 0;
    for (auto _ : state) {
        ata.LoadTaskFile(0, 0, static_cast<uint8_t>(lba), static_cast<uint8_t>(lba >> 8),
                         static_cast<uint8_t>(lba >> 16), static_cast<uint8_t>(DeviceHeadLba | (lba >> 24)),
                         CmdReadVerify);
        if (!ata.Execute(false, NonData)) state.SkipWithError(ata.ErrorText);
        lba = lba + 256 < DriveSectors ? lba + 256 : 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadVerifyThroughCAta);

// The port sequence CAta performs for one non-data command, without its waits' clock readings,
// time-out arithmetic or failure bookkeeping.
void BM_ReadVerifyBare(benchmark::State& state) {
    sim::SimPc pc(Bay());
    sim::SimIde& io = pc.Ide();
    uint32_t lba = 0;
    uint8_t sink = 0;
    for (auto _ : state) {
        while (io.In8(PortAltStatus) & StatusBSY) {
        }
        io.Out8(PortDeviceHead, static_cast<uint8_t>(DeviceHeadLba | (lba >> 24)));
        while ((io.In8(PortStatus) & (StatusBSY | StatusDRDY | StatusDF | StatusDSC)) !=
               (StatusDRDY | StatusDSC)) {
        }
        io.Out8(PortFeatures, 0);
        io.Out8(PortSectorCount, 0);
        io.Out8(PortSectorNumber, static_cast<uint8_t>(lba));
        io.Out8(PortCylinderLow, static_cast<uint8_t>(lba >> 8));
        io.Out8(PortCylinderHigh, static_cast<uint8_t>(lba >> 16));
        io.Out8(PortDeviceHead, static_cast<uint8_t>(DeviceHeadLba | (lba >> 24)));
        io.Out8(PortCommand, CmdReadVerify);
        while (io.In8(PortAltStatus) & StatusBSY) {
        }
        if (io.In8(PortStatus) & StatusERR) state.SkipWithError("device error");
        for (uint16_t port : {PortStatus, PortDeviceHead, PortCylinderHigh, PortCylinderLow, PortSectorNumber,
                              PortSectorCount, PortError, PortAltStatus})
            sink = static_cast<uint8_t>(sink + io.In8(port));
        lba = lba + 256 < DriveSectors ? lba + 256 : 0;
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadVerifyBare);

}  // namespace

BENCHMARK_MAIN();
