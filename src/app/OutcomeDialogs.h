// The result dialogs that follow a test in the interactive mode, as data: title, colour, lines,
// whether they ask Yes/No, and which information line they write over which row.
#pragma once

#include <cstdint>

enum class OutcomeDialog : uint8_t {
    LogFailed,
    QuickBadBlocks,
    RestoredOfferComp,
    QuickPassOfferComp,
    RestoredQuickOnly,
    QuickPassOnly,
    QuickFailed,
    RestoreFailed,
    Reinstall,
    CompBadBlocks,
    CompRestored,
    CompPassAfterRestore,
    CompPass,
    CompFailed,
};

enum class OutcomeInfo : uint8_t { None, Code, Model, Minutes };

struct OutcomeDialogText {
    const char* Title;
    uint8_t Colour;  // frame and title
    uint8_t LineCount;
    const char* Lines[6];
    bool Ask;
    OutcomeInfo Info;
    uint8_t InfoRow;
};

const OutcomeDialogText& TextOf(OutcomeDialog dialog);
