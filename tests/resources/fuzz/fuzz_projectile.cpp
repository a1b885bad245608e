// The projectile-resource reader over any bytes: it must answer "missing" exactly for 8 bytes or
// fewer, and a record it read must write and read back to itself.
#include <cstdlib>
#include <vector>

#include "projectiles/projectile_file.h"
#include "writers/projectile_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CProjectileFile record;
    const bool read = record.Read(std::span<const uint8_t>(data, size));
    if (read != (size > CProjectileFile::kMissingSize)) std::abort();
    if (!read) return 0;
    const std::vector<uint8_t> written = WriteProjectileFile(record);
    if (written.size() != CProjectileFile::kSize) std::abort();
    CProjectileFile again;
    if (!again.Read(written) || WriteProjectileFile(again) != written) std::abort();
    return 0;
}
