#pragma once

#include <string>

// The sample's visual effects into the folder: the cells of the bolt's casting glow, its impact
// spark and their shadow, the glow's and spark's VVCs, the bolt's VEF composing both with a
// repeating hum, the conjuring visuals of mode 3's long casts, and the arrival flash SPDIMNDR of
// creatures that scripts call.
bool PutSampleVisualEffects(const std::string& folder);
