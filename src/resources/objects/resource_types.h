#pragma once

#include <cstdint>

#include "core/types/text_string.h"
#include "resources/objects/resource.h"
#include "resources/image/tile_map_layout.h"

// The typed resources of the game's record formats: what their Parse checks and what they expose.
// Offsets and counts read from the data are checked against it when parsing, so the accessors only
// index inside the data.

// Text resources: the bytes as a text, descrambled when they carry the marker.
class CResourceText : public CResource {
public:
    bool Parse(const uint8_t* data) override;
    void ReleaseParsed() override { m_text.Empty(); }
    // The text, demanded first; empty when it cannot be loaded.
    const CTextString& GetText();

    CTextString m_text;
};

// Keeps a pointer to the data from byte 4.
class CResourceRaw : public CResource {
public:
    bool Parse(const uint8_t* data) override;
    void ReleaseParsed() override { m_pRaw = nullptr; }
    const uint8_t* m_pRaw = nullptr;
};

// Projectile resources (type 1021): any data longer than the 8 bytes of signature and version,
// which are never looked at; 8 bytes or fewer count as missing. The projectiles read the record.
class CResourceProjectile : public CResource {
public:
    static constexpr int kMissingSize = 8;
    bool Parse(const uint8_t* data) override { return data != nullptr && m_nSize > kMissingSize; }
};

// Checks the first eight bytes against a signature and one of up to three versions.
class CResourceSigned : public CResource {
public:
    CResourceSigned(const char* signature, const char* v1, const char* v2 = nullptr, const char* v3 = nullptr,
                    const char* altSignature = nullptr)
        : m_pSignature(signature), m_pAltSignature(altSignature), m_pVersions{v1, v2, v3} {}
    bool Parse(const uint8_t* data) override;

protected:
    bool CheckSignature(const uint8_t* data) const;

private:
    const char* m_pSignature;
    const char* m_pAltSignature;
    const char* m_pVersions[3];
};

class CResourceCreature : public CResourceSigned {
public:
    CResourceCreature() : CResourceSigned("CRE ", "V1.0") {}
};
class CResourceArea : public CResourceSigned {
public:
    CResourceArea() : CResourceSigned("AREA", "V1.0") {}
};
class CResourceDialog : public CResourceSigned {
public:
    CResourceDialog() : CResourceSigned("DLG ", "V1.0") {}
};
class CResourceGame : public CResourceSigned {
public:
    CResourceGame() : CResourceSigned("GAME", "V2.0", "V1.1", "V2.1") {}
};
class CResourceStore : public CResourceSigned {
public:
    CResourceStore() : CResourceSigned("STOR", "V1.1", nullptr, nullptr, "STOO") {}
};
class CResourceWorldMap : public CResourceSigned {
public:
    CResourceWorldMap() : CResourceSigned("WMAP", "V1.0") {}
};
class CResourceEffect : public CResourceSigned {
public:
    CResourceEffect() : CResourceSigned("EFF ", "V2.0") {}
};
class CResourceCharacter : public CResourceSigned {
public:
    CResourceCharacter() : CResourceSigned("CHR ", "V1.0", "V2.0", "V2.1") {}
};

// Accepts any data (fails only for none).
class CResourceBiography : public CResource {
public:
    bool Parse(const uint8_t* data) override { return data != nullptr; }
};

// INI texts, string lists and mazes: any bytes, with one integer for their users.
class CResourceWithValue : public CResource {
public:
    int m_nValue = 0;
};

// Items and spells share one layout: abilities of 56 (items) or 40 (spells) bytes, effect blocks
// of 48 bytes.
class CResourceAbilities : public CResourceSigned {
public:
    static constexpr int kEffectSize = 48;
    static constexpr int kHeaderSize = 114;

    CResourceAbilities(const char* signature, int abilitySize)
        : CResourceSigned(signature, "V1  "), m_nAbilitySize(abilitySize) {}
    bool Parse(const uint8_t* data) override;
    void ReleaseParsed() override;

    const uint8_t* GetAbility(int index) const;
    int GetAbilityEffectCount(int ability) const;
    const uint8_t* GetAbilityEffect(int ability, int index) const;
    int GetHeaderEffectCount() const;
    const uint8_t* GetHeaderEffect(int index) const;

private:
    const uint8_t* Effect(uint32_t index) const;

    int m_nAbilitySize;
    const uint8_t* m_pAbilities = nullptr;
    const uint8_t* m_pEffects = nullptr;
    int m_nAbilityCount = 0;
    int m_nHeaderEffectCount = 0;
    uint32_t m_nEffectCount = 0;  // effect blocks that lie inside the data
};

class CResourceItem : public CResourceAbilities {
public:
    static constexpr int kAbilitySize = 56;
    CResourceItem() : CResourceAbilities("ITM ", kAbilitySize) {}
};

