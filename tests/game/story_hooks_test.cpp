// The story hooks of engine mode 3 over a real game object: the entry movies, the end of the game
// with its song on the real mixer, the finale's movie queue, the travels into and out of the maze
// and the story's places, the travel links, the hazard areas, the faction variables' refresh and
// the companions' remarks drawn from the engine generator.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <tuple>
#include <utility>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/types/random.h"
#include "core/types/text_string_list.h"
#include "creature/game_sprite.h"
#include "game/game_fixture.h"
#include "game/object_id_table.h"
#include "media/sound/sound_mixer.h"
#include "messages/creature/message_creature_state.h"
#include "messages/creature/message_action_queue.h"
#include "messages/creature/message_creature_removals.h"
#include "messages/creature/message_give_item.h"
#include "messages/creature/message_inventory_items.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource.h"
#include "messages/world/message_set_variable.h"
#include "resources/names/variable_hash.h"
#include "rules/duskmantle.h"
#include "rules/item_instance.h"
#include "media/movie/resource_movie.h"
#include "screens/front_end/vastel_projector.h"
#include "screens/panels/screen_character.h"
#include "screens/world/screen_world.h"
#include "screens/world/screen_world_map.h"
#include "support/loopback_device.h"
#include "world/area/game_area.h"
#include "world/objects/scripted/game_scripted_object.h"
#include "writers/creature_writer.h"
#include "writers/item_writer.h"

namespace story_hooks_test {

// Calls the story rules of engine mode 3 directly and checks what they leave behind: return
// values, global variables, queued messages, started movies and the mixer's song. One fixture
// starts a real game, gives it the rules, projector and screens, and seats two party members; the
// tests then build areas around them. Messages sent by the rules are read from the router's queue
// rather than run, so a step that counts them empties the queue first. Globals, the last movie's
// name and the active engine carry over between steps of one test. The second fixture only decodes
// the sample game's movies.
class CRunner : public CGameScriptedObject {
public:
    // The kind marks the object as an area's script runner, the thing whose presence decides
    // whether an area has a story at all.
    CRunner() : CGameScriptedObject(ObjectKind::kAreaScriptRunner) {}
    // No script is executed here; a pass is only counted, so nothing but the rules under test can
    // change the game through this object.
    void ProcessScripts(bool) override { ++m_nPasses; }
    int m_nPasses = 0;
};

class StoryHooksTest : public test::GameTest {
protected:
    // The item, spell, creature and area files are installed before Start(), while the rules,
    // projector, screens, globals and party are placed into the application after it, because
    // Game() and its rule book are needed to build them.
    void SetUp() override {
        GameTest::SetUp();
        const std::vector<uint8_t> item = WriteItemFile(SItemFile());
        // The four names share the bytes of one plain item, so a test that tells them apart can do
        // so by resource name only.
        for (const char* name : {kStoryNames.m_apszHazardItems[0], kStoryNames.m_apszFortItems[1], kStoryNames.m_pszFortExchangeFrom,
                                 kStoryNames.m_pszFortExchangeTo})
            Install(std::string("override/") + name + ".itm", std::string(item.begin(), item.end()));
        // Type 1 goes with the SPWI names and type 2 with the SPPR name; the debugging-key test
        // later looks the first up as wizard spells and the second as a priest spell.
        for (const auto& [name, type] : {std::pair{"SPWI101", 1}, std::pair{"SPPR101", 2}, std::pair{"SPWI905", 1}}) {
            SSpellFile spell;
            spell.m_header.m_nSpellType = uint16_t(type);
            // The level is the fifth character of the name: '1' in SPWI101 gives 1 and '9' in
            // SPWI905 gives 9. A name added to the list needs its level digit in that place.
            spell.m_header.m_nLevel = uint16_t(name[4] - '0');
            const std::vector<uint8_t> bytes = WriteSpellFile(spell);
            Install(std::string("override/") + name + ".spl", std::string(bytes.begin(), bytes.end()));
        }
        // Only the companion at index 2 gets a creature file. The summoning test counts on this
        // when it expects exactly one join message.
        const std::vector<uint8_t> companion = WriteCreatureFileImage(SCreatureFile().HitPoints(10, 10));
        Install(std::string("override/") + kStoryNames.m_apszCompanionCreatures[2] + ".cre",
                std::string(companion.begin(), companion.end()));
        InstallAreas({"STORYHL"});
        Start();
        // The mode is a process-wide global. It is set again for each test, which matters because
        // the variable-refresh test leaves it at 1.
        g_nEngineMode = 3;
        m_app->m_pGameRules = std::make_unique<CDuskmantle>(&Game().GetRuleBook());
        m_app->m_pEngineProjector = std::make_unique<CVastelProjector>();
        m_app->m_pEngineCharacter = std::make_unique<CScreenCharacter>();
        m_app->m_pEngineWorldMap = std::make_unique<CScreenWorldMap>();
        // A fresh table, so a flag that was never set is absent instead of zero; the tests tell
        // the two apart with Find() or a default value.
        Game().m_globalVariables = std::make_unique<CVariableHash>(64);
        // The leader must sit in slot 0, since the rules treat that member differently from the
        // one in slot 1. The script names are what the rules can recognise the members by.
        m_leader = Member(0, "LEADER");
        m_second = Member(1, "SEVRIN");
    }
    // Tests leave messages in the router that were never run, so the queue is emptied while the
    // game they refer to still exists, before the base class takes it down.
    void TearDown() override {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        GameTest::TearDown();
    }
    CDuskmantle& Rules() { return *g_QRM; }
    // The application's mixer over the loopback device, with one short song under every number
    // up to 34 (song 34 is the 35th of the list).
    void OpenSongMixer(test::LoopbackDevice& device, CSoundMixer*& mixer) {
        // The helper returns void and hands the mixer out by reference because gtest's ASSERT
        // macros can only be used in void functions. Callers wrap it in ASSERT_NO_FATAL_FAILURE,
        // as a failed ASSERT here leaves only this helper.
        CTextStringList names;
        ASSERT_TRUE(InstallOneSegmentSongs({"sa"}, names));
        // Adds 34 names to the one already listed, which makes the 35 that LoadSongList is told to
        // expect and gives 34 as the last valid song number.
        for (int song = 1; song < 35; ++song) names.AddTailText("sa.mus");
        // The loopback device has to be serving before Init(), which opens the mixer's device;
        // IsMusicReady() then tells whether that worked.
        device.ServeTheMixer();
        mixer = m_app->GetSoundMixer();
        mixer->Init(12, 21);
        ASSERT_TRUE(mixer->IsMusicReady()) << "the loopback device did not open";
        mixer->SetMusicVolume(100);
        ASSERT_TRUE(mixer->LoadSongList(35, &names));
    }
    // Undoes OpenSongMixer in reverse: the mixer is closed while its device is still there, and
    // only then is the device dropped and the serving stopped.
    void CloseSongMixer(test::LoopbackDevice& device) {
        m_app->GetSoundMixer()->Close();
        device.Forget();
        test::LoopbackDevice::StopServingTheMixer();
    }
    CVariableHash& Globals() { return *Game().m_globalVariables; }
    CVastelProjector& Projector() { return *m_app->GetEngineProjector(); }
    // Makes a creature and seats it in both the party and the portrait order.
    CGameSprite* Member(int slot, const char* scriptName) {
        CGameSprite* c = NewCreature();
        c->m_bGlobal = 1;
        c->m_scriptName = scriptName;
        Game().m_aPartyIds[slot] = Game().m_aPortraitIds[slot] = c->m_id;
        // The count only grows, to the highest slot used plus one: seating slot 1 after slot 0
        // gives 2. Slots are therefore to be filled without gaps.
        Game().m_nCharacterCount = int16_t(std::max(int(Game().m_nCharacterCount), slot + 1));
        return c;
    }
    // Both members in the party again, in their places.
    void Regroup() {
        // All six slots are cleared first, so that no id stays behind in a place that the two
        // members do not overwrite.
        for (int slot = 0; slot < 6; ++slot) Game().m_aPartyIds[slot] = Game().m_aPortraitIds[slot] = -1;
        Game().m_aPartyIds[0] = Game().m_aPortraitIds[0] = m_leader->m_id;
        Game().m_aPartyIds[1] = Game().m_aPortraitIds[1] = m_second->m_id;
        Game().m_nCharacterCount = 2;
    }
    // Membership is judged by the portrait order: a negative slot means the creature's id is not
    // in it.
    bool InParty(const CGameSprite* c) { return Game().GetPortraitSlotOfId(c->m_id) >= 0; }
    // An area in slot 0, shown, with a script runner (or none).
    CGameArea* Area(const char* name, bool runner = true) {
        CGameArea* area = NewArea(0, name);
        Game().SetVisibleArea(0);
        if (runner) {
            // The area knows its runner only by id, so the runner has to be entered in the object
            // table before m_iAreaScript can lead to it.
            auto* r = new CRunner();
            int32_t id = -1;
            EXPECT_EQ(GetObjectIdTable().Add(id, r), CObjectIdTable::kDone);
            area->m_iAreaScript = r->m_id;
        }
        return area;
    }
    // An empty string means that no movie has been started since m_lastStarted was last reset; the
    // tests reset it by hand between steps.
    std::string Started() { return std::string(Projector().m_lastStarted.View()); }
    // Copies the names in queue order, so a comparison checks the sequence of the movies as well
    // as their presence.
    std::vector<std::string> Queued() {
        std::vector<std::string> out;
        for (const CResourceName& name : Projector().m_queue) out.emplace_back(name.View());
        return out;
    }
    // Puts the item straight into the slot without any message, replacing what was there. A
    // message about items found in the queue afterwards therefore comes from the rules.
    void Give(CGameSprite* c, int slot, const char* item) {
        c->m_inventory[slot].reset(new CItemInstance());
        c->m_inventory[slot]->ConstructFromRecord(CResourceName(item), 0, 0, 0, 0, 0);
    }

