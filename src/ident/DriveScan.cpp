// The drive scan: what is attached to the four positions, each position's record, the counts
// and the one-line summaries the configuration screen lists.
//
// A quit confirmed during the scan (F10, then Yes, while a position is reset or identified) ends
// the scan at that position: it and the positions after it stay absent with their initial lines,
// the bar is not filled further, AbortFlag stays 1 and ScanDrives returns false so that the mode
// ends as the user asked. A quit is never acted on half-way: a position whose identity was not
// parsed is not classified from the drive identified before it.
#include <cstdio>
#include <cstring>

#include "app/Zelk.h"
#include "ident/Family.h"
#include "ui/Console.h"

namespace {

constexpr char MakerName[] = "TALVERO";
constexpr size_t MakerNameLength = sizeof MakerName - 1;
constexpr int ListLineLength = 71;  // the list header; initial lines are padded to it

// Progress panel layout.
constexpr int BarColumn = 20, BarRow = 14, BarCellsPerPosition = 10, BarCells = 40;
constexpr uint8_t AttrPanelText = 0x70, AttrBarTrack = 0x72, AttrBarFill = 0x22, AttrStatusKey = 0x74;

// The serial number without its leading blanks.
const char* SerialText(const char* serial) {
    while (*serial == ' ') ++serial;
    return serial;
}

// A position where nothing answered: no texts.
void MarkAbsent(DriveResult& record) {
    record.Kind = KindAbsent;
    std::memset(record.Model, 0, sizeof record.Model);
    std::memset(record.Serial, 0, sizeof record.Serial);
    std::memset(record.Firmware, 0, sizeof record.Firmware);
}

}  // namespace

void CZelk::ResetSummaryLines() {
    for (int slot = 0; slot < 4; ++slot)
        std::snprintf(SummaryLines[slot], sizeof SummaryLines[slot], "%-*s", ListLineLength,
                      slot == 0   ? "  Drive 0: None"
                      : slot == 1 ? "  Drive 1: None"
                      : slot == 2 ? "  Drive 2: None"
                                  : "  Drive 3: None");
}

void CZelk::BuildSummaryLine(int slot, bool withResult) {
    const DriveResult& record = DriveResults[slot];
    char* line = SummaryLines[slot];
    const size_t size = sizeof SummaryLines[slot];

    if (!withResult && record.Kind == KindOtherSupplier) {
        std::snprintf(line, size, "  Drive %d: HDD (Other Supplier)", slot);
        return;
    }
    if (!withResult && record.Kind == KindNotSupported) {
        std::snprintf(line, size, "  Drive %d: NOT-SUPPORTED TALVERO HDD", slot);
        return;
    }
    if (!withResult && record.Kind != KindSupported) return;  // absent: the line keeps its text

    const ident::FamilyTraits& family = ident::TraitsOf(FamilyCode);
    const int modelWidth = family.NarrowModel ? 27 : 29;
    const char* statusGap = family.ShortGap ? "   " : "     ";
    if (!withResult) {
        std::snprintf(line, size, "  Drive %d: %.*s%.12s%sN/A      N/A", slot, modelWidth, record.Model,
                      SerialText(record.Serial), statusGap);
        return;
    }
    const char* status = BadBlockWarning == 1 ? "DONE" : record.ResultFlag == 0 ? "PASS" : "FAIL";
    const char* codeGap = family.NarrowModel ? "    " : "     ";
    std::snprintf(line, size, "  Drive %d: %.*s%.12s%s%s%s%X%.2s", slot, modelWidth, record.Model,
                  SerialText(record.Serial), statusGap, status, codeGap, record.ErrorCode, record.CodeSuffix);
}

bool CZelk::ScanPosition(int slot, bool withReset) {
    DriveResult& record = DriveResults[slot];

    if (BiosKey(1) != 0) BiosKey(0);  // one keystroke at most
    std::memset(record.Model, 0, sizeof record.Model);
    record.Tested = 0;
    record.ErrEntryCount = 0;
    AbortFlag = 0;

    bool identified = false;
    if (withReset) ResetDrive(slot);
    if (!AbortFlag) identified = IdentifyDrive(slot);
    if (!identified || AbortFlag) {
        MarkAbsent(record);
        return !AbortFlag;
    }

    if (std::strncmp(Model, MakerName, MakerNameLength) != 0) {
        record.Kind = KindOtherSupplier;
        ++OtherDriveCount;
    } else {
        record.Kind = NotSupported ? KindNotSupported : KindSupported;
        ++MakerDriveCount;
    }
    std::memcpy(record.Model, Model, sizeof record.Model);
    std::memcpy(record.Serial, Serial, sizeof record.Serial);
    std::memcpy(record.Firmware, Firmware, sizeof record.Firmware);
    BuildSummaryLine(slot, false);
    return true;
}

bool CZelk::ScanDrives() {
    // Progress panel.
    DrawBox(1, 6, 80, 20, 7, FrameNone, 0, 0, 0, nullptr, EdgeNone, FillShade, 9);
    DrawBox(1, 25, 80, 1, 7, FrameNone, 0, 0, 0, nullptr, EdgeNone, FillBlank, 7);
    DrawBox(10, 11, 60, 6, 7, FrameSingle, 0, 0, 0, nullptr, EdgeNone, FillBlank, 7);
    SetTextAttr(AttrPanelText);
    GotoXY(17, 13);
    PutText("Identifying HDDs connected to your system.....");
    SetTextAttr(AttrBarTrack);
    GotoXY(BarColumn, BarRow);
    for (int cell = 0; cell < BarCells; ++cell) PrintF("%c", CharShade);
    SetTextAttr(AttrPanelText);
    GotoXY(17, BarRow);
    PutText("0%");
    GotoXY(61, BarRow);
    PutText("100%");
    SetTextAttr(AttrStatusKey);
    GotoXY(2, 25);
    PutText("Please wait for a moment.");

    ResetSummaryLines();
    MakerDriveCount = 0;
    OtherDriveCount = 0;

    TimeoutSeconds = 2;  // an empty position answers within two seconds
    bool quit = false;
    for (int slot = 0; slot < 4; ++slot) {
        if (quit) {
            // Not reached: absent.
            DriveResult& record = DriveResults[slot];
            MarkAbsent(record);
            record.Tested = 0;
            record.ErrEntryCount = 0;
            continue;
        }
        quit = !ScanPosition(slot);
        if (quit) continue;
        SetTextAttr(AttrBarFill);
        GotoXY(BarColumn + BarCellsPerPosition * slot, BarRow);
        PutText("          ");
    }
    TimeoutSeconds = 60;
    return !quit;
}
