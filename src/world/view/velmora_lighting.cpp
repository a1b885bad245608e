// The viewport's light: day, night, dawn and dusk colours, the weather tint, thunder and lightning,
// the timed changers' slots and the weather's drawing over the view.
#include <algorithm>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "game/game_options.h"
#include "game/vel_game.h"
#include "media/sound/sound_sample.h"
#include "media/video/display_mode.h"
#include "media/video/render.h"
#include "world/view/timed_oscillator.h"
#include "world/area/game_area.h"
#include "world/view/velmora.h"
#include "world/view/weather.h"
#include "world/velmora_game.h"

namespace {

// Each light has a main colour and a secondary one. The secondary goes to m_rgbSecondary, which
// UpdateWeatherTimers copies to the weather colour when a flash ends.
constexpr uint32_t kDayColour = 0xFFFFFF, kDaySecondary = 0x6E6E6E;
constexpr uint32_t kNightColour = 0xC86464, kNightSecondary = 0x5A4646;
constexpr uint32_t kDawnColour = 0xFFC8B4, kDuskColour = 0xC8C8FF, kTwilightSecondary = 0x645A5A;
// The setters for full day and full night set one of these bits and clear the other, so the two
// are not left set together.
constexpr uint8_t kDayBit = 0x01, kNightBit = 0x02;
constexpr int kThunderChannel = 1;
constexpr const char* kThunderSounds[3] = {"Amb_E13a", "Amb_E13b", "Amb_E13f"};
// Counted down once per UpdateWeatherTimers call, so a bolt lasts for 30 updates.
constexpr int32_t kBoltFrames = 30;

// A value from 0 to n - 1 scaled from one draw: r x n / 32768.
int32_t Scaled(int32_t n) { return int32_t(int64_t(EngineRand()) * n / 32768); }

// Twilight between two pairs: the upper half of the level runs from the twilight colours to day,
// the lower half from night to the twilight colours.
void Twilight(uint8_t level, uint32_t twilight, uint32_t& colour, uint32_t& secondary) {
    // Doubling the level lets each half run over the whole blend range: 64 and 192 both give 128,
    // half way through their own half. Level 128 gives 0 in the upper branch, which is exactly the
    // twilight colour.
    const uint32_t t = (2u * level) % 256u;
    if (level >= 128) {
        colour = CVelmora::BlendColour(kDayColour, twilight, t);
        secondary = CVelmora::BlendColour(kDaySecondary, kTwilightSecondary, t);
    } else {
        // At level 0 the weight is 0 and the result is the plain night pair, the same as
        // SetNightLight stores.
        colour = CVelmora::BlendColour(twilight, kNightColour, t);
        secondary = CVelmora::BlendColour(kTwilightSecondary, kNightSecondary, t);
    }
}

}  // namespace

// Mixes the three low bytes separately; t is the weight of a out of 256, so 0 gives b and 256
// gives a. With 0xFF, 0xC8 and t = 128 a channel becomes 200 + 55 x 128 / 256 = 227. The top byte
// of the result is zero.
uint32_t CVelmora::BlendColour(uint32_t a, uint32_t b, uint32_t t) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        // Signed values are needed because a channel of a may be smaller than that of b, which
        // makes the difference negative.
        const int32_t ca = int32_t((a >> shift) & 0xFF), cb = int32_t((b >> shift) & 0xFF);
        out |= uint32_t(cb + (ca - cb) * int32_t(t) / 256) << shift;
    }
    return out;
}

uint32_t CVelmora::UpdateDisplayTint() {
    const uint32_t colour = GetLightingColor(false);
    // Prefers the surface last given to RenderWeather and falls back on the shared display. The
    // colour is returned even when there is neither.
    CDisplayMode* display = m_pSurface != nullptr ? m_pSurface : velmora::Display();
    if (display != nullptr) display->m_nGlobalTint = colour;
    return colour;
}

// The bit that marks an area with day and night depends on the engine mode. The day, night, dawn
// and dusk setters change nothing when it is not set.
bool CVelmora::HasDayNight() const { return (m_nAreaTypeFlags & (g_nEngineMode == 3 ? 0x0400 : 0x0002)) != 0; }

void CVelmora::SetDayLight() {
    if (!HasDayNight()) return;
    m_nLightLevel = 255;
    m_rgbDayNight = kDayColour;
    m_rgbSecondary = kDaySecondary;
    // Both the current and the requested bits change, so no switch back to night stays requested.
    // The other bits in each byte are kept.
    m_nDayNightBits = uint8_t((m_nDayNightBits | kDayBit) & ~kNightBit);
    m_nDayNightRequested = uint8_t((m_nDayNightRequested | kDayBit) & ~kNightBit);
    m_bMoviePlayed = 0;
}

