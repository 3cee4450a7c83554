/*
 * Builds one JSON object for each ended test from the state CZelk holds and appends it, as one
 * line, to the platform's report sink. CZelk::ReportTest first works out which entries of the
 * drive's bad-block list belong to the test. Only a quick or comprehensive test stores a new
 * range; a restoration reuses the range its position kept. TestObject then gathers identity,
 * times, step outcomes, code, verdict, bad blocks, SMART data and the log record through the
 * helpers below. The object reflects the state at the time of the call, and ReportTest clears the
 * Journal afterwards.
 */
#include "report/TestObject.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "app/Title.h"
#include "app/Zelk.h"
#include "diag/TestAddress.h"
#include "platform/Pc.h"

namespace report {

namespace {

using Json = nlohmann::ordered_json;

// The bad-block list takes only reads the drive answered with a medium error, unrecovered read
// error (BadBlocks.cpp); every entry has this sense key and ASC.
constexpr uint8_t ListedSenseKey = 0x03, ListedAsc = 0x11;

// The verdict a code's group stands for: the result dialog's title for a test (WARNING: restorable
// bad blocks), the drive list's DONE for a restoration that restored its blocks.
struct GroupVerdict {
    uint8_t Group;
    const char* Verdict;
};
// Verdict compares a code's group (ErrorCode >> 8) with Group here; a group with no row comes out
// FAIL.
constexpr GroupVerdict GroupVerdicts[] = {
    {GroupQuickPass, "PASS"},         {GroupCompPass, "PASS"},          {GroupQuickFail, "FAIL"},
    {GroupCompFail, "FAIL"},          {GroupQuickBadBlocks, "WARNING"}, {GroupCompBadBlocks, "WARNING"},
    {GroupQuickRestored, "DONE"},     {GroupCompRestored, "DONE"},      {GroupQuickRestoreFailed, "FAIL"},
    {GroupCompRestoreFailed, "FAIL"},
};

struct SmartStatusName {
    uint8_t Status;
    const char* Name;
};
// Smart looks up z.SmartStatus here; a status with no row is named "unknown".
constexpr SmartStatusName SmartStatusNames[] = {
    {SmartCheckPass, "pass"},
    {SmartCheckExceeded, "threshold-exceeded"},
    {SmartCheckEnableFailed, "enable-failed"},
    {SmartCheckReadDataFailed, "read-data-failed"},
    {SmartCheckReadThresholdsFailed, "read-thresholds-failed"},
    {SmartCheckNoMemory, "no-memory"},
    {SmartCheckErrorLog, "error-log-hardware-entry"},
    {SmartCheckPreFailure, "pre-failure-attribute"},
};

// Any value other than Quick or Comprehensive falls out of the switch and is named RESTORATION.
const char* TestName(ReportedTest test) {
    switch (test) {
        case ReportedTest::Quick:
            return "QUICK TEST";
        case ReportedTest::Comprehensive:
            return "COMPREHENSIVE TEST";
        case ReportedTest::Restoration:
            break;
    }
    return "RESTORATION";
}

// Every kind other than the three named here, including values outside them, reports as "absent".
const char* KindName(uint8_t kind) {
    switch (kind) {
        case KindSupported:
            return "supported";
        case KindOtherSupplier:
            return "other-supplier";
        case KindNotSupported:
            return "not-supported";
        default:
            return "absent";
    }
}

// A text field of the record without the blanks the drive pads it with.
std::string Trimmed(const char* text, size_t size) {
    // strnlen stops at `size`, so a field with no NUL is not read past its end. An all-blank field
    // gives an empty string. For "  AB  ", first is 2 and the last non-blank is 3, so the result
    // is "AB".
    std::string_view view(text, strnlen(text, size));
    const size_t first = view.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(view.substr(first, view.find_last_not_of(' ') - first + 1));
}

// Two lowercase digits per byte, high nibble first: byte 0x3A gives "3a".
std::string Hex(const uint8_t* bytes, size_t size) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * size);
    for (size_t i = 0; i < size; ++i) {
        text += Digits[bytes[i] >> 4];
        text += Digits[bytes[i] & 0x0F];
    }
    return text;
}

template <typename... Numbers>
std::string Format(const char* format, Numbers... numbers) {
    // Each argument is cast to int so that it matches a %d or %X conversion. snprintf cuts any
    // text longer than 31 characters. Format("%d.%02d", 1, 5) gives "1.05".
    char text[32];
    std::snprintf(text, sizeof text, format, static_cast<int>(numbers)...);
    return text;
}

// Hours, minutes, seconds as plain numbers (the record's time fields).
std::string ClockText(const uint8_t hms[3]) { return Format("%02d:%02d:%02d", hms[0], hms[1], hms[2]); }

