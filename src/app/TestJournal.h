// What a test did beyond its DriveResult, noted as it happens for the run report (ZELK_REPORT): the
// steps begun and passed, whether the SMART tables and error-log pages were read, and where the
// test log record went with its bytes. The report reads it when it writes the test's object and
// then starts it afresh, so it always tells about the one test that just ended.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "diag/DrvInfo.h"
#include "log/ReservedArea.h"
#include "log/TestLogRecord.h"

enum class LogPlace : uint8_t { None, LogPage, ReservedArea };

// The last SaveTestLog: tried at all, the record it built (none when it gave up before), saved.
struct LogSaveNote {
    bool Tried = false;
    bool Saved = false;
    LogPlace Place = LogPlace::None;
    uint8_t Page = 0;                           // LogPage
    testlog::ReservedAreaAddress Address = {};  // ReservedArea
    uint16_t Length = 0;                        // bytes of Bytes that hold the record
    std::array<uint8_t, testlog::TestLogRecordBytes> Bytes = {};
};

// An error-log page as decoded (both pages are decoded into the same array, one after the other).
struct ErrorPageNote {
    bool Read = false;
    uint8_t Count = 0;
    std::array<ErrorLogEntry, drvinfo::EntryCapacity> Entries = {};
};

struct TestJournal {
    uint8_t StepBegun = 0;   // StepCode of the last step begun, 0 before the first
    uint8_t StepPassed = 0;  // StepCode of the last step marked passed
    bool SmartTablesRead = false;
    ErrorPageNote ErrorPages[2];  // pages 31h and 32h
    LogSaveNote Log;

    void NoteErrorPage(int page, const ErrorLogEntry* entries, uint8_t count) {
        ErrorPageNote& note = ErrorPages[page];
        note.Read = true;
        note.Count = std::min<uint8_t>(count, drvinfo::EntryCapacity);
        std::copy(entries, entries + note.Count, note.Entries.begin());
    }
};
