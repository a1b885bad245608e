/*
 * Plays an area's placed background sounds, either as one continuous loop or as single sounds at
 * random intervals. The constructor picks the mode from its own copy of the record, and Create
 * gives the object an id and a place in the area. After that IsUpdateDue does the playing as a
 * side effect: it checks the hour, then starts or stops the loop, or counts up to the drawn
 * interval, plays a sound and draws the next interval. SetActive switches this on and off through
 * a flag in the record copy.
 */
#include "world/objects/scenery/game_ambient_sound.h"

#include <algorithm>
#include <string>

#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "game/object_id_table.h"
#include "game/progress/timer_world.h"
#include "game/vel_game.h"
#include "media/sound/sound_sample.h"
#include "platform/engine_log.h"
#include "world/area/game_area.h"
#include "world/velmora_game.h"

namespace {

constexpr uint32_t kHours = 0xFFFFFF;

CResourceName SoundName(const CAmbientSoundRecord& record, size_t index) {
    return CResourceName(std::string(record.GetText(CGameAmbientSound::kSoundsOffset + 8 * index, 8)).c_str());
}

}  // namespace

// Rotates the schedule left by one within its 24 bits, so stored bit 0 stands for hour 1 and bit
// 23 wraps round to hour 0.
uint32_t CGameAmbientSound::ActiveHoursMask(uint32_t schedule) {
    // The bits above the 24 hours ride along unrotated.
    const uint32_t hours = schedule & kHours;
    const uint32_t mask = (schedule & ~kHours) | (((hours << 1) | (hours >> 23)) & kHours);
    // Two results are replaced: hours 6 to 17 become 7 to 21, and hours 18 to 5 become 22 to 6.
    // The whole word is compared, so the second matches only with all eight upper bits set.
    if (mask == 0x0003FFC0) return 0x003FFF80;
    if (mask == 0xFFFC003F) return 0xFFC0007F;
    return mask;
}

size_t CGameAmbientSound::GetSoundCount() const {
    return std::min<size_t>(m_record.GetField(kCountOffset, 2), kMaxSounds);
}

CGameAmbientSound::CGameAmbientSound(CGameArea* area, const CAmbientSoundRecord& record, size_t offset)
    : CGameEntity(ObjectKind::kAmbientSound), m_record(record) {
    // 1
    m_dwActiveHours = ActiveHoursMask(m_record.GetField(kScheduleOffset, 4));
    if (m_record.GetField(kVolumeOffset, 2) > 100) m_record.SetField(kVolumeOffset, 2, 100);
    const uint32_t stored = m_record.GetField(kCountOffset, 2);
    if (stored > kMaxSounds)
        EngineLog("Ambient sound at offset %zu of area \"%s\" names %u sounds; the record holds %zu", offset,
                  area != nullptr ? std::string(area->m_resName.View()).c_str() : "", unsigned(stored), kMaxSounds);
    // SetUpChannel reads m_pArea, so it is set for the length of the construction and cleared at
    // the end. Create does the real placing with AddToArea.
    m_pArea = area;
    // 2
    if (stored == 1 && IsLooping()) {
        m_pLoop = std::make_unique<CSoundSample>();
        if (!SilencedByMemory()) m_pLoop->SetResource(SoundName(m_record, 0));
        SetUpChannel(*m_pLoop, (GetFlags() & kFlagNotPositional) != 0 ? kChannelUnplaced : kChannelLoop);
        m_pLoop->SetLooping(1);
    } else {
        // 3
        m_record.SetField(kFlagsOffset, 4, GetFlags() & ~kFlagLooping);
        const uint32_t interval = m_record.GetField(kIntervalOffset, 4);
        // Capping the deviation at half the interval keeps the drawn wait from going negative.
        m_record.SetField(kDeviationOffset, 4, std::min(m_record.GetField(kDeviationOffset, 4), interval / 2));
        m_nElapsed = 0;
        const int64_t deviation = m_record.GetField(kDeviationOffset, 4);
        // Interval 10 and deviation 4 give 6 to 14, times 15, so a wait of 90 to 210 counted
        // updates.
        m_nInterval = int32_t((((EngineRand() & 0x7FFF) * (2 * deviation + 1) >> 15) - deviation + interval) * 15);
        // Starting at the count makes the first sequential step (3 + 1) % 3 = 1 for three sounds.
        m_nLastIndex = uint8_t(GetSoundCount());
    }
    m_pArea = nullptr;
}

CGameAmbientSound::~CGameAmbientSound() {
    if (m_pLoop != nullptr && m_bPlaying) m_pLoop->Stop();
}

CGameAmbientSound* CGameAmbientSound::Create(CGameArea* area, const CAmbientSoundRecord& record, size_t offset) {
    auto* ambient = new CGameAmbientSound(area, record, offset);
    int32_t id = -1;
    if (GetObjectIdTable().Add(id, ambient) != CObjectIdTable::kDone) {
        delete ambient;
        return nullptr;
    }
    const CPosition at{int32_t(record.GetField(kXOffset, 2)), int32_t(record.GetField(kYOffset, 2))};
    ambient->AddToArea(area, at, 0, 1);
    const std::string name(record.GetText(CAmbientSoundRecord::kNameOffset, CAmbientSoundRecord::kNameSize));
    ambient->m_objectSpecifier.m_name = CTextString(name.c_str());
    if (area != nullptr && !name.empty()) area->m_cObjectNames.SetInt(name, id);
    return ambient;
}

