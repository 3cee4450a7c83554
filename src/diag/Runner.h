// What the QUICK TEST and COMPREHENSIVE TEST runners share: their steps as data, checklist
// marking, the status line of the test screens, and the SMART results that fail a step.
#pragma once

#include <array>
#include <cstdint>

#include "diag/Outcome.h"

class CDispCtl;

// A step of a test: its StepCode, and its checklist row and label on the test screen.
struct TestStep {
    uint8_t Code;
    int Row;
    const char* Label;
};

namespace steps {
inline constexpr TestStep PreSmart{StepPreSmart, 12, "Pre-SMART Check"},
    BufferTest{StepBufferTest, 13, "Buffer Write/Read Test"},
    OuterScan{StepOuterScan, 14, "Media Scan for Outer Area (LBA first 150MB)"},
    InnerScan{StepInnerScan, 15, "Media Scan for Inner Area (LBA last 50MB)"},
    SeekTest{StepSeekTest, 16, "Fundamental Seek Test (Random Seek and Random Read)"},
    QuickPostSmart{StepQuickPostSmart, 17, "Post-SMART Check"},
    AllScan{StepAllScan, 14, "Media Scan for All Area"},
    CompPostSmart{StepCompPostSmart, 15, "Post-SMART Check"};
}  // namespace steps

// The steps of each test in the order they run.
inline constexpr std::array<TestStep, 6> QuickTestSteps{steps::PreSmart,  steps::BufferTest,
                                                        steps::OuterScan, steps::InnerScan,
                                                        steps::SeekTest,  steps::QuickPostSmart};
inline constexpr std::array<TestStep, 2> ComprehensiveTestSteps{steps::AllScan, steps::CompPostSmart};

// The status line of a test screen: F10 abandons the test.
void DrawAbortStatusLine(CDispCtl& ui);

// A Post-SMART Check fails on 0 (never produced), a threshold exceeded, an error-log entry or an
// attribute at its threshold; every other result, the table-read failures included, passes.
bool PostSmartFailed(uint8_t result);