// The output runs century, year, month, day. The bytes {0x12, 0x12, 0x26, 0x20} give "2026-12-12".
std::string BcdDate(const uint8_t date[4]) {  // day, month, year, century as captured
    return Format("%02d%02d-%02d-%02d", CZelk::DecodeBcd(date[3]), CZelk::DecodeBcd(date[2]),
                  CZelk::DecodeBcd(date[1]), CZelk::DecodeBcd(date[0]));
}

// Unlike ClockText, the input bytes are BCD and are decoded first: {0x09, 0x31, 0x40} gives
// "09:31:40".
std::string BcdTime(const uint8_t time[3]) {
    const uint8_t plain[3] = {CZelk::DecodeBcd(time[0]), CZelk::DecodeBcd(time[1]),
                              CZelk::DecodeBcd(time[2])};
    return ClockText(plain);
}

// A restoration has no times (null). The date always comes from the first clock reading. An
// abandoned test shows only the start as read from the clock. Otherwise start, end and elapsed
// come from the record fields of the matching test, and elapsed_seconds is computed from them:
// 1:02:03 gives 3723.
Json Times(const CZelk& z, const DriveResult& r, ReportedTest test, bool abandoned) {
    if (test == ReportedTest::Restoration) return nullptr;
    Json times;
    times["date"] = BcdDate(z.ClockDate0);
    if (abandoned) {  // no end reading: the start as read, nothing stored in the record
        times["start"] = BcdTime(z.ClockTime0);
        // The chained assignment sets all three members to null.
        times["end"] = times["elapsed"] = times["elapsed_seconds"] = nullptr;
        return times;
    }
    const bool quick = test == ReportedTest::Quick;
    const uint8_t* elapsed = quick ? r.QuickElapsed : r.CompElapsed;
    times["start"] = ClockText(quick ? r.QuickStart : r.CompStart);
    times["end"] = ClockText(quick ? r.QuickEnd : r.CompEnd);
    times["elapsed"] = ClockText(elapsed);
    times["elapsed_seconds"] = elapsed[0] * 3600 + elapsed[1] * 60 + elapsed[2];
    return times;
}

// A step whose code is at most StepPassed counts as passed. A step equal to StepBegun counts as
// failed, or as abandoned when the run was abandoned. The rest are not-run. The passed test is
// checked first, so it wins when both hold. A restoration gives an empty array.
Json Steps(const CZelk& z, ReportedTest test, bool abandoned) {
    Json steps = Json::array();
    if (test == ReportedTest::Restoration) return steps;
    const std::span<const TestStep> table =
        test == ReportedTest::Quick ? std::span<const TestStep>(QuickTestSteps) : ComprehensiveTestSteps;
    for (const TestStep& step : table) {
        const char* outcome = "not-run";
        if (step.Code <= z.Journal.StepPassed)
            outcome = "passed";
        else if (step.Code == z.Journal.StepBegun)
            outcome = abandoned ? "abandoned" : "failed";
        steps.push_back(Json{{"step", step.Code}, {"name", step.Label}, {"outcome", outcome}});
    }
    return steps;
}

// The code as the screens show it ("A10463": the code word in hex, then the model character and
// the check character).
Json Code(const DriveResult& r) {
    // The code word is printed in uppercase hex. ErrorCode 0xA104 with suffix '6' '3' gives text
    // "A10463", group 0xA1 and detail 0x04.
    char word[8];
    std::snprintf(word, sizeof word, "%X", r.ErrorCode);
    const std::string suffix{r.CodeSuffix[0], r.CodeSuffix[1]};
    return Json{{"text", word + suffix},
                {"code", word},
                {"group", r.ErrorCode >> 8},
                {"detail", r.ErrorCode & 0xFF},
                {"model_character", std::string(1, r.CodeSuffix[0])},
                {"check_character", std::string(1, r.CodeSuffix[1])}};
}

const char* Verdict(const DriveResult& r) {
    for (const GroupVerdict& row : GroupVerdicts)
        if (row.Group == r.ErrorCode >> 8) return row.Verdict;
    return "FAIL";
}

// Pairs the seven captured bytes with the seven names in order.
Json Registers(const uint8_t regs[7], const char* const names[7]) {
    Json object;
    for (int i = 0; i < 7; ++i) object[names[i]] = regs[i];
    return object;
}

