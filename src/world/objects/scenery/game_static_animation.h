#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "world/area_file/static_animation_record.h"
#include "world/objects/game_entity.h"

class CBitmapImage;
class CCellImage;
class CColorPalette;
class CResourceMovie;
class CResourceTexturePage;

// Scenery of an area: one sequence of an animation cell (or every sequence, a texture page, or
// outside engine mode 3 a movie) at a fixed point, stepped while it plays, restarted by chance,
// shown in its hours. Its y stands raised by its height, so it sorts at y + height and draws at
// the record's point.
class CGameStaticAnimation : public CGameEntity {
public:
    static constexpr uint32_t kFlagEnabled = 0x0001;
    static constexpr uint32_t kFlagBlended = 0x0002;
    static constexpr uint32_t kFlagLightTint = 0x0004;
    static constexpr uint32_t kFlagFrozen = 0x0008;
    static constexpr uint32_t kFlagFirstFrame = 0x0010;
    static constexpr uint32_t kFlagNoClippedDraw = 0x0040;
    static constexpr uint32_t kFlagMovieEveryTick = 0x0080;
    static constexpr uint32_t kFlagLuminance = CStaticAnimationRecord::kFlagLuminance;
    static constexpr uint32_t kFlagAllSequences = 0x0200;
    static constexpr uint32_t kFlagPalette = CStaticAnimationRecord::kFlagPalette;
    static constexpr uint32_t kFlagMirrored = CStaticAnimationRecord::kFlagMirrored;
    static constexpr uint32_t kFlagLowEnd = CStaticAnimationRecord::kFlagLowEnd;
    static constexpr uint32_t kFlagSync = CStaticAnimationRecord::kFlagSync;
    static constexpr uint32_t kFlagLayerTop = 0x4000;
    static constexpr uint32_t kFlagTexturePage = 0x8000;
    // The main layer draws these after its other objects in engine mode 3.
    static constexpr uint32_t kFlagsDeferred = 0x10008;

    static constexpr size_t kXOffset = 0x20, kYOffset = 0x22, kScheduleOffset = 0x24, kResourceOffset = 0x28;
    static constexpr size_t kSequenceOffset = 0x30, kFrameOffset = 0x32, kFlagsOffset = CStaticAnimationRecord::kFlagsOffset;
    static constexpr size_t kHeightOffset = 0x38, kTransparencyOffset = 0x3A;
    static constexpr size_t kStartRangeOffset = CStaticAnimationRecord::kStartRangeOffset;
    static constexpr size_t kLoopChanceOffset = CStaticAnimationRecord::kLoopChanceOffset, kSkipOffset = 0x3F;
    static constexpr size_t kPaletteOffset = 0x40, kDrawWidthOffset = 0x48, kDrawHeightOffset = 0x4A;
    static constexpr int kCellType = 1000, kMovieType = 1023;

    // Construction steps 1, 4 and 5 (the area may be null for one that is only marshalled);
    // Create takes the id and places it.
    CGameStaticAnimation(CGameArea* area, const CStaticAnimationRecord& record);
    ~CGameStaticAnimation() override;
    // Null when no id could be had (the animation is gone).
    static CGameStaticAnimation* Create(CGameArea* area, const CStaticAnimationRecord& record);

    void AIUpdate() override;
    bool IsUpdateDue(bool active, uint32_t counter) override;
    bool PassTime(int32_t) override { return true; }
    // Placed scenery never stands in the way of a save.
    bool PermitsSaving(int32_t& refusalText, bool checkSituation, bool checkBattle) override {
        return PermitsSavingAlways(refusalText, checkSituation, checkBattle);
    }
    void Render(CGameArea* area, CDisplayMode* surface) override;
    // The 26th operation.
    virtual uint32_t GetFlags() const { return m_record.GetField(kFlagsOffset, 4); }

    // The record with the height taken off y again.
    void Marshal(CStaticAnimationRecord& out) const;
    // A name sets the palette (flag 0x400); an empty one turns it off and leaves the stored name.
    void SetPalette(std::string_view name);
    void SetFlags(uint32_t flags) { m_record.SetField(kFlagsOffset, 4, flags); }
    // Bit 0: shown and stepped (true) or hidden.
    void SetHiddenFlag(bool active) { SetFlags(active ? GetFlags() | kFlagEnabled : GetFlags() & ~kFlagEnabled); }
    // The shown sequence; frame 0 of it.
    void SetSequence(uint16_t sequence);

    int16_t GetHeight() const { return int16_t(m_record.GetField(kHeightOffset, 2)); }
    // Whether the schedule has the hour of the game time.
    bool InScheduleHour() const;
    // The restart phase: every skip x 15 ticks at the id's phase (always with skip 0).
    bool OnSkipPhase() const;
    CCellImage* GetCell() const { return m_pCell.get(); }
    int GetFrame() const;
    void SetFrame(int frame);

    CStaticAnimationRecord m_record;
    std::unique_ptr<CCellImage> m_pCell;
    CResourceMovie* m_pMovie = nullptr;
    CResourceTexturePage* m_pTexturePage = nullptr;
    uint8_t m_bPlaying = 0;
    uint16_t m_nDrawWidth = 0;
    uint16_t m_nDrawHeight = 0;
    std::vector<std::unique_ptr<CCellImage>> m_extraCells;
    std::vector<int32_t> m_followers;
    uint8_t m_bFollower = 0;
    uint8_t m_bPaletteOn = 0;
    std::unique_ptr<CBitmapImage> m_pPaletteBitmap;
    std::unique_ptr<CColorPalette> m_pPalette;

private:
    bool LowEndHidden() const;
    // The restart chance of step 3 of the update.
    bool RollsLoopChance() const;
    void DrawCells(CGameArea& area);
    void DrawTexturePage(CGameArea& area);
};
