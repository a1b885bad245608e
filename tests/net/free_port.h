#pragma once

namespace test {

// A UDP port no socket of this machine holds right now (0 when none was found). Another process
// may still take it before the test does, so callers retry when binding fails.
int FreeUdpPort();

}  // namespace test
