#include "platform/host/Session.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/host/Front.h"
#include "platform/host/HostPc.h"
#include "platform/host/KeyInput.h"
#include "platform/host/LegacyPorts.h"
#include "platform/host/ReportFile.h"
#include "platform/host/ScreenFile.h"
#include "platform/host/Terminal.h"
#include "platform/sat/SatBus.h"
#include "platform/sat/SatOpen.h"
#include "platform/sim/Bay.h"
#include "platform/sim/SimPc.h"
#include "platform/sim/StateStore.h"

namespace host {

namespace {

constexpr std::string_view SatBusPrefix = "sat:";

// The running session, for a run that ends through exit() (no more keys, no memory) rather than
// through Session::End.
Session* running = nullptr;

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The one line for a terminal that cannot address the cursor.
std::string DumbTerminalNotice() {
    const std::string type = Environment("TERM");
    return "zelk: the terminal type " + (type.empty() ? std::string("(TERM not set)") : "\"" + type + "\"") +
           " cannot move the cursor, so the screen is not shown and keys are read from standard input"
           " as lines; for the screen, run zelk in a terminal with a type that can (for example"
           " TERM=xterm-256color or TERM=vt100)\n";
}

// The path from the root, so that a report names the same file wherever it was started from.
std::string FullPath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    return error ? path : full.lexically_normal().string();
}

// What the run report names as the SAT PC: "sat" and each position's device ("-" for none).
std::string SatDescription(const std::array<std::string, 4>& descriptions) {
    std::string text = "sat";
    for (size_t slot = 0; slot < descriptions.size(); ++slot)
        text += (slot ? ", " : " ") + std::to_string(slot) + ": " +
                (descriptions[slot].empty() ? std::string("-") : descriptions[slot]);
    return text;
}

}  // namespace

bool HoldForReading(int fd, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bool line = false;
    for (bool more = true; more && !line;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) break;
        pollfd input{fd, POLLIN, 0};
        const int ready = poll(&input, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char typed[256];
        const ssize_t n = read(fd, typed, sizeof typed);
        if (n < 0 && errno == EINTR) continue;
        more = n > 0;
        for (ssize_t i = 0; i < n && !line; ++i) line = typed[i] == '\n' || typed[i] == '\r';
    }
    if (isatty(fd)) tcflush(fd, TCIFLUSH);
    return line;
}

Session::Session() = default;

Session::~Session() {
    if (running == this) running = nullptr;
    if (terminal_) terminal_->Close();
    DumpScreenNow();
    if (installed_) platform::Install(previous_);
    // After the terminal is handed back, so that the line is seen.
    if (report_ && !report_->Failure().empty()) std::fprintf(stderr, "%s\n", report_->Failure().c_str());
}