bool CGameAmbientSound::SilencedByMemory() const {
    const CVelGame* game = Game();
    if (game == nullptr) return false;
    return game->m_options.m_bLowMemSounds2 != 0 ||
           (game->m_options.m_bLowMemSounds1 != 0 && (GetFlags() & kFlagOptional) != 0);
}

bool CGameAmbientSound::Silenced() const {
    if (SilencedByMemory()) return true;
    const CVelGame* game = Game();
    return game != nullptr && game->m_options.m_bDisablePlacedSoundsDuringCombat != 0 && m_pArea != nullptr &&
           m_pArea->m_nBattleTimer > 0;
}

void CGameAmbientSound::SetUpChannel(CSoundSample& sample, int channel) const {
    sample.SetChannel(channel, m_pArea);
    if ((GetFlags() & kFlagNotPositional) == 0) sample.SetRange(int(m_record.GetField(kRadiusOffset, 2)));
    sample.SetVariationA(int(m_record.GetField(kVariationAOffset, 4)));
    sample.SetVolume(int(m_record.GetField(kVolumeOffset, 2)));
    sample.SetVariationB(int(m_record.GetField(kVariationBOffset, 2)));
}

void CGameAmbientSound::DrawInterval() {
    const int32_t interval = int32_t(m_record.GetField(kIntervalOffset, 4));
    const int32_t deviation = int32_t(m_record.GetField(kDeviationOffset, 4));
    m_nInterval = (RandomBelow(2 * deviation + 1) + interval - deviation) * 15;
    m_nElapsed = 0;
}

// Each path returns false, as the work is done right here. Comparing the masked counter with the
// masked id spreads the objects over the ticks: with a mask of 3, id 6 gets its turn when counter
// % 4 is 2.
bool CGameAmbientSound::IsUpdateDue(bool active, uint32_t counter) {
    // 1
    if (!active || (counter & m_updateMask) != (uint32_t(m_id) & m_updateMask)) return false;
    if ((GetFlags() & kFlagEnabled) == 0) return false;
    const CVelGame* game = Game();
    const uint32_t hour = CTimerWorld::HourOfDayAt(game != nullptr ? game->GetGameTime() : 0);
    const bool now = (m_dwActiveHours >> hour & 1) != 0;
    const bool positional = (GetFlags() & kFlagNotPositional) == 0;
    // 2
    if (m_pLoop != nullptr) {
        // Silence only holds back the start; a loop already running goes on here until its hours
        // end.
        if (now && !m_bPlaying && !Silenced()) {
            SetUpChannel(*m_pLoop, positional ? kChannelLoop : kChannelUnplaced);
            if (positional)
                m_pLoop->PlayAt(int(m_record.GetField(kXOffset, 2)), int(m_record.GetField(kYOffset, 2)), 0, false);
            else
                m_pLoop->Play(false);
            m_bPlaying = 1;
        } else if (!now && m_bPlaying) {
            m_pLoop->Stop();
            m_bPlaying = 0;
        }
        return false;
    }
    // 3: an ambient without sounds plays nothing.
    const size_t count = GetSoundCount();
    if (!now || count == 0) return false;
    // The count advances only on updates that get this far, so closed hours and a disabled state
    // pause the wait.
    if (m_nElapsed++ != m_nInterval) return false;
    const bool silenced = Silenced();
    size_t index = m_nLastIndex;
    if ((GetFlags() & kFlagRandomOrder) != 0) {
        if (!silenced) index = size_t(RandomBelow(int(count)));
    } else {
        // The order moves on even while silenced, and a new interval is drawn too, so only the
        // sound itself is skipped.
        m_nLastIndex = uint8_t((m_nLastIndex + 1) % count);
        index = m_nLastIndex;
    }
    if (!silenced) {
        CSoundSample once;
        once.SetResource(SoundName(m_record, index));
        // The sample is a local that is destroyed right after it starts, so it is marked
        // fire-and-forget before it plays.
        once.SetFireAndForget(true);
        SetUpChannel(once, kChannelOnce);
        if (positional)
            once.PlayAt(int(m_record.GetField(kXOffset, 2)), int(m_record.GetField(kYOffset, 2)), 0, false);
        else
            once.Play(false);
    }
    DrawInterval();
    return false;
}

void CGameAmbientSound::SetActive(bool on) {
    if (on) {
        m_record.SetField(kFlagsOffset, 4, GetFlags() | kFlagEnabled);
        return;
    }
    if ((GetFlags() & kFlagEnabled) == 0) return;
    if (m_pLoop != nullptr && m_bPlaying) m_pLoop->Stop();
    // With this cleared, IsUpdateDue can start the loop again once the sound is switched back on.
    m_bPlaying = 0;
    m_record.SetField(kFlagsOffset, 4, GetFlags() & ~kFlagEnabled);
}
