#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "resources/objects/resource.h"
#include "resources/catalog/resource_catalog.h"

namespace test {

// Gives a resource made as a local value its own copy of the bytes (not in the save set) and demands
// it; true when it parses.
inline bool LoadLocal(CResource& r, const void* bytes, size_t size) {
    void* copy = std::malloc(size ? size : 1);
    if (size) std::memcpy(copy, bytes, size);
    dimmSetResourceData(&r, copy, int(size), false, false);
    return r.Demand() != nullptr;
}
inline bool LoadLocal(CResource& r, const std::vector<uint8_t>& bytes) { return LoadLocal(r, bytes.data(), bytes.size()); }
inline bool LoadLocal(CResource& r, const std::string& bytes) { return LoadLocal(r, bytes.data(), bytes.size()); }

}  // namespace test
