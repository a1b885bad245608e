// The add and remove hooks that reach into the creature: portraits, level drain, the animation
// swap, forgetting a spell, and the dialogue interrupt of a hostile effect.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "animation/animation_types.h"
#include "animation/animation_factory.h"
#include "creature/casting/creature_spells.h"
#include "creature/game_sprite.h"
#include "effects/effect_services.h"
#include "effects/effects_fixture.h"
#include "game/dialogue/dialogue.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"
#include "screens/world/screen_world.h"
#include "support/log_capture.h"
#include "writers/image_writers.h"
#include "writers/item_writer.h"

namespace test {
namespace {

// Only the type and the level are set, because they decide which of a creature's spell lists the
// spell belongs to. In the forgetting test type 2 leads to a priest list, 1 to a wizard list and 4
// to the innate list.
std::vector<uint8_t> Spell(uint16_t type, uint32_t level) {
    SSpellFile spell;
    spell.m_header.m_nSpellType = type;
    spell.m_header.m_nLevel = level;
    return WriteSpellFile(spell);
}

class Hooks : public EffectsTest {
protected:
    void InstallFiles() override {
        // The columns are levels and the rows are classes. The drain test reads column 3: 4800 for
        // MAGE and 4200 for FIGHTER.
        Install("override/XPLEVEL.2da",
                "2DA V1.0\n0\n         1  2     3     4     5\n"
                "MAGE     0  2400  4800  9600  19200\nFIGHTER  0  2100  4200  8400  16800\n");
        Install("override/SPPRTWO.spl", Text(Spell(2, 2)));
        // Level 12 lies above the last wizard list, so the forgetting test can show that such a
        // spell is looked for in that last list.
        Install("override/SPWITWEL.spl", Text(Spell(1, 12)));
        Install("override/SPINNATE.spl", Text(Spell(4, 1)));
        Install("override/SPPRZERO.spl", Text(Spell(2, 0)));
        // An open search map of 32 x 32 cells.
        CBitmapSource b;
        // An 8-bit bitmap needs a palette of 256 entries of 4 bytes, hence 1024. All cells hold
        // one value, so the only differences seen in the map's flags later are footprints.
        b.m_nBits = 8;
        b.m_nWidth = b.m_nHeight = 32;
        b.m_palette.resize(1024);
        b.m_pixels.assign(32 * 32, 0x10);
        Install("override/HOOKSR.bmp", Text(WriteBitmap(b)));
    }
    void SetUp() override {
        // The maker is replaced before the base set-up and before the creature is made, so that a
        // monster animation asked for from then on is a PlainAnimation. The old maker is kept
        // because the table of makers is shared with other tests.
        m_oldMaker = SetAnimationTypeMaker(EAnimationType::kMonster, [](uint16_t id, const uint8_t*, uint16_t) {
            return static_cast<CCreatureAnimation*>(new PlainAnimation(id));
        });
        EffectsTest::SetUp();
        m_creature = NewCreature();
    }
    void TearDown() override {
        // The queue is emptied while the application still exists, and the old maker is put back
        // before the base ends, so neither reaches the next test.
        m_app->GetMessageRouter().DeleteQueuedMessages();
        SetAnimationTypeMaker(EAnimationType::kMonster, m_oldMaker);
        EffectsTest::TearDown();
    }
    // Puts the entry into the list directly, without the game's own learning path, so a test can
    // place a spell in whichever list it wants.
    void Known(int index, const char* name) {
        auto* spell = new CCreatureSpell;
        spell->m_resRef = CResourceName(name);
        m_creature->GetKnownList(index).AddTail(spell);
    }
    // A copy that is not ready counts as spent: it stays in the list with its flags at 0.
    void Memorized(int index, const char* name, bool ready) {
        auto* copy = new CCreatureMemorizedSpell;
        copy->m_resRef = CResourceName(name);
        copy->m_flags = ready ? CCreatureMemorizedSpell::kReady : 0;
        m_creature->GetMemorizedList(index).AddTail(copy);
    }
    // The list holds untyped pointers, so the cast must name the class that Known put in. GetNext
    // moves the position on, which is why the loop header has no step of its own.
    static int Count(CPointerList& list, const char* name) {
        int n = 0;
        for (CPointerList::Position p = list.GetHeadPosition(); p;)
            if (static_cast<CCreatureSpell*>(list.GetNext(p))->m_resRef == CResourceName(name)) ++n;
        return n;
    }
    // Memorized lists hold another entry class than known lists, so they need a counter with its
    // own cast.
    static int CountCopies(CPointerList& list, const char* name) {
        int n = 0;
        for (CPointerList::Position p = list.GetHeadPosition(); p;)
            if (static_cast<CCreatureMemorizedSpell*>(list.GetNext(p))->m_resRef == CResourceName(name)) ++n;
        return n;
    }

