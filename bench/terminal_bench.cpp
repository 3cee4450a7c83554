// The terminal front end's costs: bytes sent for a full-screen redraw and for a one-cell change
// (written to a pseudo-terminal, as to a user's xterm), what polling the keyboard between drive
// commands costs (system calls per poll, time per poll), what a status read through the front costs,
// and how long a drawn cell waits before it reaches the terminal while the program busy-waits.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/host/Clocks.h"
#include "platform/host/Front.h"
#include "platform/host/HostPc.h"
#include "platform/host/KeyInput.h"
#include "platform/host/Pty.h"
#include "platform/host/Terminal.h"

namespace {

// A pseudo-terminal whose master side is read continuously, as a terminal emulator would.
class DrainedPty {
public:
    DrainedPty() {
        pty_.Open(80, 25);
        reader_ = std::thread([this] {
            while (!stop_) pty_.Drain(10);
        });
    }
    ~DrainedPty() {
        stop_ = true;
        reader_.join();
    }
    int Slave() const { return pty_.Slave(); }
    int Master() const { return pty_.Master(); }

private:
    host::PtyPair pty_;
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

// A screen like ZELK's: title bar, shade work area with a box, status line. Consecutive variants
// differ in every cell.
void DrawTypical(platform::TextScreen& screen, unsigned variant) {
    const bool odd = variant & 1;
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column) {
            platform::Cell cell{static_cast<uint8_t>(odd ? 0xB2 : 0xB1), 0x79};
            if (row <= 3) cell = {static_cast<uint8_t>('A' + (column + variant) % 26), 0x1F};
            if (row == 25) cell = {static_cast<uint8_t>('a' + (column + variant) % 26), 0x70};
            if (row >= 8 && row <= 16 && column >= 10 && column <= 70) {
                const bool edge = row == 8 || row == 16;
                const uint8_t line = odd ? 0xC4 : 0xCD;
                cell = {static_cast<uint8_t>(edge ? line : '0' + (column + variant) % 10), 0x1E};
            }
            screen.At(column, row) = cell;
        }
    screen.CursorType = 0;
}

// Runs `change` before every flush of a typical screen and reports the bytes sent per flush.
template <typename Change>
void MeasureFlushes(benchmark::State& state, const char* counter, Change&& change) {
    DrainedPty pty;
    host::Terminal terminal(pty.Slave(), pty.Slave(), "xterm-256color");
    platform::TextScreen screen;
    DrawTypical(screen, 0);
    terminal.Show(screen, true);
    const uint64_t before = terminal.BytesSent();
    unsigned n = 0;
    for (auto _ : state) {
        change(screen, ++n);
        terminal.Show(screen, true);
    }
    state.counters[counter] =
        static_cast<double>(terminal.BytesSent() - before) / static_cast<double>(state.iterations());
    terminal.Close();
}

void BM_FullRedraw(benchmark::State& state) {
    // Every cell differs from the frame shown.
    MeasureFlushes(state, "bytes_per_redraw",
                   [](platform::TextScreen& screen, unsigned n) { DrawTypical(screen, n); });
}
BENCHMARK(BM_FullRedraw)->Iterations(200);

void BM_OneCellChange(benchmark::State& state) {
    // A cell somewhere else each time, in other colours than the last one sent: a cursor move,
    // the colours and the glyph (the worst case of a progress bar step).
    MeasureFlushes(state, "bytes_per_change", [](platform::TextScreen& screen, unsigned n) {
        screen.At(static_cast<int>(11 + n % 59), static_cast<int>(9 + n % 7)) = {
            static_cast<uint8_t>(n & 1 ? 0xDB : 0xB0), static_cast<uint8_t>(n & 1 ? 0x1A : 0x4E)};
    });
}
BENCHMARK(BM_OneCellChange)->Iterations(2000);

// Present() after every drive command: rate limited, so nearly every call costs a clock read.
void BM_PresentOften(benchmark::State& state) {
    DrainedPty pty;
    host::Terminal terminal(pty.Slave(), pty.Slave(), "xterm-256color");
    host::LocalVideo inner(3);
    host::FrontVideo video(inner, &terminal);
    DrawTypical(inner.Screen(), 0);
    terminal.Show(inner.Screen(), true);
    const uint64_t before = terminal.BytesSent();
    int n = 0;
    for (auto _ : state) {
        inner.Screen().At(1 + n % 80, 20) = {static_cast<uint8_t>('0' + n % 10), 0x1E};
        ++n;
        video.Present();
    }
    state.counters["bytes_per_present"] =
        static_cast<double>(terminal.BytesSent() - before) / static_cast<double>(state.iterations());
    terminal.Close();
}
BENCHMARK(BM_PresentOften);

// BIOS function 01h between drive commands: the terminal is looked at every few milliseconds.
void BM_KeyboardPeek(benchmark::State& state) {
    host::PtyPair pty;
    pty.Open(80, 25);
    host::KeyInput input(pty.Master(), host::KeyInput::Source::Terminal, 100);
    for (auto _ : state) benchmark::DoNotOptimize(input.Peek());
    state.counters["syscalls_per_poll"] =
        static_cast<double>(input.SystemCalls()) / static_cast<double>(state.iterations());
    state.counters["syscalls"] = static_cast<double>(input.SystemCalls());
}
BENCHMARK(BM_KeyboardPeek);

// The whole path of a poll: the PC's own queue, the rate-limited screen, the terminal.
void BM_FrontKeyboardPeek(benchmark::State& state) {
    DrainedPty pty;
    host::Terminal terminal(pty.Slave(), pty.Slave(), "xterm-256color");
    host::LocalVideo inner(3);
    host::FrontVideo video(inner, &terminal);
    host::KeyInput input(pty.Slave(), host::KeyInput::Source::Terminal, 100);
    host::FrontKeyboard keyboard(nullptr, input, video, &terminal);
    terminal.Show(inner.Screen(), true);
    for (auto _ : state) benchmark::DoNotOptimize(keyboard.Peek());
    state.counters["syscalls_per_poll"] =
        static_cast<double>(input.SystemCalls()) / static_cast<double>(state.iterations());
    terminal.Close();
}
BENCHMARK(BM_FrontKeyboardPeek);

// A channel whose drive stays busy: what a status wait polls.
class BusyPorts : public platform::PortIo {
public:
    uint8_t In8(uint16_t) override { return 0x80; }
    void Out8(uint16_t, uint8_t) override {}
    void InStr32(uint16_t, uint32_t*, size_t) override {}
    void OutStr32(uint16_t, const uint32_t*, size_t) override {}
};

// A program polling a busy drive through the front end, with a typical screen shown.
struct BusyFront {
    BusyFront() {
        DrawTypical(inner.Screen(), 0);
        terminal.Show(inner.Screen(), true);
    }
    ~BusyFront() { terminal.Close(); }
    uint8_t Poll() { return ports.In8(0x1F7); }
    DrainedPty pty;
    host::Terminal terminal{pty.Slave(), pty.Slave(), "xterm-256color"};
    host::LocalVideo inner{3};
    host::FrontVideo video{inner, &terminal};
    BusyPorts busy;
    host::FrontPorts ports{busy, video};
};

// A status read through the front end: the check for a pending frame costs a coarse clock read.
void BM_StatusReadThroughFront(benchmark::State& state) {
    BusyFront front;
    for (auto _ : state) benchmark::DoNotOptimize(front.Poll());
}
BENCHMARK(BM_StatusReadThroughFront);

// The program draws a cell at an arbitrary moment and then only polls a busy drive (no Present, no
// keyboard): the largest time until the cell is sent to the terminal, over many draws.
void BM_DrawnCellWaitWhileBusy(benchmark::State& state) {
    BusyFront front;
    host::Terminal& terminal = front.terminal;
    const auto busyWaitUs = [&](uint64_t us) {
        const uint64_t until = host::MonotonicUs() + us;
        while (host::MonotonicUs() < until) benchmark::DoNotOptimize(front.Poll());
    };
    const uint64_t before = terminal.BytesSent();
    uint64_t worstUs = 0, totalUs = 0;
    unsigned n = 0;
    for (auto _ : state) {
        ++n;
        busyWaitUs(n * 7919 % 45000);  // draws land anywhere in the flush interval
        const bool odd = n & 1;
        front.inner.Screen().At(40, 12) = {static_cast<uint8_t>(odd ? 0xDB : 0xB0), 0x1E};
        const uint64_t sentBefore = terminal.BytesSent();
        const uint64_t drawnUs = host::MonotonicUs();
        const uint64_t giveUpUs = drawnUs + 2000000;
        while (terminal.BytesSent() == sentBefore && host::MonotonicUs() < giveUpUs)
            benchmark::DoNotOptimize(front.Poll());
        const uint64_t waitedUs = host::MonotonicUs() - drawnUs;
        worstUs = std::max(worstUs, waitedUs);
        totalUs += waitedUs;
    }
    state.counters["max_cell_wait_ms"] = static_cast<double>(worstUs) / 1000.0;
    state.counters["mean_cell_wait_ms"] = static_cast<double>(totalUs) / 1000.0 / static_cast<double>(n);
    state.counters["bytes_per_draw"] =
        static_cast<double>(terminal.BytesSent() - before) / static_cast<double>(n);
}
BENCHMARK(BM_DrawnCellWaitWhileBusy)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
