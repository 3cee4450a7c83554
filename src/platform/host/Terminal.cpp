#include "platform/host/Terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/host/Clocks.h"
#include "platform/host/Cp437.h"

namespace host {

namespace {

constexpr int kColumns = platform::TextScreen::Columns;
constexpr int kRows = platform::TextScreen::Rows;

// PC colour number -> ANSI colour number (the PC has blue at 1, ANSI has red there).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// What a signal handler needs to give the terminal back (async-signal-safe: write and tcsetattr).
struct RestoreState {
    volatile sig_atomic_t Active = 0;
    int Fd = -1;
    termios Saved{};
    bool HaveSaved = false;
    char Leave[256] = {};
    size_t LeaveLength = 0;
};
RestoreState restore;
Terminal* current = nullptr;
volatile sig_atomic_t resized = 0;
struct sigaction previousAction[NSIG];

void RestoreNow() {
    if (!restore.Active) return;
    restore.Active = 0;
    if (restore.LeaveLength) (void)!write(restore.Fd, restore.Leave, restore.LeaveLength);
    if (restore.HaveSaved) tcsetattr(restore.Fd, TCSADRAIN, &restore.Saved);
}

void OnTerminate(int sig) {
    RestoreNow();
    signal(sig, SIG_DFL);
    raise(sig);  // delivered when the handler returns: the process ends as the signal says
}

void OnCrash(int sig, siginfo_t* info, void*) {
    RestoreNow();
    sigaction(sig, &previousAction[sig], nullptr);
    // A fault happens again when the instruction is retried, now reaching the previous handler;
    // a signal that was sent is sent once more.
    if (info->si_code <= 0 || sig == SIGABRT) raise(sig);
}

void OnResize(int) { resized = 1; }

volatile sig_atomic_t continued = 0;

void OnStop(int) {
    RestoreNow();
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);  // stops the process once the handler returns
}

void OnContinue(int) {
    NoteContinued();  // the time-out clock leaves the stop out
    signal(SIGTSTP, OnStop);
    continued = 1;
}

void AtExit() {
    if (current) current->Close();
}

void InstallHandlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction old {};
        sigaction(sig, nullptr, &old);
        if (old.sa_handler == SIG_IGN) continue;  // nohup and friends: keep ignoring
        signal(sig, OnTerminate);
    }
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        struct sigaction action {};
        action.sa_sigaction = OnCrash;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaction(sig, &action, &previousAction[sig]);
    }
    struct sigaction tstp {};
    sigaction(SIGTSTP, nullptr, &tstp);
    if (tstp.sa_handler != SIG_IGN) {  // Ctrl-Z: give the terminal back, take it again on fg
        signal(SIGTSTP, OnStop);
        signal(SIGCONT, OnContinue);
    }
    struct sigaction winch {};
    winch.sa_handler = OnResize;
    sigemptyset(&winch.sa_mask);
    sigaction(SIGWINCH, &winch, nullptr);  // no SA_RESTART: a key wait wakes up to redraw
    std::atexit(AtExit);
}

// Glyphs beyond ASCII go out as UTF-8 when the locale says so, or when it says nothing (a bare
// C locale, as in scripts and containers); other locales get the ASCII look-alikes.
bool Utf8Output() {
    setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    return std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "ANSI_X3.4-1968") == 0;
}

const char* RawCapability(const char* name) {
    const char* value = tigetstr(const_cast<char*>(name));
    return value == nullptr || value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

// A capability goes out as terminfo means it: tputs turns its padding ($<5>, $<50*>) into the
// delay characters the terminal needs at its speed, or into nothing (xon, fast lines).
std::string* paddedTarget = nullptr;
int AppendPaddedByte(int c) {
    paddedTarget->push_back(static_cast<char>(c));
    return c;
}

void AppendCapability(std::string& out, const char* value) {
    if (!value) return;
    paddedTarget = &out;
    tputs(value, 1, AppendPaddedByte);
    paddedTarget = nullptr;
}

// A capability without parameters, padded once (empty when the terminal lacks it).
std::string Capability(const char* name) {
    std::string out;
    AppendCapability(out, RawCapability(name));
    return out;
}

// ASCII stand-ins for terminals without UTF-8.
char AsciiFor(uint8_t c) {
    if (c >= 0x20 && c < 0x7F) return static_cast<char>(c);
    if (c >= 0xB3 && c <= 0xDA) {  // box drawing
        const char32_t u = kCp437[c];
        if (u == U'│' || u == U'║') return '|';
        if (u == U'─' || u == U'═') return '-';
        return '+';
    }
    if (c >= 0xB0 && c <= 0xB2) return '#';
    if (c >= 0xDB && c <= 0xDF) return '#';
    if (c == 0x18) return '^';
    if (c == 0x19) return 'v';
    return c == 0 || c == 0xFF ? ' ' : '?';
}

bool utf8 = true;

}  // namespace

