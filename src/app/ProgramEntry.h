// Program entry: the environment checks, the command-line dispatch to a run mode, the video mode
// switch under DOS 6.20 and its restore, and the closing messages. Runs on the installed PC.
#pragma once

class CZelk;

namespace app {

// The three run modes as the entry calls them. The program uses ZelkRunModes; tests pass their
// own to see which mode ran with which letter.
class RunModes {
public:
    virtual ~RunModes() = default;
    virtual void Interactive() = 0;
    virtual void SummaryBatch(char runLetter) = 0;
    virtual int ExitCodeBatch(char modeLetter) = 0;
};

class ZelkRunModes : public RunModes {
public:
    explicit ZelkRunModes(CZelk& zelk) : zelk_(zelk) {}
    void Interactive() override;
    void SummaryBatch(char runLetter) override;
    int ExitCodeBatch(char modeLetter) override;

private:
    CZelk& zelk_;
};

// Returns the process exit code.
int ProgramEntry(int argc, const char* const* argv, RunModes& modes);
int ProgramEntry(int argc, const char* const* argv, CZelk& zelk);

}  // namespace app
