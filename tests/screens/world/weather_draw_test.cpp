// The weather of the world screen over a visible area, drawn by the viewport on the offscreen driver
// and read back: the storm curve's steps and densities, rain as grey streaks and snow as pale
// flakes once the storm has strength, nothing in its first step or in engine mode 3.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "game/vel_game.h"
#include "media/gl_fixture.h"
#include "media/video/display_mode.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"
#include "world/view/weather.h"
#include "world/view/weather_layers.h"

namespace {

using test::Rgba;

constexpr uint32_t kStart = 9000;

class WeatherDrawTest : public test::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        MatchPixelLayout();
        m_nOldMode = g_nEngineMode;
        g_nEngineMode = 0;
        char name[] = "velmora";
        char* argv[] = {name, nullptr};
        m_app = std::make_unique<CVastelHollin>(1, argv);
        m_app->m_pGame = std::make_unique<CVelGame>();
        m_app->m_pEngineWorld = std::make_unique<CScreenWorld>();
        m_area = std::make_unique<CGameArea>();
        m_area->m_header[CGameArea::kAreaTypeField] = CWeather::kAreaHasWeather;
        CVelmora& view = m_area->m_cViewport;
        view.m_nAreaWidth = view.m_nAreaHeight = 640;
        view.m_bTileMapLoaded = 1;  // no tiles drawn here: only the view's rectangle is wanted
        ASSERT_TRUE(view.SetInitialScreenRect(CRectangle{0, 0, kWidth, kHeight}));
        Game().m_apAreas[0] = m_area.get();
        Game().m_nVisibleArea = 0;
        Game().m_worldTimer.m_gameTime = kStart;
        Game().m_worldTimer.m_bActive = 1;
        EngineSeed(7);
    }
    void TearDown() override {
        Game().m_apAreas[0] = nullptr;
        m_area.reset();
        m_app.reset();
        g_nEngineMode = m_nOldMode;
        RenderTest::TearDown();
    }
    CVelGame& Game() { return *m_app->GetGame(); }
    CWeather& Weather() { return m_app->GetEngineWorld()->m_weather; }
    // The clock moves to the time and the world screen's weather takes its frame.
    void FrameAt(uint32_t time) {
        Game().m_worldTimer.m_gameTime = time;
        Weather().UpdateForCurrentArea();
    }
    // The frame's pixels of the colour, over black, after the viewport drew its weather.
    int Drawn(uint32_t colour) {
        FillRect(0, 0, kWidth, kHeight, Rgba(0, 0, 0));
        EXPECT_TRUE(m_area->m_cViewport.RenderWeather(&m_display));
        m_frame = ReadFrame();
        int count = 0, other = 0;
        for (uint32_t pixel : m_frame) {
            if (pixel == colour) ++count;
            else if (pixel != Rgba(0, 0, 0)) ++other;
        }
        EXPECT_EQ(other, 0) << "only the weather's colour is drawn";
        return count;
    }

    CDisplayMode m_display;
    std::vector<uint32_t> m_frame;
    std::unique_ptr<CVastelHollin> m_app;
    std::unique_ptr<CGameArea> m_area;
    int m_nOldMode = 0;
};

// A rain with a peak of 6,000 ticks builds up over steps 0, 4 and 8, peaks in 12, dies down over 8,
// 4 and 0 and ends 6,900 ticks after it began; the densities follow the curve. The area's
// lightning chance picks the lightning level.
TEST_F(WeatherDrawTest, TheStormCurveRunsItsStepsAndEndsWhenNotExtended) {
    struct SLightning {
        uint16_t chance;
        uint16_t level;
    };
    for (const SLightning& c : {SLightning{0, 0}, {32, 0x40}, {33, 0x80}, {65, 0x80}, {66, 0xC0}}) {
        m_area->m_header[CGameArea::kAreaTypeField + 8] = uint8_t(c.chance);
        Weather().StartWeather(m_area.get(), kStart, CWeather::kRain);
        EXPECT_EQ(Weather().m_nLightningLevel, c.level) << c.chance;
    }
    m_area->m_header[CGameArea::kAreaTypeField + 8] = 0;
    Weather().StartWeather(m_area.get(), kStart, CWeather::kRain);
    ASSERT_TRUE(Weather().HasRain());
    Weather().m_nPeakLength = 6000;
    Weather().m_nEndTime = int32_t(kStart) + 6000 + 6 * CWeather::kStepLength;

    struct SSeen {
        uint32_t at;
        uint16_t step;
        uint8_t building;
        int32_t density;
    };
    std::vector<SSeen> changes;
    uint32_t ended = 0;
    for (uint32_t t = kStart + 1; t <= kStart + 7000 && ended == 0; ++t) {
        const uint16_t before = Weather().m_nStep;
        const uint8_t wasBuilding = Weather().m_bBuilding;
        FrameAt(t);
        if (Weather().m_nState == CWeather::kNone) ended = t;
        else if (Weather().m_nStep != before || Weather().m_bBuilding != wasBuilding)
            changes.push_back({t - kStart, Weather().m_nStep, Weather().m_bBuilding, Weather().GetDensity()});
        if (t == kStart + 150 + 75) EXPECT_EQ(Weather().GetDensity(), 25) << "half way through step 4";
        if (t == kStart + 75) EXPECT_EQ(Weather().m_rgbSkyTint, 0xDADADAu) << "the sky darkens in step 0";
    }
    const std::vector<SSeen> expected{{150, 4, 1, 0},     {300, 8, 1, 50},   {450, 12, 1, 250},
                                      {6450, 8, 0, 150}, {6600, 4, 0, 50}, {6750, 0, 0, 0}};
    ASSERT_EQ(changes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(changes[i].at, expected[i].at);
        EXPECT_EQ(changes[i].step, expected[i].step);
        EXPECT_EQ(changes[i].building, expected[i].building);
        EXPECT_EQ(changes[i].density, expected[i].density);
    }
    EXPECT_EQ(ended, kStart + 6900);
    EXPECT_FALSE(Weather().HasRain());
    EXPECT_EQ(m_area->m_cViewport.m_rgbWeatherTint, CWeather::kNoTint);

    // After a clock jump the step is read off the timeline: into the peak, into the dying 4, past
    // the end.
    struct SJump {
        uint32_t after;
        uint16_t state;
        uint16_t step;
        uint8_t building;
        int32_t density;
    };
    for (const SJump& j : {SJump{550, CWeather::kRain, 12, 1, 250}, {6700, CWeather::kRain, 4, 0, 50},
                           {6950, CWeather::kNone, 0, 0, 0}}) {
        SCOPED_TRACE(j.after);
        Weather().StartWeather(m_area.get(), kStart, CWeather::kRain);
        Weather().m_nPeakLength = 6000;
        Weather().m_nEndTime = int32_t(kStart) + 6000 + 6 * CWeather::kStepLength;
        Game().m_worldTimer.m_gameTime = kStart + j.after;
        Weather().Resynchronise();
        EXPECT_EQ(Weather().m_nState, j.state);
        EXPECT_EQ(Weather().m_nStep, j.step);
        EXPECT_EQ(Weather().m_bBuilding, j.building);
        EXPECT_EQ(Weather().GetDensity(), j.density);
    }
}