    CGameSprite* m_creature = nullptr;
    AnimationTypeMaker m_oldMaker = nullptr;
};

// Parameter 2 chooses the portrait: 0 restores the small one, 1 the large one, and 2 neither. With
// timing 1 nothing is restored, even for parameter 2 of 0.
TEST_F(Hooks, RemovingAPortraitEffectRestoresTheNameItKept) {
    struct SCase {
        int32_t param2;
        uint16_t timing;
        const char* small;
        const char* large;
    };
    const SCase cases[] = {{0, 0, "KEPT", "LARGE"}, {1, 0, "SMALL", "KEPT"}, {0, 1, "SMALL", "LARGE"},
                           {2, 0, "SMALL", "LARGE"}};
    for (const SCase& c : cases) {
        // Packs both inputs into one number for the failure message: parameter 2 of 1 with timing
        // 0 shows as 10, and 0 with timing 1 as 1.
        SCOPED_TRACE(c.param2 * 10 + c.timing);
        m_creature->m_storedStats.m_resSmallPortrait = CResourceName("SMALL");
        m_creature->m_storedStats.m_resLargePortrait = CResourceName("LARGE");
        CEffectBlock r = Record(107, c.timing);
        r.m_nParam2 = c.param2;
        std::unique_ptr<CActiveEffect> e(Make(r));
        // The kept name is written by hand, since the effect is never applied here and so has had
        // no chance to store one.
        e->m_body.m_resource2 = CResourceName("KEPT");
        e->OnRemove(m_creature);
        EXPECT_EQ(m_creature->m_storedStats.m_resSmallPortrait, CResourceName(c.small));
        EXPECT_EQ(m_creature->m_storedStats.m_resLargePortrait, CResourceName(c.large));
    }
}

// The hook works out the experience left after the drain and stores it in parameter 4. For the
// fighter, 5 - 2 = 3 and column 3 gives 4200; the fighter-mage adds both rows, 4200 + 4800 = 9000.
// Draining 9 from 5 falls below level 1 and gives 0.
TEST_F(Hooks, LevelDrainCountsTheLostLevelsOnACopy) {
    struct SCase {
        const char* what;
        uint8_t classId;
        int32_t drained;
        int32_t experience;
    };
    // Levels 5 in every class field; the table's row for the lowered level.
    const SCase cases[] = {{"fighter", 2, 2, 4200}, {"fighter-mage", 7, 2, 4200 + 4800}, {"below level 1", 2, 9, 0}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        m_creature->m_objectSpecifier.m_class = c.classId;
        CCreatureStats& stats = *m_creature->m_derivedStats;
        // All three fields are equal, so the result does not depend on which of them belongs to
        // which class.
        stats.m_nLevel1 = stats.m_nLevel2 = stats.m_nLevel3 = 5;
        // 123 fits no entry of the table, so the check below would notice if the hook wrote its
        // result to the creature.
        stats.m_nExperience = 123;
        CEffectBlock r = Record(216);
        r.m_nParam1 = c.drained;
        std::unique_ptr<CActiveEffect> e(Make(r));
        e->OnAddExtra(m_creature);
        EXPECT_EQ(e->m_body.m_nParam4, c.experience);
        // The creature's own block is left to the drain's apply.
        EXPECT_EQ(stats.m_nLevel1, 5);
        EXPECT_EQ(stats.m_nLevel2, 5);
        EXPECT_EQ(stats.m_nExperience, 123u);
    }
}

// The running animation and the stored id differ on purpose, 0x7F3D against 0x7F3E, so the id read
// afterwards tells which one is in use. The sequence must come through the exchange unchanged.
TEST_F(Hooks, RemovingTheGenderSwapBringsBackTheStoredAnimation) {
    for (int16_t sequence : {0, 5, 16}) {
        SCOPED_TRACE(sequence);
        m_creature->m_animation.m_pAnimation.reset(new PlainAnimation(0x7F3D));
        m_creature->SetStoredAnimationId(0x7F3E);
        m_creature->m_sequence = sequence;
        // The temporary owner deletes the effect at the end of this statement, after OnRemove has
        // returned.
        std::unique_ptr<CActiveEffect>(Make(Record(71)))->OnRemove(m_creature);
        ASSERT_NE(m_creature->m_animation.m_pAnimation, nullptr);
        EXPECT_EQ(m_creature->GetAnimationId(), 0x7F3E);
        EXPECT_EQ(m_creature->m_sequence, sequence);
    }
}

// A personal space of its own, unlike any override the test gives.
class SizedAnimation : public PlainAnimation {
public:
    using PlainAnimation::PlainAnimation;
    uint8_t GetPersonalSpace() override { return 1; }
};

// Takes snapshots of the map's flags: empty, with the creature's own size 1, and with size 5.
// Removing the override must turn the third into the second, and clearing must always lead back to
// the first, so no cell stays marked.
TEST_F(Hooks, RemovingAPersonalSpaceOverrideMarksTheFootprintWithTheAnimationsOwn) {
    CGameArea* area = NewArea(0, "AR0300");
    area->m_cSearchMap.Initialize(area, "HOOKSR");
    // The snapshots below copy 32 x 32 bytes from a raw pointer, so the test has to stop here if
    // the map did not load at that size.
    ASSERT_EQ(area->m_cSearchMap.m_nGridWidth, 32);
    // Returns a copy of the flags, not a view, so an earlier snapshot stays as it was while the
    // map changes.
    const auto flags = [&] {
        const uint8_t* f = area->m_cSearchMap.m_pDynamicFlags.get();
        return std::vector<uint8_t>(f, f + 32 * 32);
    };
    const std::vector<uint8_t> empty = flags();
    m_creature->m_pArea = area;
    m_creature->m_pos = CPosition{160, 180};
    m_creature->m_animation.m_pAnimation.reset(new SizedAnimation(0x7F3D));
    m_creature->SetSearchMapFootprint(1);
    const std::vector<uint8_t> own = flags();
    m_creature->ClearSearchMapFootprint(1);
    EXPECT_EQ(flags(), empty);

    for (int32_t kind : {4, 3}) {
        SCOPED_TRACE(kind);
        m_creature->SetSearchMapFootprint(5);
        const std::vector<uint8_t> overridden = flags();
        // If sizes 1 and 5 marked the same cells, the comparison after OnRemove would prove
        // nothing.
        EXPECT_NE(overridden, own);
        CEffectBlock r = Record(342);
        r.m_nParam1 = 5;
        r.m_nParam2 = kind;
        std::unique_ptr<CActiveEffect>(Make(r))->OnRemove(m_creature);
        // Only the personal-space override (kind 4) gives the footprint back its own size.
        EXPECT_EQ(flags(), kind == 4 ? own : overridden);
        // The size cleared must match the size now marked: 1 after kind 4 restored the creature's
        // own, 5 after kind 3 left the override in place. With the wrong size the map would not
        // return to empty.
        m_creature->ClearSearchMapFootprint(kind == 4 ? 1 : 5);
        EXPECT_EQ(flags(), empty);
    }
    // The area was set by hand, so it is taken away by hand before tear-down deals with the
    // creature.
    m_creature->m_pArea = nullptr;
}

// The known entry and all copies go together, whether ready or spent, while other spells in the
// same lists stay. Three kinds of list are covered, since the spell's type and level decide where
// to look.
TEST_F(Hooks, ForgettingASpellTakesItsKnownEntryAndEveryCopy) {
    const int priest2 = 1;
    // The wizard lists follow the priest lists, so this is the last wizard list, the one for level
    // 9. The level-12 spell is expected there.
    const int wizard9 = CGameSprite::kPriestLevels + CGameSprite::kWizardLevels - 1;
    const int innate = CGameSprite::kMemorizationRecords - 1;
    for (int index : {priest2, wizard9, innate}) {
        m_creature->m_memorizationInfo[size_t(index)] = std::make_unique<CCreatureSpellSlots>();
        // Maximum and count both start at 3, so each can be seen to fall by itself.
        m_creature->m_memorizationInfo[size_t(index)]->m_maxSlots = 3;
        m_creature->m_memorizationInfo[size_t(index)]->m_memorizedCount = 3;
    }
    struct SCase {
        const char* name;
        int index;
        uint32_t countAfter;
    };
    // Two copies ready and one spent: the count falls by the ready ones.
    for (const SCase& c : {SCase{"SPPRTWO", priest2, 1}, SCase{"SPWITWEL", wizard9, 1}, SCase{"SPINNATE", innate, 1}}) {
        SCOPED_TRACE(c.name);
        Known(c.index, "SPOTHER");
        Known(c.index, c.name);
        Memorized(c.index, c.name, true);
        // A ready copy of another spell: the count must not fall for it. From 3 it drops by the
        // two ready copies of the forgotten spell, to 1.
        Memorized(c.index, "SPOTHER", true);
        Memorized(c.index, c.name, false);
        Memorized(c.index, c.name, true);
        m_creature->RemoveSpell(CResourceName(c.name));
        EXPECT_EQ(Count(m_creature->GetKnownList(c.index), c.name), 0);
        EXPECT_EQ(Count(m_creature->GetKnownList(c.index), "SPOTHER"), 1);
        EXPECT_EQ(CountCopies(m_creature->GetMemorizedList(c.index), c.name), 0);
        EXPECT_EQ(CountCopies(m_creature->GetMemorizedList(c.index), "SPOTHER"), 1);
        EXPECT_EQ(m_creature->m_memorizationInfo[size_t(c.index)]->m_memorizedCount, c.countAfter);
    }
    // Each innate copy lowers the innate maximum, held at 0.
    EXPECT_EQ(m_creature->m_memorizationInfo[size_t(innate)]->m_maxSlots, 0);
    // The priest maximum keeps its 3, while the innate one fell to 0 with its three copies, the
    // spent one included.
    EXPECT_EQ(m_creature->m_memorizationInfo[size_t(priest2)]->m_maxSlots, 3);

    // A level-0 spell has no list, and a spell that does not load removes nothing.
    Known(0, "SPPRZERO");
    // No file of this name is installed, so the spell cannot be loaded to learn its type and
    // level.
    Known(0, "SPNONE");
    // The capture has to begin before the calls, so that the message they write is seen.
    LogCapture log;
    m_creature->RemoveSpell(CResourceName("SPPRZERO"));
    m_creature->RemoveSpell(CResourceName("SPNONE"));
    EXPECT_TRUE(log.Contains("SPPRZERO"));
    EXPECT_EQ(Count(m_creature->GetKnownList(0), "SPPRZERO"), 1);
    EXPECT_EQ(Count(m_creature->GetKnownList(0), "SPNONE"), 1);
}

// Two things must hold for a message to be sent: the source belongs to the party, and the creature
// is held with state 1 and value 1. Each further row breaks one of them and expects 0 messages.
TEST_F(Hooks, AHostileHitFromThePartyBreaksOffTheConversation) {
    CGameSprite* source = NewCreature();
    CMessageRouter& router = m_app->GetMessageRouter();
    struct SCase {
        const char* what;
        uint8_t sourceEA;
        int32_t holdState, holdValue;
        int sent;
    };
    const SCase cases[] = {{"party source, held speaker", 2, 1, 1, 1},
                           {"enemy source", 255, 1, 1, 0},
                           {"held as the initiator, not in the conversation", 2, 1, 2, 0},
                           {"not held", 2, 0, -1, 0}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Messages of the row before would add to the count, so each row starts with an empty
        // queue.
        router.DeleteQueuedMessages();
        source->m_objectSpecifier.m_EA = c.sourceEA;
        m_creature->SetHoldState(c.holdState, c.holdValue);
        EffectSendDialogueInterrupt(source->m_id, *m_creature);
        EXPECT_EQ(router.GetQueuedCount(), c.sent);
    }

    // The speaker of the conversation shown ends it and takes up the reaction its flags ask for.
    router.DeleteQueuedMessages();
    // The conversation is put together by hand: shown, in control, with the creature as speaker
    // and participant. Header flag 0x2 is the one that leads to action 108 below.
    CScreenWorld& world = *m_app->GetEngineWorld();
    world.m_bConversationShown = 1;
    world.m_bInControlOfDialog = 1;
    world.m_pConversation->m_nSpeakerId = m_creature->m_id;
    world.m_pConversation->m_nHeaderFlags = 0x2;
    world.m_pConversation->AddParticipant(m_creature->m_id);
    source->m_objectSpecifier.m_EA = 2;
    m_creature->SetHoldState(1, 1);
    EffectSendDialogueInterrupt(source->m_id, *m_creature);
    // The interrupt is only a queued message until now; the conversation ends when the message is
    // processed.
    router.ProcessMessages();
    EXPECT_EQ(world.m_bConversationShown, 0);
    // The reaction is taken up as the current action, so nothing may be left waiting in the queue.
    EXPECT_TRUE(m_creature->GetActionQueue().empty());
    EXPECT_EQ(m_creature->GetCurrentAction().m_actionID, 108);
    router.DeleteQueuedMessages();
}

// Uses two creatures: one is the speaker and the other only takes part. An interrupted participant
// leaves alone and the conversation stays on screen; an interrupted speaker ends it.
TEST_F(Hooks, ABrokenOffConversationReleasesAHeldParticipantAndNeedsItsFlags) {
    CGameSprite* speaker = NewCreature();
    CScreenWorld& world = *m_app->GetEngineWorld();
    CMessageRouter& router = m_app->GetMessageRouter();
    world.m_bConversationShown = 1;
    world.m_bInControlOfDialog = 1;
    world.m_pConversation->m_nSpeakerId = speaker->m_id;
    // The order matters for what is proved: with flags 0 the hold stays at 1, and with 0x4 the
    // same call releases it to 0.
    for (uint32_t flags : {0u, 0x4u}) {
        SCOPED_TRACE(flags);
        world.m_pConversation->m_nHeaderFlags = flags;
        m_creature->SetHoldState(1, 2);
        m_creature->OnConversationInterrupted(false);
        router.ProcessMessages();
        // Without any of the flags the conversation cannot be broken off.
        EXPECT_EQ(m_creature->m_nHoldState, flags != 0 ? 0 : 1);
        EXPECT_EQ(world.m_bConversationShown, 1);
    }
    // A participant busy with a conversation action (talking, 8) leaves it by the flags: with
    // the flag, or with nothing to react with, it resumes (83); bit 0 turns it hostile; another
    // action queued after the conversation keeps it as it is.
    struct SCase {
        const char* what;
        uint32_t flags;
        bool flag, queued;
        int16_t current;
        uint8_t ea;
    };
    // With the flag set, 83 is taken and the allegiance stays 128 although bit 0 is on. Without
    // it, 0x1 changes the allegiance to 255 and leaves action 8, 0x2 gives 108 and 0x4 gives 179.
    // In the last row the waiting action blocks the 108 that 0x2 would give.
    const SCase cases[] = {
        {"flag", 0x1, true, false, 83, 128},     {"hostile", 0x1, false, false, 8, 255},
        {"leaves", 0x2, false, false, 108, 128}, {"second reaction", 0x4, false, false, 179, 128},
        {"queued", 0x2, false, true, 8, 128},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        world.m_pConversation->m_nHeaderFlags = c.flags;
        m_creature->m_objectSpecifier.m_EA = 128;
        // The creature is used again for each row, so allegiance, queue and current action are all
        // reset. Otherwise the 255 of the hostile row would carry on into the next ones.
        m_creature->ClearActionQueue(false);
        m_creature->SetCurrentAction(CScriptAction(8));
        if (c.queued) m_creature->AddAction(CScriptAction(23));
        m_creature->OnConversationInterrupted(c.flag);
        EXPECT_EQ(m_creature->GetCurrentAction().m_actionID, c.current);
        EXPECT_EQ(m_creature->m_objectSpecifier.m_EA, c.ea);
        EXPECT_EQ(world.m_bConversationShown, 1) << "only the speaker ends it";
    }
    // The speaker turns hostile by bit 0 and ends the conversation.
    world.m_pConversation->m_nHeaderFlags = 0x1;
    // Starts from 128, so the change to 255 is plainly the work of this call.
    speaker->m_objectSpecifier.m_EA = 128;
    speaker->OnConversationInterrupted(false);
    EXPECT_EQ(speaker->m_objectSpecifier.m_EA, 255);
    EXPECT_EQ(world.m_bConversationShown, 0);
    // The call before ended the conversation, so its state has to be set up again before the
    // speaker can end it a second time.
    world.m_bConversationShown = 1;
    world.m_bInControlOfDialog = 1;
    world.m_pConversation->m_nSpeakerId = speaker->m_id;
    world.m_pConversation->m_nHeaderFlags = 0x1;
    speaker->m_objectSpecifier.m_EA = 128;
    speaker->OnConversationInterrupted(true);
    EXPECT_EQ(world.m_bConversationShown, 0);
    // With the flag, the speaker takes up no reaction.
    EXPECT_EQ(speaker->m_objectSpecifier.m_EA, 128);
    EXPECT_TRUE(speaker->GetActionQueue().empty());
    router.DeleteQueuedMessages();
}

}  // namespace
}  // namespace test
