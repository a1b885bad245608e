// The area's per-frame update: what a standing clock stops, the stray repair, the battle, day and
// night songs on the real mixer, the touch hover's grace, and the queries the update leans on.
#include <gtest/gtest.h>

#include <cstring>

#include <memory>
#include <string>
#include <vector>

#include "world/area_fixture.h"
#include "world/area_layers_fixture.h"
#include "media/sound/sound_mixer.h"
#include "core/types/text_string_list.h"
#include "support/loopback_device.h"
#include "support/wave_capture.h"
#include "screens/world/screen_world.h"
#include "world/objects/scenery/game_ambient_sound.h"
#include "world/objects/overhead_text.h"
#include "writers/sound_writer.h"
#include "writers/image_writers.h"

namespace {

// Counts its updates; a plain object updates only while the clock runs.
class CCountingObject : public CGameEntity {
public:
    // An entity built this way is skipped while the clock stands, unlike the creature below, which
    // is why the two are counted side by side.
    CCountingObject() : CGameEntity(ObjectKind::kAmbientSound) {}
    // The base update is not called, so counting is the only thing an update of this object does.
    void AIUpdate() override { ++m_nUpdates; }
    int m_nUpdates = 0;
};

// A creature whose heartbeat is only counted.
class CCountingCreature : public CGameSprite {
public:
    void AIUpdate() override { ++m_nUpdates; }
    int m_nUpdates = 0;
};

// An area script runner that counts its script passes.
class CCountingRunner : public CGameScriptedObject {
public:
    // The kind marks it as an area's script runner; the test still has to store its id in
    // m_iAreaScript before the area uses it.
    CCountingRunner() : CGameScriptedObject(ObjectKind::kAreaScriptRunner) {}
    void ProcessScripts(bool) override { ++m_nPasses; }
    // Goes straight to the CGameEntity version, so leaving the area does no more than it does for
    // a plain entity.
    void RemoveFromArea() override { CGameEntity::RemoveFromArea(); }
    int m_nPasses = 0;
};

// Puts counting objects into the fixture's area and drives that area one frame at a time. The
// tests set the clock and the masks themselves, so each count can be traced to a known number of
// Frame calls.
class AreaUpdateTest : public test::AreaLayersTest {
protected:
    void SetUp() override {
        AreaLayersTest::SetUp();
        // A game of this mode starts its areas dormant; the visible one is awake.
        m_area->m_bDormant = 0;
    }
    template <class T>
    T& Add(std::unique_ptr<T> made, int x, int y, uint8_t layer) {
        // The unique_ptr gives up ownership here and a raw pointer goes into the id table, so
        // nothing in this helper deletes the object. The returned reference is good only while the
        // object lives.
        T* object = made.release();
        int32_t id = -1;
        // The table fills in the id, and the area's layer lists hold ids rather than pointers, so
        // the object is registered before it enters the area. EXPECT is used because gtest's
        // ASSERT macros cannot return from a function that yields a value.
        EXPECT_EQ(GetObjectIdTable().Add(id, object), CObjectIdTable::kDone);
        EXPECT_TRUE(object->AddToArea(m_area, CPosition{x, y}, 0, layer));
        return *object;
    }
    // Moves the application's frame counter on by one before the area updates, so four calls run
    // under four different counter values, as four real frames would.
    void Frame() {
        ++m_app->m_nFrameCounter;
        m_area->AIUpdate();
    }
};

TEST_F(AreaUpdateTest, AStandingClockStopsEveryUpdateButTheCreaturesWhileTextsAndScriptGoOn) {
    CCountingObject& plain = Add(std::make_unique<CCountingObject>(), 10, 10, 0);
    CCountingCreature& creature = Add(std::make_unique<CCountingCreature>(), 20, 20, 0);
    CCountingRunner& runner = Add(std::make_unique<CCountingRunner>(), 0, 0, 1);
    // With a mask of 0 the creature is due on each frame, which the count of 4 updates in 4 frames
    // relies on. Another mask could make a missing update look like an effect of the clock.
    plain.m_updateMask = creature.m_updateMask = 0;
    m_area->m_iAreaScript = runner.m_id;
    // The list holds the raw pointer. An expiry of 0 has already been reached, so the first update
    // that looks at the texts takes this one out.
    auto* text = new COverheadText(CTextString("over"), 20, 0, -1, 0xFFFFFF, 0, 1);
    text->SetExpiry(0);
    m_area->m_lOverheadTexts.AddTail(text);
    Game().m_worldTimer.m_bActive = 0;

    // Four frames under a standing clock: the plain object gets 0 updates, the creature 4, and the
    // runner 2 because it is passed over on alternate frames.
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_EQ(plain.m_nUpdates, 0);
    EXPECT_EQ(creature.m_nUpdates, 4);
    EXPECT_EQ(runner.m_nPasses, 2) << "the area script runs on every second frame";
    EXPECT_TRUE(m_area->m_lOverheadTexts.IsEmpty()) << "the expired text went, clock or not";

    Game().m_worldTimer.m_bActive = 1;
    // The same objects go on counting from before, so one frame with the clock running takes the
    // plain object from 0 to 1 and the creature from 4 to 5.
    Frame();
    EXPECT_EQ(plain.m_nUpdates, 1);
    EXPECT_EQ(creature.m_nUpdates, 5);
}

TEST_F(AreaUpdateTest, AStrayInTheFrontListIsTakenOffWithoutASecondUpdate) {
    CCountingCreature& creature = Add(std::make_unique<CCountingCreature>(), 20, 20, 0);
    creature.m_updateMask = 0;
    // Settles the creature in the list of its own layer, 0, before the extra entry is made. The
    // coming frame then meets the same id in two lists.
    m_area->UpdateObjectLists();
    // This entry is the stray: the list of layer 2 names a creature that layer 0 lists already.
    // Updating per entry would count 2 here instead of 1.
    m_area->m_lLayer[2].AddTail(LayerEntry(creature.m_id));
    Frame();
    EXPECT_EQ(creature.m_nUpdates, 1);
    EXPECT_EQ(m_area->m_lLayer[2].Find(LayerEntry(creature.m_id)), nullptr);
    // The creature's own node must still be the one in layer 0. If taking off the stray had
    // cleared or replaced it, a later removal through that node would miss the real entry.
    EXPECT_EQ(creature.GetListNode(), m_area->m_lLayer[0].Find(LayerEntry(creature.m_id)));
    EXPECT_EQ(Ids(0), IdsOf({&creature}));
}

// The counterpart of the stray test: an entry is a stray only if the object's own layer lists it
// too. An object whose layer number and list disagree has just this one entry, and dropping it
// would stop its updates for good.
TEST_F(AreaUpdateTest, AFrontEntryItsLayerDoesNotListStillUpdates) {
    CCountingObject& plain = Add(std::make_unique<CCountingObject>(), 10, 10, 2);
    plain.m_updateMask = 0;
    Game().m_worldTimer.m_bActive = 1;
    Frame();
    EXPECT_EQ(plain.m_nUpdates, 1);
    // Its layer says 0, but its own area does not list it there: no stray, updated here.
    plain.m_nDrawLayer = 0;
    Frame();
    EXPECT_EQ(plain.m_nUpdates, 2);
    EXPECT_NE(m_area->m_lLayer[2].Find(LayerEntry(plain.m_id)), nullptr);
}

// While the highlight is on and the pointer lies in the view, each update lights the objects
// whose place is in the view and holds the highlight for three frames; the cursor hold and a
// pointer outside the view leave it alone.
TEST_F(AreaUpdateTest, TheHighlightHoldLightsTheObjectsInTheView) {
    // The two differ in x alone as far as the view is concerned: 100 lies inside a view 640 wide,
    // 900 lies to the right of it. They also sit in different layers.
    CCountingObject& near = Add(std::make_unique<CCountingObject>(), 100, 100, 1);
    CCountingObject& far = Add(std::make_unique<CCountingObject>(), 900, 100, 0);
    // Makes this area the visible one, slot 0, so that the game's highlight query looks at the
    // objects added here.
    Game().m_nVisibleArea = 0;
    Game().m_apAreas[0] = m_area;
    m_area->m_cViewport.m_rView = CRectangle{0, 0, 640, 480};
    m_area->m_ptCursor = CPosition{320, 240};
    CScreenWorld& world = *m_app->GetEngineWorld();
    world.SetHighlightEnabled(true);
    Frame();
    EXPECT_EQ(world.m_nHighlightCountdown, 3);
    EXPECT_TRUE(Game().IsHighlightedInView(near.m_id));
    EXPECT_FALSE(Game().IsHighlightedInView(far.m_id));

    // Set back by hand so that a renewed hold would show as 3. Without this, a value left over
    // from the first frame could not be told from a new one.
    world.m_nHighlightCountdown = 0;
    Game().m_bCursorHold = 1;
    Frame();
    EXPECT_EQ(world.m_nHighlightCountdown, 0);
    Game().m_bCursorHold = 0;
    // An x of 700 is past the view's right edge at 640 while y stays inside, so one coordinate is
    // enough to put the pointer outside.
    m_area->m_ptCursor = CPosition{700, 240};
    Frame();
    EXPECT_EQ(world.m_nHighlightCountdown, 0);
    world.SetHighlightEnabled(false);
}

// The age is the unsigned difference now - stamp, and the limit is 333 ms: 1333 - 1000 is kept,
// 1334 - 1000 is not. Across the wrap, 0x10 - 0xFFFFFF00 is 0x110, or 272, and is kept; 0x200
// gives 0x300, or 768, and is dropped. A plain comparison of the two ticks would fail there.
TEST_F(AreaUpdateTest, ATouchHoverLivesAThirdOfASecondAcrossTheTickWrap) {
    m_app->m_bTouchUI = 1;
    const struct {
        uint32_t stamp, now;
        bool kept;
    } cases[] = {{1000, 1200, true}, {1000, 1333, true}, {1000, 1334, false}, {0xFFFFFF00u, 0x10, true},
                 {0xFFFFFF00u, 0x200, false}};
    for (const auto& k : cases) {
        m_area->m_iHoverObject = 5;
        m_area->m_nHoverStamp = k.stamp;
        m_area->ReleaseHover(true, k.now);
        EXPECT_EQ(m_area->m_iHoverObject == 5, k.kept) << k.stamp << " " << k.now;
    }
    // Without the touch interface there is no grace: a hover one millisecond old is released, and
    // its stamp goes back to 0 with it.
    m_app->m_bTouchUI = 0;
    m_area->m_iHoverObject = 5;
    m_area->m_nHoverStamp = 1000;
    m_area->ReleaseHover(true, 1001);
    EXPECT_EQ(m_area->m_iHoverObject, -1);
    EXPECT_EQ(m_area->m_nHoverStamp, 0u);
}

TEST_F(AreaUpdateTest, SongNumbersComeFromTheAreaTheClockAndTheMasterArea) {
    // Stores a song number in the raw block as four bytes, lowest first, at four times its kind.
    // The cast to unsigned makes -1 four bytes of 0xFF.
    const auto put = [](CGameArea& area, int kind, int32_t song) {
        for (int b = 0; b < 4; ++b) area.m_songs[kind * 4 + b] = uint8_t(uint32_t(song) >> (8 * b));
    };
    // Kind 2 holds -2, which is returned only at 96000, in the dusk; at 60000 the same kind gives
    // the day song 1 and at 100000 the night song 2. Kind 256 has no slot and follows the clock:
    // at 96000 it still gives the day song, at 28000 still the night song.
    put(*m_area, 0, 1);
    put(*m_area, 1, 2);
    put(*m_area, 2, -2);
    put(*m_area, 4, -1);
    put(*m_area, 5, 0);
    // The master area fills in for a slot holding -1, so kind 4 gives its 7. Its 9 in slot 0 must
    // not appear, because the area has a day song of its own.
    CGameArea* master = MakeArea(1, "MASTER");
    put(*master, 4, 7);
    put(*master, 0, 9);
    Game().m_masterArea = CResourceName("MASTER");
    const struct {
        uint32_t time;
        int32_t kind, song;
    } cases[] = {{60000, 0, 1},  {60000, 1, 2},   {60000, 2, 1},    {100000, 2, 2}, {96000, 2, -2},
                 {60000, 4, 7},  {60000, 5, -1},  {60000, 11, 34},  {60000, 10, -1}, {60000, 300, -1},
                 {60000, 256, 1}, {96000, 256, 1}, {100000, 256, 2}, {28000, 256, 2}};
    for (const auto& k : cases) {
        Game().m_worldTimer.m_gameTime = k.time;
        EXPECT_EQ(m_area->GetSongNumber(k.kind), k.song) << k.time << " " << k.kind;
    }
}

// With 10 left the timer is filled up to 150; with 100 left it stays at 100. Repeated calls during
// one battle therefore do not keep pushing its end away.
TEST_F(AreaUpdateTest, PlayingTheBattleSongTwiceWithinTheTimerStartsTheTimerOnce) {
    m_area->m_nBattleTimer = 10;
    m_area->PlaySong(3, 3, 1);
    EXPECT_EQ(m_area->m_nBattleTimer, 150);
    m_area->m_nBattleTimer = 100;
    m_area->PlaySong(3, 3, 1);
    EXPECT_EQ(m_area->m_nBattleTimer, 100);
    EXPECT_EQ(m_area->m_nSongType, 3);
}

// ---- the songs on the real mixer ----

// The application's mixer over OpenAL Soft's loopback device, with four songs of one short
// segment each, and the area's day, night and battle songs 1, 2 and 3.
class AreaMusicTest : public AreaUpdateTest {
protected:
    void SetUp() override {
        AreaUpdateTest::SetUp();
        CTextStringList names;
        // The names become songs 0 to 3 in this order. Songs 1, 2 and 3 go to the area's slots
        // below, and song 0 is left over as one the area does not own.
        ASSERT_TRUE(InstallOneSegmentSongs({"sa", "sb", "sc", "sd"}, names));
        // Has to come before Init, which opens the device; opened earlier, the mixer would not be
        // playing into the loopback.
        m_device.ServeTheMixer();
        m_mixer = m_app->GetSoundMixer();
        m_mixer->Init(12, 21);
        ASSERT_TRUE(m_mixer->IsMusicReady()) << "the loopback device did not open";
        m_mixer->SetMusicVolume(100);
        ASSERT_TRUE(m_mixer->LoadSongList(4, &names));
        for (int kind = 0; kind < 4; ++kind) {
            // Kinds 0 and 1 get songs 1 and 2, kind 2 gets -1, and kind 3, the battle, gets song
            // 3.
            const int32_t song = kind == 2 ? -1 : kind == 3 ? 3 : kind + 1;
            for (int b = 0; b < 4; ++b) m_area->m_songs[kind * 4 + b] = uint8_t(uint32_t(song) >> (8 * b));
        }
        Game().m_worldTimer.m_bActive = 1;
    }
    void TearDown() override {
        // The mixer is closed while its device still exists; only then is the device let go. The
        // base, which the mixer came from, is torn down last.
        m_mixer->Close();
        m_device.Forget();
        test::LoopbackDevice::StopServingTheMixer();
        AreaUpdateTest::TearDown();
    }
    // The day song playing, its cycle begun.
    void PlayDay(uint32_t time) {
        Game().m_worldTimer.m_gameTime = time;
        // The cycle flag, no delay and type 0 describe an area whose day song is already under
        // way, so the next frame has nothing to start. The song itself is started on the mixer
        // directly, as number 1.
        m_area->m_bSongCycleStarted = 1;
        m_area->m_nSongDelay = 0;
        m_area->m_nSongType = 0;
        ASSERT_TRUE(m_mixer->StartSong(1, 1, true));
    }