void CVelmora::SetNightLight() {
    if (!HasDayNight()) return;
    // Level 0 is the night end of the scale that dawn and dusk also use, with 255 as the day end.
    m_nLightLevel = 0;
    m_rgbDayNight = kNightColour;
    m_rgbSecondary = kNightSecondary;
    m_nDayNightBits = uint8_t((m_nDayNightBits | kNightBit) & ~kDayBit);
    m_nDayNightRequested = uint8_t((m_nDayNightRequested | kNightBit) & ~kDayBit);
    m_bMoviePlayed = 0;
}

// The other modes' tile-map switches and transition movies are not part of this engine mode.
void CVelmora::SetDawnLight(uint8_t level, bool) {
    if (!HasDayNight()) return;
    // Level 255 gives a weight of 254, so blue reaches 0xFE and not 0xFF; only SetDayLight stores
    // the exact day colours. The day and night bits are not touched here.
    Twilight(level, kDawnColour, m_rgbDayNight, m_rgbSecondary);
    m_nLightLevel = level;
}

void CVelmora::SetDuskLight(uint8_t level, bool) {
    if (!HasDayNight()) return;
    // Same scale as dawn with another middle colour: 255 is still the day end, so nightfall means
    // passing falling levels.
    Twilight(level, kDuskColour, m_rgbDayNight, m_rgbSecondary);
    m_nLightLevel = level;
}

// ---- weather ----

void CVelmora::SetWeather(uint32_t tint, int kind, int value, int lightningLevel) {
    // The tint is stored for every kind, including those the switch does not handle.
    m_rgbWeatherTint = tint;
    switch (kind) {
    case 0:
        // With the countdown idle and the level at 0, UpdateWeatherTimers starts no new countdown,
        // which ends the thunder.
        m_nThunderCountdown = -1;
        m_nLightningLevel = 0;
        m_nWeatherStrength = value;
        break;
    case 1:
        m_nRainValue = lightningLevel;
        m_nWeatherStrength = value;
        if (lightningLevel == 0) {
            // Leaves the clean-up to the next timer update, which puts out the flash and stops the
            // countdown.
            m_bFlashEnd = 1;
            m_nLightningLevel = 0;
        } else {
            m_nLightningLevel = lightningLevel;
            // A countdown of 0 runs out at the next update, so the first strike comes at once and
            // only later ones wait a random time.
            m_nThunderCountdown = 0;
        }
        break;
    case 2: m_bSnowLayer = value != 0 ? 1 : 0; break;
    case 3: m_bFogLayer = value != 0 ? 1 : 0; break;
    default: break;
    }
}

void CVelmora::StartLightningBolt(int32_t x, int32_t y) {
    m_ptBolt = CPosition{x, y};
    // Makes the next timer update play the thunder and light the flash along with the bolt.
    // Starting another bolt moves the current one and restarts its time.
    m_bStrikeNow = 1;
    m_bBoltActive = 1;
    m_nBoltFrames = kBoltFrames;
}

// Only the four listed strengths have a volume of their own; others keep the current one. Callers
// use that by passing -1 as current to learn whether a strength is listed.
int CVelmora::ThunderVolume(int strength, int current, int variation) {
    switch (strength) {
    case 0: return 40 + variation;
    case 4: return 50 + variation;
    case 8: return 80 + variation;
    case 12: return 90 + variation;
    default: return current;
    }
}

