/*
 * Builds a simulated PC around one VirtualClock. The BIOS clock derives ticks, time and date from
 * the clock's elapsed microseconds plus a start moment, the keyboard serves a queue filled by
 * PushKey, the video records mode sets, the DOS facts come from the machine config, and SimIde
 * runs the drives. SimPc::Impl owns every device; Install hands their addresses to
 * platform::Install, and the destructor restores the machine it replaced. A read from an empty key
 * queue goes to a starved handler, by default one that keeps the drives' state and exits.
 */
#include "platform/sim/SimPc.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/sim/Trace.h"

namespace sim {

namespace {

constexpr uint64_t UsPerSecond = 1000000;
constexpr uint64_t UsPerDay = 86400 * UsPerSecond;
// The PIT's 1193180 Hz divided by 65536: one BIOS tick is 65536 / 1193180 s.
constexpr uint64_t PitHz = 1193180, TickDivisor = 65536;
constexpr uint64_t UsPerTickUnit = TickDivisor * UsPerSecond;  // us * PitHz / this = ticks

// floor(us * 1193180 / (65536 * 10^6)) without overflow for any run length.
uint64_t TicksOf(uint64_t us) {
    // Each whole multiple of UsPerTickUnit gives exactly PitHz ticks, and only the remainder,
    // below 65536 * 10^6, is multiplied, so the product stays far below 2^64. Example: 10^6 us
    // gives 0 + 10^6 * 1193180 / 65536000000 = 18 ticks.
    return us / UsPerTickUnit * PitHz + us % UsPerTickUnit * PitHz / UsPerTickUnit;
}

// Packs two decimal digits as BCD, for values 0 .. 99: 59 becomes 0x59.
uint8_t Bcd(int value) { return static_cast<uint8_t>((value / 10) << 4 | (value % 10)); }

class SimBiosClock : public platform::BiosClock {
public:
    // Virtual time zero is the bay's clock setting, else the host's local time now; a leap second
    // (tm_sec 60) is clamped to 59 so the start stays a valid time of day.
    SimBiosClock(VirtualClock& clock, const MachineConfig& machine) : clock_(clock) {
        std::array<int, 6> start{};
        if (machine.Clock) {
            start = *machine.Clock;
        } else {
            const std::time_t now = std::time(nullptr);
            const std::tm local = *std::localtime(&now);
            start = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                     local.tm_hour,        local.tm_min,     std::min(local.tm_sec, 59)};
        }
        using namespace std::chrono;
        startDay_ = sys_days(year_month_day(year(start[0]), month(static_cast<unsigned>(start[1])),
                                            day(static_cast<unsigned>(start[2]))));
        startOfDayUs_ = static_cast<uint64_t>(start[3] * 3600 + start[4] * 60 + start[5]) * UsPerSecond;
    }

    // Ticks wraps at each virtual midnight and MonotonicTicks never does. Example: a start at
    // 23:59:59 plus 2 s is 86401 s since the start day, so Ticks gives 18 while MonotonicTicks
    // keeps counting from the start day.
    uint32_t Ticks() override { return static_cast<uint32_t>(TicksOf(SinceStartDayUs() % UsPerDay)); }
    uint64_t MonotonicTicks() override { return TicksOf(SinceStartDayUs()); }

    platform::RtcTime ReadTime() override {
        const uint64_t secondOfDay = SinceStartDayUs() % UsPerDay / UsPerSecond;
        return {Bcd(static_cast<int>(secondOfDay / 3600)), Bcd(static_cast<int>(secondOfDay / 60 % 60)),
                Bcd(static_cast<int>(secondOfDay % 60))};
    }

    platform::RtcDate ReadDate() override {
        using namespace std::chrono;
        // The date is the start day plus the whole virtual days elapsed since its midnight, so it
        // changes exactly when Ticks wraps.
        const year_month_day date(startDay_ + days(static_cast<int>(SinceStartDayUs() / UsPerDay)));
        const int y = static_cast<int>(date.year());
        return {Bcd(y / 100), Bcd(y % 100), Bcd(static_cast<int>(static_cast<unsigned>(date.month()))),
                Bcd(static_cast<int>(static_cast<unsigned>(date.day())))};
    }

    void DelayMs(uint32_t ms) override { clock_.Advance(uint64_t{ms} * 1000); }

    void DelayNs(uint32_t ns) override {
        // Sub-microsecond settles add up rather than each rounding to a whole microsecond.
        pendingNs_ += ns;
        clock_.Advance(pendingNs_ / 1000);
        // Example: three 400 ns delays leave pending 400, then 800, then advance the clock 1 us
        // and keep 200.
        pendingNs_ %= 1000;
    }

private:
    uint64_t SinceStartDayUs() { return startOfDayUs_ + clock_.NowUs(); }

