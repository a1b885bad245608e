// The sample area's keeper walks from the meadow to a point in the hall behind its south wall: the
// frame tick's path service finds the way through the doorway and the area's updates walk it, and
// its footsteps are heard through OpenAL Soft's wave driver, falling off with the distance.
#include <gtest/gtest.h>

#include <AL/al.h>

#include <chrono>
#include <cstdlib>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "resources/catalog_fixture.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "support/wave_capture.h"
#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "effects/opcodes/effect_death.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/sound/sound_mixer.h"
#include "messages/message_router.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource_types.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"
#include "rules/item_instance.h"
#include "world/objects/game_container.h"
#include "world/objects/game_door.h"
#include "world/paths/path_grid.h"
#include "world/paths/path_search.h"
#include "world/paths/sight_map.h"
#include "writers/sample_area.h"

namespace {

// A walker of move scale 9 whose walk sound is the test's own, heard every fourth step.
class CWalkSoundAnimation : public CCreatureAnimation {
public:
    CWalkSoundAnimation() {
        m_nAnimationId = 0x6100;
        m_nCurrentMoveScale = m_nMoveScale = 9;
        m_nPersonalSpace = 3;
    }
    uint8_t GetCurrentMoveScale() override { return m_nCurrentMoveScale; }
    int32_t SetSequence(uint16_t sequence) override { return sequence; }
    void GetWalkSound(CResourceName& name, int32_t) override { name = CResourceName("VMWALK"); }
    int32_t GetSoundFrequency() override { return 4; }
};

constexpr int kToneHz = 600;
constexpr double kToneSeconds = 0.12;
constexpr double kToneLevel = 0.8;
// The keeper stands south of the hall's south doorway (x 576-639 in the wall's rows, y 640-703);
// the target lies inside the hall, behind the wall west of the doorway.
const CPosition kStart{608, 800};
const CPosition kTarget{448, 582};
const CPosition kListener{1200, 800};

class SampleAreaWalk : public test::SampleInstallationTest {
protected:
    void SetUp() override {
        SampleInstallationTest::SetUp();
        m_nOldMode = g_nEngineMode;
        g_nEngineMode = 3;
        GetObjectIdTable().Empty();
        char name[] = "velmora";
        char* argv[] = {name, nullptr};
        m_app = std::make_unique<CVastelHollin>(1, argv);
        // After the application, which seeds the generator from the clock.
        EngineSeed(5);
        m_app->m_pEngineWorld = std::make_unique<CScreenWorld>();
        m_app->m_pGame = std::make_unique<CVelGame>();
    }
    // The area as the game loads it, the visible one; the keeper it places gets the walker.
    void LoadArea() {
        CVelGame& game = *m_app->GetGame();
        CResource* found = dimmFindResource(CResourceName("SAMPLE"), 1010, false);
        ASSERT_TRUE(found != nullptr && found->Demand());
        auto* resource = dynamic_cast<CResourceArea*>(found);
        ASSERT_NE(resource, nullptr);
        m_area = new CGameArea(0);
        game.m_apAreas[0] = m_area;
        game.m_nVisibleArea = 0;
        m_area->m_resName = CResourceName("SAMPLE");
        if (CSoundMixer* mixer = m_app->GetSoundMixer()) mixer->SetActiveOwner(m_area);
        ASSERT_TRUE(m_area->LoadFromResource(std::span<const uint8_t>(resource->m_pData, size_t(resource->m_nSize)), "SAMPLE"));
        m_area->m_bDormant = 0;
        game.m_worldTimer.m_gameTime = 42550;
        game.m_worldTimer.m_bActive = 1;
        // Both hall doors start closed, the east one locked: the south door is opened for the walk.
        const CVariableRecord* door = m_area->m_cObjectNames.Find("SampleSouthDoor");
        ASSERT_NE(door, nullptr);
        m_south = dynamic_cast<CGameDoor*>(FindObjectById(door->m_nValue));
        ASSERT_NE(m_south, nullptr);
        m_south->ApplyState(true, m_south->m_dwFlags | CGameDoor::kFlagOpen, 0, 0);
        const CVariableRecord* keeper = m_area->m_cObjectNames.Find("SampleKeeper");
        ASSERT_NE(keeper, nullptr);
        m_keeper = FindCreatureById(keeper->m_nValue);
        ASSERT_NE(m_keeper, nullptr);
        ASSERT_EQ(m_keeper->m_pos.x, kStart.x);
        ASSERT_EQ(m_keeper->m_pos.y, kStart.y);
        m_keeper->m_animation.m_pAnimation = std::make_unique<CWalkSoundAnimation>();
        // As the walker it goes only where the clicks send it: its own script, which speaks up
        // when the party's first member (now itself) is near, would interrupt the walks.
        m_keeper->SetScript(CGameSprite::kScriptOverride, nullptr);
        // The keeper joins the party, whose members carry sight circles: taken out and put back
        // where it stood, it is placed as a viewer. Party members search only ground the party
        // has explored, and the hall lies partly in the unexplored north: it has been there.
        game.m_aPortraitIds[0] = game.m_aPartyIds[0] = m_keeper->m_id;
        game.m_nCharacterCount = 1;
        m_keeper->m_objectSpecifier.m_EA = 2;
        m_keeper->m_bGlobal = 1;
        m_keeper->RemoveFromArea();
        ASSERT_TRUE(m_keeper->AddToArea(m_area, kStart, 0, 0));
        ASSERT_TRUE(m_area->m_cSightMap.IsViewer(m_keeper->m_id));
        m_area->m_cSightMap.ExploreAll();
    }
    void TearDown() override {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        m_app.reset();
        GetObjectIdTable().Empty();
        g_nEngineMode = m_nOldMode;
        SampleInstallationTest::TearDown();
    }
    // One frame as the main loop runs it for the world: the path service, the messages, the area.
    void Frame() {
        ++m_app->m_nFrameCounter;
        RunPathSearchRequests();
        m_app->GetMessageRouter().ProcessMessages();
        m_area->AIUpdate();
        ++m_app->GetGame()->m_worldTimer.m_gameTime;
    }
    // Checks the keeper's standing at one tick: ground its walking table allows, its footprint on
    // the search map, its sight circle in its 32-pixel block.
    void CheckStanding(int tick) {
        CGameSprite& c = *m_keeper;
        const CPosition cell = CPathGrid::CellOfPoint(c.m_pos);
        int16_t used = 0;
        ASSERT_NE(m_area->m_cSearchMap.GetCellCost(cell, c.m_walkTerrain, used, false), CPathGrid::kImpassable)
            << "tick " << tick << " at " << c.m_pos.x << "," << c.m_pos.y;
        ASSERT_EQ(m_area->m_cSearchMap.GetCellCost(cell, CPathGrid::kWalkTable, used, false) == CPathGrid::kImpassable, false)
            << "tick " << tick;
        ASSERT_TRUE(c.m_bFootprintSet) << "tick " << tick;
        ASSERT_NE(*m_area->m_cSearchMap.GetFlags(cell) & CPathGrid::kFootprints, 0) << "tick " << tick;
        ASSERT_TRUE(m_area->m_cSightMap.IsViewer(c.m_id));
        ASSERT_EQ(c.m_viewerPos[0] / 32, c.m_pos.x / 32) << "tick " << tick;
        ASSERT_EQ(c.m_viewerPos[1] / 32, c.m_pos.y / 32) << "tick " << tick;
    }
    CVelGame& Game() { return *m_app->GetGame(); }
    bool Walking() const { return m_keeper->HasPath() || m_keeper->m_pPathRequest != nullptr; }

