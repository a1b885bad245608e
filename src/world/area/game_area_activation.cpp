// Making an area the visible one: listener, sound owner, clock, ambient loops and the music that
// fits the time of day; the song block's operations and the dawn and dusk cross-fades.
#include <cstring>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "game/progress/timer_world.h"
#include "game/vel_game.h"
#include "media/sound/sound_mixer.h"
#include "resources/names/variable_hash.h"
#include "rules/duskmantle.h"
#include "screens/panels/screen_map.h"
#include "screens/world/screen_world.h"
#include "ui/menus/menu_stack.h"
#include "world/area/game_area.h"
#include "world/velmora_game.h"

namespace {

// Ticks a dawn or dusk fade is spread over. SetUpAmbientForTime makes its fade byte from elapsed *
// 256 / 4500, so elapsed must stay below 4500, where the result would be 256 and wrap to 0.
constexpr uint32_t kFadeLength = 4500;
constexpr int kAmbientChannel = 1;
constexpr int32_t kSongDelay = 80;
// Offsets in the song block: the ten song numbers, then the day and the night loop.
constexpr size_t kDayAmbientName = 48;
constexpr size_t kDayAmbientVolume = 56;
constexpr size_t kNightAmbientName = 68;
constexpr size_t kNightAmbientVolume = 76;

// Little-endian read. The top byte is widened to uint32_t before its shift, since shifting a
// promoted int by 24 could reach the sign bit.
uint32_t ReadU32(const uint8_t* p) { return uint32_t(p[0] | (p[1] << 8) | (p[2] << 16)) | (uint32_t(p[3]) << 24); }

CResourceName ReadName(const uint8_t* p) {
    char name[9] = {};
    std::memcpy(name, p, 8);
    return CResourceName(name);
}

}  // namespace

// A kind outside 0 to 9 gives -1, the same value GetSpecialSong takes to mean that no song is
// stored.
int32_t CGameArea::GetStoredSong(int kind) const {
    if (kind < 0 || kind > 9) return -1;
    return int32_t(ReadU32(&m_songs[size_t(kind) * 4]));
}