// Indices stop at ErrListCapacity, so a stored range cannot reach past the capture arrays. The LBA
// is rebuilt from the status capture's sector number, cylinder low, cylinder high and device/head
// bytes.
Json BadBlocks(const DriveResult& r, BlockRange blocks) {
    static constexpr const char* CommandNames[7] = {"features",     "sector_count",  "sector_number",
                                                    "cylinder_low", "cylinder_high", "device_head",
                                                    "command"};
    static constexpr const char* StatusNames[7] = {
        "error", "sector_count", "sector_number", "cylinder_low", "cylinder_high", "device_head", "status"};
    Json list = Json::array();
    for (int i = blocks.First; i < blocks.First + blocks.Count && i < ErrListCapacity; ++i) {
        const RegisterCapture& command = r.ErrCmdRegs[i];
        const RegisterCapture& status = r.ErrStatusRegs[i];
        list.push_back(
            Json{{"lba", tests::LbaOf(status.Regs[2], status.Regs[3], status.Regs[4], status.Regs[5])},
                 {"step", command.Step},
                 {"command_registers", Registers(command.Regs, CommandNames)},
                 {"status_registers", Registers(status.Regs, StatusNames)},
                 {"sense_key", ListedSenseKey},
                 {"asc", ListedAsc},
                 {"restored", status.Restored == 1}});
    }
    return list;
}

// Gives null unless the tables were read in this test and both arrays exist. Entries with id 0 are
// skipped. The raw value is six bytes, little-endian, folded from byte 5 down: raw bytes {0x10,
// 0x27, 0, 0, 0, 0} give 10000. The threshold is taken from AttributeRows at the same index i.
Json Attributes(const CZelk& z) {
    if (!z.Journal.SmartTablesRead || !z.Attributes || !z.AttributeRows) return nullptr;
    Json list = Json::array();
    for (int i = 0; i < smart::EntryCount; ++i) {
        const SmartAttribute& a = z.Attributes[i];
        if (a.Id == 0) continue;  // an unused entry
        const uint8_t* raw = z.ValueEntries[i].data() + smart::EntryRaw;
        uint64_t rawValue = 0;
        for (int b = 5; b >= 0; --b) rawValue = rawValue << 8 | raw[b];
        const uint8_t threshold = z.AttributeRows[i].Threshold;
        list.push_back(Json{{"id", a.Id},
                            {"name", smart::NameOf(a.Id)},
                            {"flags", a.Flags},
                            {"value", a.Value},
                            {"worst", a.Worst},
                            {"threshold", threshold},
                            {"raw", Hex(raw, 6)},
                            {"raw_value", rawValue},
                            {"at_or_below_threshold", a.Value <= threshold}});
    }
    return list;
}

// Only pages marked Read contribute, each with its first Count entries. Each entry is tagged with
// the page number it came from.
Json ErrorLog(const CZelk& z) {
    Json list = Json::array();
    constexpr uint8_t Pages[2] = {drvinfo::PageErrors, drvinfo::PageSecondErrors};
    for (int p = 0; p < 2; ++p) {
        const ErrorPageNote& page = z.Journal.ErrorPages[p];
        for (uint8_t i = 0; page.Read && i < page.Count; ++i) {
            const ErrorLogEntry& e = page.Entries[i];
            list.push_back(Json{{"page", Pages[p]},
                                {"sense_key", e.SenseKey},
                                {"asc", e.Asc},
                                {"ascq", e.Ascq},
                                {"text", Trimmed(e.Text, sizeof e.Text)},
                                {"hardware", IsHardwareEntry(e)}});
        }
    }
    return list;
}

// The SMART check the test ran last (null when it ran none), its result, and what it read.
Json Smart(const CZelk& z, ReportedTest test) {
    const uint8_t begun = z.Journal.StepBegun;
    const char* check = nullptr;
    if (test == ReportedTest::Quick && begun >= StepQuickPostSmart)
        check = "Post-SMART Check";
    else if (test == ReportedTest::Quick && begun >= StepPreSmart)
        check = "Pre-SMART Check";
    else if (test == ReportedTest::Comprehensive && begun == StepCompPostSmart)
        check = "Post-SMART Check";
    if (!check) return nullptr;
    const char* name = "unknown";
    for (const SmartStatusName& row : SmartStatusNames)
        if (row.Status == z.SmartStatus) name = row.Name;
    return Json{{"check", check},
                {"status", z.SmartStatus},
                {"status_name", name},
                {"attributes", Attributes(z)},
                {"error_log", ErrorLog(z)}};
}

