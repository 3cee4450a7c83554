/*
 * Chooses and runs one mode from the command line after checking the environment, and returns the
 * process exit code. The CZelk overload records the arguments in the run report and wraps CZelk in
 * ZelkRunModes; each of its three methods sets the report's mode name before calling CZelk. The
 * other overload needs only the RunModes interface. The entry clears the screen, refuses to run
 * under Windows or in a non-text video mode, switches to kModeBw80 only under DOS 6.20, and then
 * dispatches. Interactive and summary runs end on the closing screen with ExitNormal. The
 * exit-code run returns its own code after restoring the mode and clearing the screen. Any other
 * arguments give ExitParameterError.
 */
#include "app/ProgramEntry.h"

#include <algorithm>
#include <cstdint>

#include "app/ExitCodes.h"
#include "app/Zelk.h"
#include "platform/Pc.h"
#include "ui/Console.h"

namespace app {

namespace {

constexpr uint8_t kWindowsAbsent = 0x00;
constexpr uint8_t kWindowsAbsentToo = 0x80;  // also "not running" (no enhanced-mode Windows)
constexpr uint8_t kModeBw80 = 2;
constexpr uint8_t kModeColour80 = 3;
constexpr uint8_t kModeMono80 = 7;
constexpr uint8_t kAttrLightGrey = 0x07;
constexpr int kCursorNormal = 2;

const char kWindowsMessage[] = "This program does not run under Windows environment.\n";
const char kParameterError[] = "Parameter Error! Please input correct parameters.\n";
// Beside the message on standard output (which stays as it always was): what a user who typed
// --help or -h needs to go on.
const char kUsage[] = "usage: zelk [Q | C | S [Q | C]]; see zelk(8)\n";

// Only modes 2, 3 and 7 count as text modes. The start-up check refuses any other mode, and
// SetVideoMode ignores any other.
bool IsTextMode(uint8_t mode) { return mode == kModeBw80 || mode == kModeColour80 || mode == kModeMono80; }

// INT 10h AH=00h as the entry uses it: only the 80-column text modes are ever set.
void SetVideoMode(uint8_t mode) {
    if (IsTextMode(mode)) platform::Pc().Display->SetMode(mode);
}

void Write(const char* text) { platform::Pc().System->WriteStdout(text); }

bool IsTestLetter(char c) { return c == 'C' || c == 'c' || c == 'Q' || c == 'q'; }

// Puts the video mode found at start back; the mode is only ever switched under DOS 6.20.
class VideoModeGuard {
public:
    // Nothing happens in a destructor. Every path after construction calls Restore itself:
    // ParameterError, Closing, and the exit-code branch.
    VideoModeGuard(uint8_t savedMode, bool dos620) : saved_(savedMode), dos620_(dos620) {}
    void Restore() const {
        if (dos620_) SetVideoMode(saved_);
    }

private:
    uint8_t saved_;
    bool dos620_;
};

void ParameterError(const VideoModeGuard& video) {
    Write("\n");
    Write(kParameterError);
    platform::Pc().System->WriteStderr(kUsage);
    video.Restore();
}

// The mode is restored first, so the clearing and the farewell lines happen in the mode that was
// found at start.
void Closing(const VideoModeGuard& video) {
    video.Restore();
    SetTextAttr(kAttrLightGrey);
    ClearScreen();
    SetCursorType(kCursorNormal);
    Write("Thank you for using ZELK.\n");
    Write("Please remove DOS diskette from the PC and turn the power off.\n");
}

}  // namespace

void ZelkRunModes::Interactive() {
    zelk_.ReportRun.Mode = "interactive";
    zelk_.RunInteractive();
}
void ZelkRunModes::SummaryBatch(char runLetter) {
    zelk_.ReportRun.Mode = "summary";
    zelk_.RunSummaryBatch(runLetter);
}
int ZelkRunModes::ExitCodeBatch(char modeLetter) {
    zelk_.ReportRun.Mode = "exit-code";
    return zelk_.RunExitCodeBatch(modeLetter);
}

int ProgramEntry(int argc, const char* const* argv, RunModes& modes) {
    // An empty argument gives '\0', which matches no letter and ends in the parameter error. For
    // example, "zelk Q extra" runs the summary mode and ignores "extra".
    const char runLetter = argc > 1 ? argv[1][0] : '\0';
    char modeLetter = argc > 2 ? argv[2][0] : '\0';
    // This applies only when "S" is the sole argument: "zelk S" runs the quick exit-code mode,
    // "zelk S C" runs the comprehensive one, and "zelk S X" is a parameter error.
    if (argc == 2 && (runLetter == 'S' || runLetter == 's')) modeLetter = 'q';

    ClearScreen();

    const uint8_t windows = platform::Pc().System->WindowsQuery();
    if (windows != kWindowsAbsent && windows != kWindowsAbsentToo) {
        Write(kWindowsMessage);
        return ExitNormal;
    }
    const uint8_t savedVideoMode = platform::Pc().Display->GetMode();
    if (!IsTextMode(savedVideoMode)) {
        Write(kWindowsMessage);
        return ExitNormal;
    }
    const platform::DosVersion dos = platform::Pc().System->Version();
    const VideoModeGuard video(savedVideoMode, dos.Major == 6 && dos.Minor == 20);
    if (dos.Major == 6 && dos.Minor == 20) SetVideoMode(kModeBw80);

    // This covers an argc of 0 as well.
    if (argc <= 1) {
        modes.Interactive();
        Closing(video);
        return ExitNormal;
    }
    if (IsTestLetter(runLetter)) {
        modes.SummaryBatch(runLetter);
        Closing(video);
        return ExitNormal;
    }
    if ((runLetter == 'S' || runLetter == 's') && IsTestLetter(modeLetter)) {
        // No closing screen is shown, and the mode's code is returned unchanged, for example 240
        // when drive 0 is missing.
        const int result = modes.ExitCodeBatch(modeLetter);
        video.Restore();
        ClearScreen();
        return result;
    }
    ParameterError(video);
    return ExitParameterError;
}

int ProgramEntry(int argc, const char* const* argv, CZelk& zelk) {
    // std::min skips the program name. When argc is 0, the range is empty.
    zelk.ReportRun.Arguments.assign(argv + std::min(argc, 1), argv + argc);
    ZelkRunModes modes(zelk);
    return ProgramEntry(argc, argv, modes);
}

}  // namespace app
