// What the run modes share: obtaining the buffers and records, the memory failure, starting a
// QUICK TEST on a position, and storing a test's times.
#include <new>

#include "app/Zelk.h"
#include "ata/AtaDefs.h"
#include "platform/Pc.h"

bool CZelk::PrepareRun() {
    if (!AllocBuffers(ReadBufferBytes, WriteBufferBytes)) return false;
    RecordStore.reset(new (std::nothrow) DriveResult[4]());
    DriveResults = RecordStore.get();
    return DriveResults != nullptr;
}

bool CZelk::RunQuickTestOn(int slot, bool& result) {
    // Select the drive on its channel before anything else is sent to it.
    const uint16_t port = slot < 2 ? ata::PortDeviceHead : ata::PortDeviceHead - ata::SecondaryOffset;
    platform::Pc().Ports->Out8(port, static_cast<uint8_t>((slot % 2) * ata::DeviceHeadDev));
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
