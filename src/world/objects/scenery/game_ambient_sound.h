#pragma once

#include <cstdint>
#include <memory>

#include "world/area_file/ambient_sound_record.h"
#include "world/objects/game_entity.h"

class CSoundSample;

// Background sound placed in an area (or everywhere in it) for chosen hours: one sound looping
// while the hours last, or one of up to ten now and then at a random interval. All its work is
// done in its update-due test.
class CGameAmbientSound : public CGameEntity {
public:
    static constexpr uint32_t kFlagEnabled = 0x01;
    static constexpr uint32_t kFlagLooping = 0x02;
    static constexpr uint32_t kFlagNotPositional = 0x04;
    static constexpr uint32_t kFlagRandomOrder = 0x08;
    static constexpr uint32_t kFlagOptional = 0x10;
    static constexpr int kChannelUnplaced = 1, kChannelLoop = 16, kChannelOnce = 17;
    static constexpr size_t kMaxSounds = 10;

    static constexpr size_t kXOffset = 0x20, kYOffset = 0x22, kRadiusOffset = 0x24;
    static constexpr size_t kVariationAOffset = 0x28, kVariationBOffset = 0x2C, kVolumeOffset = 0x2E;
    static constexpr size_t kSoundsOffset = 0x30, kCountOffset = 0x80, kIntervalOffset = 0x84;
    static constexpr size_t kDeviationOffset = 0x88, kScheduleOffset = 0x8C, kFlagsOffset = 0x90;

    // Construction steps 1 to 3 (the area may be null for one that is only marshalled); offset
    // is the record's place in the area file, for the log. Create takes the id and places it.
    CGameAmbientSound(CGameArea* area, const CAmbientSoundRecord& record, size_t offset = 0);
    ~CGameAmbientSound() override;
    // Null when no id could be had (the ambient is gone).
    static CGameAmbientSound* Create(CGameArea* area, const CAmbientSoundRecord& record, size_t offset = 0);

    bool IsUpdateDue(bool active, uint32_t counter) override;
    bool PassTime(int32_t) override { return true; }
    // Placed scenery never stands in the way of a save.
    bool PermitsSaving(int32_t& refusalText, bool checkSituation, bool checkBattle) override {
        return PermitsSavingAlways(refusalText, checkSituation, checkBattle);
    }
    void SetActive(bool on);
    void Marshal(CAmbientSoundRecord& out) const { out = m_record; }

    // The schedule rotated so that bit h stands for hour h, with the two whole-shift masks
    // widened.
    static uint32_t ActiveHoursMask(uint32_t schedule);
    uint32_t GetFlags() const { return m_record.GetField(kFlagsOffset, 4); }
    // The stored count held to the ten sound fields.
    size_t GetSoundCount() const;
    bool IsLooping() const { return (GetFlags() & kFlagLooping) != 0; }

    CAmbientSoundRecord m_record;
    std::unique_ptr<CSoundSample> m_pLoop;
    uint8_t m_bPlaying = 0;
    int32_t m_nInterval = 0;
    int32_t m_nElapsed = 0;
    uint8_t m_nLastIndex = 0;
    uint32_t m_dwActiveHours = 0;

private:
    // One of the two low-memory options applies.
    bool SilencedByMemory() const;
    // Either of those, or the combat option while the area fights.
    bool Silenced() const;
    void SetUpChannel(CSoundSample& sample, int channel) const;
    void DrawInterval();
};