    test::LoopbackDevice m_device;
    CSoundMixer* m_mixer = nullptr;
};

TEST_F(AreaMusicTest, ABattleStartsItsSongOnceAndHandsBackToTheDaySongWithTheLongFade) {
    PlayDay(60000);
    Game().m_nBattleValue = 1;
    Frame();
    EXPECT_EQ(m_area->m_nSongType, 3);
    EXPECT_EQ(m_mixer->GetCurrentSong(), 3);
    EXPECT_EQ(m_mixer->GetLastTransition(), 3);
    // While the battle lasts the timer stays up and the song is not started again.
    for (int i = 0; i < 400; ++i) {
        Frame();
        ASSERT_GE(m_area->m_nBattleTimer, 30);
        ASSERT_LE(m_area->m_nBattleTimer, 150);
    }
    EXPECT_EQ(m_mixer->GetCurrentSong(), 3);
    EXPECT_EQ(m_mixer->GetLastTransition(), 3);
    // The battle over, the timer runs out and the song of the time of day returns.
    Game().m_nBattleValue = 0;
    int frames = 0;
    // The timer holds at most 150 when the battle ends, so 200 frames are enough, and the limit
    // keeps a song that never returns from hanging the test.
    while (m_area->m_nSongType == 3 && frames < 200) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(m_area->m_nBattleTimer, 0);
    // The area is left with type 256, the one that follows the clock, rather than 0. At this time
    // of day it resolves to song 1.
    EXPECT_EQ(m_area->m_nSongType, 256);
    EXPECT_EQ(m_mixer->GetCurrentSong(), 1);
    EXPECT_EQ(m_mixer->GetLastTransition(), 4);
}

TEST_F(AreaMusicTest, NightFallsAtNinetyNineThousandAfterSixHundredUpdatesOfSilence) {
    PlayDay(98999);
    Game().m_worldTimer.m_bActive = 0;  // the time is set by hand
    Frame();
    EXPECT_EQ(m_mixer->GetCurrentSong(), 1) << "dusk keeps the day song";
    Game().m_worldTimer.m_gameTime = 99000;
    Frame();
    EXPECT_EQ(m_mixer->GetCurrentSong(), -1);
    EXPECT_EQ(m_mixer->GetLastTransition(), 6);
    EXPECT_EQ(m_area->m_nSongDelay, 600);
    EXPECT_EQ(m_area->m_nSongType, 1);
    // The frame that stopped the day song set the delay to 600. After 599 more there is still
    // silence, and the next one, the 600th, starts song 2. The countdown runs although the clock
    // is halted.
    for (int i = 0; i < 599; ++i) Frame();
    EXPECT_EQ(m_mixer->GetCurrentSong(), -1);
    Frame();
    EXPECT_EQ(m_mixer->GetCurrentSong(), 2);
    EXPECT_EQ(m_mixer->GetLastTransition(), 3);
}

// ---- activation: the music that fits the time, and the ambient loops ----

class AreaActivationTest : public AreaMusicTest {
protected:
    void SetUp() override {
        AreaMusicTest::SetUp();
        // At 22050 samples a second this is 0.2 s of one constant value, so the measured level
        // follows the loop's volume and not the part of the wave that was caught. Both loops use
        // the same wave and can be compared directly.
        const std::vector<int16_t> hum(4410, 3000);
        const std::vector<uint8_t> wave = WriteRiffWave(hum, 1, 22050);
        Install("override/AMBDAY.wav", std::string(wave.begin(), wave.end()));
        Install("override/AMBNIGHT.wav", std::string(wave.begin(), wave.end()));
        dimmInit();
        Game().m_nVisibleArea = 0;
        // Songs 4 to 9: none, as an area file without them says.
        for (int kind = 4; kind < 10; ++kind) m_area->SetSong(kind, -1);
    }
    // The loops of the songs block: names and volumes in percent.
    void Loops(const char* day, uint8_t dayVolume, const char* night, uint8_t nightVolume) {
        // The old name is cleared first, so a shorter one leaves no tail behind: "AMBDAY" after
        // "AMBNIGHT" would otherwise end in "HT". A name may have at most 8 characters, which
        // "AMBNIGHT" fills with no terminator.
        std::memset(m_area->m_songs + 48, 0, 8);
        std::memset(m_area->m_songs + 68, 0, 8);
        std::memcpy(m_area->m_songs + 48, day, std::strlen(day));
        std::memcpy(m_area->m_songs + 68, night, std::strlen(night));
        m_area->m_songs[56] = dayVolume;
        m_area->m_songs[76] = nightVolume;
    }
    void Activate(uint32_t time) {
        // The time is set before activation because the choice of song and the levels of the loops
        // are made from it.
        Game().m_worldTimer.m_gameTime = time;
        m_area->OnActivate();
        // The first frame drawn lets the clock run again.
        Game().m_worldTimer.StartTime();
    }
};

TEST_F(AreaActivationTest, ByDayTheDaySongIsKeptAndAnotherSongFadesForTheDelayedDaySong) {
    PlayDay(60000);
    Activate(60000);
    EXPECT_EQ(m_mixer->GetCurrentSong(), 1);
    EXPECT_EQ(m_area->m_nSongType, 0);
    EXPECT_EQ(m_mixer->GetActiveOwner(), m_area);
    EXPECT_EQ(m_area->m_nSettleTicks, CGameArea::kSettleTicks);

    // Song 0 is in none of the area's slots, so activation cannot keep it: it fades out with
    // transition 5, and the day song waits 80 updates.
    ASSERT_TRUE(m_mixer->StartSong(0, 1, true));
    Activate(60000);
    EXPECT_EQ(m_mixer->GetCurrentSong(), -1);
    EXPECT_EQ(m_mixer->GetLastTransition(), 5);
    EXPECT_EQ(m_area->m_nSongDelay, 80);
    int frames = 0;
    while (m_mixer->GetCurrentSong() != 1 && frames < 200) {
        Frame();
        ++frames;
    }
    EXPECT_GE(frames, 79);
    EXPECT_LE(frames, 82);
}

TEST_F(AreaActivationTest, AtNightThePlayingBattleSongIsKeptAsTheSongType) {
    // Song 3 sits in the battle slot. At 100000 the night song would be 2, yet the song already
    // playing wins and the area takes its type.
    ASSERT_TRUE(m_mixer->StartSong(3, 1, true));
    Activate(100000);
    EXPECT_EQ(m_mixer->GetCurrentSong(), 3);
    EXPECT_EQ(m_area->m_nSongType, 3);
}

TEST_F(AreaActivationTest, TheLoopsFollowTheTimeOfDayAndAnEmptyNameStartsNone) {
    Loops("AMBDAY", 80, "AMBNIGHT", 60);
    // Activation makes the area the mixer's owner; its loops hold voices only then.
    m_mixer->SetActiveOwner(m_area);
    struct Case {
        uint32_t time;
        int16_t day, night;
        bool dayPlays, nightPlays;
    };
    // Dusk at 94,500 is n = 255; at 96,750 n = 127: both near half.
    for (const Case c : {Case{60000, 80, 0, true, false}, Case{94500, 79, 1, true, true},
                         Case{96750, 39, 31, true, true}, Case{100000, 0, 60, false, true},
                         Case{29250, 40, 30, true, true}}) {
        // The levels fit volume times n over 256 for the day, rounded down, with the night loop
        // taking the rest: at n = 127, 80 gives 39, and 60 gives 60 - 29 = 31. At n = 255 the
        // night level is 1, which already counts as playing.
        SCOPED_TRACE(c.time);
        m_area->SetUpAmbientForTime(c.time, false);
        EXPECT_EQ(m_area->m_nDayAmbientLevel, c.day);
        EXPECT_EQ(m_area->m_nNightAmbientLevel, c.night);
        EXPECT_EQ(m_area->m_sndDayAmbient.IsPlaying(false), c.dayPlays);
        EXPECT_EQ(m_area->m_sndNightAmbient.IsPlaying(false), c.nightPlays);
        if (c.dayPlays) EXPECT_EQ(m_area->m_sndDayAmbient.GetVolume(), c.day);
    }
    // The master percentage scales both.
    m_area->SetUpAmbientForTime(60000, false);
    m_area->SetAmbientVolume(50);
    EXPECT_EQ(m_area->m_sndDayAmbient.GetVolume(), 40);
    m_area->SetAmbientVolume(100);

    // The night loop is set going so that the start of the day loop has something to stop. The day
    // name is then emptied, so the call ends the night loop and begins nothing.
    m_area->StartNightAmbientLoop();
    Loops("", 80, "AMBNIGHT", 60);
    m_area->StartDayAmbientLoop();
    EXPECT_FALSE(m_area->m_sndDayAmbient.IsPlaying(false));
    EXPECT_FALSE(m_area->m_sndNightAmbient.IsPlaying(false));
}

TEST_F(AreaActivationTest, TheLoopsHeardAtTheDeviceAreFullByDayAndHalfAtDuskHalfway) {
    m_mixer->SetActiveOwner(m_area);
    // Writes the capture made so far to a file and measures one stretch of it, so it can be asked
    // about earlier sounds once the listening is over.
    const auto rms = [&](double start, double seconds) {
        const std::string path = InstallPath("heard.wav");
        EXPECT_TRUE(m_device.Write(path));
        return test::SoxStat(path, start, seconds).rms;
    };
    // Device time passes only while sound is rendered. The returned start is what rms later needs
    // to find the stretch again.
    const auto listen = [&](double seconds) {
        const double from = m_device.Seconds();
        m_device.RenderUntil(from + seconds);
        return from;
    };
    // By day the day loop alone, at its full level.
    Loops("AMBDAY", 100, "AMBNIGHT", 100);
    m_area->SetUpAmbientForTime(60000, false);
    const double day = listen(0.5);
    // Dusk halfway (n = 127), each loop heard alone in turn.
    Loops("AMBDAY", 100, "", 100);
    m_area->SetUpAmbientForTime(96750, false);
    ASSERT_EQ(m_area->m_nDayAmbientLevel, 49);
    const double duskDay = listen(0.5);
    Loops("", 100, "AMBNIGHT", 100);
    // Stops the day loop, whose name is now empty; otherwise it could still be sounding while the
    // night loop is measured.
    m_area->StartNightAmbientLoop();
    m_area->SetUpAmbientForTime(96750, false);
    ASSERT_EQ(m_area->m_nNightAmbientLevel, 51);
    EXPECT_FALSE(m_area->m_sndDayAmbient.IsPlaying(false));
    const double duskNight = listen(0.5);
    // Day again with no loops named: nothing plays.
    Loops("", 100, "", 100);
    m_area->StartDayAmbientLoop();
    const double silence = listen(0.3);
    // A little more sound after the last stretch, since the silence is measured right up to its
    // 0.3 s end.
    listen(0.05);

    // The first 0.1 s of each stretch lets the volume change settle.
    const double full = rms(day + 0.1, 0.4);
    ASSERT_GT(full, 0.01) << "the day loop is heard";
    EXPECT_NEAR(rms(duskDay + 0.1, 0.4) / full, 0.5, 0.15);
    EXPECT_NEAR(rms(duskNight + 0.1, 0.4) / full, 0.5, 0.15);
    EXPECT_LT(rms(silence + 0.1, 0.2), full * 0.02);
}

TEST_F(AreaActivationTest, PlacedAmbientsHeardAtTheDeviceFollowTheirHoursAndIntervals) {
    m_mixer->SetActiveOwner(m_area);
    const std::vector<uint8_t> chirp = WriteRiffWave(std::vector<int16_t>(2205, 6000), 1, 22050);  // 0.1 s
    Install("override/AMBCHIRP.wav", std::string(chirp.begin(), chirp.end()));
    dimmInit();
    const auto record = [](const char* sound, uint32_t interval, uint32_t flags) {
        // The sound is named twice, once as the object's own name and once in the first place of
        // its sound list, and the count of 1 says that only that place is used.
        CAmbientSoundRecord r;
        r.SetText(0, 32, sound);
        r.SetText(CGameAmbientSound::kSoundsOffset, 8, sound);
        r.SetField(CGameAmbientSound::kCountOffset, 2, 1);
        r.SetField(CGameAmbientSound::kVolumeOffset, 2, 100);
        r.SetField(CGameAmbientSound::kIntervalOffset, 4, interval);
        // Hour 10 alone: schedule bit 9.
        r.SetField(CGameAmbientSound::kScheduleOffset, 4, 1u << 9);
        r.SetField(CGameAmbientSound::kFlagsOffset, 4, flags | CGameAmbientSound::kFlagEnabled | CGameAmbientSound::kFlagNotPositional);
        return r;
    };
    const auto listen = [&](double seconds) {
        const double from = m_device.Seconds();
        m_device.RenderUntil(from + seconds);
        return from;
    };
    const auto rms = [&](double start, double seconds) {
        const std::string path = InstallPath("placed.wav");
        EXPECT_TRUE(m_device.Write(path));
        return test::SoxStat(path, start, seconds).rms;
    };

    // The loop plays inside its hours and stops outside them.
    CGameAmbientSound* loop = CGameAmbientSound::Create(m_area, record("AMBDAY", 0, CGameAmbientSound::kFlagLooping));
    ASSERT_NE(loop, nullptr);
    // An hour is 4500 ticks, so 45000 opens hour 10, the one hour in the schedule, and 11 times
    // 4500 is the first tick after it.
    Game().m_worldTimer.m_gameTime = 10 * 4500;
    loop->IsUpdateDue(true, uint32_t(loop->m_id));
    EXPECT_TRUE(m_mixer->ChannelBusy(CGameAmbientSound::kChannelUnplaced));
    const double inside = listen(0.5);
    Game().m_worldTimer.m_gameTime = 11 * 4500;
    loop->IsUpdateDue(true, uint32_t(loop->m_id));
    const double outside = listen(0.4);

    // One chirp every second (interval 1, no deviation: 15 ticks), on the fire-and-forget channel.
    CGameAmbientSound* chirps = CGameAmbientSound::Create(m_area, record("AMBCHIRP", 1, 0));
    ASSERT_NE(chirps, nullptr);
    EXPECT_EQ(chirps->m_nInterval, 15);
    Game().m_worldTimer.m_gameTime = 10 * 4500;
    std::vector<double> played;
    for (int tick = 0; tick < 40; ++tick) {
        // The count before the call is kept because a fall from a value above 0 back to 0 marks a
        // chirp. The first tick, which begins at 0, is not taken for one.
        const int32_t elapsed = chirps->m_nElapsed;
        chirps->IsUpdateDue(true, uint32_t(chirps->m_id));
        if (chirps->m_nElapsed == 0 && elapsed != 0) {
            played.push_back(m_device.Seconds());
            EXPECT_TRUE(m_mixer->ChannelBusy(CGameAmbientSound::kChannelOnce));
        }
        // One tick is a fifteenth of a second of rendered sound, which keeps device time in step
        // with the ticks. An interval of 15 plays on each 16th tick, so 40 ticks hold two chirps,
        // 16/15 s apart.
        listen(1.0 / 15);
    }
    listen(0.2);
    ASSERT_EQ(played.size(), 2u);
    EXPECT_NEAR(played[1] - played[0], 16.0 / 15, 0.01);

    const double full = rms(inside + 0.1, 0.3);
    EXPECT_GT(full, 0.01) << "the loop is heard inside its hours";
    EXPECT_LT(rms(outside + 0.1, 0.25), full * 0.05) << "the loop still plays outside its hours";
    for (double at : played) {
        // The chirp lasts 0.1 s, so 0.01 to 0.08 s after its start lies within it, and 0.3 to 0.6
        // s lies well before the next one.
        EXPECT_GT(rms(at + 0.01, 0.07), 0.01) << "no chirp at " << at;
        EXPECT_LT(rms(at + 0.3, 0.3), 0.005) << "a chirp between the intervals after " << at;
    }
    loop->RemoveAndDelete();
    chirps->RemoveAndDelete();
}

TEST_F(AreaActivationTest, TheNightSongStartsWhenTheDuskReachesExactlyHalf) {
    PlayDay(96000);
    // Half of the fade's 256 is 128. One step short of it, at 129, the day song stays; at 128 the
    // song changes with transition 6.
    m_area->SetNightAmbientFade(129, false);
    EXPECT_EQ(m_mixer->GetCurrentSong(), 1);
    m_area->SetNightAmbientFade(128, false);
    EXPECT_EQ(m_area->m_nSongType, 1);
    EXPECT_EQ(m_mixer->GetLastTransition(), 6);
    m_area->m_nSongType = 3;
    m_area->SetDayAmbientFade(128, false);
    EXPECT_EQ(m_area->m_nSongType, 0);
    EXPECT_EQ(m_mixer->GetLastTransition(), 4) << "after a battle song the long fade";
    // Song block writes: types 0-9 only.
    m_area->SetSong(7, 42);
    EXPECT_EQ(m_area->GetStoredSong(7), 42);
    m_area->SetSong(10, 5);
    EXPECT_EQ(m_area->GetStoredSong(10), -1);
}

// ---- the queries ----

class AreaQueryTest : public test::AreaTest {};

// The offset is 8 less the stored height, held to 7 either way: height 0 gives 7, 15 gives -7, 5
// gives 3. Layer 2 and points off the map give 0.
TEST_F(AreaQueryTest, TheHeightOffsetIsEightLessTheHeightWithinSevenAndTheBodyMarkLowersIt) {
    CBitmapSource bitmap;
    bitmap.m_nBits = 8;
    bitmap.m_nWidth = bitmap.m_nHeight = kCells;
    // The palette is black throughout: the height is the pixel's index, not its colour.
    bitmap.m_palette.assign(256 * 4, 0);
    bitmap.m_pixels.assign(size_t(kCells) * kCells, 8);
    bitmap.m_pixels[0] = 0;
    bitmap.m_pixels[1] = 15;
    bitmap.m_pixels[2] = 5;
    const std::vector<uint8_t> bytes = WriteBitmap(bitmap);
    Install("override/TESTHT.bmp", std::string(bytes.begin(), bytes.end()));
    Build();
    m_area->m_bmHeightMap.m_bitmap.SetName(CResourceName("TESTHT"));
    const struct {
        int x, y, layer, offset;
    } cases[] = {{4, 4, 0, 7},   {20, 4, 0, -7}, {36, 4, 0, 3},  {36, 4, 1, 3},     {36, 4, 2, 0},
                 {100, 100, 0, 0}, {-1, 4, 0, 0}, {4, 4000, 0, 0}};
    for (const auto& k : cases)
        EXPECT_EQ(m_area->GetHeightOffset(CPosition{k.x, k.y}, k.layer), k.offset) << k.x << "," << k.y << " " << k.layer;
    ASSERT_TRUE(m_area->CreateCellFlags());
    // The mark takes 7 off, on layer 0 alone: 3 becomes -4 there and stays 3 on layer 1, and the 7
    // at the first cell becomes 0.
    m_area->MarkCellOccupied(CPosition{36, 4});
    EXPECT_EQ(m_area->GetHeightOffset(CPosition{36, 4}, 0), -4);
    EXPECT_EQ(m_area->GetHeightOffset(CPosition{36, 4}, 1), 3);
    m_area->MarkCellOccupied(CPosition{4, 4});
    EXPECT_EQ(m_area->GetHeightOffset(CPosition{4, 4}, 0), 0);
}

TEST_F(AreaQueryTest, TheSightLineWithTheVisibilityCheckWantsExploredGroundAndAVisibleEnd) {
    Build();
    m_area->m_cSightMap.Initialize(m_area.get());
    const CPosition from{40, 40}, to{200, 40};
    // Without the visibility check the line is clear from the start, so the refusals that follow
    // come from the sight map and not from a wall.
    EXPECT_TRUE(m_area->HasLineOfSight(from, to, CPathGrid::kSightTable, 0));
    EXPECT_FALSE(m_area->HasLineOfSight(from, to, CPathGrid::kSightTable, true, 0)) << "nothing explored";
    m_area->m_cSightMap.AddViewer(from, 7, CPathGrid::kSightTable, 14);
    EXPECT_TRUE(m_area->HasLineOfSight(from, to, CPathGrid::kSightTable, true, 0));
    // Removing the viewer takes away the present sight but not the exploration, which separates
    // the two conditions: explored ground alone is not enough.
    m_area->m_cSightMap.RemoveViewer(from, 7, 14, true);
    EXPECT_FALSE(m_area->HasLineOfSight(from, to, CPathGrid::kSightTable, true, 0)) << "explored, seen by nobody now";
    // Points in one search-map cell need no look at the maps.
    EXPECT_TRUE(m_area->HasLineOfSight(CPosition{1, 1}, CPosition{2, 2}, CPathGrid::kSightTable, true, 0));
}

}  // namespace
