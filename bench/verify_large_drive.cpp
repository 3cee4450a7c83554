// Verifies every sector of a 268,435,455-sector simulated drive (the largest 28-bit LBA drive)
// through CAta, as the whole-drive media scan does, and reports the process's peak resident memory
// (VmHWM). Target: under 16 MB, the same as for a small drive.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "ata/Ata.h"
#include "ata/AtaDefs.h"
#include "platform/sim/Bay.h"
#include "platform/sim/SimPc.h"

namespace {

using namespace ata;

double PeakResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;  // kB
    return 0;
}

void BM_VerifyWholeLargestDrive(benchmark::State& state) {
    const char* text = R"([machine]
pace = "instant"
clock = "2026-12-12 09:30:00"

[[drive]]
slot = 0
model = "TALVERO TN60102AY"
sectors = 268435455
unreadable = [1000, 200000000]
timing = "zero"
)";
    sim::BayConfig bay;
    sim::BayError error;
    if (!sim::LoadBayText(text, "bench.toml", ".", bay, error)) std::abort();
    const uint32_t capacity = bay.Drives[0].Sectors;
    uint64_t commands = 0, failures = 0;
    for (auto _ : state) {
        sim::SimPc pc(bay);
        pc.Install();
        CAta ata;
        if (!ata.AllocBuffers(65536, 32768)) std::abort();
        for (uint32_t a = 0; a < capacity;) {
            const uint32_t n = capacity - a < 256 ? capacity - a : 256;
            ata.LoadTaskFile(0, static_cast<uint8_t>(n), static_cast<uint8_t>(a),
                             static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(a >> 16),
                             static_cast<uint8_t>(DeviceHeadLba | (a >> 24 & 0x0F)), CmdReadVerify);
            ++commands;
            if (ata.Execute(false, NonData)) {
                a += n;
                continue;
            }
            ++failures;  // resume after the failing sector, as the scan does
            a = (ata.Registers.DeviceHead & 0x0Fu) << 24 | ata.Registers.CylinderHigh << 16 |
                ata.Registers.CylinderLow << 8 | ata.Registers.SectorNumber;
            a += 1;
        }
    }
    state.counters["commands"] = static_cast<double>(commands);
    state.counters["failures"] = static_cast<double>(failures);
    state.counters["peak_rss_MB"] = PeakResidentMegabytes();
}
BENCHMARK(BM_VerifyWholeLargestDrive)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
