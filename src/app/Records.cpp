// The record operations of CZelk: resetting a record before a test, the time fields of a finished
// test, the position map of the log record, and the memory failure shared by the run modes.
#include <cstdlib>
#include <cstring>

#include "app/ExitCodes.h"
#include "app/Zelk.h"
#include "platform/Pc.h"
#include "ui/Console.h"

namespace {

constexpr uint8_t kAttrLightGrey = 0x07;
constexpr int kCursorNormal = 2;
constexpr uint8_t kSlotDigitTested = 0xA;
constexpr uint8_t kSlotDigitPresent = 0x1;
constexpr uint8_t kSlotDigitNone = 0x0;
constexpr int kHoursPerDay = 24;

uint8_t BcdToBinary(uint8_t bcd) { return static_cast<uint8_t>((bcd >> 4) * 10 + (bcd & 0x0F)); }

// start/end: hours, minutes, seconds as plain numbers. Borrows as the subtraction on paper. An end
// earlier than the start is on the next day: a test begun before midnight lasts into it, and its
// record must not claim some 230 hours.
void Duration(const uint8_t start[3], const uint8_t end[3], uint8_t elapsed[3]) {
    int endSeconds = end[2];
    int carry = 0;
    if (endSeconds < start[2]) {
        endSeconds += 60;
        carry = 1;
    }
    elapsed[2] = static_cast<uint8_t>(endSeconds - start[2]);
    int endMinutes = end[1] - carry;
    carry = 0;
    if (endMinutes < start[1]) {
        endMinutes += 60;
        carry = 1;
    }
    elapsed[1] = static_cast<uint8_t>(endMinutes - start[1]);
    int hours = end[0] - carry - start[0];
    if (hours < 0) hours += kHoursPerDay;
    elapsed[0] = static_cast<uint8_t>(hours);
}

void StoreTimes(const uint8_t clockStart[3], const uint8_t clockEnd[3], uint8_t start[3], uint8_t end[3],
                uint8_t elapsed[3]) {
    for (int i = 0; i < 3; ++i) {
        start[i] = BcdToBinary(clockStart[i]);
        end[i] = BcdToBinary(clockEnd[i]);
    }
    Duration(start, end, elapsed);
}

}  // namespace

void CZelk::ClearTestCounters(int slot) {
    DriveResults[slot].BadBlockCount = 0;
    DriveResults[slot].StepCode = 0;
}

void CZelk::ClearTestTimes(int slot) {
    DriveResult& r = DriveResults[slot];
    std::memset(r.QuickStart, 0, 21);
}

void CZelk::StoreQuickTimes(int slot) {
    DriveResult& r = DriveResults[slot];
    StoreTimes(ClockTime0, ClockTime1, r.QuickStart, r.QuickEnd, r.QuickElapsed);
}

void CZelk::StoreCompTimes(int slot) {
    DriveResult& r = DriveResults[slot];
    StoreTimes(ClockTime0, ClockTime1, r.CompStart, r.CompEnd, r.CompElapsed);
}

void CZelk::StoreTotalElapsed(int slot) {
    DriveResult& r = DriveResults[slot];
    int seconds = r.QuickElapsed[2] + r.CompElapsed[2];
    int minutes = r.QuickElapsed[1] + r.CompElapsed[1];
    int hours = r.QuickElapsed[0] + r.CompElapsed[0];
    while (seconds > 59) {
        seconds -= 60;
        ++minutes;
    }
    while (minutes > 59) {
        minutes -= 60;
        ++hours;
    }
    r.TotalElapsed[0] = static_cast<uint8_t>(hours);
    r.TotalElapsed[1] = static_cast<uint8_t>(minutes);
    r.TotalElapsed[2] = static_cast<uint8_t>(seconds);
}

uint16_t CZelk::ComputeSlotMap() const {
    uint16_t map = 0;
    for (int slot = 0; slot < 4; ++slot) {
        const DriveResult& r = DriveResults[slot];
        uint8_t digit = kSlotDigitNone;
        if (r.Kind == KindSupported || r.Kind == KindOtherSupplier)
            digit = r.Tested == 1 ? kSlotDigitTested : kSlotDigitPresent;
        map = static_cast<uint16_t>(map << 4 | digit);
    }
    return map;
}

int CZelk::InsufficientMemory(bool exitCodeMode) {
    SetTextAttr(kAttrLightGrey);
    ClearScreen();
    SetCursorType(kCursorNormal);
    platform::Pc().System->WriteStdout("Insufficient Memory for ZELK program.\n");
    if (!exitCodeMode) std::exit(ExitNoMemory);  // the normal exit path: the global object is destroyed
    return ExitBatchNoMemory;
}
