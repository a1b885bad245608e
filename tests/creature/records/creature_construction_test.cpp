// Creatures built from creature data as their creators build them: the schedule, hit points,
// animation, portraits, area actor records, failed creations and destruction without a trace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "core/app/engine_mode.h"
#include "core/types/random.h"
#include "creature/casting/creature_spells.h"
#include "game/object_id_table.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "screens/world/screen_world.h"
#include "script/compiled_script.h"
#include "support/log_capture.h"
#include "world/area_file/area_file.h"
#include "writers/compiled_script_writer.h"
#include "writers/creature_writer.h"

namespace {

// Fighters (class 2) get the warrior column: +3 a level at constitution 17, -2 at 3.
const char* const kHitPointTable = "2DA V1.0\n0\n   WARRIOR OTHER MIN_ROLL\n3  -2 -1 0\n17 3 1 0\n";
// The second line is the value given for a name without a row, so a lookup that finds nothing
// yields DEFPORT. The single row turns KESTA1L into KESTA9L.
const char* const kPortraitTable = "2DA V1.0\nDEFPORT\n        REPLACEMENT\nKESTA1L  KESTA9L\n";

class CreatureConstruction : public test::GameTest {
protected:
    // The tables and scripts are installed before Start, so they are in place when the game comes
    // up.
    void SetUp() override {
        GameTest::SetUp();
        Install("override/HPCONBON.2da", kHitPointTable);
        Install("override/PORTRAIT.2da", kPortraitTable);
        CCompiledScript script;
        // One empty block is enough to make the script count: a creature drops a script that has
        // no blocks, and the slot checks below would then find nothing.
        script.AddBlock(CScriptCondition(), CScriptResponseSet());
        std::string text;
        ASSERT_TRUE(WriteCompiledScript(script, text));
        for (const char* name : {"GUARDOV", "GUARDCL", "GUARDRC", "GUARDGN", "GUARDDF"})
            Install(std::string("override/") + name + ".BCS", text);
        Start();
    }

    // The common starting point: 10 of 10 hit points, level 4, constitution 10. The bonus table
    // has rows for 3 and 17 alone, so 10 gets its default of 0 and no test sees a bonus it did not
    // ask for.
    static SCreatureFile Fighter() {
        SCreatureFile file;
        file.HitPoints(10, 10).Animation(0x7F3D).Identity(128, 1, 1, 2, 0, 1, 0x11).Level(4, 10);
        return file;
    }