// Rain streaks in the weather colour and snow flakes in the light colour scaled by 230/256 cover the
// view once the storm has strength; the first step draws nothing, and in engine mode 3 the weather
// stops at its first frame.
TEST_F(WeatherDrawTest, RainAndSnowAreDrawnOverTheViewOnceTheStormHasStrength) {
    struct SCase {
        const char* what;
        uint16_t kind;
        uint32_t colour;
    };
    // At the peak the sky's tint is 0xB4B4B4: the light, and the flakes 180 x 230 / 256 = 161.
    for (const SCase& c : {SCase{"rain", CWeather::kRain, Rgba(0x6E, 0x6E, 0x6E)}, {"snow", CWeather::kSnow, Rgba(161, 161, 161)}}) {
        SCOPED_TRACE(c.what);
        Weather().StartWeather(m_area.get(), kStart, c.kind);
        FrameAt(kStart + 10);
        EXPECT_EQ(Drawn(c.colour), 0) << "no strength yet";
        for (uint32_t t = kStart + 150; t <= kStart + 460; t += 10) FrameAt(t);
        ASSERT_EQ(Weather().m_nStep, 12);
        EXPECT_GT(Drawn(c.colour), 60) << "the view holds the storm";
        // The particles fall: a later frame draws them elsewhere.
        const std::vector<uint32_t> before = m_frame;
        for (int i = 0; i < 3; ++i) FrameAt(kStart + 461 + uint32_t(i));
        EXPECT_GT(Drawn(c.colour), 60);
        EXPECT_NE(m_frame, before);
        Weather().Stop();
    }
    g_nEngineMode = 3;
    Weather().StartWeather(m_area.get(), kStart, CWeather::kSnow);
    FrameAt(kStart + 1);
    EXPECT_EQ(Weather().m_nState, CWeather::kNone);
    EXPECT_EQ(Drawn(Rgba(161, 161, 161)), 0);
}

// Without weather, each full game hour tries the area's rain, snow and fog chances in turn: with
// rain 0, snow 50 and fog 100 it never rains, and snow and fog both come; nothing starts between
// the hours, before the next random check, or with the "Weather" option off.
TEST_F(WeatherDrawTest, AFullHourTriesTheAreasRainSnowAndFogChancesInTurn) {
    m_area->m_header[CGameArea::kAreaTypeField + 4] = 50;
    m_area->m_header[CGameArea::kAreaTypeField + 6] = 100;
    int kinds[4] = {};
    for (uint32_t hour = 3; hour < 43; ++hour) {
        const uint32_t t = hour * 4500;
        FrameAt(t - 1);
        EXPECT_EQ(Weather().m_nState, CWeather::kNone) << "only on the hour";
        FrameAt(t);
        ++kinds[Weather().m_nState];
        Weather().Stop();
    }
    EXPECT_EQ(kinds[CWeather::kNone], 0);
    EXPECT_EQ(kinds[CWeather::kRain], 0);
    EXPECT_GT(kinds[CWeather::kSnow], 5);
    EXPECT_GT(kinds[CWeather::kFog], 5);

    // A stopped weather holds random weather back until its check, compared with the game time.
    Weather().m_nNextRandomCheck = 50 * 4500 + 1;
    FrameAt(50 * 4500);
    EXPECT_EQ(Weather().m_nState, CWeather::kNone);
    FrameAt(51 * 4500);
    EXPECT_NE(Weather().m_nState, CWeather::kNone);
    Weather().Stop();
    Game().m_options.m_bWeatherEnabled = 0;
    FrameAt(52 * 4500);
    EXPECT_EQ(Weather().m_nState, CWeather::kNone);
}

}  // namespace