    std::unique_ptr<CVastelHollin> m_app;
    CGameArea* m_area = nullptr;
    CGameSprite* m_keeper = nullptr;
    CGameDoor* m_south = nullptr;
    int m_nOldMode = 3;
};

TEST_F(SampleAreaWalk, TheKeeperWalksThroughTheDoorwayToAPointBehindTheHallsWall) {
    ASSERT_NO_FATAL_FAILURE(LoadArea());
    CGameSprite& c = *m_keeper;
    // No straight way: the hall's south wall stands between.
    ASSERT_FALSE(m_area->HasLineOfSight(kStart, kTarget, c.m_walkTerrain, 0));
    c.MoveAlongPath(kTarget, false);
    bool walked = false, inHall = false;
    int tick = 0;
    for (; tick < 1500; ++tick) {
        Frame();
        ASSERT_NO_FATAL_FAILURE(CheckStanding(tick));
        walked = walked || c.HasPath();
        // Through the hall's walls only by the open south doorway.
        ASSERT_NE(SampleArea::TileAt(c.m_pos.x / 64, c.m_pos.y / 64), SampleArea::kWall)
            << "in the wall at " << c.m_pos.x << "," << c.m_pos.y << ", tick " << tick;
        inHall = inHall || (c.m_pos.x > 256 && c.m_pos.x < 960 && c.m_pos.y > 192 && c.m_pos.y < 640);
        if (walked && !Walking()) break;
    }
    ASSERT_TRUE(walked);
    ASSERT_LT(tick, 1500) << "still walking at " << c.m_pos.x << "," << c.m_pos.y;
    EXPECT_FALSE(c.m_bPathFailed);
    EXPECT_TRUE(inHall);
    // No screen was active: no sight change was marked for the world screen.
    EXPECT_EQ(m_app->GetEngineWorld()->m_nPartySightChanged, 0);
    const CPosition end = CPathGrid::CellOfPoint(c.m_pos), want = CPathGrid::CellOfPoint(kTarget);
    EXPECT_EQ(end.x, want.x);
    EXPECT_EQ(end.y, want.y);
    // It stays there with its footprint and circle.
    for (int i = 0; i < 10; ++i) {
        Frame();
        ASSERT_NO_FATAL_FAILURE(CheckStanding(tick + i));
    }
    EXPECT_EQ(CPathGrid::CellOfPoint(c.m_pos).x, end.x);
}

// The open south door closes at a click in the middle of its leaf as the tiles draw it: the hover
// there finds the door, beside the leaf it does not, and the click sends the keeper to the door's
// near side, from where it closes it.
TEST_F(SampleAreaWalk, AClickInTheMiddleOfTheDrawnOpenLeafClosesTheSouthDoor) {
    using namespace SampleArea;
    ASSERT_NO_FATAL_FAILURE(LoadArea());
    ASSERT_TRUE(m_south->IsOpen());
    ASSERT_TRUE(Game().SelectCharacter(m_keeper->m_id, false));
    CVelmora& view = m_area->m_cViewport;
    view.m_rScreen = view.m_rView = CRectangle{0, 0, 1024, 768};
    view.m_ptViewPosition = CPosition{256, 256};
    Frame();  // the area's object lists take in what the loader placed
    const CPosition middle{(kSouthLeafLeft + kSouthLeafRight) / 2, (kSouthLeafTop + kSouthLeafBottom) / 2};
    struct Case {
        CPosition world;
        bool door;
    };
    const Case cases[] = {
        {middle, true},
        {{kSouthLeafLeft + 1, kSouthLeafTop + 1}, true},
        {{kSouthLeafRight - 1, kSouthLeafBottom - 1}, true},
        {{kSouthLeafRight + 3, middle.y}, false},     // the floor beside it
        {{middle.x, kSouthLeafBottom + 16}, false},   // the open doorway
    };
    for (const Case& c : cases) {
        const bool found = m_area->HoverAtPoint(c.world);
        EXPECT_EQ(found && m_area->m_iHoverObject == m_south->m_id, c.door) << c.world.x << "," << c.world.y;
    }

    // The pointer rests on the leaf's middle, the button goes down and up there.
    ASSERT_TRUE(m_area->HoverAtPoint(middle));
    const CPosition screen = view.WorldToScreen(middle);
    m_app->m_ptPointer = screen;
    m_area->OnSelectPress(screen);
    m_area->OnSelectRelease(screen);
    int tick = 0;
    for (; tick < 1500 && m_south->IsOpen(); ++tick) Frame();
    EXPECT_FALSE(m_south->IsOpen()) << "the keeper stands at " << m_keeper->m_pos.x << "," << m_keeper->m_pos.y;
    EXPECT_LE(std::abs(m_keeper->m_pos.x - kAccessOutsideX) + std::abs(m_keeper->m_pos.y - kAccessOutsideY), 40)
        << m_keeper->m_pos.x << "," << m_keeper->m_pos.y;
}

// The footsteps of the same walk through the wave driver. Each step's sound is let play out
// before the walk goes on, so the file holds one burst per step whatever the machine's load.
class SampleAreaFootsteps : public SampleAreaWalk {
protected:
    void SetUp() override {
        m_wave = std::make_unique<test::WaveCapture>(m_output);
        SampleAreaWalk::SetUp();
        CSoundMixer& mixer = *m_app->GetSoundMixer();
        mixer.Init(12, 21);
        ASSERT_TRUE(mixer.IsEnabled()) << "the wave device did not open";
        for (int channel = 0; channel <= 20; ++channel) mixer.SetChannelVolume(channel, 100);
        // The walk sound, made by sox, in the user folder's override.
        const std::string sound = m_home + "/override/VMWALK.wav";
        ASSERT_TRUE(test::WriteFile(sound, ""));
        std::ostringstream command;
        command << "sox -n -r 22050 -c 1 -b 16 " << test::Quote(sound) << " synth " << kToneSeconds << " sine " << kToneHz
                << " vol " << kToneLevel << " 2>&1";
        test::RunOutput(command.str());
        ASSERT_GT(test::ReadFile(sound).size(), 1000u);
        dimmInit();
    }