    // Goes through the written file image, so the creature is read as from disk. It may return
    // null, which callers check, and the caller has to end the creature with RemoveAndDelete. The
    // default hours have 24 bits set, one for each hour of the day.
    CGameSprite* Build(const SCreatureFile& file, uint32_t activeHours = 0xFFFFFF, int facing = 0) {
        const std::vector<uint8_t> bytes = WriteCreatureFileImage(file);
        return CGameSprite::Create(bytes, 0, CGameSprite::kNeverRemoved, 0, 0, activeHours, -1, -1, facing, 1);
    }
};

TEST_F(CreatureConstruction, TheScheduleFollowsTheHourAtConstruction) {
    struct Case {
        uint32_t hours, time;
        int active;
    };
    // Bit n of the mask stands for hour n. The hour changes from 0 to 1 at time 2250: a mask with
    // bit 1 is inactive at 2249 and active one tick later, while bit 0 is still active at 2249.
    // With no bits or all 24 the time makes no difference.
    const Case cases[] = {{0, 0, 0}, {0, 60000, 0}, {0xFFFFFF, 0, 1}, {0xFFFFFF, 60000, 1},
                          {1u << 1, 2249, 0}, {1u << 1, 2250, 1}, {1u << 0, 2249, 1}};
    for (const Case& c : cases) {
        // The clock is set before the build because the schedule is judged during construction.
        Game().GetWorldTimer().m_gameTime = c.time;
        CGameSprite* creature = Build(Fighter(), c.hours);
        ASSERT_NE(creature, nullptr);
        EXPECT_EQ(creature->m_bActiveBySchedule, c.active) << c.hours << " at " << c.time;
        EXPECT_EQ(creature->m_creationTime, c.time);
        EXPECT_EQ(creature->m_activeHours, c.hours);
        creature->RemoveAndDelete();
    }
}

TEST_F(CreatureConstruction, HitPointsDeathConstitutionAndTheAverageLevelFloor) {
    struct Case {
        const char* what;
        int16_t hp, maxHp;
        uint32_t state;
        uint8_t classId, level, con;
        // The stored and the derived maximum are expected separately because they can differ: in
        // the last case the stored one stays 1 while the derived one is raised to 4.
        int16_t wantHp, wantStoredMax, wantDerivedMax;
        bool dead;
    };
    const Case cases[] = {
        {"no bonus", 10, 10, 0, 2, 4, 10, 10, 10, 10, false},
        {"zero hit points die", 0, 10, 0, 2, 4, 10, 0, 10, 10, true},
        {"negative hit points die", -3, 10, 0, 2, 4, 10, -3, 10, 10, true},
        {"state 0x40 keeps them alive", 0, 10, 0x40, 2, 4, 10, 0, 10, 10, false},
        {"state 0x80 keeps them alive", -1, 10, 0x80, 2, 4, 10, -1, 10, 10, false},
        // 3 a level over 4 levels: current and both maxima rise by 12.
        {"higher bonus", 10, 10, 0, 2, 4, 17, 22, 22, 22, false},
        // Frozen creatures gain no hit points: current becomes 0 and stays alive by its state.
        {"higher bonus while frozen", 10, 10, 0x40, 2, 4, 17, 0, 22, 22, false},
        // -2 a level: current and both maxima fall by 8, as the writer took the bonus off them all;
        // a living creature keeps one hit point.
        {"lower bonus", 10, 20, 0, 2, 4, 3, 2, 12, 12, false},
        {"lower bonus keeps one", 5, 20, 0, 2, 4, 3, 1, 12, 12, false},
        // The derived maximum never falls below the average level (here 4), the stored one may;
        // the refresh holds the current hit points to the derived maximum.
        {"average level floor", 5, 1, 0, 2, 4, 10, 4, 1, 4, false},
    };
    for (const Case& c : cases) {
        SCreatureFile file = Fighter();
        // These calls replace the values from Fighter; the class is written straight into the
        // header.
        file.HitPoints(c.hp, c.maxHp).StateFlags(c.state).Level(c.level, c.con);
        file.m_header.m_class = c.classId;
        CGameSprite* creature = Build(file);
        ASSERT_NE(creature, nullptr) << c.what;
        EXPECT_EQ(creature->GetStoredHitPoints(), c.wantHp) << c.what;
        EXPECT_EQ(creature->GetStoredMaxHitPoints(), c.wantStoredMax) << c.what;
        EXPECT_EQ(creature->m_derivedStats->m_nMaxHitPoints, c.wantDerivedMax) << c.what;
        EXPECT_EQ(creature->IsDead(), c.dead) << c.what;
        // Death has to show in the derived state flags as well as in IsDead, so the two must agree
        // in both directions.
        EXPECT_EQ((creature->m_derivedStats->m_dwStateFlags & CGameSprite::kStateDead) != 0, c.dead) << c.what;
        creature->RemoveAndDelete();
    }
}

TEST_F(CreatureConstruction, OnlyAnimationIdsFrom0x1000AnimateAndEveryCreatureStartsPausing) {
    // The pause is asked for; the sequence is what the animation plays: the effect type plays
    // only its ready sequence.
    struct Case {
        uint32_t id;
        int animates;
        int16_t sequence;
    };
    // The last id is far above 0x1000 as a whole number, yet it does not animate: its lower
    // sixteen bits are 0x0FFF, just under the limit.
    const Case cases[] = {{0x0000, 0, 7}, {0x0FFF, 0, 7}, {0x1000, 1, CGameSprite::kSequencePause},
                          {0x7F3D, 1, CGameSprite::kSequencePause}, {0x1F0FFF, 0, 7}};
    for (const auto& [id, animates, sequence] : cases) {
        SCreatureFile file = Fighter();
        file.Animation(id);
        CGameSprite* creature = Build(file);
        ASSERT_NE(creature, nullptr);
        EXPECT_EQ(creature->m_bAnimates, animates) << std::hex << id;
        EXPECT_EQ(creature->m_animation.m_nRequestedSequence, CGameSprite::kSequencePause) << std::hex << id;
        EXPECT_EQ(creature->m_sequence, sequence) << std::hex << id;
        creature->RemoveAndDelete();
    }
}

TEST_F(CreatureConstruction, TheMembersTakeTheirConstructionValues) {
    // The seed makes the rolls below repeatable; the checks themselves test ranges, not particular
    // values.
    EngineSeed(3);
    SCreatureFile file = Fighter();
    file.m_header.m_storedStats.m_nFlags = 0x80000001u;
    // The facing is taken modulo 16: 0x13 is 19, and 19 - 16 = 3 is expected for both the present
    // and the wanted facing.
    CGameSprite* creature = Build(file, 0xFFFFFF, 0x13);
    ASSERT_NE(creature, nullptr);
    EXPECT_EQ(creature->GetObjectType(), CGameEntity::kTypeCreature);
    EXPECT_EQ(creature->m_nFacing, 3);
    EXPECT_EQ(creature->m_nWantedFacing, 3);
    EXPECT_EQ(creature->GetStoredFlags(), 1u);  // the top bit is cleared
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(creature->m_rolls[i] >= 1 && creature->m_rolls[i] <= 20) << i;
    for (int i = 5; i < 7; ++i) EXPECT_LT(creature->m_rolls[i], 100) << i;
    for (int i = 7; i < 9; ++i) EXPECT_LT(creature->m_rolls[i], 20) << i;
    for (int i = 0; i < CGameSprite::kMemorizationRecords; ++i) {
        ASSERT_NE(creature->m_memorizationInfo[i], nullptr) << i;
        // The records lie in one array by kind and then by level: 0 to 6 are kind 0 at levels 0 to
        // 6, 7 to 15 are kind 1 at levels 0 to 8, and from 16 on kind 2 at level 0. Record 15, for
        // example, is kind 1, level 15 - 7 = 8.
        const uint16_t kind = i < 7 ? 0 : i < 16 ? 1 : 2;
        EXPECT_EQ(creature->m_memorizationInfo[i]->m_kind, kind) << i;
        EXPECT_EQ(creature->m_memorizationInfo[i]->m_level, i < 7 ? i : i < 16 ? i - 7 : 0) << i;
    }
    EXPECT_EQ(creature->m_quickButtons.m_nWeapons, 4);
    EXPECT_EQ(creature->m_quickButtons.m_nSpells, 3);
    EXPECT_EQ(creature->m_quickButtons.m_nItems, 5);
    // The last of the five item buttons is checked to be empty, which a kind of -1 stands for.
    EXPECT_EQ(creature->m_quickButtons.m_items[4].m_ref.m_kind, -1);
    EXPECT_EQ(creature->m_nSoundSetCount, 100);
    ASSERT_NE(creature->m_localVariables, nullptr);
    EXPECT_EQ(creature->m_localVariables->GetSlotCount(), 16);
    EXPECT_EQ(creature->m_inventory.GetSlotCount(), CGameSprite::kInventorySlots);
    // The destination marker always draws in the selection style, the selection marker plainly.
    EXPECT_EQ(creature->m_destinationMarker.m_bPlainStyle, 0);
    EXPECT_EQ(creature->m_selectionMarker.m_bPlainStyle, 1);
    // The five stored scripts are loaded into their slots.
    creature->RemoveAndDelete();

    SCreatureFile scripted = Fighter();
    scripted.Scripts("GUARDOV", "GUARDCL", "GUARDRC", "GUARDGN", "GUARDDF");
    creature = Build(scripted);
    ASSERT_NE(creature, nullptr);
    // The file's scripts do not fill the slots in a row: the first goes to slot 0 and the other
    // four to slots 4 to 7. Slots 1 to 3 have no name in the creature file and stay empty.
    const std::pair<int, const char*> slots[] = {{0, "GUARDOV"}, {4, "GUARDCL"}, {5, "GUARDRC"}, {6, "GUARDGN"},
                                                 {7, "GUARDDF"}};
    for (const auto& [slot, name] : slots) {
        ASSERT_NE(creature->GetScript(slot), nullptr) << slot;
        EXPECT_TRUE(creature->GetScript(slot)->m_resourceName.EqualsText(name)) << slot;
    }
    for (int slot : {1, 2, 3}) EXPECT_EQ(creature->GetScript(slot), nullptr) << slot;
    EXPECT_EQ(creature->m_nPortraitIdleTicks, 0);  // no portrait: no portrait timers
    creature->RemoveAndDelete();

    // Engine mode 3 with a large portrait: the portrait's timers start at random.
    g_nEngineMode = 3;
    SCreatureFile portrayed = Fighter();
    portrayed.Portraits("KESTA1S", "KESTA1L");
    creature = Build(portrayed);
    ASSERT_NE(creature, nullptr);
    EXPECT_TRUE(creature->m_nPortraitHoldTicks >= 0 && creature->m_nPortraitHoldTicks <= 60);
    // The lower bound of 300 sets this apart from the creature without a portrait above, whose
    // idle count stays 0.
    EXPECT_TRUE(creature->m_nPortraitIdleTicks >= 300 && creature->m_nPortraitIdleTicks <= 900);
    creature->RemoveAndDelete();
}

TEST_F(CreatureConstruction, ScriptsWithoutBlocksAreDroppedButAnEmptyClassScriptNamedNoneStays) {
    SCreatureFile file = Fighter();
    // The second name is the class script, which lands in slot 4. MISSING is not among the scripts
    // the fixture installs, so slot 0 ends up null, while NONE in the class slot leaves a script
    // object without blocks.
    file.Scripts("MISSING", "NONE", nullptr, nullptr, nullptr);
    CGameSprite* creature = Build(file);
    ASSERT_NE(creature, nullptr);
    EXPECT_EQ(creature->GetScript(0), nullptr);
    ASSERT_NE(creature->GetScript(4), nullptr);
    EXPECT_TRUE(creature->GetScript(4)->m_blocks.empty());
    creature->RemoveAndDelete();
}

TEST_F(CreatureConstruction, ALeadersLookAlikePortraitIsReplacedInSinglePlayerOnly) {
    struct Case {
        const char* what;
        const char* leader;
        const char* own;
        int mode;
        bool session;
        const char* want;
    };
    // The names must have equal length and agree up to the last letter: KESTA1L and KESTA1M do,
    // KOSTA1M differs in its second letter and KESTA1 is shorter. The replacement KESTA9L stands
    // in the leader's row, as KESTA1M has none and would give DEFPORT.
    const Case cases[] = {
        {"single player", "KESTA1L", "KESTA1M", 3, false, "KESTA9L"},
        {"another first part", "KESTA1L", "KOSTA1M", 3, false, "KOSTA1M"},
        {"other length", "KESTA1L", "KESTA1", 3, false, "KESTA1"},
        {"multiplayer", "KESTA1L", "KESTA1M", 3, true, "KESTA1M"},
        {"engine mode 2", "KESTA1L", "KESTA1M", 2, false, "KESTA1M"},
        // An empty leader portrait compares nothing, so an empty one keeps empty.
        {"both empty", "", "", 3, false, ""},
        // One-letter names: n = 0, so only the lengths count.
        {"one letter", "A", "B", 3, false, "DEFPORT"},
    };
    for (const Case& c : cases) {
        // The leader is built in mode 3 in every case. The session and the mode under test are set
        // afterwards, so they bear on the second creature alone.
        g_nEngineMode = 3;
        SCreatureFile leaderFile = Fighter();
        leaderFile.Portraits(c.leader, c.leader);
        CGameSprite* leader = Build(leaderFile);
        ASSERT_NE(leader, nullptr);
        // The first party slot is what makes this creature the leader whose portrait is compared.
        Game().m_aPartyIds[0] = leader->m_id;
        if (c.session) OpenSession(true);
        g_nEngineMode = c.mode;
        SCreatureFile file = Fighter();
        file.Portraits(c.own, c.own);
        CGameSprite* creature = Build(file);
        ASSERT_NE(creature, nullptr) << c.what;
        EXPECT_EQ(std::string(creature->m_storedStats.m_resLargePortrait.View()), c.want) << c.what;
        // The small portrait is replaced by the same name as the large one, not by a small variant
        // of it.
        EXPECT_EQ(std::string(creature->m_storedStats.m_resSmallPortrait.View()), c.want) << c.what;
        creature->RemoveAndDelete();
        leader->RemoveAndDelete();
        // The leader is deleted by now, so its id must not stay in the party slot for the next
        // case, and the session flag must not carry over either.
        Game().m_aPartyIds[0] = -1;
        Network().m_bSessionActive = 0;
    }
}

TEST_F(CreatureConstruction, AnAreaActorRecordFillsTheScriptSlotsInItsOrder) {
    CGameSprite* creature = Build(Fighter());
    ASSERT_NE(creature, nullptr);
    CAreaActorRecord record;
    record.m_nTalkCount = 4;
    record.m_dialog = CResourceName("DGUARD");
    const char* names[6] = {"GUARDOV", "GUARDGN", "GUARDCL", "GUARDRC", "GUARDDF", "GUARDSP"};
    // The record keeps five scripts in an array and the sixth in a field of its own, so the loop
    // stops at 5 although there are six names.
    for (int i = 0; i < 5; ++i) record.m_scripts[i] = CResourceName(names[i]);
    record.m_sixthScript = CResourceName(names[5]);
    // This overwrites the entry set by the loop with a leading blank. The later checks still
    // compare against the plain GUARDRC, in the slot and in the stored name alike.
    record.m_scripts[3] = CResourceName(" GUARDRC");  // names are trimmed at the left
    // Without this flag the record's name is ignored, as the next test shows.
    record.m_dwFlags = CAreaActorRecord::kFlagUseName;
    record.SetName("Gate Warden");
    record.m_cResourceLetter = 'W';
    creature->ApplyAreaActorRecord(record);

    EXPECT_EQ(creature->m_talkCount, 4);
    EXPECT_TRUE(creature->m_dialog.EqualsText("DGUARD"));
    // Entry i is the slot that names[i] goes to. The record has general before class and race, so
    // its second script goes to slot 6 and the third to slot 4; the sixth takes slot 2, which the
    // creature file cannot fill.
    const int slots[6] = {0, 6, 4, 5, 7, 2};
    for (int i = 0; i < 6; ++i) {
        ASSERT_NE(creature->GetScript(slots[i]), nullptr) << names[i];
        EXPECT_TRUE(creature->GetScript(slots[i])->m_resourceName.EqualsText(names[i])) << names[i];
    }
    // The stored names follow: override, general, class, race, default; the sixth is the specific.
    const std::pair<CResourceName CCreatureBaseStats::*, const char*> stored[] = {
        {&CCreatureBaseStats::m_resOverrideScript, "GUARDOV"}, {&CCreatureBaseStats::m_resGeneralScript, "GUARDGN"},
        {&CCreatureBaseStats::m_resClassScript, "GUARDCL"}, {&CCreatureBaseStats::m_resRaceScript, "GUARDRC"},
        {&CCreatureBaseStats::m_resDefaultScript, "GUARDDF"}};
    for (const auto& [offset, name] : stored) EXPECT_TRUE((creature->m_storedStats.*offset).EqualsText(name)) << name;
    EXPECT_TRUE(creature->m_specificScript.EqualsText("GUARDSP"));
    // The name is kept in four places, the script name and three object specifiers, and they have
    // to change together.
    EXPECT_STREQ(creature->m_scriptName.c_str(), "Gate Warden");
    EXPECT_STREQ(creature->m_objectSpecifier.m_name.c_str(), "Gate Warden");
    EXPECT_STREQ(creature->m_secondSpecifier.m_name.c_str(), "Gate Warden");
    EXPECT_STREQ(creature->m_storedSpecifier.m_name.c_str(), "Gate Warden");
    EXPECT_EQ(creature->m_resRefLetter, 'W');

    // Clearing a slot empties its stored name too.
    creature->SetScript(CGameSprite::kScriptClass, nullptr);
    EXPECT_FALSE(creature->m_storedStats.m_resClassScript.IsSet());
    creature->RemoveAndDelete();
}

TEST_F(CreatureConstruction, WithoutTheUseNameFlagTheScriptNameStays) {
    SCreatureFile file = Fighter();
    file.m_header.SetScriptName("Keeper");
    CGameSprite* creature = Build(file);
    ASSERT_NE(creature, nullptr);
    // The record's flags are left as constructed and it names no scripts, so neither the script
    // name nor slot 0 may change.
    CAreaActorRecord record;
    record.SetName("Other");
    creature->ApplyAreaActorRecord(record);
    EXPECT_STREQ(creature->m_scriptName.c_str(), "Keeper");
    EXPECT_EQ(creature->GetScript(0), nullptr);
    creature->RemoveAndDelete();
}

TEST_F(CreatureConstruction, UnselectableByEffectOrWhileTheInterfaceIsHidden) {
    CGameSprite* creature = Build(Fighter());
    ASSERT_NE(creature, nullptr);
    EXPECT_FALSE(creature->IsUnselectable());
    // The stored stats are made the active ones first, so that the effect set in the derived block
    // is seen to count all the same.
    creature->m_bUseDerivedStats = 0;
    creature->m_derivedStats->m_bUnselectable = 1;  // the derived block counts whichever is active
    EXPECT_TRUE(creature->IsUnselectable());
    // The effect is cleared before the interface is hidden, so the second result can come from the
    // interface state alone.
    creature->m_derivedStats->m_bUnselectable = 0;
    Game().m_nInterfaceState = CVelGame::kStateInterfaceHidden;
    EXPECT_TRUE(creature->IsUnselectable());
    creature->RemoveAndDelete();
}

TEST_F(CreatureConstruction, NoIdOrDamagedDataMakeNoCreature) {
    const std::vector<uint8_t> bytes = WriteCreatureFileImage(Fighter());
    // Damaged data: the id it had is given up again.
    {
        test::LogCapture log;
        // The image is cut off after 100 bytes, and the log has to name both the resource and that
        // offset, where the data ends.
        const std::vector<uint8_t> shortData(bytes.begin(), bytes.begin() + 100);
        EXPECT_EQ(CGameSprite::Create(shortData, 0, 0, 0, 0, 0xFFFFFF, -1, -1, 0, 1, "SHORT.CRE"), nullptr);
        EXPECT_TRUE(log.Contains("SHORT.CRE"));
        EXPECT_TRUE(log.Contains("at byte offset 100"));
    }
    // The upper half of an id is its slot in the table. The probe getting slot 0 shows that the
    // failed creation did not keep the slot it had been given.
    int32_t probe = -1;
    auto* entity = new CGameEntity();
    ASSERT_EQ(GetObjectIdTable().Add(probe, entity), CObjectIdTable::kDone);
    EXPECT_EQ(probe >> 16, 0);  // the failed creature's slot was freed
    // No id: fill the table.
    while (true) {
        int32_t id = -1;
        auto* filler = new CGameEntity();
        // A successful Add hands the entity to the table, which frees it in the final
        // DeleteAllObjects. When Add fails the table has not taken it, so the filler is deleted
        // here, and the loop ends with a full table.
        if (GetObjectIdTable().Add(id, filler) != CObjectIdTable::kDone) {
            delete filler;
            break;
        }
    }
    EXPECT_EQ(CGameSprite::Create(bytes, 0, 0, 0, 0, 0xFFFFFF, -1, -1, 0, 1), nullptr);
    GetObjectIdTable().DeleteAllObjects();
}

TEST_F(CreatureConstruction, TheDefaultCreatureHasNoIdAndTheScriptedKind) {
    // A default creature is made without file data, so it has no memorization records and no
    // animation, both of which a built creature has. Code that handles one has to allow for these
    // null pointers.
    const auto creature = CGameSprite::CGameSpriteDefault();
    EXPECT_EQ(creature->m_id, -1);
    EXPECT_EQ(creature->GetObjectType(), ObjectKind::kScripted);
    EXPECT_EQ(creature->m_nSoundSetCount, 100);
    EXPECT_EQ(creature->m_memorizationInfo[0], nullptr);
    EXPECT_EQ(creature->m_animation.m_pAnimation, nullptr);
}

TEST_F(CreatureConstruction, DestroyingACreatureRedirectsTheWorldScreensDialogue) {
    CScreenWorld& world = *m_app->GetEngineWorld();
    for (int which = 0; which < 2; ++which) {
        CGameSprite* creature = Build(Fighter());
        ASSERT_NE(creature, nullptr);
        // The world screen points into the creature itself, at its dialogue and then at its reply.
        // Deleting the creature would leave that pointer dangling, so it has to return to the
        // screen's own dialogue.
        world.m_pConversation = which == 0 ? &creature->m_dialogue : &creature->m_dialogueReply;
        creature->RemoveAndDelete();
        EXPECT_EQ(world.m_pConversation, &world.m_dialogue);
    }
    CDialogue other;
    // A conversation that is not part of the dying creature must be left alone, so the redirect
    // has to compare addresses and not simply reset the pointer.
    world.m_pConversation = &other;
    CGameSprite* creature = Build(Fighter());
    creature->RemoveAndDelete();
    EXPECT_EQ(world.m_pConversation, &other);
    // The local dialogue ends with this test while the world screen lives on, so the pointer is
    // set back before that.
    world.m_pConversation = &world.m_dialogue;
}

// Run under LeakSanitizer: whatever a creature owns goes with it.
TEST_F(CreatureConstruction, TenThousandBuildsAndDestructionsLeaveNothingBehind) {
    SCreatureFile file = Fighter();
    file.Scripts("GUARDOV", "GUARDCL", nullptr, "GUARDGN", nullptr).Animation(0x0000);
    const std::vector<uint8_t> bytes = WriteCreatureFileImage(file);
    CAreaActorRecord record;
    record.m_sixthScript = CResourceName("GUARDDF");
    std::vector<int32_t> ids;
    ids.reserve(10000);
    for (int i = 0; i < 10000; ++i) {
        // The bytes are written once and read again in each round. The facing i & 15 runs through
        // the sixteen directions in turn.
        CGameSprite* creature = CGameSprite::Create(bytes, 1, 500, 0, 0, 0xFFFFFF, 10, 20, i & 15, 1);
        ASSERT_NE(creature, nullptr) << i;
        // Animation id 0x0000 does not animate, yet an animation object is still made, so there is
        // one to free as well.
        ASSERT_NE(creature->m_animation.m_pAnimation, nullptr);
        creature->ApplyAreaActorRecord(record);
        // The items and the spell below are handed over as raw pointers. The test does not free
        // them, so a leak here means that the creature did not.
        creature->GiveItemInstance(new CItemInstance());
        creature->GiveItemInstance(new CItemInstance());
        auto* known = new CCreatureSpell();
        creature->m_knownWizardSpells[2].AddTail(known);
        ids.push_back(creature->m_id);
        creature->RemoveAndDelete();
    }
    // None of the saved ids may still be found, so destruction has to take the creature out of the
    // id table as well as free its memory.
    for (int32_t id : ids) {
        CGameEntity* object = nullptr;
        ASSERT_NE(GetObjectIdTable().Lookup(id, object), CObjectIdTable::kFound);
    }
}

}  // namespace
