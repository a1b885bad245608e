#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/types/rectangle.h"
#include "resources/objects/resource.h"
#include "world/objects/game_entity.h"

class CByteWriter;
class CCellImage;
class CColorPalette;
class CBitmapImage;
class CSoundSample;

// The VVC resource's record: the file's bytes 8 to 491. Only the named fields are read; the cell
// keeps its own resource name and its continuous flag in two unread fields.
struct CVVCRecord {
    static constexpr size_t kSize = 484;
    // The file: 8 bytes of signature and version, then the record.
    static constexpr size_t kHeaderSize = 8;
    static constexpr size_t kFileSize = kHeaderSize + kSize;
    // The reader needs the file up to the end sound.
    static constexpr size_t kMinimumFileSize = 0x9c;

    // m_dwDisplayFlags.
    static constexpr uint32_t kDrawShadow = 0x4;
    static constexpr uint32_t kMirror = 0x10;
    static constexpr uint32_t kFlip = 0x20;
    static constexpr uint32_t kTintLight = 0x10000;
    // m_dwSequenceFlags.
    static constexpr uint32_t kLooping = 0x1;
    static constexpr uint32_t kLightSpot = 0x2;
    static constexpr uint32_t kHeightMap = 0x4;
    static constexpr uint32_t kVisible = 0x8;
    static constexpr uint32_t kRecolour = 0x10;
    static constexpr uint32_t kEndedByOwner = 0x20;
    static constexpr uint32_t kNoWallOcclusion = 0x40;
    static constexpr uint32_t kLuminance = 0x200;

    CResourceName m_main;
    CResourceName m_shadow;
    uint32_t m_dwDisplayFlags = 0;
    uint32_t m_dwSequenceFlags = kVisible;
    int32_t m_nXOffset = 0;
    int32_t m_nYOffset = 0;
    uint32_t m_dwOffsetFlags = 0;
    int32_t m_nFrameRate = 15;
    int32_t m_nDirectionCount = 0;
    int32_t m_nDirection = 0;
    uint32_t m_dwOrientationFlags = 0;
    CResourceName m_paletteBitmap;
    int32_t m_nZOffset = 0;
    int32_t m_nLightWidth = 0;
    int32_t m_nLightHeight = 0;
    int32_t m_nLightIntensity = 0;
    int32_t m_nDuration = -1;
    CResourceName m_ownName;
    int32_t m_nFirstSequence = 0;
    int32_t m_nLoopSequence = 0;
    int32_t m_nCurrentSequence = 0;
    uint32_t m_dwContinuous = 0;
    CResourceName m_startSound;
    CResourceName m_loopSound;
    CResourceName m_third;
    int32_t m_nEndSequence = 0;
    CResourceName m_endSound;

    // The fields of a whole file (its first 8 bytes skipped); false, with the reader's error naming
    // the resource and the offset where the data ends, when the file is shorter than the fields.
    // The frame rate is kept inside 1..29, where the pacing is defined.
    static bool Read(std::span<const uint8_t> file, std::string_view name, CVVCRecord& out, std::string& error);
    // The whole file: signature, version and the record (own name and continuous flag included).
    void Write(CByteWriter& out) const;
};

// 1000 x the cosine and sine of d x 22.5 degrees, rounded: turns offsets and drifts by direction.
inline constexpr int kVisualCos[16] = {1000, 924, 707, 383, 0, -383, -707, -924,
                                      -1000, -924, -707, -383, 0, 383, 707, 924};
inline constexpr int kVisualSin[16] = {0, 383, 707, 924, 1000, 924, 707, 383,
                                      0, -383, -707, -924, -1000, -924, -707, -383};

// The direction between two points on the ground stretched by 4/3 in y; current when they are equal.
int16_t GetDirectionBetween(const CPosition& from, const CPosition& to, int16_t current);

// One animated spell or impact graphic in an area, stepped, moved and deleted by its visual-effect
// object: a main, shadow and third animation, sounds, an offset and a light spot.
class CVEFVidCell : public CGameEntity {
public:
    static constexpr uint8_t kKindVVC = 1;
    static constexpr uint8_t kKindAnimation = 2;

