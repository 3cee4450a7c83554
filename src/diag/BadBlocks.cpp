// The command-error analysis, the bad-block list and the restoration of listed blocks.
//
// Choices made here:
// - A test command that failed because the drive stayed busy or never became ready
//   (BusyTimeout, NotReady) is a hung or absent drive, not a medium error. The analysis says so
//   with OutcomeDeviceTimeout before it sends anything else to the drive (the sense-data command
//   would only wait out another time-out and hide the cause).
// - The ten-entry limit counts per test: each runner starts the drive's list afresh (besides the
//   drive scan), so the list and the ten entry slots of the test's log record name the blocks
//   that this test found, and the tenth of them ends it. A list kept over the run would be full
//   after one such test, and every later test would end at its first bad block with a record
//   that names none. Each earlier test's blocks are in its own log record.
// - A restoration rewrites the blocks of the test that offered it: the last BadBlockCount entries
//   of the list (all of them, as the list is the test's own).
// - A block is only written where the failing read actually was: the entry must come from a
//   media read (READ VERIFY or READ SECTORS by LBA) and the address the drive reported must lie
//   inside the sectors that read covered. Device/Head is rebuilt for the slot being restored, so
//   no reported value can select the other drive of the channel or switch off LBA addressing.
//   An entry that fails these checks is not written and the restoration fails.
#include <algorithm>
#include <cstring>

#include "app/Zelk.h"
#include "diag/TestAddress.h"
#include "ident/Family.h"
#include "ui/Console.h"

namespace {

constexpr uint8_t SenseMediumError = 0x03;
constexpr uint8_t SenseHardwareError = 0x04;
constexpr uint8_t AscUnrecoveredRead = 0x11;
constexpr uint8_t AscHardware = 0x04;

// SET FEATURES subcommands around a restoration.
constexpr uint8_t FeatureLookAheadOff = 0x55;
constexpr uint8_t FeatureWriteCacheOff = 0x82;
constexpr uint8_t FeatureLookAheadOn = 0xAA;
constexpr uint8_t FeatureWriteCacheOn = 0x02;

// RegisterCapture::Regs indexes (command entry; the read-back entry has the same addresses).
constexpr int RegSectorCount = 1, RegSectorNumber = 2, RegCylinderLow = 3, RegCylinderHigh = 4,
              RegDeviceHead = 5, RegCommand = 6;

constexpr uint8_t PanelTextAttr = 0x70, StatusKeyAttr = 0x74;

uint32_t EntryLba(const RegisterCapture& c) {
    return tests::LbaOf(c.Regs[RegSectorNumber], c.Regs[RegCylinderLow], c.Regs[RegCylinderHigh],
                        c.Regs[RegDeviceHead]);
}

// Whether the read-back address of a listed block lies inside the media read that failed.
bool IsRestorable(const RegisterCapture& command, const RegisterCapture& status) {
    const uint8_t opcode = command.Regs[RegCommand];
    if (opcode != ata::CmdReadVerify && opcode != ata::CmdReadSectors) return false;
    if ((command.Regs[RegDeviceHead] & ata::DeviceHeadLba) != ata::DeviceHeadLba) return false;
    const uint32_t first = EntryLba(command);
    const uint32_t count = command.Regs[RegSectorCount] == 0 ? 256 : command.Regs[RegSectorCount];
    const uint32_t lba = EntryLba(status);
    return lba >= first && lba - first < count;
}

// Blanks per restored block on the 40-cell bar (the dialogs offer one to four blocks).
int RunLength(int blocks) {
    switch (blocks) {
        case 1:
            return 39;
        case 2:
            return 20;
        case 3:
            return 12;
        case 4:
            return 10;
        default:
            return ProgressRestoreCells / std::max(blocks, 1);
    }
}

void PutAt(int column, int row, uint8_t attr, const char* text) {
    SetTextAttr(attr);
    GotoXY(column, row);
    PutText(text);
}

}  // namespace

void CZelk::StartBadBlockList(int slot) { DriveResults[slot].ErrEntryCount = 0; }

