// The seam between ZELK and the PC it runs on. Each interface stands for one PC service and is
// shaped like it; the program entry installs one implementation (simulated or this computer) and
// the system reaches it only through Pc(). Tests install their own simulated PC per test.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Legacy port I/O: byte access to the register ports, 32-bit string I/O on the data port.
class PortIo {
public:
    virtual ~PortIo() = default;
    virtual uint8_t In8(uint16_t port) = 0;
    virtual void Out8(uint16_t port, uint8_t value) = 0;
    virtual void InStr32(uint16_t port, uint32_t* dest, size_t dwords) = 0;        // REP INSD
    virtual void OutStr32(uint16_t port, const uint32_t* src, size_t dwords) = 0;  // REP OUTSD
};

// Real-time clock readings in packed BCD, as INT 1Ah functions 02h and 04h return them.
struct RtcTime {
    uint8_t Hours, Minutes, Seconds;
};
struct RtcDate {
    uint8_t Century, Year, Month, Day;
};

// INT 1Ah time services, plus the busy-wait delay of the run-time library.
class BiosClock {
public:
    static constexpr double TicksPerSecond = 18.2;  // 1193180 / 65536
    virtual ~BiosClock() = default;
    // Function 00h: ticks since midnight (wraps to 0 at midnight).
    virtual uint32_t Ticks() = 0;
    // Ticks counted from an arbitrary origin without the midnight wrap: what time-outs use.
    virtual uint64_t MonotonicTicks() = 0;
    virtual RtcTime ReadTime() = 0;
    virtual RtcDate ReadDate() = 0;
    virtual void DelayMs(uint32_t ms) = 0;
    // Sub-millisecond settle delays of the ATA protocol (400 ns after selection, 5 us SRST).
    virtual void DelayNs(uint32_t ns) = 0;
};

// A key as INT 16h gives it: scan code << 8 | character code.
using KeyEvent = uint16_t;

// INT 16h functions 00h (wait and remove) and 01h (peek).
class Keyboard {
public:
    virtual ~Keyboard() = default;
    // Next key without removing it, or 0 when none is waiting. Must be cheap: it is polled
    // between drive commands.
    virtual KeyEvent Peek() = 0;
    // Waits for a key and removes it. A keyboard that can never deliver another key (standard
    // input ended) ends the program with exit status 251 instead of hanging.
    virtual KeyEvent Read() = 0;
};

// The 80x25 colour text screen: character and attribute per cell, as in video memory at B800h.
struct Cell {
    uint8_t Char = ' ';
    uint8_t Attr = 0x07;
    bool operator==(const Cell&) const = default;
};

class TextScreen {
public:
    static constexpr int Columns = 80;
    static constexpr int Rows = 25;
    std::array<Cell, Columns * Rows> Cells{};
    int CursorX = 1, CursorY = 1;  // 1-based
    int CursorType = 2;            // 0 hidden, 1 solid block, 2 underline
    uint64_t Generation = 0;       // bumped by writers; front ends redraw when it moves

    Cell& At(int column, int row) { return Cells[(row - 1) * Columns + (column - 1)]; }
    const Cell& At(int column, int row) const { return Cells[(row - 1) * Columns + (column - 1)]; }
};

// INT 10h: current video mode (AH=0Fh), mode set (AH=00h), and the text screen itself.
class Video {
public:
    virtual ~Video() = default;
    virtual uint8_t GetMode() = 0;
    virtual void SetMode(uint8_t mode) = 0;
    virtual TextScreen& Screen() = 0;
    // Called after drawing; a front end may show the screen now or later (rate limited).
    virtual void Present() {}
};

// What DOS and the multiplex interrupt tell.
struct DosVersion {
    uint8_t Major, Minor;
};
class Dos {
public:
    virtual ~Dos() = default;
    virtual DosVersion Version() = 0;
    virtual uint8_t WindowsQuery() = 0;  // AL of INT 2Fh AX=1600h
    // The plain messages before and after the full-screen interface (DOS standard output). The
    // default writes to this process's standard output; a terminal front end first hands the
    // terminal back, tests collect the text.
    virtual void WriteStdout(const char* text);
    // The same for DOS standard error (handle 2).
    virtual void WriteStderr(const char* text);
};

// The run report (ZELK_REPORT): one line per ended test. Append keeps the line before it returns
// (written and flushed to the disk) and waits on nothing without a bound of a few seconds. A line
// that cannot be kept is the writer's concern, which tells the user when the program ends; the
// program goes on as without a report.
class ReportSink {
public:
    virtual ~ReportSink() = default;
    virtual void Append(std::string_view line) = 0;
};

// One PC: the services together.
struct Machine {
    PortIo* Ports = nullptr;
    BiosClock* Clock = nullptr;
    Keyboard* Keys = nullptr;
    Video* Display = nullptr;
    Dos* System = nullptr;
    ReportSink* Report = nullptr;  // none: no report is kept
    // What the run report names as this PC, filled by the session that builds it: "simulated"
    // with the bay file's path ("simulated (built-in bay)"), "ports", or "sat" with the devices
    // ("sat /dev/sg1,/dev/sg2").
    std::string Description = {};
};

// Installs the machine the system talks to; returns the one installed before.
Machine Install(const Machine& machine);
Machine& Pc();

}  // namespace platform
