// The PC a run of zelk talks to, picked from the environment, behind the user's terminal:
//   ZELK_BAY=FILE    the simulated PC that FILE describes
//   (neither)        the simulated PC of the built-in default bay
//   ZELK_BUS=ports   this computer's legacy IDE ports (not with ZELK_BAY)
//   ZELK_BUS=sat:DEV0,DEV1,DEV2,DEV3  SCSI devices through ATA PASS-THROUGH (not with ZELK_BAY)
//   ZELK_BUS=sat     the same with the ATA disks this computer has, positions chosen by their
//                    cabling and address (platform/sat/SatPositions.h); one line per position and
//                    per disk left out on standard error before the title, held on a terminal
//   ZELK_BOOT_MEDIUM=/dev/sdX  the medium ZELK was booted from, never chosen by ZELK_BUS=sat
//   ZELK_TRACE=FILE  the simulated drives' command trace
//   ZELK_SCREEN_DUMP=FILE  the last screen, written to FILE when the program ends (text, or an
//                          SVG picture when FILE ends in ".svg")
//   ZELK_REPORT=FILE  the run report: one JSON line per ended test, appended to FILE
// With a terminal on standard input and output the screen is shown there and keys are typed
// there; without one the screen stays in memory and keys come from standard input.
#pragma once

#include <memory>
#include <string>

#include "platform/Pc.h"

namespace sim {
class SimPc;
}
namespace sat {
class SatBus;
}

namespace host {

class Terminal;
class KeyInput;
class FrontVideo;
class FrontKeyboard;
class FrontDos;
class FrontPorts;
class FrontClock;
class LegacyPorts;
class LocalClock;
class LocalVideo;
class LocalDos;
class ReportFile;

// Exit status when the PC cannot be set up (a wrong bay file, a state directory that cannot be used
// or is in use, a bus that cannot be used, a report file that cannot be opened).
inline constexpr int ExitBadPc = 250;

// How long the lines of ZELK_BUS=sat stay on a terminal before the title covers them.
inline constexpr int SatLinesHoldSeconds = 15;

// Waits until a line is typed on `fd` or `timeoutMs` has passed, whichever comes first; on a
// terminal whatever was typed is dropped afterwards, so that no key reaches the title. True when
// a line ended the wait (false also at the end of the input).
bool HoldForReading(int fd, int timeoutMs);

class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Builds and installs the PC. On failure nothing is installed or shown and `error` holds the
    // one line for standard error; the caller exits with ExitBadPc.
    bool Start(std::string& error);
    // The end of the run with exit status `status`: keeps what the simulated drives hold and returns
    // `status`, or says on standard error why it could not and returns sim::ExitStateNotKept.
    // Also run when the program ends through exit() (status -1: not known).
    int End(int status);

private:
    std::unique_ptr<sim::SimPc> simPc_;
    std::unique_ptr<LegacyPorts> ports_;
    std::unique_ptr<sat::SatBus> satBus_;
    std::unique_ptr<LocalClock> clock_;
    std::unique_ptr<LocalVideo> localVideo_;
    std::unique_ptr<LocalDos> localDos_;
    std::unique_ptr<Terminal> terminal_;
    std::unique_ptr<KeyInput> input_;
    std::unique_ptr<FrontVideo> video_;
    std::unique_ptr<FrontKeyboard> keyboard_;
    std::unique_ptr<FrontDos> dos_;
    std::unique_ptr<FrontPorts> frontPorts_;
    std::unique_ptr<FrontClock> frontClock_;
    std::unique_ptr<ReportFile> report_;
    platform::Machine previous_;
    bool installed_ = false;
};

}  // namespace host