CellLook LookOf(ColourModel model, uint8_t attribute) {
    CellLook look;
    look.Foreground = attribute & 0x0F;
    look.Background = (attribute >> 4) & 0x07;
    look.Blink = (attribute & 0x80) != 0;  // blinking on: bit 7 blinks, backgrounds stay dark
    switch (model) {
        case ColourModel::Sixteen:
            break;
        case ColourModel::Eight:
            look.Bold = (look.Foreground & 0x08) != 0;
            look.Foreground &= 0x07;
            break;
        case ColourModel::None:
            look.Bold = (look.Foreground & 0x08) != 0;
            look.Reverse = look.Background != 0;
            look.Foreground = 7;
            look.Background = 0;
            break;
    }
    return look;
}

namespace {

// Reads the terminfo entry without disturbing the one in use; false when there is none.
template <typename F>
bool WithTerminfo(const char* termType, F&& look) {
    TERMINAL* saved = cur_term;
    int status = 0;
    if (setupterm(const_cast<char*>(termType), 1, &status) != OK) {
        set_curterm(saved);
        return false;
    }
    const bool answer = look();
    TERMINAL* probe = cur_term;
    set_curterm(saved);
    del_curterm(probe);
    return answer;
}

}  // namespace

bool TerminalHasColours(const char* termType) {
    return WithTerminfo(termType, [] { return tigetnum(const_cast<char*>("colors")) >= 8; });
}

bool TerminalUsable(const char* termType) {
    return WithTerminfo(termType, [] { return RawCapability("cup") != nullptr; });
}

Terminal::Terminal(int inFd, int outFd, const char* termType)
    : inFd_(inFd), outFd_(outFd), termType_(termType ? termType : ""), lastFlushUs_(CoarseMonotonicUs()) {}

Terminal::~Terminal() { Close(); }

bool Terminal::Take() {
    if (failed_) return false;
    if (!opened_) Open();
    if (failed_) return false;
    if (!inFullScreen_) Enter();
    return true;
}

void Terminal::Open() {
    InstallHandlers();
    utf8 = Utf8Output();
    int status = 0;
    if (setupterm(termType_.empty() ? nullptr : const_cast<char*>(termType_.c_str()), outFd_, &status) !=
        OK) {
        failed_ = true;
        return;
    }
    cup_ = RawCapability("cup");
    if (!cup_) {
        failed_ = true;
        return;
    }
    enterCa_ = Capability("smcup");
    exitCa_ = Capability("rmcup");
    clear_ = Capability("clear");
    reset_ = Capability("sgr0");
    bold_ = Capability("bold");
    blink_ = Capability("blink");
    reverse_ = Capability("rev");
    hideCursor_ = Capability("civis");
    showCursor_ = Capability("cnorm");
    blockCursor_ = Capability("cvvis");
    setForeground_ = RawCapability("setaf");
    setBackground_ = RawCapability("setab");
    const int colours = tigetnum(const_cast<char*>("colors"));
    if (setForeground_ && setBackground_ && colours >= 16)
        colours_ = ColourModel::Sixteen;
    else if (setForeground_ && setBackground_ && colours >= 8)
        colours_ = ColourModel::Eight;
    else
        colours_ = ColourModel::None;
    lastCellScrolls_ = tigetflag(const_cast<char*>("am")) > 0 && tigetflag(const_cast<char*>("xenl")) <= 0;

    // Leaving the alternate screen puts back what the shell showed. A terminal without one (the
    // Linux console, the VT100s) keeps whatever was drawn last: there the way out resets the
    // attributes, clears the whole screen and homes the cursor, so nothing of ZELK's screens stays.
    if (!enterCa_.empty() && !exitCa_.empty()) {
        leaveScreen_ = exitCa_;
    } else {
        leaveScreen_ = clear_;
        if (leaveScreen_.empty()) {  // no clear: home, then erase to the end of the screen
            AppendCapability(leaveScreen_, tiparm(cup_, 0, 0));
            AppendCapability(leaveScreen_, RawCapability("ed"));
        }
    }

    restore.HaveSaved = tcgetattr(outFd_, &restore.Saved) == 0;
    const std::string leave = reset_ + showCursor_ + leaveScreen_;
    restore.LeaveLength = std::min(leave.size(), sizeof restore.Leave);
    std::memcpy(restore.Leave, leave.data(), restore.LeaveLength);
    restore.Fd = outFd_;
    opened_ = true;
}

