/*
 * Loads and parses resources on demand, writes them to folders, binds holders to resources by name
 * and undoes the scrambling of texts. Demand fetches the raw bytes and passes them to Parse, and
 * remembers success so that later calls return at once. A holder keeps its name and its pointer in
 * step: without a resource the name is cleared as well.
 */
#include "resources/objects/resource.h"

#include <cstdlib>
#include <cstring>

#include "resources/catalog/resource_catalog.h"

// The engine's own key for scrambled texts; stored files rely on it, so it never changes.
const uint8_t kTextScrambleKey[64] = {
    0x5A, 0x3C, 0x91, 0x07, 0xE4, 0x2B, 0x78, 0xC6, 0x1D, 0xA3, 0x6F, 0x50, 0xB9, 0x34, 0x8E, 0x12,
    0xD7, 0x65, 0x0A, 0xF1, 0x49, 0x9C, 0x23, 0x7E, 0xC0, 0x58, 0xAB, 0x16, 0x84, 0x3F, 0xE9, 0x62,
    0x0D, 0xB5, 0x47, 0x9A, 0x71, 0x2E, 0xD3, 0x88, 0x1B, 0x66, 0xF4, 0x39, 0xA0, 0x5D, 0xC7, 0x04,
    0x93, 0x2A, 0x7C, 0xE1, 0x56, 0xBF, 0x18, 0x8B, 0x43, 0xDA, 0x6D, 0x30, 0xF8, 0x15, 0xAE, 0x61,
};

std::string CResource::GetFileName() const {
    std::string out = m_pszName ? m_pszName : "";
    out += '.';
    out += dimmTypeToExtension(m_nType);
    return out;
}

CResource::~CResource() {
    // Registered resources are never destroyed; this serves local values (saved games read whole).
    if (m_bOwned) std::free(m_pData);
    else dimmUnmapView(m_view);
}

bool CResource::Parse(const uint8_t*) { return true; }

void CResource::ReleaseParsed() {}

const uint8_t* CResource::Demand() {
    if (m_bParsed) return m_pData;
    const uint8_t* data = dimmLoadRaw(this);
    // A failed parse is not remembered, so the next call loads and parses again.
    if (data) m_bParsed = Parse(data);
    return m_bParsed ? m_pData : nullptr;
}

bool CResource::WriteToFolder(const char* folder) {
    // Writes the data as it stands, without calling Demand first.
    return dimmWriteResourceFile(folder, m_pszName, m_nType, m_pData, m_nSize);
}

bool CResource::WriteBufferToFolder(const char* folder, const void* bytes, int size) {
    return dimmWriteResourceFile(folder, m_pszName, m_nType, bytes, size);
}

void CResourceHolderBase::SetName(const CResourceName& name, int type) {
    if (name == m_name) return;
    m_pResource = nullptr;
    if (!name.IsSet()) {
        m_name = CResourceName();
        return;
    }
    m_pResource = dimmFindResource(name, type, false);
    // Clearing the name after a failed lookup lets a later call with the same name search again
    // instead of returning early.
    m_name = m_pResource ? name : CResourceName();
}

void CResourceHolderBase::SetNameCreating(const CResourceName& name, int type) {
    if (name == m_name) return;
    m_pResource = nullptr;
    if (!name.IsSet()) {
        m_name = CResourceName();
        return;
    }
    // The true is the one difference from SetName, which passes false.
    m_pResource = dimmFindResource(name, type, true);
    m_name = m_pResource ? name : CResourceName();
}

void CResourceHolderBase::Attach(CResource* resource) {
    m_pResource = resource;
    m_name = resource ? resource->GetName() : CResourceName();
}

bool DescrambleText(uint8_t* bytes, int& length) {
    if (!bytes || length < 2 || bytes[0] != 0xFF || bytes[1] != 0xFF) return false;
    // The two marker bytes are dropped before decoding, so the key starts at the first text byte.
    // Source and target overlap, hence memmove.
    std::memmove(bytes, bytes + 2, size_t(length - 2));
    length -= 2;
    // The key repeats after 64 bytes: byte 64 uses entry 0 again. A text of just the marker ends
    // with length 0 and still returns true.
    for (int i = 0; i < length; ++i) bytes[i] ^= kTextScrambleKey[i & 63];
    return true;
}
