// What the QUICK TEST and COMPREHENSIVE TEST runners share: checklist marking, the status line of
// the test screens, and the SMART results that fail a step.
#pragma once

#include <cstdint>

class CDispCtl;

// The step's label (without its brackets) at column 18 of its row: blinking white on green while
// the step runs; back in the panel's colours, with "o" inside the brackets, once it passed.
void MarkStepRunning(int row, const char* label);
void MarkStepPassed(int row, const char* label);

// The status line of a test screen: F10 abandons the test.
void DrawAbortStatusLine(CDispCtl& ui);

// A Post-SMART Check fails on 0 (never produced), a threshold exceeded, an error-log entry or an
// attribute at its threshold; every other result, the table-read failures included, passes.
bool PostSmartFailed(uint8_t result);
