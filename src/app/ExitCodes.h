// Process exit codes of the program entry and the memory failure. The exit-code batch mode's own
// result codes are its detail bytes and the 240..244 codes of that mode.
#pragma once

enum EntryExitCode : int {
    ExitNormal = 0,    // normal end, and the refusals under Windows or in a wrong video mode
    ExitNoMemory = 1,  // no memory for the buffers or records (interactive and summary modes)
    ExitParameterError = 245,
    ExitBatchNoMemory = 246,  // the same in the exit-code batch mode
};
