#pragma once

// One line of the engine's log, printf-style: the application category at the information level,
// where the log's output function (the console, or a test's capture) receives it.
void EngineLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
