#pragma once

// The independent decoder of creature file images that the file and table tests read the writer's
// bytes with.
#include <string>

#include "support/test_paths.h"

inline std::string CreHeaderScript() { return test::SourcePath("/tests/creature/cre_header.py"); }
