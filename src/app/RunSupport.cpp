// What the run modes share: obtaining the buffers and records, the memory failure, starting a
// QUICK TEST on a position, and storing a test's times.
#include <new>

#include "app/Zelk.h"

bool CZelk::PrepareRun() {
    if (!AllocBuffers(ReadBufferBytes, WriteBufferBytes)) return false;
    RecordStore.reset(new (std::nothrow) DriveResult[4]());
    DriveResults = RecordStore.get();
    return DriveResults != nullptr;
}

bool CZelk::RunQuickTestOn(int slot, bool& result) {
    SelectDevice(slot);  // the drive on its channel, before anything else is sent to it
    ClearTestTimes(slot);
    ClearTestCounters(slot);
    DriveResults[slot].Tested = 1;
    IdentifyDrive(slot);
    result = RunQuickTest(slot);
    if (AbortFlag == 1) {
        DriveResults[slot].Tested = 0;
        return false;
    }
    return true;
}
