#include <cstring>

#include "app/Zelk.h"

void CZelk::ClearTestCounters(int slot) {
    DriveResults[slot].BadBlockCount = 0;
    DriveResults[slot].StepCode = 0;
}

void CZelk::ClearTestTimes(int slot) {
    DriveResult& r = DriveResults[slot];
    std::memset(r.QuickStart, 0, 21);
}