    CGameSprite* m_leader = nullptr;
    CGameSprite* m_second = nullptr;
};

TEST_F(StoryHooksTest, TheCityMoviePlaysOnTheFirstEntryOnlyAndTheSlabTurnsTheLeaderOnce) {
    // No script runner: no story.
    Rules().PlayAreaEntryMovies(*Area("AR0200", false));
    EXPECT_EQ(Started(), "");
    // The flag must be absent, not merely zero: without a runner the rules return before they
    // touch the globals.
    EXPECT_EQ(Globals().Find(kStoryNames.m_pszCityMovieFlag), nullptr);

    // The lower-case name must match too; the second entry below uses upper case and must still
    // find the flag set.
    Rules().PlayAreaEntryMovies(*Area("ar0200"));
    EXPECT_EQ(Started(), kStoryNames.m_pszCityMovie);
    EXPECT_EQ(Globals().GetInt(kStoryNames.m_pszCityMovieFlag, 0), 1);
    // Without this reset the first movie's name would still be there, and the check after the
    // second entry could not tell a replay from a leftover.
    Projector().m_lastStarted = CResourceName();
    Rules().PlayAreaEntryMovies(*Area("AR0200"));
    EXPECT_EQ(Started(), "") << "the second entry played the movie again";

    // Empties the queue so that the count of one further down covers the slab alone.
    m_app->GetMessageRouter().DeleteQueuedMessages();
    // Current and wanted facing start out equal, so any difference afterwards was caused by the
    // entry.
    m_leader->m_nFacing = m_leader->m_nWantedFacing = 6;
    // Two entries into a newly built area must give one message in total. The repeat is held back
    // by the slab flag in the globals, not by anything kept in the area.
    for (int entry = 0; entry < 2; ++entry) Rules().PlayAreaEntryMovies(*Area("AR1203"));
    EXPECT_EQ(m_leader->m_nWantedFacing, 2);
    // Only a change away from 6 is asked for, not arrival at 2: the turn is made in steps, and the
    // wanted facing alone is set to its final value at once.
    EXPECT_NE(m_leader->m_nFacing, 6) << "no turning step";
    CMessageRouter& router = m_app->GetMessageRouter();
    ASSERT_EQ(router.GetQueuedCount(), 1);
    const auto* sequence = dynamic_cast<const CMessageSetSequence*>(router.GetQueued(0));
    ASSERT_NE(sequence, nullptr);
    EXPECT_EQ(sequence->m_nSequence, 36);
    EXPECT_EQ(sequence->m_sourceId, m_leader->m_id);
    EXPECT_EQ(sequence->m_targetId, m_leader->m_id);
    EXPECT_EQ(Globals().GetInt(kStoryNames.m_pszSlabFlag, 0), 1);

    // After a visit of AR0200 the gate's guards are gone from AR0201; a stranger stays.
    CGameArea* gate = Area("AR0201");
    Globals().SetInt("AR0200_Visited", 1);
    CGameSprite* guard = NewCreature();
    guard->m_scriptName = "smplgatewarden";
    CGameSprite* stranger = NewCreature();
    stranger->m_scriptName = "Passerby";
    ASSERT_TRUE(guard->AddToArea(gate, CPosition{100, 100}, 0, 0));
    ASSERT_TRUE(stranger->AddToArea(gate, CPosition{200, 100}, 0, 0));
    // The two creatures were only just added, so the area's object lists are brought up to date
    // before the rules look through them.
    gate->UpdateObjectLists();
    Rules().PlayAreaEntryMovies(*gate);
    // Being gone means that m_bPresent is cleared; the creature object itself can still be read
    // here.
    EXPECT_EQ(guard->m_bPresent, 0);
    EXPECT_NE(stranger->m_bPresent, 0);
}

// The steps share one world screen and one area, so their order counts: the values without a text
// come before 3, which sets m_bGameOver and the song for good.
TEST_F(StoryHooksTest, GameOverSixEndsSilentlyAndOtherValuesShowTheirTextWithTheAreasSong) {
    CScreenWorld& world = *m_app->GetEngineWorld();
    CGameArea* area = Area("SAMPLE");
    area->m_nSongType = 0;
    // A running battle timer, so that the reset to 0 by value 3 can be seen.
    area->m_nBattleTimer = 90;
    Globals().SetInt("Game_Over", 6);
    EXPECT_TRUE(CDuskmantle::CheckGameOver());
    EXPECT_EQ(world.m_bGameOverSilent, 1);
    EXPECT_EQ(world.m_bGameOver, 0);
    // -1 stands for no text, and value 6 must leave it so.
    EXPECT_EQ(world.m_nDeathStrref, -1);
    EXPECT_EQ(area->m_nSongType, 0) << "value 6 changed the song";

    // A value without a text: neither text nor song.
    Globals().SetInt("Game_Over", 9);
    EXPECT_TRUE(CDuskmantle::CheckGameOver());
    EXPECT_EQ(world.m_bGameOver, 0);
    EXPECT_EQ(area->m_nSongType, 0);

    Globals().SetInt("Game_Over", 3);
    EXPECT_TRUE(CDuskmantle::CheckGameOver());
    // The text follows from the value: 1 gives 0xF0072D in the test without a visible area, and 3
    // gives 0xF0072F, two further on.
    EXPECT_EQ(world.m_nDeathStrref, 0xF0072F);
    EXPECT_EQ(world.m_bGameOver, 1);
    EXPECT_EQ(area->m_nSongType, 11);
    EXPECT_EQ(area->m_nBattleTimer, 0);

    // Zero is the one value tried that reports no game over; 3, 6 and 9 all return true whether or
    // not they have a text.
    Globals().SetInt("Game_Over", 0);
    EXPECT_FALSE(CDuskmantle::CheckGameOver());
}

// The game over comes because the leader fell: the area's leader check, which silences the music
// for a dead leader, leaves the game-over song playing, and silences any other song.
TEST_F(StoryHooksTest, TheGameOverSongOutlastsTheDeadLeadersSilence) {
    test::LoopbackDevice device;
    CSoundMixer* mixer = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenSongMixer(device, mixer));

