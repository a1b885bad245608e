#pragma once

// The process-wide frame rate in frames per second, from which timers and key-repeat rates are
// derived: 30 until the main loop's set-up reads "Maximum Frame Rate".
extern unsigned g_nFrameRate;

// "Maximum Frame Rate" as the main loop accepts it: 10..90, anything else 40.
unsigned ClampFrameRate(int value);