    CVEFVidCell();
    ~CVEFVidCell() override;

    // 3: the owner steps the cell.
    void AIUpdate() override {}
    // 9
    bool PermitsSaving(int32_t& refusalText, bool checkSituation, bool checkBattle) override;
    // 10
    bool PassTime(int32_t) override { return true; }
    // 18
    void Render(CGameArea* area, CDisplayMode* surface) override;

    // The record's fields and images; earlier images are replaced.
    void LoadFromData(const CVVCRecord& record);
    // Makes the main image around a bare animation (kind 2).
    void SetAnimation(const CResourceName& name);
    void ReadOverlayInfo();
    // The duration made absolute, an id, the area, the start sound; false when the id table
    // refused the cell, which is deleted then.
    bool Place(CGameArea* area, const CPosition& point, int32_t height, uint8_t layer, int32_t startTick);
    void PlaySound(const CResourceName& name, bool loop, bool fireAndForget);
    void Update(int32_t tick);
    void UpdateDirection(const CPosition& ownerPosition, const CPosition& previousOwnerPosition,
                         const CPosition& targetPoint, int32_t targetFacing);
    void UpdatePosition(const CPosition& base);
    void SetDirection(int32_t direction);
    void GetDrawExtent(CRectangle& rect, CPosition& centre);

    // The sequences of one direction block: the direction count folded by mirroring and flipping.
    int32_t GetBlockSize() const;
    // Whether the frame-rate pacing advances on this tick.
    static bool AdvancesOnTick(int32_t frameRate, int32_t tick);
    // Cells, or their sounds, switched off by the options or the automatic performance adjustment.
    static bool CellsOff();
    static bool SoundsOff();

    const CResourceName& GetOwnName() const { return m_record.m_ownName; }
    bool IsContinuous() const { return (m_record.m_dwContinuous & 1) != 0; }
    void SetContinuous(bool on) { m_record.m_dwContinuous = on ? 1 : 0; }

    // ---- members, in the order of the design ----
    CVVCRecord m_record;
    std::unique_ptr<CCellImage> m_pMain;
    std::unique_ptr<CCellImage> m_pShadow;
    std::unique_ptr<CColorPalette> m_pPalette;
    std::unique_ptr<CBitmapImage> m_pPaletteBitmap;
    int32_t m_bFinished = 0;
    int32_t m_nWantedDirection = 0;
    uint8_t m_aTerrainTable[16] = {};
    std::unique_ptr<CSoundSample> m_pSound;
    std::unique_ptr<CCellImage> m_pThird;
    uint8_t m_nKind = 0;
    uint8_t m_nSoundPhase = 0;
    uint32_t m_nContainerMask = 0;
    int32_t m_nOverlayFlags = 0;
    uint32_t m_nOverlayMask = 0;
    int32_t m_nOverlayLevel = 0;

private:
    void SetSequenceOnImages(int sequence);
};

// A reference to a visual-effect resource of one type: the resource (null when none) and its name.
class CVisualFileRef {
public:
    const CResourceName& GetName() const { return m_name; }
    CResource* GetResource() const { return m_pResource; }

protected:
    // No change for the current name; an empty one clears the reference; a name the catalog does not
    // hold of the type leaves it empty with an empty name.
    void SetName(const CResourceName& name, int type);
    // The resource's bytes, demanded, with its file name; false when there are none.
    bool Demand(std::span<const uint8_t>& bytes, std::string& fileName) const;

    CResource* m_pResource = nullptr;
    CResourceName m_name;
};

// A reference to a VVC resource (type 1019).
class CVVCFileRef : public CVisualFileRef {
public:
    static constexpr int kType = 1019;
    CVVCFileRef() = default;
    explicit CVVCFileRef(const CResourceName& name) { SetName(name); }
    void SetName(const CResourceName& name) { CVisualFileRef::SetName(name, kType); }
    // A new cell of kind 1; null when the reference is empty, the data cannot be demanded or is too
    // short, or the main animation is missing (each logged with the resource's name).
    CVEFVidCell* CreateVidCell() const;
};