    CGameArea* area = Area("SAMPLE");
    // The area is built by hand, so it is marked as loaded and tied to the game before AIUpdate()
    // runs on it.
    area->m_bLoaded = 1;
    area->m_pGame = &Game();
    ASSERT_TRUE(m_leader->AddToArea(area, CPosition{600, 480}, 0, 0));
    // Death is recorded in the stored flags and in the active stats alike, so the leader counts as
    // dead whichever of the two is consulted.
    m_leader->SetStoredStateFlags(m_leader->GetStoredStateFlags() | CGameSprite::kStateDead);
    m_leader->GetActiveStats().m_dwStateFlags |= CGameSprite::kStateDead;
    // The control case: with an ordinary song playing, a single update must stop it. Without this,
    // the later check could pass simply because the leader check never ran.
    ASSERT_TRUE(mixer->StartSong(5, 1, true));
    area->AIUpdate();
    EXPECT_EQ(mixer->GetCurrentSong(), -1) << "a dead leader silences the area's song";

    Globals().SetInt("Game_Over", 1);
    EXPECT_TRUE(CDuskmantle::CheckGameOver());
    ASSERT_EQ(mixer->GetCurrentSong(), 34);
    // Several updates, because the leader check comes round again with each one and the song has
    // to survive them all.
    for (int tick = 0; tick < 3; ++tick) area->AIUpdate();
    EXPECT_EQ(mixer->GetCurrentSong(), 34) << "the leader check cut the game-over song";
    CloseSongMixer(device);
}

