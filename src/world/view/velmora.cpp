// The viewport's life: construction values, release, the per-tick update, the message screen and
// the lighting colour.
#include "world/view/velmora.h"

#include <algorithm>

#include "core/app/hollin.h"
#include "media/image/cell_image.h"
#include "media/sound/sound_sample.h"
#include "world/view/timed_oscillator.h"
#include "media/video/display_mode.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/ui_script_file.h"
#include "world/view/tile_set.h"
#include "world/velmora_game.h"

uint8_t g_bMessageScreenShown = 0;
int64_t g_nMessageScreenEndTime = -1;

namespace {

constexpr const char* kMessageScreenMenu = "MESSAGE_SCREEN";

// Every construction fits the zoom limits to the logical screen.
void SetZoomLimits() {
    const float s = std::max(float(g_nLogicalWidth) / 1024.0f, float(g_nLogicalHeight) / 768.0f);
    if (!(s > 0.0f)) return;
    g_fMinZoom = 0.625f / s;
    g_fMaxZoom = 2.25f / s;
}

}  // namespace

CVelmora::CVelmora() {
    SetZoomLimits();
    m_nLastScrollTime = velmora::Ticks();
    // The player's zoom is on at construction, so only the lock replaces the zoom.
    if (velmora::ZoomLock()) m_fZoom = velmora::UIScaleFactor();
    g_bMessageScreenShown = 0;
    g_nMessageScreenEndTime = -1;
    m_pGlowCell = std::make_unique<CCellImage>(CResourceName("GRNDGLOW"));
    m_pGlowCell->GetAnimation();
}

// The area's destruction releases the view explicitly; here only what the view holds of the game's
// cache is given back, since the game may be ending around it.
CVelmora::~CVelmora() { UnloadTiles(); }

void CVelmora::Release() {
    UnloadTiles();
    m_pTintFader.reset();
    m_pSecondFader.reset();
    m_pThirdFader.reset();
    if (m_pGlowCell != nullptr) m_pGlowCell->m_animation.Release();
    m_messageBitmap = CResourceName();
    m_nMessageText = -1;
    m_pSurface = nullptr;
    m_ptViewPosition = m_ptDrawnOrigin = m_ptFine = m_ptFirstTileOffset = m_ptOriginTile = CPosition{};
    m_rScreen = m_rView = CRectangle{};
    m_ptScrollDestination = CPosition{-1, -1};
    m_nAreaWidth = m_nAreaHeight = 0;
    m_nVisibleColumns = m_nVisibleRows = 0;
    m_bScreenRectChanged = 0;
    m_bRebuildVisibleTiles = 0;
    m_nKeyScrollRamp = 0;
    m_bViewMoved = 1;
    m_bUnclampedDestination = 0;
    m_fSavedUserZoom = 1.0f;
    m_fZoom = velmora::ZoomLock() ? velmora::UIScaleFactor() : 1.0f;
    m_fSavedZoom = 1.0f;
    m_bUserZoom = 1;
    m_bZoomSet = 0;
    m_bWallOcclusion = 1;
    m_bFogOfWar = 1;
    m_bShakeActive = 0;
    m_ptShakeAmplitude = m_ptShakeDecrease = m_ptShakeSaved = CPosition{};
}

void CVelmora::Update() { Update(velmora::Ticks()); }

void CVelmora::Update(uint32_t now) {
    if (g_bMessageScreenShown && g_nMessageScreenEndTime != -1 && g_nMessageScreenEndTime < int64_t(now))
        HideMessageScreen();
    if (m_nKeyScrollRamp != 0) --m_nKeyScrollRamp;
    // The area's sound listener follows the view once the area places one.
    if (m_bViewMoved) m_bViewMoved = 0;
    if (g_pHollin != nullptr && g_pHollin->GetDisplayMode() != nullptr) g_pHollin->GetDisplayMode()->UpdateFade();
    if (velmora::WorldTimerRunning() && !velmora::WorldFrozen()) UpdateWeatherTimers();
}

// ---- message screen ----

void CVelmora::ShowMessageScreen(const CResourceName& bitmap, int32_t textRef, int32_t durationMs) {
    ShowMessageScreen(bitmap, textRef, durationMs, velmora::Ticks());
}

void CVelmora::ShowMessageScreen(const CResourceName& bitmap, int32_t textRef, int32_t durationMs, uint32_t now) {
    m_messageBitmap = bitmap;
    m_nMessageText = textRef;
    g_nMessageScreenEndTime = durationMs == -1 ? -1 : int64_t(now) + durationMs;
    g_bMessageScreenShown = 1;
}

void CVelmora::HideMessageScreen() {
    g_bMessageScreenShown = 0;
    g_nMessageScreenEndTime = -1;
    UIPopMenu(kMessageScreenMenu);
}

void CVelmora::UpdateMessageScreen() {
    if (m_nMessageText == -1) {
        HideMessageScreen();
        return;
    }
    UISetScriptInt("messageScreenText", m_nMessageText);
    if (!UIIsMenuOnStack(kMessageScreenMenu)) UIPushMenu(kMessageScreenMenu);
}

// ---- lighting ----

uint32_t CVelmora::GetLightingColor(bool ignoreDayNight) const {
    if (m_pTintFader != nullptr) return m_rgbOverride;
    const uint32_t d = ignoreDayNight ? 0xFFFFFFu : m_rgbDayNight;
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t c = std::min(Channel(m_rgbWeatherTint, shift), Channel(d, shift)) + Channel(m_rgbFlash, shift);
        out |= std::min(c, 255u) << shift;
    }
    return m_pSurface != nullptr ? m_pSurface->TranslateColor(out) : out;
}