bool Session::Start(std::string& error) {
    const std::string bus = Environment("ZELK_BUS");
    const std::string bayFile = Environment("ZELK_BAY");
    std::array<std::string, 4> satDevices;  // what each SAT position holds, for the run report
    std::vector<std::string> satLines;      // the disks ZELK_BUS=sat chose, for the user
    const std::string reportFile = Environment("ZELK_REPORT");
    if (!bus.empty()) {
        if (!bayFile.empty()) {
            error = "zelk: ZELK_BUS and ZELK_BAY exclude each other: set only one of them";
            return false;
        }
        if (bus == "sat") {
            std::array<sat::SatDevice, 4> devices;
            if (!sat::FindSatDevices(sat::DeviceHost(), Environment("ZELK_BOOT_MEDIUM"), devices, satDevices,
                                     satLines, error))
                return false;
            satBus_ = std::make_unique<sat::SatBus>(std::move(devices));
        } else if (bus.starts_with(SatBusPrefix)) {
            std::array<sat::SatDevice, 4> devices;
            if (!sat::OpenSatDevices(std::string_view(bus).substr(SatBusPrefix.size()), sat::DeviceHost(),
                                     devices, satDevices, error))
                return false;
            satBus_ = std::make_unique<sat::SatBus>(std::move(devices));
        } else if (bus == "ports") {
            if (!OpenLegacyPorts(SystemPortAccess(), error)) return false;
        } else {
            error =
                "zelk: ZELK_BUS=" + bus + ": unknown bus (\"ports\", \"sat\" or \"sat:DEV0,DEV1,DEV2,DEV3\")";
            return false;
        }
    }

    // A terminal that cannot address the cursor (TERM=dumb, an unknown type) counts as none; the
    // user in front of it is told why the screen stays empty.
    const bool usable = TerminalUsable();
    if (isatty(STDOUT_FILENO) && !usable) std::fputs(DumbTerminalNotice().c_str(), stderr);
    const bool interactive = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && usable;
    platform::Machine machine;
    if (!bus.empty()) {
        // This computer: its ports, its clocks, a screen in memory shown by the front end below.
        if (!satBus_) ports_ = std::make_unique<LegacyPorts>();
        clock_ = std::make_unique<LocalClock>(/*busSettles=*/!satBus_);
        localVideo_ = std::make_unique<LocalVideo>(
            interactive && !TerminalHasColours() ? LocalVideo::MonoMode : LocalVideo::ColourMode);
        localDos_ = std::make_unique<LocalDos>();
        platform::PortIo* ports = satBus_ ? static_cast<platform::PortIo*>(satBus_.get()) : ports_.get();
        machine = {ports, clock_.get(), nullptr, localVideo_.get(), localDos_.get()};
        machine.Description = satBus_ ? SatDescription(satDevices) : "ports";
    } else {
        sim::BayConfig bay;
        sim::BayError bayError;
        const bool loaded =
            bayFile.empty() ? sim::LoadBayText(sim::DefaultBayText(), "(built-in bay)", ".", bay, bayError)
                            : sim::LoadBayFile(bayFile, bay, bayError);
        if (!loaded) {
            error = bayError.Message();
            return false;
        }
        // Held for the whole run: a second run on the same directory is refused before it shows anything.
        std::unique_ptr<sim::StateStore> store;
        if (!bay.Machine.StateDir.empty() && !(store = sim::StateStore::Open(bay, error))) return false;
        simPc_ = std::make_unique<sim::SimPc>(bay, Environment("ZELK_TRACE"), std::move(store));
        if (!running)
            std::atexit([] {
                if (running) {
                    const int status = running->End(-1);
                    if (status == sim::ExitStateNotKept) {
                        std::fflush(nullptr);
                        _exit(status);  // exit() is already under way; its own status would hide the loss
                    }
                }
            });
        running = this;
        machine = simPc_->Machine();
        machine.Description =
            "simulated " + (bayFile.empty() ? std::string("(built-in bay)") : FullPath(bayFile));
    }
    if (!reportFile.empty() && !(report_ = ReportFile::Open(reportFile, error))) return false;

    // Which disk is at which position, before the title covers it: on a console the user needs
    // the time to read it.
    for (const std::string& line : satLines) std::fprintf(stderr, "%s\n", line.c_str());
    if (!satLines.empty() && interactive && isatty(STDERR_FILENO)) {
        std::fprintf(stderr, "zelk: Enter starts at once; the title follows by itself in %d seconds\n",
                     SatLinesHoldSeconds);
        HoldForReading(STDIN_FILENO, SatLinesHoldSeconds * 1000);
    }
    if (interactive) terminal_ = std::make_unique<Terminal>(STDIN_FILENO, STDOUT_FILENO);
    input_ = std::make_unique<KeyInput>(STDIN_FILENO,
                                        interactive ? KeyInput::Source::Terminal : KeyInput::Source::Stream,
                                        KeyInput::EscDelayFromEnvironment());
    video_ = std::make_unique<FrontVideo>(*machine.Display, terminal_.get());
    keyboard_ = std::make_unique<FrontKeyboard>(machine.Keys, *input_, *video_, terminal_.get());
    dos_ = std::make_unique<FrontDos>(*machine.System, terminal_.get());
    // Every wait goes through the ports or the clock: there the terminal catches up with the screen.
    frontPorts_ = std::make_unique<FrontPorts>(*machine.Ports, *video_);
    frontClock_ = std::make_unique<FrontClock>(*machine.Clock, *video_);
    machine.Ports = frontPorts_.get();
    machine.Clock = frontClock_.get();
    machine.Display = video_.get();
    machine.Keys = keyboard_.get();
    machine.System = dos_.get();
    machine.Report = report_.get();
    previous_ = platform::Install(machine);
    installed_ = true;
    DumpScreenAtExit(Environment("ZELK_SCREEN_DUMP"), &video_->Screen());
    return true;
}

int Session::End(int status) {
    running = nullptr;
    std::string error;
    if (!simPc_ || simPc_->KeepState(error)) return status;
    if (terminal_) terminal_->Close();
    if (status >= 0)
        std::fprintf(stderr, "%s (the run's own exit status: %d)\n", error.c_str(), status);
    else
        std::fprintf(stderr, "%s\n", error.c_str());
    return sim::ExitStateNotKept;
}

}  // namespace host