TEST_F(StoryHooksTest, GameOverWithoutAVisibleAreaStartsTheMixersSongThirtyFourWithTheShortFade) {
    test::LoopbackDevice device;
    CSoundMixer* mixer = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenSongMixer(device, mixer));

    // Slots count from 0, so the number of slots is an index one past the last, and no area is
    // visible. The song must then come from the mixer directly instead of through an area's song
    // type.
    Game().SetVisibleArea(uint8_t(CVelGame::kAreaSlots));
    Globals().SetInt("Game_Over", 1);
    EXPECT_TRUE(CDuskmantle::CheckGameOver());
    EXPECT_EQ(m_app->GetEngineWorld()->m_nDeathStrref, 0xF0072D);
    EXPECT_EQ(mixer->GetCurrentSong(), 34);
    EXPECT_EQ(mixer->GetLastTransition(), 5);
    CloseSongMixer(device);
}

// Of the three choices only the third yields a movie: 5 is above the range and 0 picks nothing, so
// the queue holds T1ABSORB and then the credits.
TEST_F(StoryHooksTest, TheFinaleQueuesTheChosenMoviesAndTheCreditsAndStopsTheWorld) {
    Area("SAMPLE");
    Globals().SetInt("End_Movie_1", 5);  // no movie above 3
    Globals().SetInt("End_Movie_2", 0);
    Globals().SetInt("End_Movie_3", 2);
    // A running clock, an action on the leader and a queued message are set up so that the finale
    // has one of each to stop.
    Game().m_worldTimer.m_bActive = 1;
    m_leader->AddAction(CScriptAction(19));
    SendToRouter(new CMessageSetSequence(1, m_leader->m_id, m_leader->m_id));
    Rules().PlayFinale();
    EXPECT_EQ(Queued(), (std::vector<std::string>{"T1ABSORB", "CREDITS"}));
    // The projector must have become the active engine, not just have received its queue.
    EXPECT_EQ(m_app->GetActiveEngine(), &Projector());
    EXPECT_EQ(Game().m_worldTimer.m_bActive, 0);
    EXPECT_EQ(m_app->GetMessageRouter().GetQueuedCount(), 0);
    EXPECT_TRUE(m_leader->GetActionQueue().empty());
}