    test::TempDir m_output;
    std::unique_ptr<test::WaveCapture> m_wave;
};

bool SourcePlaying(unsigned source) {
    if (source == 0) return false;
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

TEST_F(SampleAreaFootsteps, AlternateTheirTwoChannelsAndFallOffWithTheDistanceToTheListener) {
    ASSERT_NO_FATAL_FAILURE(LoadArea());
    CGameSprite& c = *m_keeper;
    CSoundMixer& mixer = *m_app->GetSoundMixer();
    // The listener stands east of the walk. Without environmental audio and with the mixer's own
    // fall-off widened beyond the walk, the footsteps' distance rule alone sets the level.
    Game().m_options.m_bEnvironmentalAudio = 0;
    // The area's placed sounds (the hall's hum, the glade's birds) keep still: only steps are heard.
    Game().m_options.m_bLowMemSounds2 = 1;
    mixer.SetListenerPosition(kListener.x, kListener.y, 0);
    c.m_sndEffects[0].SetRange(8000);
    c.m_sndEffects[1].SetRange(8000);
    c.MoveAlongPath(kTarget, false);

    struct SStep {
        int channel;
        int volume;
    };
    std::vector<SStep> steps;
    bool walked = false;
    int32_t lastTicks = c.m_nWalkSoundTicks;
    for (int tick = 0; tick < 1500; ++tick) {
        Frame();
        walked = walked || c.HasPath();
        if (c.m_nWalkSoundTicks != lastTicks && (lastTicks % 4) == 0) {
            // A step was heard: on the channel just taken, the other one silent.
            const int channel = c.m_nWalkChannel;
            CSoundSample& now = c.m_sndEffects[channel];
            ASSERT_TRUE(SourcePlaying(now.GetSource())) << "step " << steps.size();
            EXPECT_FALSE(SourcePlaying(c.m_sndEffects[channel ^ 1].GetSource())) << "step " << steps.size();
            // Played where the creature stood at its step.
            int x = 0, y = 0, z = 0;
            now.GetPosition(x, y, z);
            EXPECT_LE(std::abs(x - c.m_pos.x) + std::abs(y - c.m_pos.y), 2 * 9);
            const int64_t dx = x - kListener.x, dy = y - kListener.y;
            const int volume = int(std::max<int64_t>(0, 99 - (dy * dy / 144 + dx * dx / 256) * 99 / 6400));
            EXPECT_EQ(now.GetPlayVolume(), volume) << "step " << steps.size();
            steps.push_back(SStep{channel, volume});
            // Let it play out, then a gap of silence.
            for (int wait = 0; wait < 20000 && SourcePlaying(now.GetSource()); ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
        lastTicks = c.m_nWalkSoundTicks;
        if (walked && !Walking()) break;
    }
    ASSERT_GE(steps.size(), 8u);
    for (size_t i = 1; i < steps.size(); ++i) EXPECT_NE(steps[i].channel, steps[i - 1].channel) << "step " << i;
    // The walk takes the keeper well away from the listener: the last steps are quieter.
    EXPECT_LT(steps.back().volume, steps.front().volume - 12);

    m_app->GetSoundMixer()->Close();
    // One burst per step in the file, each at the tone's level scaled by its volume.
    const double window = 0.01;
    const std::vector<double> envelope = test::SoxEnvelope(m_wave->Path(), window);
    std::vector<std::pair<size_t, size_t>> bursts;
    const double threshold = 0.02;
    for (size_t i = 0; i < envelope.size(); ++i) {
        if (envelope[i] <= threshold) continue;
        size_t end = i;
        while (end + 1 < envelope.size() && envelope[end + 1] > threshold) ++end;
        bursts.emplace_back(i, end);
        i = end;
    }
    ASSERT_EQ(bursts.size(), steps.size());
    std::vector<double> levels;
    for (size_t i = 0; i < bursts.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "step " << i);
        // The burst's middle, clear of its edges.
        const double start = double(bursts[i].first + 2) * window;
        const double length = double(bursts[i].second - bursts[i].first - 3) * window;
        ASSERT_GT(length, 0.03);
        const test::SSoxStat stat = test::SoxStat(m_wave->Path(), start, length, 1);
        ASSERT_TRUE(stat.ok);
        levels.push_back(stat.rms);
        EXPECT_NEAR(stat.frequency, kToneHz, 60);
    }
    // Against the first step, each level follows its volume (the device's panning cancels out).
    for (size_t i = 1; i < levels.size(); ++i)
        EXPECT_NEAR(levels[i] / levels[0], double(steps[i].volume) / steps[0].volume, 0.05) << "step " << i;
}

}  // namespace

namespace {

// The marsh gnawer on the meadow north of the hall fights by its own script: a party member that
// comes into its sight is attacked and bitten; one south of the hall is not: the hall stands
// between.
TEST_F(SampleAreaWalk, TheGnawerAttacksAndBitesAPartyMemberItSees) {
    ASSERT_NO_FATAL_FAILURE(LoadArea());
    const CVariableRecord* named = m_area->m_cObjectNames.Find("MarshGnawer");
    ASSERT_NE(named, nullptr);
    CGameSprite* gnawer = FindCreatureById(named->m_nValue);
    ASSERT_NE(gnawer, nullptr);
    EXPECT_EQ(gnawer->m_pos.x, SampleArea::kGnawerX);
    EXPECT_EQ(gnawer->m_pos.y, SampleArea::kGnawerY);
    Frame();
    // From south of the hall, nothing: the hall stands between.
    for (int tick = 0; tick < 120; ++tick) Frame();
    EXPECT_NE(gnawer->GetCurrentAction().m_actionID, 3) << "the gnawer attacks what it cannot see";

    // The member on the meadow a few cells east of it.
    m_keeper->RemoveFromArea();
    ASSERT_TRUE(m_keeper->AddToArea(m_area, CPosition{SampleArea::kGnawerX + 96, SampleArea::kGnawerY + 24}, 0, 0));
    int attacked = 0;
    for (int tick = 1; tick <= 600 && attacked == 0; ++tick) {
        Frame();
        if (gnawer->GetCurrentAction().m_actionID == 3) attacked = tick;
    }
    EXPECT_GT(attacked, 0) << "the gnawer never attacked; its action is " << gnawer->GetCurrentAction().m_actionID;
    EXPECT_EQ(gnawer->m_targetId, m_keeper->m_id) << "it attacks the member it sees";
    const int16_t before = m_keeper->GetStoredHitPoints();
    // It needs 16 on its die against the member's armour: a quarter of its bites land, so it is
    // given forty rounds.
    int bitten = 0;
    for (int tick = 1; tick <= 4000 && bitten == 0; ++tick) {
        Frame();
        if (m_keeper->GetStoredHitPoints() < before) bitten = tick;
    }
    EXPECT_GT(bitten, 0) << "the member was never bitten";
}

}  // namespace

namespace {

// The gnawer dies where it stands and leaves its droppable belongings on the ground: its draught
// and its gold, both items of the installation; the bite it fought with stays on it.
TEST_F(SampleAreaWalk, TheGnawerDiesLeavingItsDraughtAndGoldOnTheGround) {
    ASSERT_NO_FATAL_FAILURE(LoadArea());
    const CVariableRecord* named = m_area->m_cObjectNames.Find("MarshGnawer");
    ASSERT_NE(named, nullptr);
    CGameSprite* gnawer = FindCreatureById(named->m_nValue);
    ASSERT_NE(gnawer, nullptr);
    // The party member selected, as a player's is: a pile answers to the point only then.
    ASSERT_TRUE(Game().SelectCharacter(m_keeper->m_id, false));
    Frame();
    CEffectDeath death;
    death.ApplyEffect(gnawer);
    for (int tick = 0; tick < 10; ++tick) Frame();
    EXPECT_TRUE(gnawer->IsDead());
    const int32_t pileId = m_area->GetContainerAt(gnawer->m_pos);
    ASSERT_NE(pileId, -1) << "no pile where the gnawer fell";
    auto* pile = dynamic_cast<CGameContainer*>(FindObjectById(pileId));
    ASSERT_NE(pile, nullptr);
    std::map<std::string, int> held;
    for (const std::unique_ptr<CItemInstance>& item : pile->m_items) {
        ASSERT_NE(item, nullptr);
        const std::string name(item->GetResRef().GetText().c_str());
        held[name] += std::max<int>(1, item->GetUsageCount(0));
        EXPECT_NE(dimmFindResource(item->GetResRef(), 1005, false), nullptr) << name << " has no item file";
    }
    EXPECT_EQ(held, (std::map<std::string, int>{{"MISC07", 12}, {"TONIC01", 1}}));
    EXPECT_EQ(gnawer->m_storedStats.m_nGold, 0u);
}

}  // namespace