    VirtualClock& clock_;
    std::chrono::sys_days startDay_;
    uint64_t startOfDayUs_ = 0;
    uint64_t pendingNs_ = 0;
};

class SimKeyboard : public platform::Keyboard {
public:
    // Peek never blocks and shows 0 for an empty queue; Read hands an empty queue to starved_ and
    // returns whatever KeyEvent it gives.
    platform::KeyEvent Peek() override { return queue_.empty() ? 0 : queue_.front(); }
    platform::KeyEvent Read() override {
        if (queue_.empty()) return starved_();
        const platform::KeyEvent key = queue_.front();
        queue_.pop_front();
        return key;
    }
    std::deque<platform::KeyEvent> queue_;
    std::function<platform::KeyEvent()> starved_;
};

class SimVideo : public platform::Video {
public:
    SimVideo(VirtualClock& clock, uint8_t mode, const std::string& tracePath)
        : clock_(clock), mode_(mode), trace_(tracePath) {}

    uint8_t GetMode() override { return mode_; }

    void SetMode(uint8_t mode) override {
        // Every requested mode is recorded and traced, including those refused below.
        sets_.push_back(mode);
        trace_.Line(clock_.NowUs(), "video=" + Hex2(mode));
        // Only the text modes exist on this PC; a set of any other mode changes nothing.
        if (mode != 2 && mode != 3 && mode != 7) return;
        mode_ = mode;
        // A mode set clears the screen and homes the cursor, as the BIOS does.
        screen_.Cells.fill(platform::Cell{});
        screen_.CursorX = screen_.CursorY = 1;
        ++screen_.Generation;
    }

    platform::TextScreen& Screen() override { return screen_; }

    VirtualClock& clock_;
    uint8_t mode_;
    TraceWriter trace_;
    platform::TextScreen screen_;
    std::vector<uint8_t> sets_;
};

class SimDos : public platform::Dos {
public:
    explicit SimDos(const MachineConfig& machine) : machine_(machine) {}
    platform::DosVersion Version() override { return {machine_.DosMajor, machine_.DosMinor}; }
    uint8_t WindowsQuery() override { return machine_.Windows; }
    MachineConfig machine_;
};

}  // namespace

// Members are built in declaration order, so the clock and the store exist before the devices that
// get references to them. They are destroyed in reverse order, so the store outlives SimIde.
struct SimPc::Impl {
    Impl(const BayConfig& bay, const std::string& tracePath, std::unique_ptr<StateStore> kept)
        : store(std::move(kept)),
          clock(bay.Machine.PaceMode),
          bios(clock, bay.Machine),
          video(clock, bay.Machine.VideoMode, tracePath),
          dos(bay.Machine),
          ide(clock, bay, tracePath, store.get()) {}

    std::unique_ptr<StateStore> store;  // outlives the drives, which save into it
    VirtualClock clock;
    SimBiosClock bios;
    SimKeyboard keyboard;
    SimVideo video;
    SimDos dos;
    SimIde ide;
    bool installed = false;
    platform::Machine previous;
};

SimPc::SimPc(const BayConfig& bay, const std::string& tracePath, std::unique_ptr<StateStore> store)
    : impl_(std::make_unique<Impl>(bay, tracePath, std::move(store))) {
    // Set in the constructor so Read always has a handler. It captures this, which stays valid
    // because the keyboard lives inside impl_. Exit status 252 (ExitStateNotKept) replaces 251
    // when keeping the drives fails.
    impl_->keyboard.starved_ = [this] {
        // Nothing can type another key: keep what the drives hold and stop rather than hang.
        std::fputs("zelk: waiting for a key, but no more keys can come (standard input has ended)\n", stderr);
        std::string error;
        if (!KeepState(error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(ExitStateNotKept);
        }
        std::exit(251);
        // std::exit does not return; this line only gives the lambda its KeyEvent return type.
        return platform::KeyEvent{0};
    };
}

SimPc::~SimPc() {
    if (impl_->installed) platform::Install(impl_->previous);
}

void SimPc::Install() {
    // A second call returns here, so previous keeps the machine from before the first call rather
    // than this PC's own.
    if (impl_->installed) return;
    impl_->previous = platform::Install(Machine());
    impl_->installed = true;
}

platform::Machine SimPc::Machine() {
    return {&impl_->ide, &impl_->bios, &impl_->keyboard, &impl_->video, &impl_->dos, nullptr, "simulated"};
}

VirtualClock& SimPc::Clock() { return impl_->clock; }
SimIde& SimPc::Ide() { return impl_->ide; }
platform::TextScreen& SimPc::Screen() { return impl_->video.screen_; }
void SimPc::PushKey(platform::KeyEvent key) { impl_->keyboard.queue_.push_back(key); }
size_t SimPc::PendingKeys() const { return impl_->keyboard.queue_.size(); }
void SimPc::OnKeyboardStarved(std::function<platform::KeyEvent()> handler) {
    impl_->keyboard.starved_ = std::move(handler);
}
const std::vector<uint8_t>& SimPc::ModeSets() const { return impl_->video.sets_; }

bool SimPc::KeepState(std::string& error) {
    if (impl_->ide.SaveState()) return true;
    // error is the store's reason for the first unsaved drive, or empty when the PC has no store.
    error = impl_->store ? impl_->store->Unsaved() : std::string();
    return false;
}

}  // namespace sim
