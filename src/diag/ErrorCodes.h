// The error code of a finished test: the code word (group and detail), its two check characters,
// the status byte, and the one rule that turns a QUICK or COMPREHENSIVE TEST result into a code.
// Every mode uses DecideErrorCode (through CZelk::RecordQuickTestCode and
// CZelk::RecordComprehensiveTestCode); nothing else maps outcomes.
//
// A failed test whose Outcome is still OutcomeNone (a failing SMART check or buffer test after
// which the analysis recorded a bad block instead of classifying the failure) is coded like an
// unclassified failure at its step: 06h at the Pre-SMART Check, 08h at the Buffer Write/Read Test,
// 30h/31h/07h by SmartStatus at a Post-SMART Check, 99h elsewhere. So every failed test gets a code
// that names the step it stopped at, and the batch exit code is never 0 for a failure.
#pragma once

#include <cstdint>

// High byte of ErrorCode.
enum ErrorGroup : uint8_t {
    GroupQuickPass = 0xA0,
    GroupQuickFail = 0xA1,
    GroupCompPass = 0xB0,
    GroupCompFail = 0xB1,
    GroupQuickRestored = 0xD0,
    GroupQuickRestoreFailed = 0xD1,
    GroupQuickBadBlocks = 0xD2,
    GroupCompRestored = 0xE0,
    GroupCompRestoreFailed = 0xE1,
    GroupCompBadBlocks = 0xE2,
};

// Low byte of ErrorCode.
enum ErrorDetail : uint8_t {
    DetailNoError = 0x00,
    DetailTooManyBadBlocks = 0x01,
    DetailRestorableBadBlocks = 0x02,
    DetailBufferMismatch = 0x03,
    DetailDeviceTimeout = 0x04,
    DetailHardwareError = 0x05,
    DetailPreSmart = 0x06,
    DetailPostSmart = 0x07,
    DetailBufferTest = 0x08,
    DetailRestored = 0x10,
    DetailRestoreFailed = 0x11,
    DetailSmartErrorLog = 0x30,
    DetailSmartThreshold = 0x31,
    DetailLogSaveFailed = 0x98,
    DetailUnclassified = 0x99,
};

// ResultFlag of DriveResult, shown as PASS, FAIL and DONE.
enum ResultStatus : uint8_t {
    ResultPass = 0,
    ResultFail = 1,
    ResultBadBlocksPending = 2,
};

enum TestKind : uint8_t { TestQuick, TestComprehensive };

// What BadBlockWarning becomes when the code is recorded.
enum WarningChange : uint8_t { WarningKeep, WarningSet, WarningClear };

struct CodeRuleInput {
    TestKind Test;
    bool Interactive;  // the interactive mode allows a few restorable bad blocks; batch fails on any
    bool Result;       // the runner's result; AbortFlag was 0
    uint8_t BadBlockCount;
    uint8_t BadBlockWarning;
    uint8_t Outcome;
    uint8_t StepCode;
    uint8_t SmartStatus;
};

struct CodeDecision {
    uint8_t PassFlag;
    uint8_t Group;
    uint8_t Detail;
    WarningChange Warning;
};

CodeDecision DecideErrorCode(const CodeRuleInput& in);

// The detail of a failed test, from the category the test left and the step it stopped at.
uint8_t FailureDetail(TestKind test, uint8_t outcome, uint8_t stepCode, uint8_t smartStatus);

// The two check characters: Model[10], then a digit of the sum of Serial[17..19].
void ComputeCodeSuffix(const char* model, const char* serial, char suffix[2]);