void CZelk::CaptureErrorRegs(int slot, RegisterCapture& entry, bool readBack) {
    entry.Step = DriveResults[slot].StepCode;
    if (readBack) {
        const RegisterBlock& r = Registers;
        const uint8_t regs[7] = {r.Error,        r.SectorCount, r.SectorNumber, r.CylinderLow,
                                 r.CylinderHigh, r.DeviceHead,  r.Status};
        std::memcpy(entry.Regs, regs, sizeof regs);
    } else {
        const TaskFileBlock& t = TaskFile;
        const uint8_t regs[7] = {t.Features,     t.SectorCount, t.SectorNumber, t.CylinderLow,
                                 t.CylinderHigh, t.DeviceHead,  t.Command};
        std::memcpy(entry.Regs, regs, sizeof regs);
    }
}

bool CZelk::AnalyseCommandError(int slot) {
    DriveResult& result = DriveResults[slot];
    RegisterCapture command{}, status{};
    CaptureErrorRegs(slot, command, false);
    CaptureErrorRegs(slot, status, true);

    if (tests::DriveHung(*this)) {
        Outcome = OutcomeDeviceTimeout;
        return false;
    }
    if (!ReadSenseData(slot)) {
        Outcome = OutcomeSenseFailed;
        return false;
    }
    const ident::FamilyTraits& traits = ident::TraitsOf(FamilyCode);
    const uint8_t key = ReadBuffer[traits.SenseKeyOffset];
    const uint8_t asc = ReadBuffer[traits.SenseAscOffset];

    if (asc == AscHardware || key == SenseHardwareError) {
        Outcome = OutcomeHardwareError;
        return false;
    }
    if (key == SenseMediumError && asc == AscUnrecoveredRead) {
        // Below the limit here: the list starts empty with each test and the limit ends the test.
        result.ErrCmdRegs[result.ErrEntryCount] = command;
        result.ErrStatusRegs[result.ErrEntryCount] = status;
        ++result.BadBlockCount;
        ++result.ErrEntryCount;
        if (result.ErrEntryCount >= BadBlockListLimit) {
            Outcome = OutcomeBadBlockLimit;
            return false;
        }
        return true;
    }
    Outcome = OutcomeUnclassified;
    return false;
}

bool CZelk::RestoreBadBlocks(int slot) {
    DriveResult& result = DriveResults[slot];
    const bool secondary = tests::IsSecondary(slot);

    DrawBox(1, 6, 80, 20, 7, FrameNone, 0, 0, 0, nullptr, EdgeNone, FillShade, 9);  // work area
    DrawBox(1, 25, 80, 1, 7, FrameNone, 0, 0, 0, nullptr, EdgeNone, FillBlank, 7);  // status line
    DrawBox(10, 11, 60, 6, 7, FrameSingle, 0, 0, 0, nullptr, EdgeNone, FillBlank, 7);
    PutAt(17, 13, PanelTextAttr, "Currently restoring Bad Blocks in the HDD.....");
    DrawProgressBar(ProgressRestore, ProgressRowRestore);
    PutAt(2, 25, StatusKeyAttr, "Please wait for a moment.");

    if (!SetFeatures(slot, FeatureLookAheadOff, 0)) return false;
    if (!SetFeatures(slot, FeatureWriteCacheOff, 0)) return false;

    // This test's blocks are the newest entries of the list.
    const int entries = std::min<int>(result.ErrEntryCount, ErrListCapacity);
    const int blocks = std::min<int>(result.BadBlockCount, entries);
    const int first = entries - blocks;
    const int run = RunLength(blocks);
    for (int q = 0; q < blocks; ++q) {
        RegisterCapture& status = result.ErrStatusRegs[first + q];
        if (!IsRestorable(result.ErrCmdRegs[first + q], status)) return false;
        const uint32_t lba = EntryLba(status);
        LoadTaskFile(0, 1, status.Regs[RegSectorNumber], status.Regs[RegCylinderLow],
                     status.Regs[RegCylinderHigh], tests::LbaDeviceHead(slot, lba), ata::CmdWriteSectors);
        std::memset(WriteBuffer, 0, ata::SectorBytes);
        if (!Execute(secondary, PioOut)) return false;
        TaskFile.Command = ata::CmdReadSectors;
        if (!Execute(secondary, PioIn)) return false;
        if (CountMismatches(0, 0, ata::SectorBytes) != 0) return false;
        for (int cell = q * run; cell < (q + 1) * run; ++cell)
            ProgressCell(ProgressRestore, ProgressRowRestore, cell);
        status.Restored = 1;
    }

    if (!SetFeatures(slot, FeatureLookAheadOn, 0)) return false;
    return SetFeatures(slot, FeatureWriteCacheOn, 0);
}
