#pragma once
// The framework's own texts in five languages, and the selection by OPT_LANG.

#include "testfw/tmtypes.hpp"

// The text in the language of OPT_LANG (read afresh).
const char* tm_text(const lang_text& text);

// Command line (usage lines, one format per line and language).
extern const lang_text kTmUsageHelp, kTmUsageVersion, kTmUsageEnv, kTmUsageConfig;
extern const lang_text kTmUsageInteractive, kTmUsageBatch;          // highest unit 1
extern const lang_text kTmUsageInteractiveUnit, kTmUsageBatchUnit;  // with the unit range
extern const lang_text kTmCmdlineError;

// Test screen and run.
extern const lang_text kTmTestModule, kTmSetParams, kTmBeginTesting, kTmTestCycle, kTmOf, kTmTestStatus;
extern const lang_text kTmUntested, kTmTesting, kTmPassed, kTmFailed, kTmAborted, kTmNoSubtest;

// Parameters.
extern const lang_text kTmTestCycles, kTmYes, kTmNo, kTmBelowMinimum, kTmAboveMaximum, kTmSelectOne;

// Boxes, the error log and the critical-error window.
extern const lang_text kTmError, kTmWarning, kTmEscQuit, kTmEnterContinue, kTmLogAccess;
extern const lang_text kTmDiskError, kTmDeviceError, kTmWriteProtected, kTmGeneralFailure, kTmRetryFail;