// Each row is one call of HandleMazeTransition with the globals it starts from and everything it
// must give back.
TEST_F(StoryHooksTest, TravelsThroughTheStorysRulesGiveTheirResultsOutputsAndVariables) {
    struct SVar {
        const char* name;
        int32_t value;
    };
    struct SCase {
        // Labels the failure messages and is also compared after the call, to single out the row
        // that must open the world map; renaming that row would silence its extra check.
        const char* what;
        // Globals set before the call, in a table that is otherwise empty.
        std::vector<SVar> set;
        // Chooses the traveller, leader or second member. The three rows with the second member
        // all expect -2 and an unchanged destination.
        bool leader;
        // Separates the first call of a travel from later ones: at 0 the maze rows start a movie
        // and return 0, while at 1 or more the same maze gives the final result.
        int16_t ticks;
        const char* leaving;
        const char* destination;
        const char* entrance;
        const char* place;
        // In this table 0 goes with the three rows that start a movie, -2 with a traveller who is
        // not the leader, and -1 with the game over and the quest's world map; the remaining rows
        // give 2.
        int16_t result;
        // Equals the destination unless the rule redirects the travel, as from AR0301 to AR1900
        // or, with sabotage, from AR0502 to AR0513.
        const char* outArea;
        const char* outEntrance;
        int32_t autoSave;
        const char* movie;
        // Globals checked after the call. A value of -99 says that the variable must not exist,
        // since that is the default used when reading it.
        std::vector<SVar> expect;
        // False where the rule sends the second member out of the party; the leader has to stay in
        // every row.
        bool secondStays;
    };
    const char* favour = kStoryNames.m_pszFavourCounter;
    // The maze rows follow an exit there and back. Leaving for AR0301 stores 301, and the bare
    // name "12" stores 12. Coming out, 301 is padded to four digits and gives AR0301, while
    // 123456789 is cut to the eight characters of a resource name, AR123456. The rows in pairs
    // differ in one input, such as sabotage 7 against 4 or AR1301 against AR13FY, to show where a
    // rule starts or stops applying.
    const SCase cases[] = {
        {"maze, first tick", {{favour, 50}}, true, 0, "AR0200", "AR0301", "to0301", "Tran0301", 0, "AR0301", "to0301", 1,
         "MAZE1", {}, true},
        {"maze, under way", {{favour, 50}}, true, 3, "AR0200", "AR0301", "TO0301", "Tran0301", 2, "AR1900", "mazeentr", 0,
         "", {{"Maze_Exit_Location", 301}, {"Maze_Exit_Xpos", 640}, {"Maze_Exit_Ypos", 480}}, false},
        {"maze, a short name", {{favour, 60}}, true, 1, "AR0200", "12", "to0301", "", 2, "AR1900", "mazeentr", 0, "",
         {{"Maze_Exit_Location", 12}}, false},
        {"maze, not the leader", {{favour, 50}}, false, 3, "AR0200", "AR0301", "to0301", "", -2, "AR0301", "to0301", 1, "",
         {}, true},
        {"maze seen, under way", {{favour, 50}, {"AR1900_Visited", 1}}, true, 1, "ar0200", "AR0301", "to0400", "", -1,
         "AR0301", "to0400", 1, "", {{"Game_Over", 1}}, true},
        {"maze seen, first tick", {{favour, 50}, {"AR1900_Visited", 1}}, true, 0, "AR0200", "AR0301", "to0400", "", 0,
         "AR0301", "to0400", 1, "MAZE2", {}, true},
        {"maze, a negative visit count", {{favour, 50}, {"AR1900_Visited", -1}, {kStoryNames.m_pszQuestStage, 3}}, true, 1,
         "AR0200", "AR0301", "to0400", "", 2, "AR0301", "to0400", 1, "", {{"Game_Over", -99}}, true},
        {"a link not allowed", {{favour, 50}}, true, 1, "AR0200", "AR0500", "to0500", "", 2, "AR0500", "to0500", 1, "",
         {}, true},
        {"the quest's world map", {{kStoryNames.m_pszQuestStage, 3}}, true, 1, "AR0300", "AR0100", "to0100", "", -1,
         "AR0100", "to0100", 1, "", {}, true},
        {"out of the maze", {{"Maze_Exit_Location", 301}}, true, 1, "AR1900", "AR1900", "x", "", 2, "AR0301",
         "MAZESPECIAL", 1, "", {{kStoryNames.m_pszMazeLeft, 1}}, true},
        {"out of the maze, a long number", {{"Maze_Exit_Location", 123456789}}, true, 1, "AR1900", "AR1900", "x", "", 2,
         "AR123456", "MAZESPECIAL", 1, "", {}, true},
        {"the lone path", {}, true, 0, "AR1800", "AR1801", "e", "fr1700", 2, "AR1800", "FR1700", 1, "", {}, false},
        {"the lone path under way", {}, true, 2, "AR1800", "AR1801", "e", "FR1700", 2, "AR1800", "FR1700", 1, "", {},
         true},
        {"the lone path, not the leader", {}, false, 0, "AR1800", "AR1801", "e", "FR1700", -2, "AR1801", "e", 1, "", {},
         true},
        {"sabotage", {{kStoryNames.m_pszSabotage, 7}}, true, 0, "AR0500", "AR0502", "TO0512", "", 2, "AR0513", "TO0512",
         1, "", {}, true},
        {"no sabotage", {{kStoryNames.m_pszSabotage, 4}}, true, 0, "AR0500", "AR0502", "to0512", "", 2, "AR0502",
         "to0512", 1, "", {}, true},
        {"the stronghold", {}, true, 0, "AR0201", "AR0202", "fort_port", "", 2, "AR0202", "fort_port", 1, "",
         {{kStoryNames.m_apszFortCounts[0], 2}, {kStoryNames.m_apszFortCounts[1], 1}, {kStoryNames.m_apszFortCounts[2], 0},
          {kStoryNames.m_apszFortCounts[3], 2}, {kStoryNames.m_apszFortStays[1], 0}},
         false},
        {"the stronghold, not the leader", {}, false, 0, "AR0201", "AR0202", "Fort_Port", "", -2, "AR0202", "Fort_Port", 1,
         "", {}, true},
        {"the slab, first", {}, true, 0, "AR0206", "AR0207", "e", "FR0201", 0, "AR0207", "e", 1, "SS_MSLAB",
         {{kStoryNames.m_pszSlabMovieFlag, 1}}, true},
        {"the slab, seen", {{kStoryNames.m_pszSlabMovieFlag, 1}}, true, 0, "AR0200", "AR0207", "e", "FR0201", 2, "AR0207",
         "e", 1, "", {}, true},
        {"the last walk", {}, true, 0, "AR3017", "AR3018", "e", "FR0502", 2, "AR3018", "e", 0, "", {}, false},
        {"into AR13", {}, true, 0, "AR1200", "AR1301", "e", "", 2, "AR1301", "e", 0, "", {}, true},
        {"into AR13FY", {}, true, 0, "AR1200", "AR13FY", "e", "", 2, "AR13FY", "e", 1, "", {}, true},
        {"anywhere else", {}, true, 0, "SAMPLE", "SMPLYARD", "FromHall", "YardExit", 2, "SMPLYARD", "FromHall", 1, "", {},
         true},
    };
        for (const SCase& c : cases) {
        // Party, globals, active engine and last movie are all put back before a row, so rows can
        // be added or reordered freely.
        Regroup();
        Game().m_globalVariables = std::make_unique<CVariableHash>(64);
        // Earlier rows may have left the projector or the world map active, which would make the
        // check for the world map meaningless.
        m_app->SelectEngine(m_app->GetEngineWorld());
        for (const SVar& v : c.set) Globals().SetInt(v.name, v.value);
        Projector().m_lastStarted = CResourceName();
        CResourceName outArea;
        CTextString outEntrance;
        // Gather starts at 0 because every row expects 1. Autosave starts at 1, so the rows
        // expecting 0 are the ones that prove the rule cleared it.
        int32_t gather = 0, autoSave = 1;
        const int16_t result = Rules().HandleMazeTransition(
            c.leader ? m_leader : m_second, c.ticks, CResourceName(c.leaving), CPosition{640, 480},
            CResourceName(c.destination), CTextString(c.entrance), CTextString(c.place), outArea, outEntrance, gather,
            autoSave);
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(std::string(outArea.View()), c.outArea) << c.what;
        EXPECT_STREQ(outEntrance.c_str(), c.outEntrance) << c.what;
        EXPECT_EQ(gather, 1) << c.what;
        EXPECT_EQ(autoSave, c.autoSave) << c.what;
        EXPECT_EQ(Started(), c.movie) << c.what;
        for (const SVar& v : c.expect) EXPECT_EQ(Globals().GetInt(v.name, -99), v.value) << c.what << " " << v.name;
        EXPECT_EQ(InParty(m_second), c.secondStays) << c.what;
        EXPECT_TRUE(InParty(m_leader)) << c.what;
        if (std::string(c.what) == "the quest's world map")
            EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineWorldMap()) << c.what;
    }
}

