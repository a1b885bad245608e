// The viewport's day, night, dawn and dusk colours, its weather and thunder timers and its fader
// slots; the area frame's colour fade, background picture, one-frame list, lightning pick,
// selection feedback and travel arrows, all without drawing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/types/random.h"
#include "game/object_id_table.h"
#include "media/sound/sound_sample.h"
#include "world/path_fixture.h"
#include "world/view/timed_oscillator.h"
#include "world/area/game_area.h"
#include "world/objects/game_container.h"
#include "world/objects/scenery/game_static_animation.h"
#include "world/objects/game_entity.h"
#include "world/view/velmora.h"

namespace {

// The engine mode is a global that outlives a test, so the fixture saves it and puts it back.
// TearDown also runs after a failed assertion, which leaves a test body free to change the mode,
// as the area flag and layer order tests do.
class ModeThree : public testing::Test {
protected:
    void SetUp() override {
        m_nOldMode = g_nEngineMode;
        g_nEngineMode = 3;
    }
    void TearDown() override { g_nEngineMode = m_nOldMode; }
    int m_nOldMode = 0;
};

using Lighting = ModeThree;

// A viewport of an area with day and night, lit by day.
struct DayNightView {
    // In engine mode 3 this bit gives a view its day and night. Without it the light setters below
    // would leave the light white, so a test using this struct also needs the mode set by the
    // fixture.
    DayNightView() { view.m_nAreaTypeFlags = 0x0400; }
    CVelmora view;
};

// A level below 128 blends from night to the dawn or dusk colour, and one above it blends on
// towards day, with t twice the distance into the half. Fractions are dropped: dawn at 64 has red
// 200 + 55 * 128 / 256 = 227 (0xE3), and dusk at 255 has red 200 + 55 * 254 / 256 = 254 (0xFE).
// The secondary colour follows the same blend.
TEST_F(Lighting, DayNightDawnAndDuskColoursFollowTheLevel) {
    struct Case {
        const char* what;
        int kind;  // 0 day, 1 night, 2 dawn, 3 dusk
        uint8_t level;
        uint32_t colour, secondary;
    };
    const Case cases[] = {
        {"day", 0, 0, 0xFFFFFF, 0x6E6E6E},
        {"night", 1, 0, 0xC86464, 0x5A4646},
        {"dawn at 128 is the dawn colour", 2, 128, 0xFFC8B4, 0x645A5A},
        {"dawn at 0 is still night", 2, 0, 0xC86464, 0x5A4646},
        // t = 128: each channel half-way from night to the dawn colour.
        {"dawn at 64", 2, 64, 0xE3968C, 0x5F5050},
        {"dusk at 128 is the dusk colour", 3, 128, 0xC8C8FF, 0x645A5A},
        {"dusk at 64", 3, 64, 0xC896B1, 0x5F5050},
        // t = 254 of the upper half: almost day.
        {"dusk at 255", 3, 255, 0xFEFEFF, 0x6D6D6D},
    };
    for (const Case& c : cases) {
        // A new view for each case keeps one case's light from standing in for the next one's.
        DayNightView d;
        switch (c.kind) {
        // Night goes first so that the day call has a colour to replace. On a new view a day call
        // that did nothing could pass unnoticed.
        case 0: d.view.SetNightLight(), d.view.SetDayLight(); break;
        case 1: d.view.SetNightLight(); break;
        case 2: d.view.SetDawnLight(c.level, false); break;
        default: d.view.SetDuskLight(c.level, false); break;
        }
        EXPECT_EQ(d.view.m_rgbDayNight, c.colour) << c.what << std::hex << " " << d.view.m_rgbDayNight;
        EXPECT_EQ(d.view.m_rgbSecondary, c.secondary) << c.what << std::hex << " " << d.view.m_rgbSecondary;
        EXPECT_EQ(d.view.GetLightingColor(false), c.colour) << c.what;
        // With true as its argument the getter answers white whatever the light is, here even at
        // night.
        EXPECT_EQ(d.view.GetLightingColor(true), 0xFFFFFFu) << c.what;
        // Just dawn and dusk are given a level. The fixed levels of night (0) and day (255) are
        // checked after the loop.
        if (c.kind >= 2) {
            EXPECT_EQ(d.view.m_nLightLevel, c.level) << c.what;
        }
    }
    // The day and night bits and the requested byte.
    DayNightView d;
    d.view.SetNightLight();
    EXPECT_EQ(d.view.m_nLightLevel, 0);
    EXPECT_EQ(d.view.m_nDayNightBits, 0x02);
    EXPECT_EQ(d.view.m_nDayNightRequested, 0x02);
    d.view.SetDayLight();
    EXPECT_EQ(d.view.m_nLightLevel, 255);
    // Day replaces the night bit instead of joining it: 0x02 becomes 0x01, not 0x03. The requested
    // byte moves along with it.
    EXPECT_EQ(d.view.m_nDayNightBits, 0x01);
    EXPECT_EQ(d.view.m_nDayNightRequested, 0x01);
}

// Which flag means day and night depends on the engine mode: 0x0400 counts in mode 3 and 0x0002 in
// mode 1. Each mode is also tried with the other's flag, where both setters must leave the light
// white.
TEST_F(Lighting, AnAreaWithoutDayAndNightKeepsWhiteLight) {
    struct Case {
        int mode;
        uint16_t flags;
        bool changes;
    };
    for (const Case& c : {Case{3, 0x0002, false}, Case{3, 0x0400, true}, Case{1, 0x0400, false}, Case{1, 0x0002, true}}) {
        g_nEngineMode = c.mode;
        CVelmora view;
        view.m_nAreaTypeFlags = c.flags;
        view.SetNightLight();
        view.SetDuskLight(64, false);
        // 0xC896B1 is dusk at level 64, so where the flag counts, the later dusk call also has to
        // replace the night colour.
        EXPECT_EQ(view.GetLightingColor(false), c.changes ? 0xC896B1u : 0xFFFFFFu) << c.mode << " " << c.flags;
    }
}

// The tint scales the day or night colour first, and the flash is then added channel by channel
// with a stop at 255. In the last case night red is 200 + 154 = 354, held at 255, while green and
// blue reach 100 + 154 = 254 (0xFE).
TEST_F(Lighting, TheWeatherTintDarkensAndTheFlashBrightensUpToFull) {
    struct Case {
        uint32_t tint, flash;
        bool night;
        uint32_t expected;
    };
    const Case cases[] = {
        {0xFFFFFF, 0, true, 0xC86464},
        {0x808080, 0, false, 0x808080},
        {0x808080, 0x505050, false, 0xD0D0D0},  // 208 in every channel
        {0xFFFFFF, 0x9A9A9A, false, 0xFFFFFF},  // never past 255
        {0xFFFFFF, 0x9A9A9A, true, 0xFFFEFE},
    };
    for (const Case& c : cases) {
        DayNightView d;
        if (c.night) d.view.SetNightLight();
        d.view.SetWeather(c.tint, 0, 0, 0);
        // The flash is written straight into the field with no timer tick in between, so the sum
        // is checked against a fixed value and not a drawn one.
        d.view.m_rgbFlash = c.flash;
        EXPECT_EQ(d.view.GetLightingColor(false), c.expected) << std::hex << c.tint << " " << c.flash;
    }
}

// A colour fade that counts its destruction.
struct CountedFade : CColorFade {
    // The counter is held by reference and raised in the destructor, so it has to outlive each
    // fade and the view that owns it.
    explicit CountedFade(int& deleted) : m_deleted(deleted) {}
    ~CountedFade() override { ++m_deleted; }
    bool Update() override { return false; }
    int& m_deleted;
};

TEST_F(Lighting, TheTintFaderSuppliesTheLightAndItsSlotOwnsIt) {
    // Declared outside the inner block because the view's destructor still deletes a fade, and so
    // writes to this counter, when that block ends.
    int deleted = 0;
    {
        DayNightView d;
        d.view.SetNightLight();
        d.view.m_rgbOverride = 0x123456;
        d.view.SetTintFader(new CountedFade(deleted));
        // While a tint fader is set, the override colour takes the place of the night colour.
        EXPECT_EQ(d.view.GetLightingColor(false), 0x123456u);
        d.view.SetTintFader(new CountedFade(deleted));
        // Setting a new fader deletes the one the slot held. Setting null does the same and leaves
        // the slot empty.
        EXPECT_EQ(deleted, 1);
        d.view.SetTintFader(nullptr);
        EXPECT_EQ(deleted, 2);
        // The test never resets the override colour, yet night is back: it is the fader in the
        // slot that brings the override into use, not the colour's value.
        EXPECT_EQ(d.view.GetLightingColor(false), 0xC86464u);
        d.view.SetTintFader(new CountedFade(deleted));
        d.view.SetSecondFader(new CountedFade(deleted));
        // Release deletes what the tint slot and the second slot hold, which takes the count from
        // 2 to 4.
        d.view.Release();
        EXPECT_EQ(deleted, 4);
        // Filled after Release, so the fifth deletion can come only from the view's own
        // destruction.
        d.view.SetThirdFader(new CountedFade(deleted));
    }
    EXPECT_EQ(deleted, 5);
}

TEST_F(Lighting, WeatherKindsSetTheirOwnState) {
    CVelmora view;
    view.SetWeather(0x707070, 1, 8, 128);
    EXPECT_EQ(view.m_rgbWeatherTint, 0x707070u);
    // For kind 1 the last argument lands in both the lightning level and the rain value. The
    // countdown of 0 makes the first strike due on the next tick.
    EXPECT_EQ(view.m_nLightningLevel, 128);
    EXPECT_EQ(view.m_nRainValue, 128);
    EXPECT_EQ(view.m_nWeatherStrength, 8);
    EXPECT_EQ(view.m_nThunderCountdown, 0);
    view.SetWeather(0x707070, 2, 1, 0);
    view.SetWeather(0x707070, 3, 1, 0);
    // Kinds 2 and 3 each switch on their own layer, and the later fog call does not switch the
    // snow off.
    EXPECT_EQ(view.m_bSnowLayer, 1);
    EXPECT_EQ(view.m_bFogLayer, 1);
    view.SetWeather(0x606060, 7, 0, 192);  // only the tint
    EXPECT_EQ(view.m_rgbWeatherTint, 0x606060u);
    // Still the 128 of the first call. Kinds 2 and 3 passed 0 and kind 7 passed 192, and none of
    // them touched the lightning level.
    EXPECT_EQ(view.m_nLightningLevel, 128);
    view.SetWeather(0xFFFFFF, 0, 4, 0);
    // A countdown of -1 stands for no strike scheduled, unlike 0, which means one is due.
    EXPECT_EQ(view.m_nThunderCountdown, -1);
    EXPECT_EQ(view.m_nLightningLevel, 0);
    EXPECT_EQ(view.m_nWeatherStrength, 4);
}

// Runs the timers for some ticks; answers how many strikes (weather colour turning white) happened.
int RunTicks(CVelmora& view, int ticks) {
    int strikes = 0;
    for (int i = 0; i < ticks; ++i) {
        // The colour is cleared before each tick because white could stay on from an earlier
        // strike and be counted again.
        view.m_rgbWeather = 0;
        view.UpdateWeatherTimers();
        strikes += view.m_rgbWeather == 0xFFFFFF;
    }
    return strikes;
}

TEST_F(Lighting, ThunderIsScheduledOnlyForTheThreeLevels) {
    // A fixed seed makes the drawn flash lengths and countdowns the same on each run. The checks
    // use ranges, so they don't depend on this particular seed.
    EngineSeed(7);
    struct Case {
        int level;
        int32_t low, high;  // the countdown a fresh draw gives
    };
    // The upper limits are exclusive: level 64 draws 150 to 1149 ticks, level 192 only 45 to 244.
    // A higher level means shorter waits.
    for (const Case& c : {Case{64, 150, 1150}, Case{128, 100, 800}, Case{192, 45, 245}}) {
        CVelmora view;
        view.SetWeather(0xFFFFFF, 1, 4, c.level);
        // Countdown 0: the strike comes with the first tick, its flash 1 to 15 frames.
        EXPECT_EQ(RunTicks(view, 1), 1) << c.level;
        EXPECT_GE(view.m_nFlashFrames, 1);
        EXPECT_LE(view.m_nFlashFrames, 15);
        EXPECT_LE(view.m_rgbFlash, 154u * 0x010101u);
        // A multiple of 0x010101 that is no larger than 154 times it has the same value in all
        // three channels, so the flash is a pure grey of at most 154.
        EXPECT_EQ(view.m_rgbFlash % 0x010101u, 0u);
        // The frame count is copied into the argument before the first tick, so the field may
        // change during the run without changing how many ticks are made.
        RunTicks(view, view.m_nFlashFrames);
        EXPECT_EQ(view.m_rgbFlash, 0u) << c.level;
        // RunTicks zeroed this colour before the last tick, so the tick that ends the flash must
        // itself have written the secondary colour.
        EXPECT_EQ(view.m_rgbWeather, view.m_rgbSecondary);
        // The next tick draws the countdown to the next strike.
        RunTicks(view, 1);
        EXPECT_GE(view.m_nThunderCountdown, c.low) << c.level;
        EXPECT_LT(view.m_nThunderCountdown, c.high) << c.level;
        // Running exactly the drawn number of ticks gives one strike. A strike coming even one
        // tick late would make this 0.
        EXPECT_EQ(RunTicks(view, view.m_nThunderCountdown), 1) << c.level;
    }

    // Level 0 ends the flash at once and never schedules; 100 strikes once and then never again.
    CVelmora none;
    // A flash already showing is needed here, or clearing it at level 0 would leave nothing to
    // see.
    none.m_rgbFlash = 0x404040;
    none.SetWeather(0xFFFFFF, 1, 4, 0);
    EXPECT_EQ(none.m_bFlashEnd, 1);
    EXPECT_EQ(RunTicks(none, 3000), 0);
    EXPECT_EQ(none.m_rgbFlash, 0u);
    EXPECT_EQ(none.m_nThunderCountdown, -1);
    CVelmora odd;
    odd.SetWeather(0xFFFFFF, 1, 4, 100);
    // Level 100 is none of the three known levels. The countdown still starts at 0, so one strike
    // comes, but no new countdown is drawn and it stays at -1.
    EXPECT_EQ(RunTicks(odd, 3000), 1);
    EXPECT_EQ(odd.m_nThunderCountdown, -1);
}

// Strengths 0, 4, 8 and 12 start from 40, 50, 80 and 90 and add the third argument, here 3. Other
// strengths, such as 6 and 13, return the second argument, the volume the sound already has.
TEST_F(Lighting, TheThunderVolumeFollowsTheStrength) {
    struct Case {
        int strength, expected;
    };
    for (const Case& c : {Case{0, 43}, Case{4, 53}, Case{8, 83}, Case{12, 93}, Case{6, 71}, Case{13, 71}})
        EXPECT_EQ(CVelmora::ThunderVolume(c.strength, 71, 3), c.expected) << c.strength;
    // A strike at strength 6 leaves the sound's volume.
    CVelmora view;
    view.m_pThunder = std::make_unique<CSoundSample>();
    // 71 lies outside the 80 to 89 that strength 8 can give, so a volume left unchanged can be
    // told from a newly set one.
    view.m_pThunder->SetVolume(71);
    view.SetWeather(0xFFFFFF, 1, 6, 192);
    view.UpdateWeatherTimers();
    EXPECT_EQ(view.m_pThunder->GetVolume(), 71);
    view.SetWeather(0xFFFFFF, 1, 8, 192);
    // Long enough for a strike to be certain: at level 192 at most 15 flash frames, one tick for
    // the draw and 244 ticks of waiting come to 260.
    RunTicks(view, 400);
    EXPECT_GE(view.m_pThunder->GetVolume(), 80);
    EXPECT_LE(view.m_pThunder->GetVolume(), 89);
}

// No weather is set, so the strike comes from the bolt alone. The bolt is still active after 1 +
// 28 = 29 ticks and ends on the 30th, when its frame count goes to the idle value -1.
TEST_F(Lighting, ABoltLastsThirtyFramesAndStrikesAtOnce) {
    CVelmora view;
    view.StartLightningBolt(300, 200);
    EXPECT_EQ(view.m_ptBolt.x, 300);
    EXPECT_EQ(RunTicks(view, 1), 1);
    EXPECT_EQ(view.m_bBoltActive, 1);
    RunTicks(view, 28);
    EXPECT_EQ(view.m_bBoltActive, 1);
    RunTicks(view, 1);
    EXPECT_EQ(view.m_bBoltActive, 0);
    EXPECT_EQ(view.m_nBoltFrames, -1);
}

// ---- the area's frame without a surface ----

// An object that notes each time it is drawn.
struct Noted : CGameEntity {
    // The log is a local of the test body, while the fixture deletes the object later in TearDown.
    // Only Render may touch the log, since by then the reference points to a vector that is gone.
    Noted(uint8_t kind, std::vector<int>& log, int tag) : CGameEntity(kind), m_log(log), m_tag(tag) {}
    // The override uses neither the area nor the display mode, which is what lets the tests render
    // with a null display mode.
    void Render(CGameArea*, CDisplayMode*) override { m_log.push_back(m_tag); }
    std::vector<int>& m_log;
    int m_tag;
};

// A container that notes its drawing.
struct NotedContainer : CGameContainer {
    NotedContainer(uint16_t type, std::vector<int>& log, int tag) : m_log(log), m_tag(tag) { m_nContainerType = type; }
    void Render(CGameArea*, CDisplayMode*) override { m_log.push_back(m_tag); }
    std::vector<int>& m_log;
    int m_tag;
};

// A static animation of the given flags that notes its drawing.
struct NotedAnimation : CGameStaticAnimation {
    // Static because it is called for the base class's constructor argument, before the object
    // itself exists.
    static CStaticAnimationRecord Flagged(uint32_t flags) {
        CStaticAnimationRecord r;
        r.SetField(CGameStaticAnimation::kFlagsOffset, 4, flags);
        return r;
    }
    NotedAnimation(uint32_t flags, std::vector<int>& log, int tag)
        : CGameStaticAnimation(nullptr, Flagged(flags)), m_log(log), m_tag(tag) {}
    void Render(CGameArea*, CDisplayMode*) override { m_log.push_back(m_tag); }
    std::vector<int>& m_log;
    int m_tag;
};

class AreaFrame : public ModeThree {
protected:
    void SetUp() override {
        // The base fixture goes first so that the area is built with engine mode 3 already in
        // place.
        ModeThree::SetUp();
        m_area = std::make_unique<CGameArea>();
        // Render skips the layers until this is set, so a test of an area still loading has to
        // clear it again.
        m_area->m_bLoaded = 1;
    }
    void TearDown() override {
        // The area goes before the objects so that its layers never hold the id of a deleted
        // object.
        m_area.reset();
        for (int32_t id : m_ids) {
            // The object is looked up before its id is removed, because the table is the only way
            // left to reach it. The id goes before the delete so that it never leads to freed
            // memory.
            CGameEntity* object = FindObjectById(id);
            GetObjectIdTable().Remove(id);
            delete object;
        }
        ModeThree::TearDown();
    }
    // Takes ownership of the object through its id, which TearDown uses to delete it. A test may
    // therefore empty a layer without leaking what stood in it. Entries go to the tail, so a layer
    // keeps the order of the calls.
    int32_t Place(CGameEntity* object, int layer) {
        int32_t id = -1;
        EXPECT_EQ(GetObjectIdTable().Add(id, object), CObjectIdTable::kDone);
        m_ids.push_back(id);
        m_area->m_lLayer[layer].AddTail(LayerEntry(id));
        return id;
    }
    std::unique_ptr<CGameArea> m_area;
    std::vector<int32_t> m_ids;
};

TEST_F(AreaFrame, ColourFadesTakeTheirFirstFramesPlainThenFade) {
    struct Case {
        int16_t ticks, total;
        int plainFrames;  // frames of the first branch before the fade runs
    };
    for (const Case& c : {Case{30, 30, 1}, Case{10, 30, 0}, Case{5, 0, 5}}) {
        m_area->StartColorFade(c.ticks, c.total, 0x0000FF);
        int plain = 0;
        std::vector<int> log;
        Place(new Noted(ObjectKind::kPlain, log, 1), 3);
        // RenderLayers counts the fade down itself, one step a frame, and the loop relies on that
        // to end.
        while (m_area->m_nFadeTicks > 0) {
            const size_t before = log.size();
            m_area->RenderLayers(nullptr);
            plain += log.size() == before;  // the plain colour draws nothing else
        }
        EXPECT_EQ(plain, c.plainFrames) << c.ticks << "/" << c.total;
        // The log belongs to this pass of the loop. Left in the layer, the object would be drawn
        // in the next case and write to a vector that no longer exists.
        m_area->m_lLayer[3].RemoveAll();
    }
    struct Value {
        int16_t ticks, total;
        uint8_t value;
    };
    // The value is 255 less the share of ticks still left. 28 of 30 gives 255 - 238 = 17. 9 of 30
    // takes off 76.5, cut to 76, which gives 179 and not 178.
    for (const Value& v : {Value{28, 30, 17}, Value{9, 30, 179}, Value{0, 30, 255}, Value{29, 30, 9}})
        EXPECT_EQ(CGameArea::FadeValue(v.ticks, v.total), v.value) << v.ticks;
}

TEST_F(AreaFrame, NothingIsDrawnBeforeTheAreaIsLoadedAndTheOneFrameListEmptiesEachRender) {
    std::vector<int> log;
    Place(new Noted(ObjectKind::kPlain, log, 3), 3);
    const int32_t once = Place(new Noted(ObjectKind::kPlain, log, 9), 2);
    // The object keeps its id but leaves the layer, so from here on it can be drawn only through
    // the one-frame list.
    m_area->m_lLayer[2].RemoveAll();
    m_area->m_bLoaded = 0;
    m_area->m_lOneFrame.AddTail(LayerEntry(once));
    m_area->Render(nullptr);
    // The loaded flag holds back the layers but not the one-frame list: tag 9 is drawn and tag 3
    // is not.
    EXPECT_EQ(log, std::vector<int>{9});
    EXPECT_EQ(m_area->m_lOneFrame.GetCount(), 0);
    m_area->m_bLoaded = 1;
    m_area->Render(nullptr);
    EXPECT_EQ(log, (std::vector<int>{9, 3}));
}

// Layers draw in the order 3, 1, 0, 2. In mode 3 layer 0 is drawn in two passes, each keeping
// placement order: first 11 and 13, then the creature 10 with the waiting animations 12 and 14.
TEST_F(AreaFrame, LayersDrawInTheirOrderWithCreaturesLastOfTheMainLayer) {
    std::vector<int> log;
    Place(new Noted(ObjectKind::kPlain, log, 2), 2);
    Place(new Noted(ObjectKind::kCreature, log, 10), 0);
    // Frozen (0x8) or flagged 0x10000, a static animation waits with the creatures.
    Place(new NotedAnimation(CGameStaticAnimation::kFlagFrozen, log, 12), 0);
    Place(new Noted(ObjectKind::kPlain, log, 11), 0);
    Place(new NotedAnimation(CGameStaticAnimation::kFlagEnabled, log, 13), 0);
    Place(new NotedAnimation(0x10000, log, 14), 0);
    Place(new Noted(ObjectKind::kPlain, log, 1), 1);
    Place(new Noted(ObjectKind::kPlain, log, 3), 3);
    m_area->RenderLayers(nullptr);
    EXPECT_EQ(log, (std::vector<int>{3, 1, 11, 13, 10, 12, 14, 2}));
    // Other engine modes keep the main layer's order.
    log.clear();
    g_nEngineMode = 1;
    m_area->RenderLayers(nullptr);
    EXPECT_EQ(log, (std::vector<int>{3, 1, 10, 12, 11, 13, 14, 2}));
}

TEST_F(AreaFrame, ABackgroundKeepsItsImageForTheSameNameAndHidesFixturesOfTheBackLayer) {
    m_area->SetBackgroundBitmap(CResourceName("BGSTORM"));
    const CBitmapImage* first = m_area->m_pBackground.get();
    ASSERT_NE(first, nullptr);
    m_area->SetBackgroundBitmap(CResourceName("bgstorm"));
    // The names differ only in case and count as the same, so the image must not be loaded again.
    // Equal pointers show that it was kept.
    EXPECT_EQ(m_area->m_pBackground.get(), first);
    m_area->SetBackgroundBitmap(CResourceName("BGCALM"));
    // Not compared with the first pointer, because a new image may be given the memory the old one
    // just left. The stored name shows the change instead.
    EXPECT_NE(m_area->m_pBackground.get(), nullptr);
    EXPECT_EQ(m_area->m_backgroundBitmap, CResourceName("BGCALM"));

    std::vector<int> log;
    Place(new NotedContainer(CGameContainer::kTypePile, log, 40), 1);
    Place(new NotedContainer(1, log, 41), 1);
    Place(new Noted(ObjectKind::kDoor, log, 21), 1);
    Place(new Noted(ObjectKind::kStaticAnimation, log, 30), 1);
    Place(new Noted(ObjectKind::kPlain, log, 1), 1);
    Place(new Noted(ObjectKind::kStaticAnimation, log, 31), 0);
    m_area->RenderLayers(nullptr);
    // With a background set, the pile and the plain object remain, while the other container, the
    // door and the static animations go. Tag 31 shows that static animations of the main layer are
    // hidden too.
    EXPECT_EQ(log, (std::vector<int>{40, 1}));

    m_area->SetBackgroundBitmap(CResourceName());
    // A default name drops the image, and everything hidden is drawn again, so hiding depends on
    // the background and leaves no mark on the objects.
    EXPECT_EQ(m_area->m_pBackground, nullptr);
    log.clear();
    m_area->RenderLayers(nullptr);
    EXPECT_EQ(log, (std::vector<int>{40, 41, 21, 30, 1, 31}));
}

TEST_F(AreaFrame, TheLightningPicksAnObjectOfTheMainLayerAndNothingFromAnEmptyOne) {
    EXPECT_EQ(m_area->StrikeRandomCreature(), -1);
    std::vector<int> log;
    const int32_t creature = Place(new Noted(ObjectKind::kCreature, log, 1), 0);
    EXPECT_EQ(m_area->StrikeRandomCreature(), creature);
    // A door can be picked as well, so the choice is among all objects of the layer and not just
    // its creatures.
    Place(new Noted(ObjectKind::kDoor, log, 2), 0);
    int hits = 0;
    for (int i = 0; i < 200; ++i) hits += m_area->StrikeRandomCreature() == creature;
    // With two equally likely objects about 100 of 200 picks hit the creature. The standard
    // deviation is about 7, so these limits lie some seven deviations out and chance will
    // practically never break them.
    EXPECT_GT(hits, 50);
    EXPECT_LT(hits, 150);
}

// The area passes each step of the clock to its view: 128 gives the full dawn colour, and 64 a
// dusk half-way from night. The display tint at the end equals the lighting colour, as there is no
// weather or fader here.
TEST_F(AreaFrame, TheClocksDayAndNightStepsLightTheView) {
    CVelmora& view = m_area->m_cViewport;
    view.m_nAreaTypeFlags = 0x0400;
    m_area->StartNightAmbientLoop();
    EXPECT_EQ(view.GetLightingColor(false), 0xC86464u);
    m_area->SetDayAmbientFade(128, true);
    EXPECT_EQ(view.GetLightingColor(false), 0xFFC8B4u);
    m_area->SetNightAmbientFade(64, true);
    EXPECT_EQ(view.GetLightingColor(false), 0xC896B1u);
    m_area->StartDayAmbientLoop();
    EXPECT_EQ(view.GetLightingColor(false), 0xFFFFFFu);
    EXPECT_EQ(view.UpdateDisplayTint(), 0xFFFFFFu);
}

// One side of nine pixels is enough, even if the other is one pixel long; eight by eight is still
// a click. A drag up and to the left comes back with its corners in order.
TEST_F(AreaFrame, ASelectionRectangleShowsOnceItIsWiderOrHigherThanEightPixels) {
    CVelmora& view = m_area->m_cViewport;
    view.m_rView = CRectangle{0, 0, 200, 100};
    // The selection is in world pixels, and this origin turns the view's own rectangle into them:
    // 50 + 200 - 1 = 249 is the last column in view.
    view.m_ptDrawnOrigin = CPosition{50, 50};
    struct Case {
        CRectangle selection;
        int kind;
        CRectangle shown;
    };
    const Case cases[] = {
        {{-1, -1, -1, -1}, 0, {}},
        {{100, 100, 108, 108}, 0, {}},
        {{100, 100, 109, 101}, 1, {100, 100, 109, 101}},
        {{100, 100, 101, 109}, 1, {100, 100, 101, 109}},
        {{120, 110, 100, 100}, 1, {100, 100, 120, 110}},
        // The far edges stay inside the view (world 50..249 x 50..149).
        {{100, 100, 400, 300}, 1, {100, 100, 249, 149}},
    };
    for (const Case& c : cases) {
        m_area->m_rSelection = c.selection;
        CRectangle rect;
        CPosition radii;
        EXPECT_EQ(m_area->GetSelectionFeedback(rect, radii), c.kind) << c.selection.right;
        // For kind 0 the rectangle is not checked, so a caller should look at the kind before
        // using it.
        if (c.kind == 1) {
            EXPECT_EQ(rect.left, c.shown.left);
            EXPECT_EQ(rect.top, c.shown.top);
            EXPECT_EQ(rect.right, c.shown.right);
            EXPECT_EQ(rect.bottom, c.shown.bottom);
        }
    }
}

}  // namespace

