/*
 * Runs the weather over the visible area as a state machine on game time. UpdateForCurrentArea
 * drives it each frame: with no weather it may roll for one, otherwise it advances the storm curve
 * and then moves the rain or snow set. The curve writes tint, step and density into the
 * controller's fields, the viewport is told of them, and the sets draw as many particles as the
 * density allows. A 16-bit packed word carries the state to other players and saved games. It
 * holds neither times nor particles, so RunPendingUpdate must rebuild both after a word is taken.
 */
#include "world/view/weather.h"

#include <algorithm>
#include <utility>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "game/vel_game.h"
#include "messages/session/multiplayer_messages.h"
#include "world/area/game_area.h"
#include "world/velmora_game.h"
#include "world/view/velmora.h"
#include "world/view/weather_layers.h"

namespace {

constexpr int32_t kStormStep = CWeather::kStepLength;  // one step of the storm curve

// The area's weather chances (percent) from its header: rain, snow, fog, lightning.
enum class EChance { kRain = 2, kSnow = 4, kFog = 6, kLightning = 8 };

// The chance is stored low byte first, so the bytes 0x32 0x00 read as 50. The enum value is the
// byte offset past the area-type field.
uint16_t AreaChance(const CGameArea& area, EChance which) {
    const size_t at = CGameArea::kAreaTypeField + size_t(which);
    return uint16_t(area.m_header[at] | area.m_header[at + 1] << 8);
}

CVelGame* WeatherGame() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr; }

bool WeatherInSession() {
    const CVelGame* game = WeatherGame();
    return game != nullptr && (game->IsClient() || velmora::SessionActive());
}

// Only the low byte of the level counts, so negative levels wrap: -76 gives 180 (0xB4) and -1
// gives 255. The fade-out in StepStormCurve relies on this.
uint32_t SkyGrey(int32_t level) { return uint32_t(level & 0xFF) * 0x010101u; }

// The view of the area's viewport in world pixels.
CRectangle WorldView(const CGameArea& area) {
    const CVelmora& view = area.m_cViewport;
    const CPosition origin = view.m_ptDrawnOrigin;
    return CRectangle{origin.x, origin.y, origin.x + view.GetViewWidth(), origin.y + view.GetViewHeight()};
}

// World y is 4/3 of the screen row, so 300 becomes 400. The 64-bit product keeps y * 4 from
// overflowing.
int32_t Stretched(int32_t y) { return int32_t(int64_t(y) * 4 / 3); }

// A drop or flake that starts again: zero speeds, 100 pixels over a random point of the view.
void Respawn(CParticle& p, const CRectangle& view) {
    const int32_t width = std::max(1, view.right - view.left);
    const int32_t height = std::max(1, Stretched(view.bottom) - Stretched(view.top));
    p.vx = p.vy = p.vz = 0;
    p.x = (view.left + int32_t(EngineRand() % width)) << 10;
    // The row on screen is 3/4 of y less z, as in Wrap. The added 100 and the height of 100
    // therefore start a particle at most about 25 pixels above the top edge.
    p.y = (Stretched(view.top) + 100 + int32_t(EngineRand() % height)) << 10;
    p.z = 100 << 10;
    p.age = 0;
}

// A particle of a new set, 0-99 pixels high over a random point of the view.
void Scatter(CParticle& p, const CPosition& origin, const CRectangle& view) {
    const int32_t w = std::max(1, view.right - view.left), h = std::max(1, Stretched(view.bottom - view.top));
    const int32_t z = int32_t(EngineRand() % 100);
    p.z = z << 10;
    p.x = (origin.x + int32_t(EngineRand() % w)) << 10;
    // Adding z to y makes up for most of the height: 3/4 of z less z leaves a particle only z / 4
    // pixels higher on screen, under 25 for any z drawn here.
    p.y = (Stretched(origin.y) + z + int32_t(EngineRand() % h)) << 10;
}