// The stronghold's bookkeeping beyond its variables: the carried items go to the leader, the
// leader's item is exchanged, the companion's creature data is written back under its own name
// (refused under a name that is no file name), and the leader's dialogue state is idle again.
TEST_F(StoryHooksTest, TheStrongholdHandsOnTheItemsAndWritesTheCompanionsBackUnderSafeNamesOnly) {
    // One entry into the stronghold. The party is seated again because an entry removes the second
    // member, and the queue is emptied so that what is found in it belongs to this entry; the
    // outputs are dropped, as the table test covers them.
    const auto enter = [&] {
        Regroup();
        m_app->GetMessageRouter().DeleteQueuedMessages();
        CResourceName area;
        CTextString entrance;
        int32_t gather = 0, autoSave = 1;
        return Rules().HandleMazeTransition(m_leader, 0, CResourceName("AR0201"), CPosition{}, CResourceName("AR0202"),
                                            CTextString("Fort_Port"), CTextString(), area, entrance, gather, autoSave);
    };
    Give(m_second, 20, kStoryNames.m_apszFortItems[1]);
    m_second->SetResRef(CResourceName("SMSEVRIN"));
    // Any state other than idle would do; the entry has to bring it back to idle.
    m_leader->m_nDialogueState = 2;
    ASSERT_EQ(enter(), 2);
    EXPECT_EQ(m_leader->m_nDialogueState, CGameSprite::kDialogueIdle);
    CMessageRouter& router = m_app->GetMessageRouter();
    // The item moves by two messages, one giving it to the leader and one clearing the companion's
    // slot 20. They are not run here, so the queue is searched instead of the inventories. Each
    // flag keeps the answer for the latest message of its kind.
    bool given = false, removed = false;
    for (int i = 0; i < router.GetQueuedCount(); ++i) {
        if (const auto* give = dynamic_cast<const CMessageGiveItem*>(router.GetQueued(i)))
            given = give->m_targetId == m_leader->m_id && give->m_item->GetResRef() == CResourceName(kStoryNames.m_apszFortItems[1]);
        if (const auto* remove = dynamic_cast<const CMessageRemoveSlotItem*>(router.GetQueued(i)))
            removed = remove->m_targetId == m_second->m_id && remove->m_nSlot == 20;
    }
    EXPECT_TRUE(given);
    EXPECT_TRUE(removed);
    CResource* written = dimmFindResource(CResourceName("SMSEVRIN"), CCreatureFileRef::kType, false);
    ASSERT_NE(written, nullptr) << "the companion was not written back";

    // A name that would leave the save's folder is refused; the companion still leaves.
    Give(m_leader, 21, kStoryNames.m_pszFortExchangeFrom);
    // The name fits a resource name but begins with two dots. The travel must still return 2 and
    // the companion must still leave, so a refused write does not stop the rest of the
    // bookkeeping.
    m_second->SetResRef(CResourceName("..SEVRN"));
    ASSERT_EQ(enter(), 2);
    EXPECT_EQ(dimmFindResource(CResourceName("..SEVRN"), CCreatureFileRef::kType, false), nullptr);
    EXPECT_FALSE(InParty(m_second));
    // The exchange is a single substitute message to the leader carrying the new item; like the
    // others, it is read from the queue.
    bool exchanged = false;
    for (int i = 0; i < router.GetQueuedCount(); ++i)
        if (const auto* substitute = dynamic_cast<const CMessageSubstituteItem*>(router.GetQueued(i)))
            exchanged = substitute->m_targetId == m_leader->m_id &&
                        substitute->m_item->GetResRef() == CResourceName(kStoryNames.m_pszFortExchangeTo);
    EXPECT_TRUE(exchanged) << "the leader's item was not exchanged";
}

TEST_F(StoryHooksTest, TheDebuggingKeysTeachTheHoveredCreatureEverySpellAndSummonTheCompanions) {
    // This area is loaded from the installed file, and its slot is then looked up, as the summoned
    // creature has to be placed in a real area beside the leader.
    CGameArea* hall = Game().LoadArea(CResourceName("STORYHL"), 0);
    ASSERT_NE(hall, nullptr);
    Game().SetVisibleArea(uint8_t(Game().GetAreaSlotOf(hall)));
    ASSERT_TRUE(m_leader->AddToArea(hall, CPosition{600, 480}, 0, 0));
    hall->UpdateObjectLists();

    Rules().GrantAllSpells();  // nobody under the cursor: nothing
    EXPECT_NE(m_leader->m_objectSpecifier.m_class, 18);
    // The target is taken from the visible area's hovered object, so setting this id does the work
    // of the cursor.
    hall->m_iHoverObject = m_leader->m_id;
    Rules().GrantAllSpells();
    EXPECT_EQ(m_leader->m_objectSpecifier.m_class, 18);
    EXPECT_EQ(m_leader->GetKit(), 0x4000u);
    // The levels here count from 0, one below those in the spell files: SPWI101 has level 1 and is
    // looked for at 0, SPWI905 has level 9 and is looked for at 8.
    for (const auto& [name, wizard, level] :
         {std::tuple{"SPWI101", true, 0}, std::tuple{"SPPR101", false, 0}, std::tuple{"SPWI905", true, 8}}) {
        const CResourceName spell(name);
        EXPECT_GE(wizard ? m_leader->FindKnownWizardSpell(spell, level) : m_leader->FindKnownPriestSpell(spell, level), 0) << name;
        // Index 9 filled and index 10 empty together pin the count to exactly ten memorized copies
        // at that level.
        EXPECT_NE(wizard ? m_leader->GetMemorizedWizardSpell(level, 9) : m_leader->GetMemorizedPriestSpell(level, 9), nullptr)
            << name << ": ten copies";
        EXPECT_EQ(wizard ? m_leader->GetMemorizedWizardSpell(level, 10) : m_leader->GetMemorizedPriestSpell(level, 10), nullptr)
            << name;
    }

    // Summoning: nothing without a selection; then the one companion installed joins by message.
    m_app->GetMessageRouter().DeleteQueuedMessages();
    Rules().SummonCompanions();
    EXPECT_EQ(m_app->GetMessageRouter().GetQueuedCount(), 0);
    // The leader's selection is what makes the difference: the same call just before it queued
    // nothing.
    Game().m_selectedGroup.AddMember(*m_leader);
    Rules().SummonCompanions();
    CMessageRouter& router = m_app->GetMessageRouter();
    const CMessageInsertAction* join = nullptr;
    int joins = 0;
    for (int i = 0; i < router.GetQueuedCount(); ++i)
        if (const auto* message = dynamic_cast<const CMessageInsertAction*>(router.GetQueued(i))) join = message, ++joins;
    ASSERT_EQ(joins, 1);
    EXPECT_EQ(join->m_action.m_actionID, 19);
    // The join message is addressed to the new creature, so its target id leads to the one that
    // was summoned.
    const CGameSprite* summoned = FindCreatureById(join->m_targetId);
    ASSERT_NE(summoned, nullptr);
    EXPECT_EQ(summoned->m_pArea, hall);
    // The distance is the sum of both offsets: a place 40 across and 40 down gives 80 and passes,
    // one 60 across and 40 down gives 100 and fails.
    EXPECT_LE(std::abs(summoned->m_pos.x - 600) + std::abs(summoned->m_pos.y - 480), 96) << "not beside the leader";
}

