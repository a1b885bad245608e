// The catalog side of the projectile resource, apart from the layout so that its readers need none.
#include "projectiles/projectile_file.h"

bool ReadProjectileResource(const CResourceName& name, CProjectileFile& out) {
    CProjectileFileRef holder;
    holder.SetName(name);
    const uint8_t* data = holder.DemandData();
    const int size = holder.DemandSize();
    const bool read = data != nullptr && size > 0 && out.Read(std::span<const uint8_t>(data, size_t(size)));
    holder.Release();
    return read;
}