void CVelmora::UpdateWeatherTimers() {
    // The flag set here is handled at the end of this same call, so the flash goes out in the
    // update in which its count reaches 0.
    if (m_nFlashFrames > 0 && --m_nFlashFrames == 0) {
        m_bFlashEnd = 1;
        m_nThunderCountdown = -1;
    }
    // -1 means no bolt is running; the count goes back to it when the time is up.
    if (m_nBoltFrames >= 0 && --m_nBoltFrames <= 0) {
        m_nBoltFrames = -1;
        m_bBoltActive = 0;
    }
    // -1 means no countdown is running, and a new one is drawn by level: 150 to 1149 updates at
    // 64, 100 to 799 at 128, 45 to 244 at 192. Any other level leaves it idle.
    if (m_nThunderCountdown == -1) {
        switch (m_nLightningLevel) {
        case 64: m_nThunderCountdown = 150 + Scaled(1000); break;
        case 128: m_nThunderCountdown = 100 + Scaled(700); break;
        case 192: m_nThunderCountdown = 45 + Scaled(200); break;
        default: break;
        }
    } else if (--m_nThunderCountdown <= 0) {
        m_nThunderCountdown = -1;
        m_bStrikeNow = 1;
    }

    if (m_bStrikeNow) {
        m_bStrikeNow = 0;
        m_rgbWeather = 0xFFFFFF;
        // Multiplying by 0x010101 copies one brightness into all three channels, so the flash is
        // grey: 100 gives 0x646464.
        m_rgbFlash = uint32_t(Scaled(155)) * 0x010101u;
        // Created at the first strike and then reused for later ones.
        if (m_pThunder == nullptr) m_pThunder = std::make_unique<CSoundSample>();
        m_pThunder->SetResource(CResourceName(kThunderSounds[EngineRand() % 3]));
        m_pThunder->SetChannel(kThunderChannel, nullptr);
        const int current = m_pThunder->GetVolume();
        // Asking with -1 first means that a random number is drawn for the volume only when the
        // strength is listed.
        const bool known = ThunderVolume(m_nWeatherStrength, -1, 0) != -1;
        m_pThunder->SetVolume(known ? ThunderVolume(m_nWeatherStrength, current, EngineRand() % 10) : current);
        const CVelGame* game = Game();
        // Without a game the weather counts as enabled and this side as no client.
        const bool client = game != nullptr && game->IsClient();
        const bool weather = game == nullptr || game->m_options.m_bWeatherEnabled != 0;
        // The random draw comes after the cheaper tests, so it is taken only when they hold. From
        // ThunderVolume, a volume above 85 needs strength 8 with a variation of 6 or more, or
        // strength 12.
        if (!client && weather && m_pThunder->GetVolume() > 85 && Scaled(100) <= m_nLightningChance && m_pArea != nullptr)
            m_pArea->StrikeRandomCreature();
        m_pThunder->Play(false);
        // The added 1 matters: a count of 0 would never be counted down, and the flash would have
        // no end.
        m_nFlashFrames = 1 + Scaled(15);
    }

    // Comes last so that it can handle a flash that ended above. It also drops a countdown drawn
    // earlier in this call; the next update draws a new one.
    if (m_bFlashEnd) {
        m_bFlashEnd = 0;
        m_rgbFlash = 0;
        m_rgbWeather = m_rgbSecondary;
        m_nThunderCountdown = -1;
    }
}

bool CVelmora::RenderWeather(CDisplayMode* surface) {
    if (surface == nullptr) return false;
    m_pSurface = surface;
    CRectangle weather{-m_ptDrawnOrigin.x, -m_ptDrawnOrigin.y,
                       int32_t(RenderGetScaleX(float(m_nAreaWidth))) - m_ptDrawnOrigin.x,
                       int32_t(RenderGetScaleY(float(m_nAreaHeight))) - m_ptDrawnOrigin.y};
    weather = CRectangle{std::max(weather.left, m_rView.left), std::max(weather.top, m_rView.top),
                         std::min(weather.right, m_rView.right), std::min(weather.bottom, m_rView.bottom)};
    // The fog simulation is not built, so there is no fog layer to draw into the weather rectangle.
    (void)weather;
    // Rain and snow fall over the whole view; a screen point is the world point less this.
    const CPosition origin{m_ptDrawnOrigin.x - m_rView.left, m_ptDrawnOrigin.y - m_rView.top};
    // Without a weather controller only the flash, bolt and fade below are drawn.
    if (const CWeather* controller = velmora::Weather(); controller != nullptr) {
        const uint32_t light = GetLightingColor(false);
        if (m_bSnowLayer && controller->HasSnow()) controller->DrawSnow(*surface, origin, m_rView, light);
        // The rain has no layer flag of its own: it is drawn in the weather colour (white while a
        // flash lasts) once the storm has strength.
        if (m_nWeatherStrength > 0 && controller->HasRain()) controller->DrawRain(*surface, origin, m_rView, m_rgbWeather);
    }

    // Counted in drawn frames, not in timer updates, and painted over the rain and snow.
    if (m_nWhiteFlashFrames > 0) {
        surface->FillRectOpaque(0xFFFFFF, m_rView);
        --m_nWhiteFlashFrames;
    }
    if (m_bBoltActive) {
        // The bolt is kept in world coordinates and turned into a screen point here. It falls
        // straight down from the view's top edge and is drawn only when its foot is inside the
        // view.
        const int32_t sx = m_rView.left + m_ptBolt.x - m_ptViewPosition.x;
        const int32_t sy = m_rView.top + m_ptBolt.y - m_ptViewPosition.y;
        if (sx >= m_rView.left && sx < m_rView.right && sy >= m_rView.top && sy < m_rView.bottom)
            DrawWorldPolyline(m_rView, sx, m_rView.top, sx, sy, 0xFFFFFF, 0xFFC800, 0xC83200);
    }
    // Drawn last so that a fade in progress covers the weather as well.
    if (surface->m_nFadeStep != g_nFadeLength) surface->DrawFadeOverlay(m_rView);
    return true;
}

// ---- the timed changers ----

void CVelmora::SetTintFader(CColorFade* fader) { m_pTintFader.reset(fader); }
// Takes ownership: the fader held before is destroyed, the caller must not delete the new one, and
// null empties the slot.
void CVelmora::SetSecondFader(CTimedOscillator* fader) { m_pSecondFader.reset(fader); }
void CVelmora::SetThirdFader(CTimedOscillator* fader) { m_pThirdFader.reset(fader); }
