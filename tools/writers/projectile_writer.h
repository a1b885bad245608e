#pragma once

#include <cstdint>
#include <vector>

#include "projectiles/projectile_file.h"

// A projectile resource of the full stored size: "PRO V1.0", the header, the BAM section at 0x100
// and the area section at 0x200, every field at its offset and zeros between them.
std::vector<uint8_t> WriteProjectileFile(const CProjectileFile& pro);