TEST_F(StoryHooksTest, TheTravelLinksAndTheHazardAreasFollowTheirListsWithoutCase) {
    // Each allowed pair is tried against near misses: the same area with another entrance, the
    // same pair in another case, and an area for which the link is refused.
    const struct {
        const char* area;
        const char* entrance;
        bool allowed;
    } links[] = {
        {"AR0200", "to0301", true}, {"ar0200", "TO0301", true}, {"AR0200", "to0500", false}, {"AR0100", "to0300", true},
        {"AR0101", "to0100", true}, {"AR0101", "to0200", false}, {"AR0300", "to0400", true}, {"AR0400", "to0200", true},
        {"AR0500", "to0405", true}, {"AR0600", "to0500", true},  {"AR0600", "to0600", false}, {"AR0700", "to0100", false},
    };
    for (const auto& l : links)
        EXPECT_EQ(CDuskmantle::IsTravelLinkAllowed(CResourceName(l.area), CTextString(l.entrance)), l.allowed)
            << l.area << " " << l.entrance;

    CGameArea* area = Area("AR1001");
    CGameSprite* walker = NewCreature();
    // The check must cope with a creature that has not been put into an area yet.
    EXPECT_FALSE(CDuskmantle::IsUnprotectedInHazardAreaA(*walker)) << "no area";
    ASSERT_TRUE(walker->AddToArea(area, CPosition{100, 100}, 0, 0));
    EXPECT_TRUE(CDuskmantle::IsUnprotectedInHazardAreaA(*walker));
    // AR1001 belongs to the first hazard group only, so the other two checks must say no for the
    // same unprotected walker.
    EXPECT_FALSE(CDuskmantle::IsUnprotectedInHazardAreaB(*walker));
    EXPECT_FALSE(CDuskmantle::IsUnprotectedInHazardAreaC(*walker));
    Give(walker, 20, kStoryNames.m_apszHazardItems[0]);
    EXPECT_FALSE(CDuskmantle::IsUnprotectedInHazardAreaA(*walker)) << "the protective item";
    // Not a creature: unprotected in the group's areas.
    CGameEntity* runner = FindObjectById(area->m_iAreaScript);
    ASSERT_NE(runner, nullptr);
    ASSERT_TRUE(runner->AddToArea(area, CPosition{0, 0}, 0, 1));
    EXPECT_TRUE(CDuskmantle::IsUnprotectedInHazardAreaA(*runner));
    // The three members of the group, one in lower case; AR0204 below is the next number and must
    // already be outside.
    for (const char* name : {"AR0201", "ar0202", "AR0203"}) EXPECT_TRUE(CDuskmantle::IsAreaGroupAR0201(CResourceName(name)));
    EXPECT_FALSE(CDuskmantle::IsAreaGroupAR0201(CResourceName("AR0204")));
}

TEST_F(StoryHooksTest, ASetGlobalOfGoodRefreshesTheFirstMembersRecordOnceAndOtherNamesDoNot) {
    // Defines the script function the refresh calls as a counter, so the number of refreshes can
    // be read back from the script state.
    Script("refreshed = 0 function updateAttrTable() refreshed = refreshed + 1 end");
    CMessageSetVariable good(CTextString("GOOD"), CTextString("GLOBAL"), 4, 0, m_leader->m_id, m_leader->m_id);
    // The message is run directly instead of going through the router, so the refresh is complete
    // when the next line looks at the counter.
    good.Run();
    Script("assert(refreshed == 1, 'refreshed ' .. refreshed)");
    // The refresh must have selected the member in the first slot, whose id the scripts see as
    // currentID.
    Script(("assert(currentID == " + std::to_string(m_leader->m_id) + ")").c_str());
    // GOODNESS begins with a name that does refresh, which shows that the whole name has to match.
    for (const char* other : {"Join_Lamplit", "GOODNESS"}) {
        CMessageSetVariable message(CTextString(other), CTextString("GLOBAL"), 1, 0, m_leader->m_id, m_leader->m_id);
        message.Run();
    }
    // A faction variable in lower case refreshes as well and brings the counter to 2, which also
    // proves that the two names before it added nothing.
    CMessageSetVariable faction(CTextString("vm_faction_2"), CTextString("GLOBAL"), 1, 0, m_leader->m_id, m_leader->m_id);
    faction.Run();
    Script("assert(refreshed == 2, 'refreshed ' .. refreshed)");
    // The very message that refreshed in mode 3 must leave the counter alone in mode 1.
    g_nEngineMode = 1;
    good.Run();
    Script("assert(refreshed == 2, 'refreshed in mode 1')");
}