// Writes the low byte first to match ReadU32. The range check keeps the writes within the first 40
// bytes, clear of the ambient names behind them.
void CGameArea::SetSong(int32_t kind, int32_t song) {
    if (kind < 0 || kind > 9) return;
    uint8_t* p = &m_songs[size_t(kind) * 4];
    const uint32_t v = uint32_t(song);
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

int16_t CGameArea::GetDayAmbientVolume() const { return int16_t(ReadU32(&m_songs[kDayAmbientVolume])); }
int16_t CGameArea::GetNightAmbientVolume() const { return int16_t(ReadU32(&m_songs[kNightAmbientVolume])); }

uint16_t CGameArea::GetDayNightFlag() { return g_nEngineMode == 3 ? 0x0400 : 0x0002; }

// Keeps percent apart from the two loop levels, so a change of scale does not disturb a fade in
// progress. With percent 50 and a level of 60, the loop gets volume 30.
void CGameArea::SetAmbientVolume(uint8_t percent) {
    m_nAmbientVolume = percent;
    ApplyLoopVolume(m_sndDayAmbient, m_nDayAmbientLevel);
    ApplyLoopVolume(m_sndNightAmbient, m_nNightAmbientLevel);
}

void CGameArea::ApplyLoopVolume(CSoundSample& loop, int16_t level) {
    loop.SetVolume(int(m_nAmbientVolume) * int(level) / 100);
}

// A playing loop just has its volume changed; its name is read from the song block again only once
// it has stopped. A silent loop is loaded and started, unless startWhenSilent is false and the
// level is 0, which keeps a fade from starting a loop at no volume.
void CGameArea::SetLoopLevel(CSoundSample& loop, size_t nameOffset, int16_t level, bool startWhenSilent) {
    if (loop.IsPlaying(false)) {
        ApplyLoopVolume(loop, level);
        return;
    }
    if (!startWhenSilent && level == 0) return;
    loop.SetResource(ReadName(&m_songs[nameOffset]));
    if (!loop.GetResourceName().IsSet()) return;
    loop.SetLooping(1);
    loop.SetChannel(kAmbientChannel, this);
    ApplyLoopVolume(loop, level);
    loop.Play(false);
}

// The night level goes to 0 along with its sound, so a later SetAmbientVolume has no old level to
// apply.
void CGameArea::StartDayAmbientLoop() {
    m_sndNightAmbient.Stop();
    m_nNightAmbientLevel = 0;
    m_nDayAmbientLevel = GetDayAmbientVolume();
    SetLoopLevel(m_sndDayAmbient, kDayAmbientName, m_nDayAmbientLevel, true);
    if ((m_cViewport.m_nAreaTypeFlags & GetDayNightFlag()) != 0) m_cViewport.SetDayLight();
}

void CGameArea::StartNightAmbientLoop() {
    m_sndDayAmbient.Stop();
    m_nDayAmbientLevel = 0;
    m_nNightAmbientLevel = GetNightAmbientVolume();
    SetLoopLevel(m_sndNightAmbient, kNightAmbientName, m_nNightAmbientLevel, true);
    if ((m_cViewport.m_nAreaTypeFlags & GetDayNightFlag()) != 0) m_cViewport.SetNightLight();
}

// n is the day share out of 256. With n at 64, a day volume of 80 and a night volume of 40, day
// gets 20 and night 40 - 10 = 30. Dawn counts n up, dusk counts it down.
void CGameArea::CrossFadeLoops(uint8_t n) {
    const int day = GetDayAmbientVolume(), night = GetNightAmbientVolume();
    m_nDayAmbientLevel = int16_t(n * day / 256);
    m_nNightAmbientLevel = int16_t(night - night * n / 256);
    SetLoopLevel(m_sndDayAmbient, kDayAmbientName, m_nDayAmbientLevel, false);
    SetLoopLevel(m_sndNightAmbient, kNightAmbientName, m_nNightAmbientLevel, false);
}

void CGameArea::StartTimeOfDaySong(uint16_t kind) {
    const uint16_t previous = m_nSongType;
    // The type is stored even for an area out of view; the mixer's song changes just for the
    // visible one.
    m_nSongType = kind;
    if (m_pGame == nullptr || m_pGame->GetVisibleArea() != this) return;
    if (CSoundMixer* mixer = velmora::Mixer())
        mixer->StartSong(GetSongNumber(kind), previous == kSongBattle ? 4 : 6, false);
}

void CGameArea::SetDayAmbientFade(uint8_t n, bool value) {
    CrossFadeLoops(n);
    // The music turns at the midpoint, on the exact value 128.
    if (n == 128) StartTimeOfDaySong(kSongDay);
    if ((m_cViewport.m_nAreaTypeFlags & GetDayNightFlag()) != 0) m_cViewport.SetDawnLight(n, value);
}

void CGameArea::SetNightAmbientFade(uint8_t n, bool value) {
    CrossFadeLoops(n);
    if (n == 128) StartTimeOfDaySong(kSongNight);
    if ((m_cViewport.m_nAreaTypeFlags & GetDayNightFlag()) != 0) m_cViewport.SetDuskLight(n, value);
}

void CGameArea::SetUpAmbientForTime(uint32_t t, bool value) {
    const CScreenWorld* world = velmora::WorldScreen();
    SetAmbientVolume(uint8_t(world != nullptr ? world->m_weather.GetAmbientVolumeScale() : 100));
    t %= CTimerWorld::kTicksPerDay;
    // Dusk runs its byte backwards: 2250 ticks in, 255 - 128 gives 127, while the same distance
    // into dawn gives 128. The last branch takes whatever the others refuse, so it counts on t
    // lying at or after TIME_DAWN.
    if (CTimerWorld::IsDayAt(t)) StartDayAmbientLoop();
    else if (t >= CTimerWorld::TIME_DUSK && t < CTimerWorld::TIME_NIGHT)
        SetNightAmbientFade(uint8_t(255 - (t - CTimerWorld::TIME_DUSK) * 256 / kFadeLength), value);
    else if (CTimerWorld::IsNightAt(t)) StartNightAmbientLoop();
    else SetDayAmbientFade(uint8_t((t - CTimerWorld::TIME_DAWN) * 256 / kFadeLength), value);
}

void CGameArea::UpdateListenerPosition() {
    CSoundMixer* mixer = velmora::Mixer();
    if (mixer == nullptr) return;
    const CRectangle seen = m_cViewport.GetVisibleWorldRect();
    const CPosition c{(seen.left + seen.right) / 2, (seen.top + seen.bottom) / 2};
    const int32_t columns = (seen.right - seen.left) / 32, rows = (seen.bottom - seen.top) / 32;
    // Looks for one visible cell, first at the centre, then along the middle row and the middle
    // column, stopping at the first hit. A view 640 wide gives 20 columns, probed at 16, 48, 80
    // and so on from its left edge.
    bool visible = m_cSightMap.IsCellVisible(m_cSightMap.GetCellIndex(c));
    for (int32_t i = 0; i < columns && !visible; ++i)
        visible = m_cSightMap.IsCellVisible(m_cSightMap.GetCellIndex(CPosition{seen.left + 16 + 32 * i, c.y}));
    for (int32_t i = 0; i < rows && !visible; ++i)
        visible = m_cSightMap.IsCellVisible(m_cSightMap.GetCellIndex(CPosition{c.x, seen.top + 16 + 32 * i}));
    if (visible) mixer->SetListenerPosition(c.x, c.y, -200);
    else mixer->SetListenerPosition(-1, -1, -200);
}

void CGameArea::ApplyAudioEnvironment() {
    CSoundMixer* mixer = velmora::Mixer();
    if (mixer == nullptr) return;
    mixer->SetEnvironmentByName(std::string(m_resName.View()).c_str());
    // The presets of the other modes have no effect in this engine.
}

void CGameArea::OnDayNightNotice() {}

// An area without its own song borrows the master area's. When neither has one the answer is -2,
// not -1, because OnActivate compares it with the current song, which may itself be -1.
int32_t CGameArea::GetSpecialSong(int kind) const {
    int32_t song = GetStoredSong(kind);
    if (song != -1 || m_pGame == nullptr) return song;
    const CGameArea* master = m_pGame->GetAreaByResRef(CTextString(std::string(m_pGame->m_masterArea.View()).c_str()));
    song = master != nullptr ? master->GetStoredSong(kind) : -1;
    return song == -1 ? -2 : song;
}

void CGameArea::OnActivate() {
    CVelGame* game = m_pGame;
    if (game == nullptr) return;
    // Must precede SetUpAmbientForTime: StartTimeOfDaySong leaves the mixer alone unless this area
    // is the visible one.
    if (const int slot = game->GetAreaSlotOf(this); slot >= 0) game->SetVisibleArea(uint8_t(slot));
    // 1: the weather's set-up for a new master area comes with the weather layers.
    if (!(game->m_masterArea == m_resName) && IsMasterAreaName(game, m_resName)) game->m_masterArea = m_resName;
    // 2-3
    UpdateListenerPosition();
    if (g_pHollin != nullptr) m_ptCursor = g_pHollin->m_ptPointer;
    m_nScrollDirection = 0;
    m_nKeyScrollDirection = 0;
    m_cViewport.m_nKeyScrollRamp = kSettleScrollRamp;
    m_cViewport.m_bViewMoved = 1;
    // 4: the clock waits for the first frame drawn.
    CScreenWorld* world = velmora::WorldScreen();
    if (game->m_bPaused == 0) game->m_worldTimer.StopTime();
    if (world != nullptr && UIIsInterfaceHidden()) world->ApplyInterfaceHiding();
    // 5
    if (CSoundMixer* mixer = velmora::Mixer()) mixer->SetActiveOwner(this);
    // 6
    const uint32_t t = game->m_worldTimer.m_gameTime % CTimerWorld::kTicksPerDay;
    SetUpAmbientForTime(t, false);
    m_cViewport.UpdateDisplayTint();
    ApplyAudioEnvironment();
    if (world != nullptr) world->m_weather.ResetSounds(false);
    // 7
    m_nSettleTicks = kSettleTicks;
    // 8
    if (CSoundMixer* mixer = velmora::Mixer()) {
        const int32_t s = mixer->GetCurrentSong();
        // A playing song of kind 2, 3 or 4 is left to run on; the restart below applies to the
        // rest.
        const bool special = s == GetSpecialSong(3) || s == GetSpecialSong(4) || s == GetSpecialSong(2);
        if (CTimerWorld::IsDayAt(t)) {
            if (!special) m_nSongType = uint16_t(kSongDay);
        } else if (CTimerWorld::IsNightAt(t)) {
            m_nSongType = special ? uint16_t(s) : uint16_t(kSongNight);
        } else if (special) {
            m_nSongType = uint16_t(s);
        }
        if (!special && GetSongNumber(int16_t(m_nSongType)) != s) {
            m_bSongCycleStarted = 0;
            m_nSongDelay = kSongDelay;
            if (s == -1) mixer->StartSong(0, 1, false);
            mixer->StartSong(-1, 5, false);
        }
    }
    // 9
    if (g_pVastelHollin != nullptr)
        if (CScreenMap* map = g_pVastelHollin->GetEngineMap()) map->SetArea(this);
    m_bDormant = 0;
    // 10
    if (g_nEngineMode == 3 && game->GetAppearanceVariable() != 0 &&
        !CDuskmantle::IsLeaderAppearanceArea(m_resName))
        game->ResetLeaderAnimation(0, 0);
}
