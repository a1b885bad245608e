// The overlays, images, hold by kind, stone skins and cures of 130-239 on creatures made by the
// writer, through AddEffect and the state refresh.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "animation/animation_types.h"
#include "core/app/engine_mode.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "effects/effect_list.h"
#include "effects/effects_fixture.h"
#include "game/vel_game.h"
#include "messages/creature/message_sprite_state.h"
#include "messages/display/message_display.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"
#include "writers/creature_writer.h"

namespace test::overlays {
namespace {

// Bit masks of the 32-bit state word. The tests put the dead bit into the stored word, read the
// helpless and images bits from the derived one, and use the invisible bit in both.
constexpr uint32_t kDead = 0x800;
constexpr uint32_t kInvisible = 0x10;
constexpr uint32_t kHelpless = 0x20;
constexpr uint32_t kImagesShown = 0x40000000;

// Colours through ranges, at a normal walking pace that a test can slow.
class RangedAnimation : public PlainAnimation {
public:
    int32_t HasFalseColor() override { return 1; }
    uint8_t GetMoveScale() override { return 9; }
    // Reports the pace a test has written. Against the fixed 9 of GetMoveScale a value of 4 makes
    // the walk read as slowed, and ResetMoveScale puts it back to 9.
    uint8_t GetCurrentMoveScale() override { return m_nPace; }
    void ResetMoveScale() override { m_nPace = 9; }
    void SetColorRange(uint8_t range, uint8_t colour) override { m_ranges.push_back({range, colour}); }
    // Keeps range and colour in call order and drops the other two arguments. The vectors are not
    // emptied between passes, so they grow by a whole set at a time and the tests check for a
    // multiple of 28 or 7.
    void SetColorEffect(uint8_t, uint8_t range, uint32_t colour, uint8_t) override { m_tints.push_back({range, colour}); }
    uint8_t m_nPace = 9;
    std::vector<std::pair<uint8_t, uint32_t>> m_ranges, m_tints;
};

// Effects go in through Give or Put, Recompute rebuilds the derived block, and what the refresh
// wants shown waits in the router's queue until Deliver runs it. A test therefore looks either at
// queued requests with Sent or at the creature's fields after delivery.
class StateOverlays : public EffectsTest {
protected:
    // The engine mode is a global that outlives the fixture, so its old value is kept for TearDown
    // before it is set to 1.
    void SetUp() override {
        EffectsTest::SetUp();
        m_nSavedMode = g_nEngineMode;
        g_nEngineMode = 1;
        Game().m_worldTimer.m_bActive = 0;
    }
    // Router() goes through m_app, so the queue is emptied before the base class has its turn.
    void TearDown() override {
        g_nEngineMode = m_nSavedMode;
        Router().DeleteQueuedMessages();
        EffectsTest::TearDown();
    }

public:
    using EffectsTest::Game;
    // Public, as are the helpers below, because the case lambdas reach them through a
    // StateOverlays reference, which protected access from the derived test class would not allow.
    CMessageRouter& Router() { return m_app->GetMessageRouter(); }
    // Loads a creature from a written file image, with 30 of 40 hit points. The recording
    // animation is put in before the first refresh and belongs to the creature; m_pAnimation
    // merely points at the newest one, so a second call in the same test moves it to the other
    // creature.
    CGameSprite& Made(uint8_t alignment = 0x11, uint8_t race = 1) {
        CGameSprite& c = *NewCreature();
        SCreatureFile file;
        file.HitPoints(30, 40).Identity(128, 1, race, 2, 0, 1, alignment).Level(3, 10);
        EXPECT_TRUE(c.LoadFromCreatureData(WriteCreatureFileImage(file), 0));
        m_pAnimation = new RangedAnimation;
        c.m_animation.m_pAnimation.reset(m_pAnimation);
        Recompute(c);
        return c;
    }
    // The changed flag is raised by hand so that the refresh works the effects out again even when
    // no list has changed since the last pass.
    static void Recompute(CGameSprite& c) {
        c.m_bEffectsChanged = 1;
        c.RefreshState();
    }
    static CEffectBlock Of(uint16_t opcode, int32_t param1 = 0, int32_t param2 = 0, uint16_t timing = 0) {
        CEffectBlock r = Record(opcode, timing, 600);
        r.m_nParam1 = param1;
        r.m_nParam2 = param2;
        return r;
    }
    // The last argument of 1 makes AddEffect apply the effect at once, so a consumed effect may
    // already be gone on return. Put, by contrast, leaves it listed until something else runs.
    static void Add(CGameSprite& c, CEffectBlock r) {
        c.AddEffect(CActiveEffect::Create(r, kNone, -1, kNone, -1), CGameSprite::kTimedEffects, 0, 1);
    }
    static void Give(CGameSprite& c, uint16_t opcode, int32_t param1 = 0, int32_t param2 = 0) {
        Add(c, Of(opcode, param1, param2));
    }
    // Put in a list as they stand, without an apply.
    static void Put(CEffectList& list, uint16_t opcode, int32_t param2) { list.AddTail(Make(Of(opcode, 0, param2))); }
    // Counts over both lists whatever the second parameter is. An effect that was consumed has
    // left its list and counts as 0.
    static int Count(const CGameSprite& c, int opcode) {
        int n = 0;
        for (const CEffectList* list : {&c.m_timedEffects, &c.m_equippedEffects})
            for (const CActiveEffect* e : list->GetEffects()) n += e->m_body.m_nOpcode == opcode;
        return n;
    }
    static int32_t Stat(const CGameSprite& c, int id) { return c.m_derivedStats->GetStat(id); }
    static bool Icon(const CGameSprite& c, int32_t icon) {
        return std::find(c.m_stateIconCells.begin(), c.m_stateIconCells.end(), icon) != c.m_stateIconCells.end();
    }
    // Sees the messages still queued, not those already delivered; the cast passes over messages
    // of other types. A test that wants the messages of one step empties the queue before it.
    int Sent(uint8_t kind, uint8_t value) {
        int n = 0;
        for (int i = 0; i < Router().GetQueuedCount(); ++i)
            if (const auto* m = dynamic_cast<const CMessageSpriteStateChange*>(Router().GetQueued(i)))
                n += m->m_nKind == kind && m->m_nValue == value;
        return n;
    }
    // Runs what was sent, so the overlays and counts stand as the next pass sees them.
    void Deliver() { Router().ProcessMessages(); }
    RangedAnimation* m_pAnimation = nullptr;
    int m_nSavedMode = 1;
};

TEST_F(StateOverlays, TheEdgeCasesThroughAddEffectAndTheRefresh) {
    // The lambdas capture nothing, so the fixture and a fresh creature are handed to each of them.
    struct SCase {
        const char* name;
        std::function<void(StateOverlays&, CGameSprite&)> run;
    };
    const SCase cases[] = {
        {"entangle after grease: the later wins 62 and 66, both off messages on every pass",
         [](StateOverlays& t, CGameSprite& c) {
             // Grease goes in first and entangle second, so the later one must raise 62 and clear
             // 66. Were the order swapped, the expected values would no longer follow from this
             // rule.
             Give(c, 158);
             Give(c, 154);
             for (int pass = 0; pass < 2; ++pass) {
                 // Emptied inside the loop so that the off messages counted below belong to this
                 // pass and not to the one before.
                 t.Router().DeleteQueuedMessages();
                 Recompute(c);
                 EXPECT_EQ(Stat(c, 62), 1) << pass;
                 EXPECT_EQ(Stat(c, 66), 0) << pass;
                 EXPECT_GE(t.Sent(1, 0), 1) << pass;
                 EXPECT_GE(t.Sent(8, 0), 1) << pass;
             }
         }},
        {"sanctuary of the standard look: the overlay message once, the two tints of 28 ranges",
         [](StateOverlays& t, CGameSprite& c) {
             // Drops what the creature's own first refresh may have queued.
             t.Router().DeleteQueuedMessages();
             Give(c, 153);
             // Every pass before the message runs asks again; 28 tints each.
             EXPECT_GE(t.Sent(4, 1), 1);
             ASSERT_GE(t.m_pAnimation->m_tints.size(), 28u);
             EXPECT_EQ(t.m_pAnimation->m_tints.size() % 28, 0u);
             // Ranges come in groups of seven, sixteen apart: index 7 opens the second group at
             // 16, and the last of the 28 is 3 * 16 + 6 = 54.
             EXPECT_EQ(t.m_pAnimation->m_tints[7], (std::pair<uint8_t, uint32_t>{16, 0xFFBD63}));
             // Delivery sets m_bSanctuaryVisual, and with it standing the next pass has nothing to
             // ask for. That is why the count was at least 1 before and is exactly 0 after.
             t.Deliver();
             EXPECT_EQ(c.m_bSanctuaryVisual, 1);
             Recompute(c);
             EXPECT_EQ(t.Sent(4, 1), 0);
             EXPECT_EQ(Stat(c, 63), 1);
             // Exactly 28 here, where the animation's record needed a remainder check: the derived
             // block starts afresh on a pass instead of gathering records from the earlier ones.
             ASSERT_EQ(c.m_derivedStats->m_colorEffects.GetCount(), 28);
             const CColorEffectRecord* kept =
                 c.m_derivedStats->m_colorEffects.At(c.m_derivedStats->m_colorEffects.GetTailPosition());
             EXPECT_EQ(kept->m_nRange, 54);
             EXPECT_EQ(kept->m_dwColor, 0xA57200u);
         }},
        {"sanctuary of its own look and no resource: statistic 63 only",
         [](StateOverlays& t, CGameSprite& c) {
             t.Router().DeleteQueuedMessages();
             // A second parameter of 1 picks the effect's own look. With no resource given there
             // is nothing to draw, so no message, tint or colour record may appear beside the
             // statistic.
             Give(c, 153, 0, 1);
             EXPECT_EQ(Stat(c, 63), 1);
             EXPECT_EQ(t.Router().GetQueuedCount(), 0);
             EXPECT_TRUE(t.m_pAnimation->m_tints.empty());
             EXPECT_EQ(c.m_derivedStats->m_colorEffects.GetCount(), 0);
         }},
        {"the sanctuary's cure takes every 153 from both lists and keeps the entangle",
         [](StateOverlays& t, CGameSprite& c) {
             Give(c, 153);
             Give(c, 154);
             // This one differs from the first in its list and in its second parameter, so a cure
             // that looked at one list or at one look would leave it behind.
             Put(c.m_equippedEffects, 153, 1);
             Give(c, 160);
             EXPECT_EQ(Count(c, 153) + Count(c, 160), 0);
             EXPECT_EQ(Count(c, 154), 1);
             EXPECT_EQ(Stat(c, 63), 0);
             EXPECT_EQ(Stat(c, 62), 1);
         }},
        {"hold by alignment kind 8, value 0x20: the high nibble 2 is held, 1 is not",
         [](StateOverlays& t, CGameSprite& c) {
             // The zero low nibble of 0x20 leaves that half open: 0x21 matches by its high nibble
             // 2, while the 0x11 of the first creature has 1 there.
             CGameSprite& other = t.Made(0x21);
             for (CGameSprite* who : {&c, &other}) Give(*who, 175, 0x20, 8);
             EXPECT_EQ(Stat(other, 58), 1);
             EXPECT_NE(other.m_derivedStats->m_dwStateFlags & kHelpless, 0u);
             EXPECT_TRUE(Icon(other, 13));
             EXPECT_EQ(Stat(c, 58), 0);
             // An effect without a match is not consumed, so being listed does not prove a hold;
             // statistic 58 does.
             EXPECT_EQ(Count(c, 175), 1) << "stays without a match";
         }},
        {"hold by race kind 4, value 0: every living creature; 185 holds alike",
         [](StateOverlays& t, CGameSprite& c) {
             // Race 7 beside the default race 1 shows that value 0 does not ask for one race.
             CGameSprite& other = t.Made(0x11, 7);
             Give(c, 175, 0, 4);
             Give(other, 185, 0, 4);
             EXPECT_EQ(Stat(c, 58), 1);
             EXPECT_EQ(Stat(other, 58), 1);
         }},
        {"the hold's cure takes 175 but leaves 185",
         [](StateOverlays& t, CGameSprite& c) {
             // Both opcodes hold through the same statistic, yet the cure tells them apart by
             // opcode, so the lists are counted here and not 58.
             Give(c, 175, 0, 4);
             Give(c, 185, 0, 4);
             Give(c, 162);
             EXPECT_EQ(Count(c, 175), 0);
             EXPECT_EQ(Count(c, 185), 1);
         }},
        {"images of three: flag, one message, the count on delivery; then 0 ends them at once",
         [](StateOverlays& t, CGameSprite& c) {
             t.Router().DeleteQueuedMessages();
             // The number of images stands in the effect's amount and in m_nMirrorImages, and a
             // message of kind 3 brings the second into line. While they differ, 3 against 0, a
             // pass sends one; once both are 3 it stays silent.
             Give(c, 159, 3);
             EXPECT_NE(c.m_derivedStats->m_dwStateFlags & kImagesShown, 0u);
             EXPECT_GE(t.Sent(3, 3), 1);
             t.Deliver();
             EXPECT_EQ(c.m_nMirrorImages, 3);
             Recompute(c);
             EXPECT_EQ(t.Router().GetQueuedCount(), 0) << "the count already stands";
             // The new effect asks for the end by message and is consumed, so the count of 1 below
             // is the earlier effect, which delivery has not touched yet.
             Give(c, 159, 0);
             EXPECT_EQ(t.Sent(3, 0), 1);
             EXPECT_EQ(Count(c, 159), 1) << "the one of three stays";
         }},
        {"images at 0 on a creature that shows none: gone at once, nothing sent",
         [](StateOverlays& t, CGameSprite& c) {
             t.Router().DeleteQueuedMessages();
             // Nought against nought leaves nothing to end, so unlike the case above no message is
             // due.
             Give(c, 159, 0);
             EXPECT_EQ(Count(c, 159), 0);
             EXPECT_EQ(c.m_nMirrorImages, 0);
             EXPECT_EQ(t.Router().GetQueuedCount(), 0);
         }},
        {"images and skins on the dead: consumed, no count",
         [](StateOverlays& t, CGameSprite& c) {
             // The dead bit must stand before the effects are given, since they are applied inside
             // Give.
             c.SetStoredStateFlags(c.GetStoredStateFlags() | kDead);
             t.Router().DeleteQueuedMessages();
             Give(c, 159, 3);
             Give(c, 218, 2);
             EXPECT_EQ(Count(c, 159) + Count(c, 218), 0);
             EXPECT_EQ(t.Router().GetQueuedCount(), 0);
             EXPECT_EQ(Stat(c, 88), 0);
         }},
        {"stone skins: 88, icon 80, seven stone ranges; at 0 consumed",
         [](StateOverlays& t, CGameSprite& c) {
             Give(c, 218, 2);
             EXPECT_EQ(Stat(c, 88), 2);
             EXPECT_TRUE(Icon(c, 80));
             // Seven entries are added by each pass that colours the creature, hence the remainder
             // check; the derived overrides below are an exact seven.
             ASSERT_GE(t.m_pAnimation->m_ranges.size(), 7u);
             EXPECT_EQ(t.m_pAnimation->m_ranges.size() % 7, 0u);
             EXPECT_EQ(t.m_pAnimation->m_ranges[6], (std::pair<uint8_t, uint32_t>{6, 72}));
             EXPECT_EQ(c.m_derivedStats->m_colorOverrides.GetCount(), 7);
             // Lowers the amount of the listed effect without removing it. The removal is left to
             // the next pass, which finds 0 skins.
             c.m_timedEffects.SetParameterOfOpcode(218, 0, false, 0, false, false);
             Recompute(c);
             EXPECT_EQ(Count(c, 218), 0);
             EXPECT_EQ(Stat(c, 88), 0);
         }},
        {"invisibility's cure: the plain ones of both lists go, the improved ones stay",
         [](StateOverlays& t, CGameSprite& c) {
             // One plain and one improved effect in each list, told apart by a second parameter of
             // 0 or 1.
             for (CEffectList* list : {&c.m_timedEffects, &c.m_equippedEffects}) {
                 Put(*list, 20, 0);
                 Put(*list, 20, 1);
             }
             Recompute(c);
             // Makes sure there is a derived bit to clear. The stored bit is then set by hand, as
             // Put writes no stored state; the cure must clear both, even though the improved
             // effects remain listed.
             ASSERT_NE(c.m_derivedStats->m_dwStateFlags & kInvisible, 0u);
             c.SetStoredStateFlags(c.GetStoredStateFlags() | kInvisible);
             Give(c, 136);
             EXPECT_EQ(c.m_timedEffects.FindByOpcode(20, 0), nullptr);
             EXPECT_EQ(c.m_equippedEffects.FindByOpcode(20, 0), nullptr);
             EXPECT_NE(c.m_timedEffects.FindByOpcode(20, 1), nullptr);
             EXPECT_NE(c.m_equippedEffects.FindByOpcode(20, 1), nullptr);
             EXPECT_EQ(c.m_derivedStats->m_dwStateFlags & kInvisible, 0u);
             EXPECT_EQ(c.GetStoredStateFlags() & kInvisible, 0u);
         }},
        {"free action frees only a slowed walk, then takes the 126s of 1",
         [](StateOverlays& t, CGameSprite& c) {
             Put(c.m_timedEffects, 126, 1);
             Put(c.m_equippedEffects, 126, 0);
             Give(c, 163);
             EXPECT_EQ(Count(c, 126), 2) << "at its normal pace nothing is taken";
             // A pace of 4 is below the normal 9, so this second cure resets the walk and takes
             // the 126 whose second parameter is 1. The one of 0 stays.
             t.m_pAnimation->m_nPace = 4;
             Give(c, 163);
             EXPECT_EQ(t.m_pAnimation->m_nPace, 9);
             EXPECT_EQ(c.m_timedEffects.FindByOpcode(126, 1), nullptr);
             EXPECT_NE(c.m_equippedEffects.FindByOpcode(126, 0), nullptr);
             EXPECT_EQ(Count(c, 163), 0);
         }},
        {"sobriety: 31 stored and derived 0, the 94s gone; restoration takes the 216s",
         [](StateOverlays& t, CGameSprite& c) {
             c.SetStoredStat(31, 40);
             Put(c.m_equippedEffects, 94, 0);
             Put(c.m_timedEffects, 216, 0);
             Recompute(c);
             Give(c, 164);
             Give(c, 224);
             // Starts at -1 so that a read which writes nothing cannot pass for the expected 0.
             int32_t stored = -1;
             EXPECT_TRUE(c.GetStoredStat(31, stored));
             EXPECT_EQ(stored, 0);
             EXPECT_EQ(Stat(c, 31), 0);
             EXPECT_EQ(Count(c, 94) + Count(c, 216) + Count(c, 164) + Count(c, 224), 0);
         }},
        {"a sequence played once on the living",
         [](StateOverlays& t, CGameSprite& c) {
             // The sequence is the low byte of the second parameter: 0x107 gives 7.
             Give(c, 138, 0, 0x107);
             EXPECT_EQ(c.m_sequence, 7);
             EXPECT_EQ(Count(c, 138), 0);
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.run(*this, Made());
        // Keeps one case's messages out of the next one's counts.
        Router().DeleteQueuedMessages();
    }
}

// Two dice of four over a first parameter of 1 give 3 to 9 skins, the whole range reached; the
// sum of a file's dice holds at the largest count instead of wrapping.
TEST_F(StateOverlays, StoneSkinDiceStartBetweenTheirBoundsAndSaturate) {
    std::set<int32_t> seen;
    // Seeding by the loop number makes the test repeatable. The bounds are 1 + 2 * 1 = 3 and 1 + 2
    // * 4 = 9; with fair dice each end comes once in 16 throws, so 200 seeds leave room to see
    // both.
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        EngineSeed(seed);
        CGameSprite& c = Made();
        CEffectBlock r = Of(218, 1, 1);
        r.m_nDiceCount = 2;
        r.m_nDiceSides = 4;
        Add(c, r);
        seen.insert(Stat(c, 88));
        const int32_t rolled = Stat(c, 88);
        Recompute(c);
        EXPECT_EQ(Stat(c, 88), rolled) << "rolled on the first apply only";
    }
    EXPECT_EQ(seen, (std::set<int32_t>{3, 4, 5, 6, 7, 8, 9}));
    CGameSprite& c = Made();
    // There is room for 3 more below the maximum, and 1000 dice add at least 1000, so the sum
    // passes the limit whatever is rolled.
    CEffectBlock r = Of(218, INT32_MAX - 3, 1);
    r.m_nDiceCount = 1000;
    r.m_nDiceSides = 1000;
    Add(c, r);
    EXPECT_EQ(Stat(c, 88), INT32_MAX);
}

// Each hit takes an image and leaves the hit points; the count falls to 0 on the creature and in
// its image effect, which then leaves; the fourth hit hurts.
TEST_F(StateOverlays, ImagesTakeTheHitsUntilNoneAreLeft) {
    CGameSprite& c = Made();
    Give(c, 159, 3);
    Deliver();
    ASSERT_EQ(c.m_nMirrorImages, 3);
    for (int hit = 1; hit <= 4; ++hit) {
        SCOPED_TRACE(hit);
        Give(c, 12, 5);
        // Two deliveries to a hit: the first runs what the hit sent, the second what the refresh
        // sends once it has compared the creature's count with the image effect. The counts go 2,
        // 1, 0, 0, and the fourth hit takes 30 down to 25.
        Deliver();
        Recompute(c);
        Deliver();
        EXPECT_EQ(c.GetStoredHitPoints(), hit < 4 ? 30 : 25);
        EXPECT_EQ(c.m_nMirrorImages, hit < 3 ? 3 - hit : 0);
    }
    EXPECT_EQ(Count(c, 159), 0);
    EXPECT_EQ(c.m_derivedStats->m_dwStateFlags & kImagesShown, 0u);
}

// The string shows on a living creature that is no copy, while the effect text is on.
TEST_F(StateOverlays, TheShownStringNeedsTheOptionAndAnOriginal) {
    // The first element is spelled as a tuple so that the braced ones after it take its type. The
    // rows are option on, option off, and option on for a copy; just the first may show a line.
    for (const auto& [level, clone, shown] : {std::tuple{0x08u, 0, 1}, {0x00u, 0, 0}, {0x08u, 1, 0}}) {
        SCOPED_TRACE(testing::Message() << level << " " << clone);
        Game().m_options.m_nEffectTextLevel = level;
        CGameSprite& c = Made();
        c.m_bIsClone = uint8_t(clone);
        // Made refreshes the creature, so its messages go before the lines are counted.
        Router().DeleteQueuedMessages();
        Give(c, 139, 77);
        int lines = 0;
        for (int i = 0; i < Router().GetQueuedCount(); ++i)
            if (const auto* m = dynamic_cast<const CMessageDisplayStringRef*>(Router().GetQueued(i))) {
                ++lines;
                EXPECT_EQ(m->m_nTextRef, 77);
                EXPECT_EQ(m->m_nTextColour, 0xBED7D7u);
                EXPECT_EQ(m->m_nSpeaker, c.GetNameStrRef());
            }
        EXPECT_EQ(lines, shown);
        // Consumed in each of the three rows, whether or not the string was shown.
        EXPECT_EQ(Count(c, 139), 0);
        Router().DeleteQueuedMessages();
    }
}

}  // namespace
}  // namespace test::overlays