class CResourceSpell : public CResourceAbilities {
public:
    static constexpr int kAbilitySize = 40;
    CResourceSpell() : CResourceAbilities("SPL ", kAbilitySize) {}
};

// Area tile maps ("WED " "V1.3"). Tables whose length the header does not give are handed out with
// the bytes that remain behind them, so that their readers stay inside the data.
class CResourceTileMap : public CResourceSigned {
public:
    static constexpr int kOverlaySize = int(STileMapOverlay::kSize);
    static constexpr int kTileEntrySize = int(STileMapEntry::kSize);
    static constexpr int kDoorSize = int(STileMapDoor::kSize);

    CResourceTileMap() : CResourceSigned("WED ", "V1.3") {}
    bool Parse(const uint8_t* data) override;
    void ReleaseParsed() override;

    const uint8_t* GetOverlay(int index) const;
    int GetOverlayCount() const { return m_bParsed ? int(m_nOverlays) : 0; }
    int GetDoorCount() const { return m_bParsed ? int(m_nDoors) : 0; }
    const uint8_t* GetTileEntry(int overlay, int index) const;
    const uint8_t* GetTileEntryAt(int overlay, int x, int y) const;
    const uint8_t* GetDoor(int index) const;
    const uint8_t* GetDoors() const { return m_pDoors; }
    // Start of a table and the bytes from there to the end of the data (0 when it lies outside).
    const uint8_t* GetTileIndexTable(int overlay, int* bytesLeft = nullptr) const;
    const uint8_t* GetDoorTileCells(int* bytesLeft = nullptr) const;
    const uint8_t* GetSecondaryIndexTable(int* bytesLeft = nullptr) const;
    // The secondary header's wall groups (which 0), wall polygons (1) and vertices (2).
    const uint8_t* GetSecondaryTable(int which, int* bytesLeft = nullptr) const;

    // ---- checked reads: every answer lies inside the data, entries outside their tables are
    // refused (false), never read ----
    // The overlay's record; false outside the overlay table.
    bool GetOverlayRecord(int overlay, STileMapOverlay& out) const;
    bool GetTileEntryRecord(int overlay, int index, STileMapEntry& out) const;
    // lookup[index] of the overlay's tile lookup, which runs to the end of the data.
    bool GetLookup(int overlay, uint32_t index, uint16_t& out) const;
    // The wall blocks of 640 x 480 pixels over the base overlay, and the groups the data holds of
    // them (row by row; blocks past the table have no walls).
    int GetWallBlockColumns() const { return m_nWallColumns; }
    int GetWallBlockRows() const { return m_nWallRows; }
    bool GetWallGroup(uint32_t block, SWallGroup& out) const;
    // Whether the polygon index table lies inside the data: without it there are no walls.
    bool HasPolygonIndexTable() const;
    bool GetPolygonIndex(uint32_t index, uint16_t& out) const;
    // A wall polygon whose vertex run lies inside the vertex table; false for any other.
    bool GetWallPolygon(uint32_t index, SWallPolygon& out) const;
    uint32_t GetWallPolygonCount() const { return m_nWallPolygons; }
    bool GetWallVertex(uint32_t index, uint16_t& x, uint16_t& y) const;
    // The door group's record; false outside the door table.
    bool GetDoorRecord(int index, STileMapDoor& out) const;
    // size bytes at a file offset for the tile groups' switches to change in place (tile states,
    // polygon flags); null unless the whole range lies inside the data. The bytes are the
    // resource's own: a loose file's buffer or a private, copy-on-write mapping.
    uint8_t* GetWritableBytes(uint64_t offset, uint64_t size);

private:
    const uint8_t* TableAt(uint32_t offset, int* bytesLeft) const;
    uint32_t U32At(const uint8_t* p) const;
    // The number of records of recordSize from the table offset to the end of the data.
    uint32_t RecordsFrom(uint32_t offset, uint32_t recordSize) const;

    const uint8_t* m_pOverlays = nullptr;
    const uint8_t* m_pSecondary = nullptr;
    const uint8_t* m_pDoors = nullptr;
    uint32_t m_nOverlays = 0;
    uint32_t m_nDoors = 0;
    uint32_t m_nWallPolygons = 0;
    uint32_t m_nWallGroups = 0;
    int m_nWallColumns = 0;
    int m_nWallRows = 0;
};

// Legacy UI layouts ("CHUI" "V1  "): two tables whose offsets are at bytes 16 and 12.
class CResourceLayout : public CResourceSigned {
public:
    CResourceLayout() : CResourceSigned("CHUI", "V1  ") {}
    bool Parse(const uint8_t* data) override;
    void ReleaseParsed() override { m_pWindows = m_pControls = nullptr; }
    const uint8_t* m_pWindows = nullptr;   // offset at byte 16
    const uint8_t* m_pControls = nullptr;  // offset at byte 12
};