// Gives null when no save was tried. Place decides which of where, page and address are filled.
// logged_at and bytes need a built record (Place not None) and use the third clock reading,
// ClockDate2 and ClockTime2. bytes is the first Length bytes in hex.
Json Record(const CZelk& z) {
    const LogSaveNote& log = z.Journal.Log;
    if (!log.Tried) return nullptr;
    Json record{{"saved", log.Saved}};
    const bool built = log.Place != LogPlace::None;
    record["where"] = !built                           ? Json(nullptr)
                      : log.Place == LogPlace::LogPage ? Json("log-page")
                                                       : Json("reserved-area");
    record["page"] = log.Place == LogPlace::LogPage ? Json(log.Page) : Json(nullptr);
    record["address"] = log.Place == LogPlace::ReservedArea
                            ? Json{{"cylinder_low", log.Address.CylinderLow},
                                   {"cylinder_high", log.Address.CylinderHigh},
                                   {"device_head", log.Address.DeviceHead},
                                   {"sector_count", log.Address.SectorCount}}
                            : Json(nullptr);
    record["logged_at"] = built ? Json(BcdDate(z.ClockDate2) + " " + BcdTime(z.ClockTime2)) : Json(nullptr);
    record["bytes"] = built ? Json(Hex(log.Bytes.data(), log.Length)) : Json(nullptr);
    return record;
}

}  // namespace

// ordered_json keeps insertion order, so every line lists its members in the order they are set
// below.
Json TestObject(const CZelk& z, int slot, ReportedTest test, int exitStatus, BlockRange blocks) {
    const DriveResult& r = z.DriveResults[slot];
    const bool abandoned = z.AbortFlag == 1;
    // A restoration after which the chain went straight on to the COMPREHENSIVE TEST records no
    // code and no log record of its own.
    const bool coded = !abandoned && (test != ReportedTest::Restoration || z.Journal.Log.Tried);
    // family is given only for a supported drive, as "%04Xh": 0x1A2 gives "01A2h".
    const bool supported = r.Kind == KindSupported;

    Json object;
    object["report_format"] = FormatVersion;
    object["zelk_version"] = Format("%d.%02d", VersionMajor, VersionMinor);
    object["pc"] = platform::Pc().Description;
    object["mode"] = z.ReportRun.Mode;
    object["arguments"] = z.ReportRun.Arguments;
    char family[8];
    std::snprintf(family, sizeof family, "%04Xh", z.FamilyCode);
    object["drive"] = Json{{"position", slot},
                           {"model", Trimmed(r.Model, sizeof r.Model)},
                           {"serial", Trimmed(r.Serial, sizeof r.Serial)},
                           {"firmware", Trimmed(r.Firmware, sizeof r.Firmware)},
                           {"sectors", z.LbaSectors},
                           {"family", supported ? Json(family) : Json(nullptr)},
                           {"kind", KindName(r.Kind)}};
    object["test"] = TestName(test);
    object["abandoned"] = abandoned;
    object["times"] = Times(z, r, test, abandoned);
    object["steps"] = Steps(z, test, abandoned);
    object["code"] = coded ? Code(r) : Json(nullptr);
    // The verdict is null for an abandoned test. A restoration without its own code is DONE.
    object["verdict"] = abandoned ? Json(nullptr) : coded ? Json(Verdict(r)) : Json("DONE");
    object["result_flag"] = coded ? Json(r.ResultFlag) : Json(nullptr);
    // NoExitStatus becomes null; any other value is written as is.
    object["exit_status"] = exitStatus == NoExitStatus ? Json(nullptr) : Json(exitStatus);
    object["bad_blocks"] = BadBlocks(r, blocks);
    object["smart"] = test == ReportedTest::Restoration ? Json(nullptr) : Smart(z, test);
    object["record"] = Record(z);
    return object;
}

// dump(-1) puts everything on one line with no indentation. ensure_ascii false keeps UTF-8 text as
// it is. Invalid UTF-8 bytes are replaced with U+FFFD instead of throwing.
std::string Line(const Json& object) { return object.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace report

// For a test, the entry count is capped at the list capacity, and the test's bad blocks are taken
// as the last entries. With 5 entries and 2 bad blocks the range is First 3, Count 2. A
// restoration reports the range its position kept, with those entries' restored flags. The range
// is stored even when there is no sink.
void CZelk::ReportTest(int slot, ReportedTest test, int exitStatus) {
    if (test != ReportedTest::Restoration) {
        const DriveResult& r = DriveResults[slot];
        const int entries = std::min<int>(r.ErrEntryCount, ErrListCapacity);
        const int count = std::min<int>(r.BadBlockCount, entries);
        ReportRun.LastBlocks[slot] = {static_cast<uint8_t>(entries - count), static_cast<uint8_t>(count)};
    }
    if (platform::ReportSink* sink = platform::Pc().Report)
        sink->Append(
            report::Line(report::TestObject(*this, slot, test, exitStatus, ReportRun.LastBlocks[slot])));
    // Cleared after every report, sink or not, so the next test's steps, log note and error pages
    // start empty.
    Journal = {};
}