// A view that moved takes its particles along: what left it on one side comes in on the other.
void Wrap(CParticle& p, const CRectangle& last, const CRectangle& view) {
    const int32_t left = view.left << 10, right = view.right << 10;
    // Mirrors x between the old left edge and the new right edge. If the view goes from 0-100 to
    // 10-110, a drop left behind at 5 lands at 110 + 0 - 5 = 105, inside the strip just uncovered.
    if (p.x < left || p.x > right) p.x = right + (last.left << 10) - p.x;
    // Vertical tests need the screen row, so y is squeezed by 3/4 and the height taken off. The
    // new y below mirrors that row in the same way as x, with z added back and the 4/3 stretch
    // restored.
    const int32_t row = ((3 * p.y) >> 2) - p.z;
    if (row < (view.top << 10) || row > (view.bottom << 10))
        p.y = int32_t(int64_t((last.top << 10) + 2 * p.z + (view.bottom << 10) - ((3 * p.y) >> 2)) * 4 / 3);
}

// The view's size at the origin.
CRectangle ViewAt(const CPosition& origin, const CRectangle& view) {
    return CRectangle{origin.x, origin.y, origin.x + (view.right - view.left), origin.y + (view.bottom - view.top)};
}

bool SameRect(const CRectangle& a, const CRectangle& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

// ---- the particle sets ----

void CRainSet::Create(const CPosition& origin, const CRectangle& view) {
    m_drops.assign(size_t(m_nDropCount), CParticle());
    for (CParticle& drop : m_drops) {
        drop.kind = 2;
        drop.trail = 1;
        Scatter(drop, origin, view);
    }
    // Remembering the view at creation keeps the first Update from wrapping drops unless the view
    // has really moved.
    m_rLastView = ViewAt(origin, view);
}

void CRainSet::Update(const CRectangle& view, bool moving) {
    const bool moved = !SameRect(view, m_rLastView);
    // Every drop is updated whatever the density, so drops that a rising density brings into the
    // drawing are already spread out and falling.
    for (CParticle& drop : m_drops) {
        if (moved) Wrap(drop, m_rLastView, view);
        // Sideways speed builds up in steps of 100 and stops at the first value not below 1024:
        // from 0 that is 1100, after 11 frames.
        if (drop.vx < 1024) drop.vx += 100;
        if (moving && drop.Update() == CParticle::kEnded) {
            Respawn(drop, view);
            // Respawn leaves the trail alone, so it is set again here as in Create.
            drop.trail = 1;
        }
    }
    m_rLastView = view;
}

void CRainSet::Draw(CDisplayMode& display, const CPosition& origin, const CRectangle& clip, uint32_t colour) const {
    // The clamp comes before the cast because density can drop below 0: a late frame at the end of
    // the dying step 4, say 155 ticks in, gives 50 - 51 = -1, which as size_t would select the
    // whole set.
    const size_t n = std::min(m_drops.size(), size_t(std::clamp(m_nDensity, 0, kDrops)));
    for (size_t i = 0; i < n; ++i) {
        // Works on a copy, so the colour of this drawing is not kept in the set.
        CParticle drop = m_drops[i];
        drop.colour = colour;
        drop.Render(display, origin, clip, 0);
    }
}

void CSnowSet::Create(const CPosition& origin, const CRectangle& view) {
    m_flakes.assign(size_t(kFlakes), SFlake());
    for (SFlake& flake : m_flakes) {
        flake.particle.kind = 2 | 1;
        flake.particle.gravity = kSinkRate;
        Scatter(flake.particle, origin, view);
        flake.drift = (EngineRand() & 1) != 0 ? 1024 : -1024;
        flake.particle.vx = flake.drift;
        // Periods of 5 to 9 frames keep the flakes from swaying in step with each other.
        flake.period = 5 + int(EngineRand() % 5);
    }
    m_rLastView = ViewAt(origin, view);
}

void CSnowSet::Update(const CRectangle& view, bool moving) {
    const bool moved = !SameRect(view, m_rLastView);
    for (SFlake& flake : m_flakes) {
        CParticle& p = flake.particle;
        if (moved) Wrap(p, m_rLastView, view);
        if (!moving) continue;
        if (p.z <= 0) {
            // Counts down from 30, so a flake lies still for 29 frames and starts again on the
            // 30th. That frame only places it; falling begins with the next.
            if (--flake.ground > 0) continue;
            flake.ground = kGroundFrames;
            Respawn(p, view);
            // Respawn has cleared the speeds, so the sideways drift has to be given back.
            p.vx = flake.drift;
            continue;
        }
        if (++flake.counter >= flake.period) {
            flake.counter = 0;
            p.vy = p.vz = 0;
            // The sideways speed goes 1024, 0, -1024, 0, 1024 and so on, one change a period.
            // While it is 0, drift still holds the last direction, and its negative is the next
            // one.
            p.vx = p.vx == 0 ? -flake.drift : 0;
            if (p.vx != 0) flake.drift = p.vx;
        }
        p.Update();
    }
    m_rLastView = view;
}

void CSnowSet::Draw(CDisplayMode& display, const CPosition& origin, const CRectangle& clip, uint32_t colour) const {
    uint32_t scaled = 0;
    // Scales each colour channel on its own, so 255 becomes 229. The top byte is not carried over.
    for (int shift : {0, 8, 16}) scaled |= (((colour >> shift) & 0xFF) * 230 / 256) << shift;
    const size_t n = std::min(m_flakes.size(), size_t(std::clamp(m_nDensity, 0, kFlakes)));
    for (size_t i = 0; i < n; ++i) {
        CParticle p = m_flakes[i].particle;
        p.colour = scaled;
        p.Render(display, origin, clip, 1);
    }
}

// ---- the controller ----

CWeather::CWeather() = default;
// The special members are defined here because the header only forward-declares the two set
// classes, and unique_ptr needs the complete types to destroy them.
CWeather::~CWeather() = default;
CWeather::CWeather(CWeather&&) noexcept = default;
CWeather& CWeather::operator=(CWeather&&) noexcept = default;

bool AreaHasWeather(const CGameArea& area) {
    return (area.GetAreaTypeFlags() & CWeather::kAreaHasWeather) != 0;
}

int32_t CWeather::DrawPeakLength() {
    // The packed word does not carry the peak length, so in a session each machine must arrive at
    // the same fixed value without a random draw.
    return WeatherInSession() ? 5400 : 5400 + int32_t(EngineRand() % 900);
}

int32_t CWeather::GetDensity() const {
    if (m_pRain != nullptr) return m_pRain->m_nDensity;
    return m_pSnow != nullptr ? m_pSnow->m_nDensity : 0;
}

// The density lives in the sets, so a value given before a set exists is lost. Create the set
// first.
void CWeather::SetDensity(int32_t density) {
    if (m_pRain != nullptr) m_pRain->m_nDensity = density;
    if (m_pSnow != nullptr) m_pSnow->m_nDensity = density;
}

void CWeather::TellViewport(CGameArea& area) const {
    if (g_nEngineMode == 3 || !AreaHasWeather(area)) return;
    area.m_cViewport.SetWeather(m_rgbSkyTint, m_nState, m_nStep, m_nStep >= 4 ? m_nLightningLevel : 0);
}

void CWeather::AnnouncePackedState() const {
    if (CMultiplayerMessages* messages = GetApplicationMessages()) messages->SendWeather(GetPackedState());
}

// Despite its name this always ends in kNone. Without an area it returns before the timers are
// touched and before the viewport or the other players hear of it.
void CWeather::SetState(CGameArea* area, uint32_t time) {
    m_pRain.reset();
    m_pSnow.reset();
    m_rgbSkyTint = kNoTint;
    m_nLightningLevel = 0;
    m_nState = kNone;
    m_nStep = 0;
    m_bBuilding = 0;
    if (area == nullptr) return;
    m_nNextRandomCheck = 4500 + int32_t(EngineRand());
    m_nLastUpdate = int32_t(time);
    TellViewport(*area);
    AnnouncePackedState();
}

void CWeather::StartWeather(CGameArea* area, uint32_t time, uint16_t kind) {
    const CVelGame* game = WeatherGame();
    if (game != nullptr && game->IsClient()) return;
    // The old weather is stopped before the option is looked at, so with weather switched off a
    // call still ends what was running.
    if (m_nState != kNone || kind == kNone) SetState(area, time);
    if (kind == kNone || kind > kFog || (game != nullptr && !game->m_options.m_bWeatherEnabled)) return;
    const int32_t now = int32_t(time);
    m_nState = kind;
    m_nStepStart = now;
    m_nPeakLength = DrawPeakLength();
    // The whole curve is three steps up, the peak and three steps down: 5400 + 6 * 150 = 6300
    // ticks for the shortest peak. Resynchronise works back from this sum, so end time and peak
    // length must change together.
    m_nEndTime = now + m_nPeakLength + 6 * kStormStep;
    m_rgbSkyTint = kNoTint;
    if (kind == kFog) {
        if (game != nullptr && !game->m_options.m_bEnableFog) {
            m_nState = kNone;
            return;
        }
        // The fog simulation is not built: the state runs its course undrawn.
        m_nStep = 4;
        AnnouncePackedState();
        if (area != nullptr && g_nEngineMode != 3 && AreaHasWeather(*area)) area->m_cViewport.SetWeather(kNoTint, kFog, 4, 0);
        return;
    }
    if (kind == kRain && area != nullptr) {
        const uint16_t p = AreaChance(*area, EChance::kLightning);
        // Chances of 1-32, 33-65 and 66 or more give 0x40, 0x80 and 0xC0, which already sit in
        // bits 6-7 of the packed word.
        m_nLightningLevel = p == 0 ? 0 : p <= 32 ? 0x40 : p < 66 ? 0x80 : 0xC0;
    }
    m_nStep = 0;
    m_bBuilding = 1;
    m_nStepEnd = now + kStormStep;
    AnnouncePackedState();
    if (area != nullptr) {
        const CRectangle view = WorldView(*area);
        const CPosition origin{view.left, view.top};
        if (kind == kRain) (m_pRain = std::make_unique<CRainSet>())->Create(origin, view);
        else (m_pSnow = std::make_unique<CSnowSet>())->Create(origin, view);
        area->m_cViewport.SetWeather(m_rgbSkyTint, m_nState, m_nStep, 0);
    }
    m_nLastUpdate = now;
}

void CWeather::StepStormCurve(CGameArea& area, int32_t now) {
    const int32_t elapsed = now - m_nStepStart;
    // Step and direction are copied first, because the switch at the step's end changes the
    // members while still deciding by the old values.
    const uint16_t step = m_nStep;
    const uint8_t building = m_bBuilding;
    switch (step) {
    case 0:
        // Building goes from 255 down to 180, the grey of kStormTint. Dying down runs from -76 to
        // -1, which SkyGrey wraps to 180 up to 255.
        m_rgbSkyTint = building ? SkyGrey(255 - elapsed * 75 / kStormStep) : SkyGrey(elapsed * 75 / kStormStep - 76);
        break;
    case 4: SetDensity(building ? elapsed * 50 / kStormStep : 50 - elapsed * 50 / kStormStep); break;
    // Halfway through the building step, at 75 ticks, this gives 50 + 50 = 100. The range joins up
    // with step 4, which ends at 50.
    case 8: SetDensity(building ? 50 + elapsed * 100 / kStormStep : 150 - elapsed * 100 / kStormStep); break;
    default: SetDensity(250); break;
    }
    // A heavy storm may go on, each full hour of a game of one player, by the rain chance.
    if (step == 12 && now % 4500 == 0 && !WeatherInSession()) {
        const uint16_t p = AreaChance(area, EChance::kRain);
        if (p > 0 && int32_t(EngineRand() % 100) < p) {
            m_nPeakLength = DrawPeakLength();
            m_nStepEnd = now + m_nPeakLength;
            m_nEndTime = now + m_nPeakLength + 3 * kStormStep;
        }
    }
    if (now >= m_nStepEnd) {
        // The next step starts where the last one should have ended, not at now, so late frames do
        // not stretch the curve: an end at 1150 seen at 1153 still gives 1150 to 1300.
        m_nStepStart = m_nStepEnd;
        m_nStepEnd = m_nStepStart + kStormStep;
        switch (step) {
        case 0:
            if (!building) {
                // The dying step 0 is the end of the curve. SetState has already told the
                // viewport, hence the return.
                SetState(&area, uint32_t(now));
                return;
            }
            m_nStep = 4;
            m_rgbSkyTint = kStormTint;
            break;
        case 4: m_nStep = building ? 8 : 0; break;
        case 8:
            if (building) {
                m_nStep = 12;
                SetDensity(250);
                m_nStepEnd = m_nStepStart + m_nPeakLength;
            } else {
                m_nStep = 4;
                SetDensity(50);
            }
            break;
        default:
            m_nStep = 8;
            SetDensity(150);
            // From here the same step numbers are run through backwards, and this flag alone tells
            // the two directions apart.
            m_bBuilding = 0;
            break;
        }
    }
    TellViewport(area);
}

void CWeather::SetUpStep(CGameArea& area, int32_t at) {
    m_nStepStart = at;
    m_nStepEnd = at + kStormStep;
    // The step begins afresh at the given time, with a newly drawn peak and the density the step
    // starts from. The end time adds up what is left: building step 8 at 1000 with a peak of 5400
    // ends at 1000 + 600 + 5400 = 7000.
    const int32_t peak = DrawPeakLength();
    int32_t density = 0;
    m_rgbSkyTint = kStormTint;
    switch (m_nStep) {
    case 0:
        m_nEndTime = m_bBuilding ? at + 6 * kStormStep + peak : at + kStormStep;
        if (m_bBuilding) m_rgbSkyTint = kNoTint;
        break;
    case 4:
        m_nEndTime = m_bBuilding ? at + 5 * kStormStep + peak : at + 2 * kStormStep;
        density = m_bBuilding ? 0 : 50;
        break;
    case 8:
        m_nEndTime = m_bBuilding ? at + 4 * kStormStep + peak : at + 3 * kStormStep;
        density = m_bBuilding ? 50 : 150;
        break;
    default:
        m_nEndTime = at + peak + 3 * kStormStep;
        m_nStepEnd = at + peak;
        density = 250;
        break;
    }
    m_nPeakLength = peak;
    SetDensity(density);
    area.m_cViewport.SetWeather(m_rgbSkyTint, m_nState, m_nStep, 0);
    m_nLastUpdate = at;
}

void CWeather::TryRandomWeather(CGameArea& area, int32_t now) {
    const CVelGame* game = WeatherGame();
    // Lets the rest run at most once for each game tick, however many frames are drawn in it.
    if (game == nullptr || !game->m_options.m_bWeatherEnabled || now <= m_nLastUpdate) return;
    m_nLastUpdate = now;
    if (now < m_nNextRandomCheck || g_nEngineMode == 3 || !AreaHasWeather(area) || now % 4500 != 0) return;
    const std::pair<uint16_t, EChance> tries[] = {{kRain, EChance::kRain}, {kSnow, EChance::kSnow}, {kFog, EChance::kFog}};
    for (const auto& [kind, chance] : tries)
        if (int32_t(EngineRand() % 100) < AreaChance(area, chance)) {
            StartWeather(&area, uint32_t(now), kind);
            return;
        }
}

void CWeather::UpdateForCurrentArea() {
    CVelGame* game = WeatherGame();
    CGameArea* area = game != nullptr ? game->GetVisibleArea() : nullptr;
    const int32_t now = game != nullptr ? int32_t(game->m_worldTimer.m_gameTime) : 0;
    if (m_nState == kNone) {
        if (area != nullptr) TryRandomWeather(*area, now);
        return;
    }
    // A null game also leaves area null, so the options are read only when there is a game.
    if (g_nEngineMode == 3 || area == nullptr || !AreaHasWeather(*area) || !game->m_options.m_bWeatherEnabled) {
        SetState(area, uint32_t(now));
        return;
    }
    if (m_nState == kFog) {
        if (now > m_nEndTime + 1) SetState(area, uint32_t(now));
        return;
    }
    // Must come before the end-time test: after a packed word the end time is still an old one
    // until SetUpStep writes it.
    if (m_bPendingUpdate) RunPendingUpdate(*area, now);
    if (now > m_nLastUpdate) {
        m_nLastUpdate = now;
        // Normally the last step ends the weather itself when its time is up; this catches a clock
        // that has leapt past the end.
        if (now > m_nEndTime + 1) {
            SetState(area, uint32_t(now));
            return;
        }
        StepStormCurve(*area, now);
        if (m_nState == kNone) return;
    }
    // The drops and flakes fall while the step is not 0, the game runs and time is not stopped.
    if (m_nStep == 0) return;
    const bool moving = velmora::WorldTimerRunning() && !velmora::WorldFrozen() && game->m_nTimeStopTicks <= 0;
    const CRectangle view = WorldView(*area);
    // Called even while nothing moves, so that the particles still follow a view scrolled during a
    // pause.
    if (m_pRain != nullptr) m_pRain->Update(view, moving);
    if (m_pSnow != nullptr) m_pSnow->Update(view, moving);
}

void CWeather::RunPendingUpdate(CGameArea& area, int32_t now) {
    m_bPendingUpdate = 0;
    const CRectangle view = WorldView(area);
    // The set has to exist before SetUpStep, whose SetDensity would otherwise reach nothing. A set
    // already there is kept.
    if (m_nState == kRain && m_pRain == nullptr) (m_pRain = std::make_unique<CRainSet>())->Create({view.left, view.top}, view);
    if (m_nState == kSnow && m_pSnow == nullptr) (m_pSnow = std::make_unique<CSnowSet>())->Create({view.left, view.top}, view);
    SetUpStep(area, now);
}

void CWeather::ApplyPackedState(CGameArea* area, uint16_t word) {
    const CVelGame* game = WeatherGame();
    if (game == nullptr || !game->IsClient()) return;
    const uint32_t now = game->m_worldTimer.m_gameTime;
    // Drops the old sets and timers first, so that RunPendingUpdate builds new particles for the
    // received state.
    SetState(area, now);
    if (!game->m_options.m_bWeatherEnabled) return;
    SetPackedState(word);
    if (m_nState == kNone || m_nState == kFog || area == nullptr) return;
    if (g_nEngineMode == 3 || !AreaHasWeather(*area)) {
        SetState(area, now);
        return;
    }
    RunPendingUpdate(*area, int32_t(now));
}

void CWeather::Resynchronise() {
    if (m_nState == kNone || m_nState == kFog) return;
    CVelGame* game = WeatherGame();
    CGameArea* area = game != nullptr ? game->GetVisibleArea() : nullptr;
    if (game == nullptr) return;
    const int32_t now = int32_t(game->m_worldTimer.m_gameTime);
    // Ticks since the curve began, worked back from its end. With a peak of 5400 the limits below
    // are 150, 300, 450, 5850, 6000, 6150 and 6300, so 5900 falls in step 8 dying down.
    const int32_t e = now - (m_nEndTime - 6 * kStormStep - m_nPeakLength);
    const int32_t peak = m_nPeakLength;
    struct SStage {
        int32_t below;
        uint16_t step;
        uint8_t building;
    };
    const SStage stages[] = {{kStormStep, 0, 1},        {2 * kStormStep, 4, 1},        {3 * kStormStep, 8, 1},       {3 * kStormStep + peak, 12, 1},
                             {4 * kStormStep + peak, 8, 0}, {5 * kStormStep + peak, 4, 0}, {6 * kStormStep + peak, 0, 0}};
    for (const SStage& stage : stages) {
        if (e >= stage.below) continue;
        m_nStep = stage.step;
        m_bBuilding = stage.building;
        if (area != nullptr) SetUpStep(*area, now);
        return;
    }
    SetState(area, uint32_t(now));
}

uint16_t CWeather::GetPackedState() const {
    // The step values 0, 4, 8 and 12 fit bits 2-3 unshifted. Rain in building step 8 with
    // lightning 0x80 packs to 1 + 8 + 0x80 + 0x100 = 0x189.
    return uint16_t((m_nState & 3) | (m_nStep & 0x0C) | (m_nLightningLevel & 0xC0) | (m_bBuilding & 1) << 8);
}

void CWeather::SetPackedState(uint16_t word) {
    m_nState = uint16_t(word & 3);
    m_nStep = uint16_t(word & 0x0C);
    m_nLightningLevel = uint16_t(word & 0xC0);
    m_bBuilding = uint8_t(word >> 8 & 1);
    m_nNextRandomCheck = 0;
    // Only the fields are known at this point; sets, times and density follow when the pending
    // update runs.
    m_bPendingUpdate = 1;
}

// A new set has density 0, so nothing shows during the first darkening of the sky.
void CWeather::DrawRain(CDisplayMode& display, const CPosition& origin, const CRectangle& clip, uint32_t colour) const {
    if (m_pRain != nullptr) m_pRain->Draw(display, origin, clip, colour);
}

void CWeather::DrawSnow(CDisplayMode& display, const CPosition& origin, const CRectangle& clip, uint32_t colour) const {
    if (m_pSnow != nullptr) m_pSnow->Draw(display, origin, clip, colour);
}