namespace test {
namespace {

class AreaEdges : public PathMapTest {};

TEST_F(AreaEdges, TravelRunsOnTheEdgesGiveOneArrowEach) {
    // 40 x 26 cells: 640 x 312 pixels, 10 x 5 tiles. The top row's cells 5 to 8 and the right
    // column's rows 22 to 25 are travel cells, the last of them also the bottom row's last cell, so
    // both of those runs are open at their walks' ends; the left column's row 15 is one the walk
    // passes over.
    std::vector<std::string> rows(26, std::string(40, '.'));
    for (int c = 5; c <= 8; ++c) rows[0][size_t(c)] = 'e';
    for (int r = 22; r <= 25; ++r) rows[size_t(r)][39] = 'e';
    rows[15][0] = 'e';
    InstallMap("EDGESR", rows);
    Start();
    CGameArea* area = MapArea(0, "EDGESR");
    CVelmora& view = area->m_cViewport;
    view.m_nTileMapWidth = 10;
    // With the visible tiles covering the whole map, each edge is in reach for the first call.
    view.m_nTileMapHeight = 5;
    view.m_nVisibleColumns = 10;
    view.m_nVisibleRows = 5;
    // Smaller than the area on purpose of the right arrow's check: measured from the view it would
    // stand at 500 - 40 = 460, measured from the area at 600.
    view.m_rView = CRectangle{0, 0, 500, 300};
    std::vector<CPosition> markers;
    view.GetTravelEdgeMarkers(area->m_cSearchMap, markers);
    // An ASSERT, since the lines below index the vector and must not run on a shorter one.
    ASSERT_EQ(markers.size(), 3u);
    // Cells 5 to 8 give cell 7, the middle rounded up, at 16 pixels a cell: x = 112. After the
    // scroll by 32 it is 80.
    EXPECT_EQ(markers[0].x, 7 * 16);
    EXPECT_EQ(markers[0].y, 1);
    // Closed past the walk (cell 40), 40 pixels above the area's bottom.
    EXPECT_EQ(markers[1].x, (39 + 40 + 1) / 2 * 16);
    EXPECT_EQ(markers[1].y, 312 - 40);
    // Closed past the walk (cell 26): at the area's right edge, not the view's.
    EXPECT_EQ(markers[2].x, 640 - 40);
    EXPECT_EQ(markers[2].y, (22 + 26 + 1) / 2 * 12);

    // Scrolled: the top arrow moves with the drawn origin; the top edge is no longer walked from
    // row 1 of the tiles on, and the view no longer reaches the right edge.
    view.m_ptDrawnOrigin = CPosition{32, 0};
    view.m_nVisibleColumns = 5;
    // The vector still holds the three earlier markers. A size of 1 shows that the call starts the
    // list anew.
    view.GetTravelEdgeMarkers(area->m_cSearchMap, markers);
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0].x, 7 * 16 - 32);
    view.m_ptOriginTile = CPosition{0, 1};
    view.GetTravelEdgeMarkers(area->m_cSearchMap, markers);
    EXPECT_TRUE(markers.empty());
}

// In this state the drag gives an ellipse (kind 2) instead of a rectangle. Its 30 pixels down
// count 4/3 as much, which makes them 40, and the height is 3/4 of the width: 50 * 3 / 4 = 37.5,
// cut to 37.
TEST_F(AreaEdges, TheFormationEllipseInGameStateThree) {
    Start();
    CGameArea* area = NewArea(0, "AR0");
    area->m_cViewport.m_rView = CRectangle{0, 0, 400, 400};
    Game().m_nState = 3;
    area->m_rSelection = CRectangle{100, 100, 130, 130};
    area->m_ptDragStart = CPosition{100, 100};
    CRectangle rect;
    CPosition radii;
    EXPECT_EQ(area->GetSelectionFeedback(rect, radii), 2);
    // sqrt(30^2 + 40^2) = 50.
    EXPECT_EQ(radii.x, 50);
    EXPECT_EQ(radii.y, 37);
    Game().m_nState = 1;
    // State 1 gives no feedback at all, although the same selection is far past the eight pixels.
    EXPECT_EQ(area->GetSelectionFeedback(rect, radii), 0);
}

}  // namespace
}  // namespace test
