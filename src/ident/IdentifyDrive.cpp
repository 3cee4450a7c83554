// CZelk::ResetDrive and CZelk::IdentifyDrive: the identification steps of the drive scan and of
// the test front ends, each followed by the user's quit check.
#include "app/Zelk.h"

bool CZelk::ResetDrive(int slot) {
    const bool secondary = slot / 2 != 0;
    const uint8_t portOffset = secondary ? ata::SecondaryOffset : 0;
    SoftReset(secondary);
    if (!WaitReady(portOffset)) return RecordError(portOffset, NotReady);
    if (PollQuitRequest()) {
        AbortFlag = 1;
        return true;
    }
    ReadRegisters(portOffset);
    return true;
}

bool CZelk::IdentifyDrive(int slot) {
    if (!Identify(slot)) return false;
    // Confirmed before parsing: CIdent still describes the previous drive; the caller sees
    // AbortFlag and stops.
    if (PollQuitRequest()) {
        AbortFlag = 1;
        return true;
    }
    ParseIdentify();
    if (PollQuitRequest()) AbortFlag = 1;
    return true;
}
