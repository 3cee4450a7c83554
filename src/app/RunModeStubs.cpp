// Placeholder run modes until the real ones land: each does nothing and reports a normal end.
// Whoever adds the real RunInteractive / RunSummaryBatch / RunExitCodeBatch deletes this file.
#include "app/Zelk.h"

int CZelk::RunInteractive() { return 0; }
int CZelk::RunSummaryBatch(char) { return 0; }
int CZelk::RunExitCodeBatch(char) { return 0; }
