#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "world/area_file/spawn_point_record.h"
#include "world/objects/game_entity.h"

class CGameSprite;

// An invisible point that now and then makes creatures near itself while the party is close but
// does not see the spot; how many and which follow the party's level sum, the difficulty, the
// hour and chance. Its work is done in its update-due test.
class CGameSpawnPoint : public CGameEntity {
public:
    static constexpr uint16_t kFlagRestFull = 0x0001;
    static constexpr uint16_t kFlagOneTime = 0x0002;
    static constexpr uint16_t kFlagResting = 0x0004;
    static constexpr uint16_t kFlagScaledBudget = 0x0008;
    static constexpr uint16_t kFlagPauseLength = 0x0010;
    static constexpr uint16_t kFlagWeighted = 0x0020;
    static constexpr uint16_t kFlagChooseEach = 0x0040;
    static constexpr uint16_t kFlagPayExperience = 0x0080;
    static constexpr uint16_t kFlagScaledPause = 0x0100;
    static constexpr uint16_t kFlagScaledChance = 0x0200;
    static constexpr size_t kMaxEntries = 10;
    // The rest without a pause length: 16 game hours.
    static constexpr uint32_t kDefaultRest = 72000;
    static constexpr int64_t kNearSquared = 640000;
    static constexpr uint16_t kFrequencyLimit = 4369;
    static constexpr uint32_t kMarkerTint = 0x002000FF;
    static constexpr int kFormationTries = 7;

    static constexpr size_t kXOffset = 0x20, kYOffset = 0x22, kEntriesOffset = 0x24, kCountOffset = 0x74;
    static constexpr size_t kLevelFactorOffset = 0x76, kFrequencyOffset = 0x78, kFlagsOffset = 0x7A;
    static constexpr size_t kRemovalOffset = 0x7C, kRestrictOffset = 0x80, kRestrictToObjectOffset = 0x82;
    static constexpr size_t kCreatureCountOffset = 0x84, kEnabledOffset = 0x86, kScheduleOffset = 0x88;
    static constexpr size_t kDayChanceOffset = 0x8C, kNightChanceOffset = 0x8E, kPauseOffset = 0x90;
    static constexpr size_t kCountdownOffset = 0x94, kWeightsOffset = 0x98;

    // Construction step 1 and 5 (the area may be null for one that is only marshalled); offset
    // is the record's place in the area file, for the log. Create takes the id and places it.
    CGameSpawnPoint(CGameArea* area, const CSpawnPointRecord& record, size_t offset = 0);
    // Null when no id could be had (the point is gone).
    static CGameSpawnPoint* Create(CGameArea* area, const CSpawnPointRecord& record, size_t offset = 0);

    // Always false: runs the countdowns and the spawn chance.
    bool IsUpdateDue(bool active, uint32_t counter) override;
    bool PassTime(int32_t ticks) override;
    // Placed scenery never stands in the way of a save.
    bool PermitsSaving(int32_t& refusalText, bool checkSituation, bool checkBattle) override {
        return PermitsSavingAlways(refusalText, checkSituation, checkBattle);
    }
    // The off-screen marker while an effect reveals the point.
    void Render(CGameArea* area, CDisplayMode* surface) override;
    // One spawn facing the point; a level sum of 0 adds up the party.
    void ChooseCreatures(const CPosition& facing, int32_t levelSum);
    size_t PickWeightedEntry() const;
    void Marshal(CSpawnPointRecord& out) const { out = m_record; }

    // The difficulty's share of each value.
    int32_t GetLevelBudget(int32_t levelSum) const;
    int32_t GetCreatureCount() const;
    int32_t GetProbability(bool night) const;
    int32_t GetPauseLength() const;

    uint16_t GetFlags() const { return uint16_t(m_record.GetField(kFlagsOffset, 2)); }
    void SetFlags(uint16_t flags) { m_record.SetField(kFlagsOffset, 2, flags); }
    bool IsEnabled() const { return m_record.GetField(kEnabledOffset, 2) != 0; }
    void SetEnabled(bool on) { m_record.SetField(kEnabledOffset, 2, on ? 1 : 0); }
    bool IsResting() const { return (GetFlags() & kFlagResting) != 0; }
    uint16_t GetFrequency() const { return uint16_t(m_record.GetField(kFrequencyOffset, 2)); }
    uint32_t GetPauseCountdown() const { return m_record.GetField(kCountdownOffset, 4); }
    // The stored count held to the ten entry fields.
    size_t GetEntryCount() const;
    std::string_view GetEntry(size_t index) const { return m_record.GetText(kEntriesOffset + 8 * index, 8); }
    bool InScheduleHour() const;
    // The point's visibility cell is in sight of a viewer now.
    bool SpotInSight() const;

    CSpawnPointRecord m_record;
    uint8_t m_walkTerrain[16] = {};
    uint8_t m_sightTerrain[16] = {};
    int32_t m_nMarkerCountdown = 0;
    int32_t m_nTotalWeight = 0;

private:
    // The party's summed average levels; facing ends at the last member looked up and near tells
    // whether one stands in this area within 800 pixels.
    int32_t SumParty(CPosition& facing, bool& near) const;
    bool IsNear(const CGameEntity& creature) const;
    void Rest();
    void ClearResting() { SetFlags(GetFlags() & ~kFlagResting); }
    CGameSprite* MakeCreature(std::string_view resource) const;
    // Places the n-th creature of the spawn; false when its spot is in sight of the party.
    bool Place(CGameSprite& creature, int n, const CPosition& facing, std::vector<CPosition>& offsets);
    int32_t GroupDifficulty(std::string_view entry) const;
};