TEST_F(StoryHooksTest, RemarksPickTheirSoundsByTheEngineGeneratorsScaling) {
    // Seed 1 draws 41, 18467, 6334, 26500.
    EngineSeed(1);
    // Each pick takes the next draw, so the order of these calls is part of the test. The scaled
    // result is the letter's index: 10 x 41 >> 15 is 0, an A, and 9 x 18467 >> 15 is 166203 >> 15,
    // which is 5, an F.
    EXPECT_EQ(std::string(CDuskmantle::PickCompanionBanter(6).View()), "SMBT6A");  // 10 x 41 >> 15
    EXPECT_EQ(std::string(CDuskmantle::PickCompanionBanter(1).View()), "SMBT1F");  // 9 x 18467 >> 15
    EXPECT_EQ(std::string(CDuskmantle::PickInventoryRemark(6).View()), "SMRI6A");  // 5 x 6334 >> 15
    EXPECT_EQ(std::string(CDuskmantle::PickInventoryRemark(7).View()), "SMRI7A");  // 26500 & 1
    EXPECT_EQ(std::string(CDuskmantle::PickInventoryRemark(0).View()), "SMRI0");
    // Numbers outside the known companions give an unset name instead of a sound.
    EXPECT_FALSE(CDuskmantle::PickInventoryRemark(8).IsSet());
    EXPECT_FALSE(CDuskmantle::PickCompanionBanter(-1).IsSet());

    // The first ring: companion 3 only, once.
    CGameSprite* brannock = Member(2, "BRANNOCK");
    // Seeding again makes 41 the next draw whatever the picks above consumed.
    EngineSeed(1);
    EXPECT_EQ(Rules().GetFirstRingRemark(*brannock), 0xF0070C);  // 41 & 1
    // The variable is what makes the remark happen once: the second call finds it at 2 and returns
    // 0.
    EXPECT_EQ(Globals().GetInt(kStoryNames.m_pszRingVariable, 0), 2);
    EXPECT_EQ(Rules().GetFirstRingRemark(*brannock), 0);
    EXPECT_EQ(Rules().GetFirstRingRemark(*m_leader), 0);

    // Companion 6's item remarks: the two items one of four; others one time in five with
    // companion 1 or 3 in the party.
    CGameSprite* tomas = Member(3, "TOMAS");
    EngineSeed(1);
    EXPECT_EQ(std::string(Rules().PlayItemRemark(3, CResourceName(kStoryNames.m_apszRemarkItems[1])).View()), "SMRT2");
    EngineSeed(1);
    // A remark on an ordinary item takes two draws, one for the chance and one for the choice of
    // speaker. From one seed the three calls use 41 and 18467, then 6334 and 26500, then 19169,
    // which fails the chance. The bound 6553 is a fifth of 32767, rounded down.
    EXPECT_EQ(std::string(Rules().PlayItemRemark(3, CResourceName("SWORD")).View()), "SMRC3") << "41 <= 6553, both: 18467 & 1";
    EXPECT_EQ(std::string(Rules().PlayItemRemark(3, CResourceName("SWORD")).View()), "SMRC1") << "6334 <= 6553, 26500 & 1";
    EXPECT_FALSE(Rules().PlayItemRemark(3, CResourceName("SWORD")).IsSet()) << "19169 > 6553";
    EXPECT_FALSE(Rules().PlayItemRemark(0, CResourceName(kStoryNames.m_apszRemarkItems[0])).IsSet()) << "not companion 6";
    (void)tomas;
}

}  // namespace story_hooks_test

namespace story_hooks_test {

// The sample's story movies as the engine's movie resource reads them: VP8 pictures of 160 x 120
// through the catalog's "movies" folder, and short, since the runs that meet them wait them out.
class SampleStoryMoviesTest : public test::SampleGameTest {};

TEST_F(SampleStoryMoviesTest, TheCityFinaleAndCreditsMoviesDecodeSmallAndShort) {
    constexpr int kMovieType = 1023, kFramesPerSecond = 15;
    for (const char* name : {kStoryNames.m_pszCityMovie, "FINALE", "CREDITS"}) {
        // The cast gives null both for a missing resource and for one of another class, so the
        // check below catches either.
        auto* movie = dynamic_cast<CResourceMovie*>(dimmFindResource(CResourceName(name), kMovieType, false));
        ASSERT_NE(movie, nullptr) << name << " is not installed";
        // Demand() brings the movie's data in and is matched by dimmReleaseData() at the end of
        // the loop body.
        ASSERT_NE(movie->Demand(), nullptr) << name;
        int width = 0, height = 0;
        movie->GetFrameSize(width, height);
        EXPECT_EQ(width, 160) << name;
        EXPECT_EQ(height, 120) << name;
        int packets = 0;
        // The limit of 1000 updates turns a movie that never finishes into a failed check instead
        // of an endless loop.
        while (!movie->IsFinished() && packets < 1000) {
            movie->Update();
            ++packets;
        }
        EXPECT_TRUE(movie->IsFinished()) << name;
        EXPECT_GT(movie->GetFramesDecoded(), 0) << name;
        // 3 x 15 allows 45 frames, three seconds at the rate assumed here.
        EXPECT_LE(movie->GetFramesDecoded(), 3 * kFramesPerSecond) << name;
        dimmReleaseData(movie);
    }
}

}  // namespace story_hooks_test
