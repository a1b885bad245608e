#pragma once

#include <string>

namespace test {

// Loads Mesa's driver modules so that they stay loaded until the leak report (their allocations
// live as long as the process), and suppresses leaks by those module names only. Call before SDL
// opens a drawing context.
void KeepMesaLoaded();

// The LD_PRELOAD value that keeps Mesa's modules loaded in a child process that opens a drawing
// context, after the sanitizer runtime this process runs with (which must come first).
std::string MesaPreload();

}  // namespace test
