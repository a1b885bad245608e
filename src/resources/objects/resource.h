#pragma once

#include <cstdint>
#include <string>

#include "resources/catalog/mapped_file.h"
#include "resources/names/resource_name.h"

// A resource known to the catalog by name and type; once demanded, the holder of its bytes and of
// what was parsed out of them. One subclass per file type.
class CResource {
public:
    CResource() = default;
    // Registered resources live for the process. A resource made as a local value frees the bytes it
    // still holds.
    virtual ~CResource();
    CResource(const CResource&) = delete;
    CResource& operator=(const CResource&) = delete;

    // Interprets the loaded bytes (m_nSize of them at data).
    virtual bool Parse(const uint8_t* data);
    // Drops what Parse built.
    virtual void ReleaseParsed();
    CResourceName GetName() const { return CResourceName(m_pszName ? m_pszName : ""); }
    // "NAME.ext": how log lines and readers name the resource.
    std::string GetFileName() const;

    // The data once parsed: loads the bytes when needed and parses them; null when they cannot be
    // loaded or do not parse (bytes that fail stay loaded, and the next demand parses again).
    const uint8_t* Demand();
    void Preload() { Demand(); }

    bool WriteToFolder(const char* folder);
    bool WriteBufferToFolder(const char* folder, const void* bytes, int size);

    const char* m_pszName = nullptr;  // interned text
    int m_nType = 0;
    CViewRecord m_view;
    int32_t m_nLocator = -1;  // -1: no index listed it
    int m_nZipEntry = -1;
    int m_nFolder = -1;
    uint8_t* m_pData = nullptr;
    int m_nSize = 0;
    int m_nCount = 0;
    bool m_bOwned = false;
    bool m_bParsed = false;
};

// Demand with a null object gives null.
inline const uint8_t* DemandResource(CResource* resource) { return resource ? resource->Demand() : nullptr; }

// Points at the resource of one name and a fixed type, looked up (never created) by name.
class CResourceHolderBase {
public:
    void SetName(const CResourceName& name, int type);
    // As SetName, but a name the catalog does not know yet is registered (with nothing to load).
    void SetNameCreating(const CResourceName& name, int type);
    // Holds a resource made elsewhere (possibly unregistered), under its own name.
    void Attach(CResource* resource);
    const uint8_t* DemandData() const { return m_pResource ? m_pResource->Demand() : nullptr; }
    int DemandSize() const { return (m_pResource && m_pResource->Demand()) ? m_pResource->m_nSize : 0; }
    // Lets the resource go; the name stays and the data stays loaded in the catalog.
    void Release() { m_pResource = nullptr; }

    CResource* GetResource() const { return m_pResource; }
    const CResourceName& GetName() const { return m_name; }

protected:
    CResource* m_pResource = nullptr;
    CResourceName m_name;
};

// The handle side of every holder (Release).
using CResourceHandle = CResourceHolderBase;

template <int TType>
class CResourceHolder : public CResourceHolderBase {
public:
    static constexpr int kType = TType;
    CResourceHolder() = default;
    explicit CResourceHolder(const CResourceName& name) { SetName(name); }
    void SetName(const CResourceName& name) { CResourceHolderBase::SetName(name, TType); }
};

using CAreaFileRef = CResourceHolder<1010>;
using CGameFileRef = CResourceHolder<1013>;
using CStoreFileRef = CResourceHolder<1014>;
using CWorldMapFileRef = CResourceHolder<1015>;
using CBitmapFileRef = CResourceHolder<1>;
using CCellAnimationRef = CResourceHolder<1000>;
using CMosaicRef = CResourceHolder<1004>;
using CPngRef = CResourceHolder<1035>;
using CFontRef = CResourceHolder<1034>;
using CTextTableRef = CResourceHolder<1012>;
using CIniTextRef = CResourceHolder<2050>;
using CStringListRef = CResourceHolder<2051>;

class CCreatureFileRef : public CResourceHolder<1009> {
public:
    const uint8_t* GetData() const { return DemandData(); }
    int GetDataSize() const { return DemandSize(); }
};

// Scrambled texts begin with two 0xFF bytes: the marker is removed and the rest is combined with
// kTextScrambleKey. True when the text was scrambled (length then shrinks by two).
bool DescrambleText(uint8_t* bytes, int& length);
extern const uint8_t kTextScrambleKey[64];
