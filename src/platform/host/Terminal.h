// The user's terminal showing the PC's 80x25 text screen. Code page 437 glyphs as Unicode; the
// 16 PC colours (attribute bit 7 blinks, as on a PC with blinking on); on 8-colour terminals
// bright foregrounds are bold; without colours, backgrounds become reverse video.
// Only cells that changed since the last flushed frame are sent, and an ordinary Show is rate
// limited, so a busy loop that presents after every command neither floods the terminal nor makes
// a system call per call. The interval leaves room within 50 ms for the coarse clock's steps and
// the gaps between the program's looks at the screen (Front.h). A terminal smaller than 80x25 gets a notice
// of the size needed.
//
// The escape sequences come from the terminal's terminfo entry (ncursesw's terminfo layer), each
// through tputs, so that padding ($<5> on a VT100) is honoured and never shown. The
// frame is written by this class rather than by curses' refresh: curses puts the attributes back
// to normal after every update, which costs more than the change of one cell itself; here the
// terminal's attributes and cursor are tracked between flushes, so a one-cell change is a cursor
// move, at most one attribute change and the glyph.
//
// The terminal is taken lazily (at the first flush) and always given back: normal end, exit(),
// Ctrl-C, SIGTERM, SIGHUP, SIGQUIT and a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT); on
// Ctrl-Z it is given back and taken again when the program continues. Given back means normal
// attributes, the cursor shown, and the alternate screen left; a terminal without an alternate
// screen is cleared and the cursor homed instead, so that no part of ZELK's screens stays.
// One Terminal is active at a time.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Pc.h"

namespace host {

enum class ColourModel : uint8_t { Sixteen, Eight, None };

// How a cell's attribute byte looks on a terminal of the given kind. Colours are PC numbers
// (0 black, 1 blue ... 7 light grey, 8..15 bright); with ColourModel::None only the flags count.
struct CellLook {
    uint8_t Foreground = 7, Background = 0;
    bool Bold = false, Blink = false, Reverse = false;
    bool operator==(const CellLook&) const = default;
};
CellLook LookOf(ColourModel model, uint8_t attribute);

// Whether the terminal type (null: $TERM) has colours, without taking the terminal.
bool TerminalHasColours(const char* termType = nullptr);
// Whether the terminal type is known and can address the cursor (not "dumb", not unknown).
bool TerminalUsable(const char* termType = nullptr);

// The lines of the notice on a terminal smaller than 80x25, each at most `width` characters.
std::vector<std::string> SizeNotice(int width, int height);

class Terminal {
public:
    static constexpr uint64_t FlushIntervalUs = 20000;

    // inFd/outFd: the terminal's descriptors (not closed here); termType: null for $TERM.
    Terminal(int inFd, int outFd, const char* termType = nullptr);
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // The least time between two flushes that nobody waits for (FlushIntervalUs by default).
    void SetFlushInterval(uint64_t us) { flushIntervalUs_ = us; }
    // Shows the screen now (force) or when the last flush is older than the flush interval.
    void Show(const platform::TextScreen& screen, bool force);
    // Takes the terminal now (keys unbuffered without echo, alternate screen); false if it cannot
    // be used.
    bool Take();
    // Gives the terminal back until the next Show (plain output follows, at the top left of a
    // cleared screen where the terminal has no alternate screen).
    void Suspend();
    // Gives it back for good.
    void Close();

    bool Taken() const { return inFullScreen_; }
    ColourModel Colours() const { return colours_; }
    int InFd() const { return inFd_; }
    // Bytes written to the terminal so far (what the benchmark reports).
    uint64_t BytesSent() const { return bytesSent_; }

private:
    void Open();
    void Enter();
    void Draw(const platform::TextScreen& screen);
    void DrawNotice(int width, int height);
    void MoveTo(int column, int row);
    void SetLook(const CellLook& look);
    void PutGlyph(uint8_t character);
    void Write();
    bool ReadSize();

    int inFd_, outFd_;
    std::string termType_;
    bool opened_ = false;  // terminfo read, modes saved
    bool failed_ = false;  // the terminal cannot be used (unknown type, no cursor addressing)
    bool inFullScreen_ = false;
    bool frameValid_ = false;
    bool noticeShown_ = false;
    bool lastCellScrolls_ = false;  // auto margins without the xenl glitch: never write (80, 25)
    ColourModel colours_ = ColourModel::None;
    int columns_ = 0, rows_ = 0;
    uint64_t lastFlushUs_ = 0;
    uint64_t flushIntervalUs_ = FlushIntervalUs;
    uint64_t bytesSent_ = 0;
    std::array<platform::Cell, platform::TextScreen::Columns * platform::TextScreen::Rows> shown_{};
    int shownCursorX_ = 0, shownCursorY_ = 0, shownCursorType_ = -1;
    // What the terminal has now: cursor position (0 = unknown) and attributes.
    int cursorColumn_ = 0, cursorRow_ = 0;
    bool lookKnown_ = false;
    CellLook look_{};
    std::string out_;
    // Capabilities (empty when the terminal lacks them).
    std::string enterCa_, exitCa_, clear_, reset_, bold_, blink_, reverse_, hideCursor_, showCursor_,
        blockCursor_;
    std::string leaveScreen_;  // rmcup, or where there is no alternate screen a clear and home
    const char* cup_ = nullptr;
    const char* setForeground_ = nullptr;
    const char* setBackground_ = nullptr;
};

}  // namespace host