void Terminal::Enter() {
    if (restore.HaveSaved) {
        termios modes = restore.Saved;
        modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);  // ISIG stays: Ctrl-C interrupts
        modes.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR);    // Ctrl-S is a key, not a stop
        modes.c_cc[VMIN] = 1;
        modes.c_cc[VTIME] = 0;
        tcsetattr(outFd_, TCSADRAIN, &modes);
    }
    current = this;
    restore.Active = 1;
    inFullScreen_ = true;
    ReadSize();
    out_ += enterCa_;
    out_ += reset_;
    out_ += clear_;
    lookKnown_ = false;
    cursorColumn_ = cursorRow_ = 0;
    frameValid_ = false;
    noticeShown_ = false;
    shownCursorType_ = -1;
}

bool Terminal::ReadSize() {
    winsize size{};
    if (ioctl(outFd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        columns_ = size.ws_col;
        rows_ = size.ws_row;
    } else {
        columns_ = tigetnum(const_cast<char*>("cols"));
        rows_ = tigetnum(const_cast<char*>("lines"));
    }
    return columns_ >= kColumns && rows_ >= kRows;
}

void Terminal::MoveTo(int column, int row) {
    if (column == cursorColumn_ && row == cursorRow_) return;
    AppendCapability(out_, tiparm(cup_, row - 1, column - 1));
    cursorColumn_ = column;
    cursorRow_ = row;
}

void Terminal::SetLook(const CellLook& look) {
    if (lookKnown_ && look == look_) return;
    const bool dropFlag = !lookKnown_ || (look_.Bold && !look.Bold) || (look_.Blink && !look.Blink) ||
                          (look_.Reverse && !look.Reverse);
    CellLook now = look_;
    bool colourKnown = lookKnown_;
    if (dropFlag) {
        out_ += reset_;
        now = CellLook{};
        colourKnown = false;
    }
    if (look.Bold && !now.Bold) out_ += bold_;
    if (look.Blink && !now.Blink) out_ += blink_;
    if (look.Reverse && !now.Reverse) out_ += reverse_;
    if (colours_ != ColourModel::None) {
        if (!colourKnown || now.Foreground != look.Foreground) {
            const int fg = kAnsiColour[look.Foreground & 7] + (look.Foreground & 8);
            AppendCapability(out_, tiparm(setForeground_, fg));
        }
        if (!colourKnown || now.Background != look.Background)
            AppendCapability(out_, tiparm(setBackground_, kAnsiColour[look.Background & 7]));
    }
    look_ = look;
    lookKnown_ = true;
}

void Terminal::PutGlyph(uint8_t character) {
    if (utf8)
        AppendUtf8(out_, character);
    else
        out_ += AsciiFor(character);
    // After the last column the cursor waits at the margin: where it is next is not certain.
    if (cursorColumn_ >= columns_ || cursorColumn_ == 0)
        cursorColumn_ = cursorRow_ = 0;
    else
        ++cursorColumn_;
}

void Terminal::Write() {
    size_t done = 0;
    while (done < out_.size()) {
        const ssize_t n = write(outFd_, out_.data() + done, out_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the terminal went away: nothing more to show
        done += static_cast<size_t>(n);
    }
    bytesSent_ += done;
    out_.clear();
}

std::vector<std::string> SizeNotice(int width, int height) {
    // Sentences, each wrapped to the width on its own; a size is never split.
    const std::vector<std::vector<std::string>> sentences = {
        {"ZELK", "needs", "a", "terminal", "of", "at", "least", "80 x 25", "characters."},
        {"This", "one", "is", std::to_string(width) + " x " + std::to_string(height) + "."},
        {"Please", "enlarge", "it;", "ZELK", "goes", "on", "meanwhile."},
    };
    const size_t limit = static_cast<size_t>(std::max(width, 1));
    std::vector<std::string> wrapped;
    for (const auto& words : sentences) {
        std::string line;
        for (const std::string& word : words) {
            if (!line.empty() && line.size() + 1 + word.size() <= limit) {
                line += ' ' + word;
                continue;
            }
            if (!line.empty()) wrapped.push_back(line);
            line = word.substr(0, limit);
        }
        wrapped.push_back(line);
    }
    return wrapped;
}

void Terminal::DrawNotice(int width, int height) {
    out_ += reset_;
    out_ += clear_;
    out_ += hideCursor_;
    lookKnown_ = false;
    cursorColumn_ = cursorRow_ = 0;
    const std::vector<std::string> notice = SizeNotice(width, height);
    const int count = static_cast<int>(notice.size());
    const int top = height > count ? (height - count) / 2 : 0;
    for (int i = 0; i < count && top + i < height; ++i) {
        const int length = static_cast<int>(notice[static_cast<size_t>(i)].size());
        const int left = width > length ? (width - length) / 2 : 0;
        AppendCapability(out_, tiparm(cup_, top + i, left));
        out_ += notice[static_cast<size_t>(i)];
    }
    noticeShown_ = true;
    frameValid_ = false;
    shownCursorType_ = -1;
    Write();
}

void Terminal::Draw(const platform::TextScreen& screen) {
    if (resized) {
        resized = 0;
        ReadSize();
        noticeShown_ = false;
        frameValid_ = false;
    }
    if (columns_ < kColumns || rows_ < kRows) {
        if (!noticeShown_) DrawNotice(columns_, rows_);
        return;
    }
    if (!frameValid_) {
        out_ += reset_;
        out_ += clear_;
        lookKnown_ = false;
        cursorColumn_ = cursorRow_ = 0;
        shown_.fill(platform::Cell{' ', 0x07});
        // The cleared terminal shows blanks in its own default colours: draw every cell.
        for (platform::Cell& cell : shown_) cell.Attr = 0xFF;
    }
    for (int row = 1; row <= kRows; ++row) {
        for (int column = 1; column <= kColumns; ++column) {
            const size_t i = static_cast<size_t>((row - 1) * kColumns + (column - 1));
            const platform::Cell cell = screen.Cells[i];
            if (shown_[i] == cell) continue;
            shown_[i] = cell;
            if (lastCellScrolls_ && row == kRows && column == kColumns) continue;
            MoveTo(column, row);
            SetLook(LookOf(colours_, cell.Attr));
            PutGlyph(cell.Char);
        }
    }
    frameValid_ = true;
    noticeShown_ = false;
    const bool cursorChanged =
        screen.CursorType != shownCursorType_ ||
        (screen.CursorType != 0 && (screen.CursorX != shownCursorX_ || screen.CursorY != shownCursorY_));
    if (cursorChanged || (screen.CursorType != 0 && !out_.empty())) {
        if (screen.CursorType == 0) {
            if (shownCursorType_ != 0) out_ += hideCursor_;
        } else {
            MoveTo(screen.CursorX, screen.CursorY);
            if (shownCursorType_ != screen.CursorType)
                out_ += screen.CursorType == 1 && !blockCursor_.empty() ? blockCursor_ : showCursor_;
        }
        shownCursorType_ = screen.CursorType;
        shownCursorX_ = screen.CursorX;
        shownCursorY_ = screen.CursorY;
    }
    if (!out_.empty()) Write();
}

void Terminal::Show(const platform::TextScreen& screen, bool force) {
    const uint64_t now = CoarseMonotonicUs();
    if (!force && now - lastFlushUs_ < flushIntervalUs_) return;
    lastFlushUs_ = now;
    if (continued && inFullScreen_) {  // back from a stop: the shell had the terminal meanwhile
        continued = 0;
        inFullScreen_ = false;
    }
    if (!Take()) return;
    Draw(screen);
}

void Terminal::Suspend() {
    if (!inFullScreen_) return;
    restore.Active = 0;
    out_ += reset_;
    out_ += showCursor_;
    out_ += leaveScreen_;
    Write();
    if (restore.HaveSaved) tcsetattr(outFd_, TCSADRAIN, &restore.Saved);
    inFullScreen_ = false;
}

void Terminal::Close() {
    Suspend();
    if (current == this) current = nullptr;
}

}  // namespace host
