// The casting checks (caster level, spell range, castability) and the casting aura and sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "creature/actions/sprite_fixture.h"
#include "creature/casting/creature_spells.h"
#include "effects/active_effect.h"
#include "messages/creature/message_add_effect.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "writers/item_writer.h"
#include "writers/sound_writer.h"

namespace {

// One ability of a generated spell file. A test's {{}} makes a list of one ability with these
// defaults, while {1, 5} sets the level and range and leaves the casting time at 5.
struct SAbilitySpec {
    uint16_t minLevel = 1;
    uint16_t range = 10;
    uint16_t castingTime = 5;
};

// Helpers that write spell and sound files, build casters and read back the message queue. Each
// test installs its files first, then calls dimmInit(), and only then creates sprites. Keep that
// order when adding a case.
class CastingChecksTest : public test::SpriteTest {
protected:
    // A spell file in the catalog: its header fields, its abilities and one casting effect of
    // that target kind (0: none).
    void Spell(const char* name, uint16_t type, uint16_t level, std::vector<SAbilitySpec> abilities,
               uint16_t graphics = 0, uint32_t flags = 0, uint8_t castingEffectKind = 0) {
        // The spell is built as a structure, turned into bytes by the writer and installed under
        // override/, so the checks go through a real file image and not a ready-made object.
        // Abilities keep the order given, which the range test relies on.
        SSpellFile spell;
        spell.m_header.m_nSpellType = type;
        spell.m_header.m_nLevel = level;
        spell.m_header.m_nCastingGraphics = graphics;
        spell.m_header.m_dwFlags = flags;
        for (const SAbilitySpec& a : abilities) {
            CSpellAbility ability;
            ability.m_nMinLevel = a.minLevel;
            ability.m_nRange = a.range;
            ability.m_nCastingTime = a.castingTime;
            spell.m_abilities.push_back(ability);
        }
        // Kind 0 stands for no effect here, so this helper cannot write an effect whose target
        // kind is 0. Opcode 18 is what the tests look for to tell this effect from the aura's own.
        if (castingEffectKind != 0) {
            CEffectBlock effect;
            effect.m_nOpcode = 18;
            effect.m_nTargetType = castingEffectKind;
            effect.m_nTiming = 1;
            spell.m_castingEffects.push_back(effect);
        }
        const std::vector<uint8_t> bytes = WriteSpellFile(spell);
        Install(std::string("override/") + name + ".spl", std::string(bytes.begin(), bytes.end()));
    }
    void Sound(const char* name) {
        // The rate 22050 and the single channel are given to both calls and must agree, or the
        // header would not describe the samples. The tone itself is of no account, as the tests
        // compare resource names only.
        const std::vector<int16_t> tone = SynthTone(440, 0.05, 22050, 1, 0.5);
        const std::vector<uint8_t> wave = WriteRiffWave(tone, 1, 22050);
        Install(std::string("override/") + name + ".wav", std::string(wave.begin(), wave.end()));
    }
    // The default position is the exact corner of cell (10, 10), with cells 16 wide and 12 high:
    // 160 / 16 = 10 and 120 / 12 = 10.
    test::CTracedSprite& Caster(int x = 160, int y = 120) {
        test::CTracedSprite& c = Traced(x, y);
        c.m_bUseDerivedStats = 1;
        return c;
    }
    // Sets the first level only, so it suits single-class casters. The level goes into the active
    // stats, the class into the object specifier.
    static void Levels(CGameSprite& c, uint8_t classId, uint8_t level) {
        c.m_objectSpecifier.m_class = classId;
        c.GetActiveStats().m_nLevel1 = level;
    }
    // Adds a copy at the tail and never replaces one, so calling it twice for a spell leaves two
    // copies. Flags of 0 make a copy that is present but not ready. The list is handed the raw
    // pointer, and nothing here frees it.
    static void Memorize(CGameSprite& c, int list, const char* name, uint32_t flags = CCreatureMemorizedSpell::kReady) {
        auto* copy = new CCreatureMemorizedSpell();
        copy->m_resRef = CResourceName(name);
        copy->m_flags = flags;
        c.GetMemorizedList(list).AddTail(copy);
    }
    CMessageRouter& Router() { return m_app->GetMessageRouter(); }
    // The effects queued for a target, in order.
    std::vector<const CActiveEffect*> EffectsSentTo(int32_t id) {
        // The pointers are borrowed from messages still in the queue. They dangle once the queue
        // is processed or deleted, so read them before the next DeleteQueuedMessages().
        std::vector<const CActiveEffect*> out;
        for (int i = 0; i < Router().GetQueuedCount(); ++i)
            if (const auto* m = dynamic_cast<const CMessageAddEffect*>(Router().GetQueued(i)); m && m->m_targetId == id)
                out.push_back(m->m_effect.get());
        return out;
    }
    // Copies the name into a string so that it compares by text and prints readably when a check
    // fails.
    static std::string Name(const CResourceName& name) { return std::string(name.View()); }
};

TEST_F(CastingChecksTest, CasterLevelByTypeWithTheWildMagesVarianceHeldAtTheMinimum) {
    Spell("VMPR101", 2, 1, {{}});
    Spell("VMWI301", 1, 3, {{}});
    Spell("VMIN101", 4, 1, {{}});
    dimmInit();
    // The kit value is read outside engine mode 3 only.
    g_nEngineMode = 2;
    // Column 0 of every row -5, column 1 +4.
    Game().GetRuleBook().m_tabLVLModWM.ParseText("2DA V1.0\n0\n    A B\n1 -5 4\n2 -5 4\n3 -5 4\n4 -5 4\n");
    // The wild mage rows use a level 3 wizard spell, whose minimum is 5. Roll 0 picks column 0: 3
    // - 5 = -2, raised to 5. Roll 1 picks column 1: 3 + 4 = 7. With variance off the result stays
    // 3, so the minimum is not applied to a plain level.
    struct Case {
        const char* what;
        const char* spell;
        uint8_t classId;
        uint8_t level;
        uint32_t kit;
        uint8_t roll;
        int variance;
        int expected;
    };
    // The last two rows fix the floor: an innate ability at level 0 still gives 1, and a name with
    // no spell gives 1 even for a level 9 creature.
    const Case cases[] = {
        {"a fighter's priest spell", "VMPR101", 2, 1, 0, 0, 1, 1},
        {"a priest's priest spell", "VMPR101", 3, 6, 0, 0, 1, 6},
        {"a wild mage held at the level's minimum", "VMWI301", 1, 3, 0x80000000u, 0, 1, 5},
        {"a wild mage raised", "VMWI301", 1, 3, 0x80000000u, 1, 1, 7},
        {"a wild mage without the variance", "VMWI301", 1, 3, 0x80000000u, 0, 0, 3},
        {"a plain mage", "VMWI301", 1, 3, 0, 0, 1, 3},
        {"an innate ability at the average level", "VMIN101", 2, 4, 0, 0, 1, 4},
        {"an innate ability at level 0", "VMIN101", 2, 0, 0, 0, 1, 1},
        {"no spell", "VMNONE", 2, 9, 0, 0, 1, 1},
    };
    // Every case gets a new sprite, so no kit, level or roll carries over from the row before.
    for (const Case& c : cases) {
        auto& caster = Caster();
        Levels(caster, c.classId, c.level);
        caster.SetKit(c.kit);
        // The roll is scripted to make the table column predictable. It has no effect in rows
        // without the kit or with variance 0.
        caster.m_rolls[7] = c.roll;
        EXPECT_EQ(caster.GetCasterLevel(CSpellFileRef(CResourceName(c.spell)), c.variance), c.expected) << c.what;
    }
    // The arguments are the spell's level, then its type. These pin the upper wizard and priest
    // levels, where the steps are uneven (priest 6 gives 11, but 7 gives 14), and show that type 4
    // has no minimum above 1.
    EXPECT_EQ(CGameSprite::GetMinimumCasterLevel(8, 1), 16);
    EXPECT_EQ(CGameSprite::GetMinimumCasterLevel(9, 1), 18);
    EXPECT_EQ(CGameSprite::GetMinimumCasterLevel(6, 2), 11);
    EXPECT_EQ(CGameSprite::GetMinimumCasterLevel(7, 2), 14);
    EXPECT_EQ(CGameSprite::GetMinimumCasterLevel(9, 4), 1);
}

TEST_F(CastingChecksTest, RangeCountsCellsOfTheAbilityTheLevelReaches) {
    // Range 5 from level 1, 8 from level 5, and a level-9 ability the walk never passes.
    Spell("VMWI101", 1, 1, {{1, 5}, {5, 8}, {9, 65535}, {6, 100}});
    // Range 65535 with a point thousands of pixels away shows that the largest range passes.
    // Squaring the range plus 2 must not wrap in a narrow integer.
    Spell("VMWI102", 1, 1, {{1, 65535}});
    // Its single ability starts at level 4, so a level 3 caster has none to take a range from.
    Spell("VMWI103", 1, 1, {{4, 65535}});
    dimmInit();
    // The offsets 15 and 11 are the last pixel inside the cell: 175 / 16 and 131 / 12 both still
    // give 10. A check that measured pixels instead of cells would fail the cases below.
    auto& caster = Caster(160 + 15, 120 + 11);  // cell (10, 10), off the cell's corner
    const CSpellFileRef spell(CResourceName("VMWI101"));
    Levels(caster, 1, 1);
    // Range 5 plus 2 gives a reach of 7 cells, compared by squares: 7 x 7 = 49 passes, and the
    // next line's 8 x 8 = 64 does not.
    EXPECT_EQ(caster.IsPointInSpellRange(spell, {(10 + 7) * 16, 120}), 1) << "range + 2 cells on one axis";
    EXPECT_EQ(caster.IsPointInSpellRange(spell, {(10 + 8) * 16, 120}), 0);
    // The point lies in cell (3, 17), 7 cells off on both axes. 49 + 49 = 98 exceeds 49, so the
    // reach is a circle and not a square.
    EXPECT_EQ(caster.IsPointInSpellRange(spell, {160 - 7 * 16 + 15, 120 + (7 * 12) + 11}), 0) << "diagonal 7,7";
    EXPECT_EQ(caster.IsPointInSpellRange(spell, {160 + 4 * 16, 120 + 5 * 12}), 1) << "4,5: 41 <= 49";
    // At level 7 the walk takes the level 5 ability, range 8, and stops at the level 9 one. The
    // level 6 ability behind it is never reached although the caster qualifies, so the reach is 8
    // + 2 = 10 cells and not 102.
    Levels(caster, 1, 7);
    EXPECT_EQ(caster.IsPointInSpellRange(spell, {(10 + 10) * 16, 120}), 1) << "the level-5 ability";
    EXPECT_EQ(caster.IsPointInSpellRange(spell, {(10 + 11) * 16, 120}), 0) << "not the later abilities";
    EXPECT_EQ(caster.IsPointInSpellRange(CSpellFileRef(CResourceName("VMWI102")), {30000, 30000}), 1);
    Levels(caster, 1, 3);
    // The caster's own position is at distance 0, so only the lack of an ability can make this
    // fail.
    EXPECT_EQ(caster.IsPointInSpellRange(CSpellFileRef(CResourceName("VMWI103")), caster.m_pos), 0)
        << "no ability for the level";
}

TEST_F(CastingChecksTest, CanCastNeedsASpellSpeechAnAllowedTypeAndAReadyCopy) {
    Spell("VMPR201", 2, 2, {{}});
    Spell("VMWI901", 1, 12, {{}});
    Spell("VMWI111", 1, 1, {{}}, 0, 0x2000000);
    Spell("VMIN301", 4, 3, {{}});
    dimmInit();
    auto& caster = Caster();
    // A level 2 priest spell belongs in list 1, as priest lists count from 0 by spell level.
    Memorize(caster, 1, "VMPR201", 0);
    EXPECT_EQ(caster.CanCastSpell(CResourceName("VMPR201")), 0) << "the only copy is spent";
    // The spent copy stays at the head of the list, so this also shows that the search goes on
    // past it to a ready one.
    Memorize(caster, 1, "VMPR201");
    EXPECT_EQ(caster.CanCastSpell(CResourceName("VMPR201")), 1);
    EXPECT_EQ(caster.CanCastSpell(CResourceName("VMNOSPEL")), 0) << "no such spell";
    // Wizard lists follow the priest ones. Level 12 would index past the nine wizard lists, so it
    // is held at offset 8.
    Memorize(caster, CGameSprite::kPriestLevels + 8, "VMWI901");
    EXPECT_EQ(caster.CanCastSpell(CResourceName("VMWI901")), 1) << "level 12 reads the ninth list";
    Memorize(caster, CGameSprite::kPriestLevels, "VMWI111");
    // Innate abilities share the last record whatever their level; this one is level 3.
    Memorize(caster, CGameSprite::kMemorizationRecords - 1, "VMIN301");
    EXPECT_EQ(caster.CanCastSpell(CResourceName("VMIN301")), 1) << "the innate list";

    // The copies memorized above stay ready from here on, so each refusal below comes from the
    // state or flag just set.
    caster.GetActiveStats().m_dwStateFlags |= CGameSprite::kStateSilenced;
    EXPECT_EQ(caster.CanCastSpell(CResourceName("VMPR201")), 0) << "silenced";
    // The spell's header flag 0x2000000 is what lets it through, the only difference in its setup
    // that bears on speech.
    EXPECT_EQ(caster.CanCastSpell(CResourceName("VMWI111")), 1) << "allowed while silenced";
    caster.GetActiveStats().m_dwStateFlags = 0;
    // Each flag blocks its own spell type only: the wizard spell still passes until its own flag
    // is set below.
    caster.GetActiveStats().m_bPriestCastingDisabled = 1;
    EXPECT_EQ(caster.CanCastSpell(CResourceName("VMPR201")), 0);
    EXPECT_EQ(caster.CanCastSpell(CResourceName("VMWI901")), 1);
    caster.GetActiveStats().m_bWizardCastingDisabled = 1;
    caster.GetActiveStats().m_bInnateCastingDisabled = 1;
    EXPECT_EQ(caster.CanCastSpell(CResourceName("VMWI901")), 0);
    EXPECT_EQ(caster.CanCastSpell(CResourceName("VMIN301")), 0);
}

// ---- the casting aura and its sounds ----

TEST_F(CastingChecksTest, AuraSoundAndGlowByGraphicsGenderAndCastingTime) {
    Sound("CHA_FP01");
    Sound("CHA_SM05");
    Sound("CHA_MM04");
    Sound("AURA01");
    Spell("VMPR113", 2, 1, {{1, 10, 5}}, 13);
    Spell("VMWI116", 1, 1, {{1, 10, 5}}, 16);
    Spell("VMWI111", 1, 1, {{1, 10, 1}}, 11);
    Spell("VMWI100", 1, 1, {{1, 10, 0}}, 11);
    Spell("VMWI150", 1, 1, {{1, 10, 5}}, 50);
    Spell("VMWI135", 1, 1, {{1, 10, 5}}, 35);
    Spell("VMWI122", 1, 1, {{1, 10, 5}}, 22);
    dimmInit();
    Game().m_worldTimer.m_gameTime = 1000;
    // The expected duration is an end time on the game clock for opcodes 140 and 41, but a plain 3
    // for opcode 373.
    struct Case {
        const char* spell;
        uint16_t time;
        uint8_t gender;
        const char* sound;  // what the casting-sound object holds afterwards
        int opcode;         // of the aura; 0: none
        int32_t param1;
        int32_t param2;
        int32_t duration;
    };
    // Round length 51: D = 1000 + (5 x 51) / 10 = 1025.
    const Case cases[] = {
        {"VMPR113", 5, 2, "CHA_FP01", 140, 0, 13, 1025},
        {"VMWI116", 5, 1, "CHA_MM04", 140, 0, 16, 1025},
        // A short casting time says "S" whatever the gender.
        {"VMWI111", 1, 2, "CHA_SM05", 140, 0, 11, 1005},
        // Casting time 0: no casting sound (the aura's empty sound is set), the glow ends now.
        {"VMWI100", 0, 2, "", 140, 0, 11, 1000},
        {"VMWI150", 5, 2, "", 0, 0, 0, 0},
        // The aura's sound takes the place of the casting sound.
        {"VMWI135", 5, 2, "AURA01", 373, 0, 0x331000, 3},
        {"VMWI122", 5, 2, "", 41, 11, 3, 1025},
    };
    // The sprite is new for each row, so a sound left by an earlier row cannot satisfy the check.
    for (const Case& c : cases) {
        auto& caster = Caster();
        caster.m_storedStats.m_nSex = c.gender;
        const CSpellFileRef spell(CResourceName(c.spell));
        CSpellAbility ability;
        // The casting time comes from the ability passed in, so the row's time has to match the
        // one written to the spell file above.
        ability.m_nCastingTime = c.time;
        Router().DeleteQueuedMessages();
        caster.ShowCastingAura(&spell, &ability, CPosition{300, 200}, nullptr);
        EXPECT_EQ(Name(caster.m_sndEffects[2].GetResourceName()), c.sound) << c.spell;
        const std::vector<const CActiveEffect*> sent = EffectsSentTo(caster.m_id);
        if (c.opcode == 0) {
            EXPECT_TRUE(sent.empty()) << c.spell;
            continue;
        }
        // Stops the test when the count is wrong, since sent[0] would otherwise be read from an
        // empty list.
        ASSERT_EQ(sent.size(), 1u) << c.spell;
        const CEffectBody& body = sent[0]->m_body;
        EXPECT_EQ(body.m_nOpcode, c.opcode) << c.spell;
        EXPECT_EQ(body.m_nParam1, c.param1) << c.spell;
        EXPECT_EQ(body.m_nParam2, c.param2) << c.spell;
        EXPECT_EQ(body.m_nDuration, c.duration) << c.spell;
        EXPECT_EQ(body.m_nSourceX, 300) << "the point is the source point";
    }
}

TEST_F(CastingChecksTest, AnInvisibleOrSparedCasterShowsNoGlowButSoundsAndCastsItsEffects) {
    Sound("CHA_FP01");
    Spell("VMPR113", 2, 1, {{}}, 13, 0, 1);
    dimmInit();
    const CSpellFileRef spell(CResourceName("VMPR113"));
    CSpellAbility ability;
    ability.m_nCastingTime = 5;
    // Pass 0 is an invisible caster, pass 1 sets detail flag 5, and pass 2 has neither and serves
    // as the control that does show the glow.
    for (int way = 0; way < 3; ++way) {
        auto& caster = Caster();
        caster.m_storedStats.m_nSex = 2;
        if (way == 0) caster.GetActiveStats().m_dwStateFlags |= CGameSprite::kStateInvisible;
        // The flag belongs to the game and not the sprite, so it is written on every pass;
        // otherwise pass 2 would inherit the 1 from pass 1.
        Game().m_aDetailFlags[5] = way == 1 ? 1 : 0;
        Router().DeleteQueuedMessages();
        caster.ShowCastingAura(&spell, &ability, caster.m_pos, nullptr);
        EXPECT_EQ(Name(caster.m_sndEffects[2].GetResourceName()), "CHA_FP01") << way;
        const std::vector<const CActiveEffect*> sent = EffectsSentTo(caster.m_id);
        // Pass 2 queues the glow and then the casting effect. The other passes queue the casting
        // effect alone, and back() finds it in either case.
        ASSERT_EQ(sent.size(), way == 2 ? 2u : 1u) << way;
        EXPECT_EQ(sent.back()->m_body.m_nOpcode, 18) << "the casting effect";
        EXPECT_EQ(Name(sent.back()->m_body.m_sourceResource), "VMPR113");
    }
}

TEST_F(CastingChecksTest, CastingEffectsReachTheirTargetsByKind) {
    // These spells have graphics 0 and so no aura, which lets the test expect exactly one effect
    // for each receiver.
    Spell("VMWI1K1", 1, 1, {{}}, 0, 0, 1);
    Spell("VMWI1K2", 1, 1, {{}}, 0, 0, 2);
    Spell("VMWI1K3", 1, 1, {{}}, 0, 0, 3);
    Spell("VMWI1K4", 1, 1, {{}}, 0, 0, 4);
    Spell("VMWI1K5", 1, 1, {{}}, 0, 0, 5);
    Spell("VMWI1K7", 1, 1, {{}}, 0, 0, 7);
    Spell("VMWI1K8", 1, 1, {{}}, 0, 0, 8);
    dimmInit();
    auto& caster = Caster(100, 100);
    // Kind 7 picks creatures by the caster's Specific value, so the caster and kin share 7 while
    // the other two keep their default.
    caster.m_objectSpecifier.m_specific = 7;
    auto& member = Traced(200, 100);
    auto& kin = Traced(300, 100);
    kin.m_objectSpecifier.m_specific = 7;
    auto& target = Traced(400, 100);
    // The portrait slots and the character count together make the party. Without them kinds 3 and
    // 5 would not tell member from the creatures outside.
    Game().m_aPortraitIds[0] = caster.m_id;
    Game().m_aPortraitIds[1] = member.m_id;
    Game().m_nCharacterCount = 2;
    const std::vector<int32_t> all = {caster.m_id, member.m_id, kin.m_id, target.m_id};
    struct Case {
        const char* spell;
        std::vector<int32_t> receivers;
        bool marked;
    };
    const Case cases[] = {
        {"VMWI1K1", {caster.m_id}, false},
        {"VMWI1K2", {target.m_id}, false},
        {"VMWI1K3", {caster.m_id, member.m_id}, true},
        {"VMWI1K4", all, true},
        {"VMWI1K5", {kin.m_id, target.m_id}, true},
        {"VMWI1K7", {caster.m_id, kin.m_id}, true},
        {"VMWI1K8", {member.m_id, kin.m_id, target.m_id}, true},
    };
    CSpellAbility ability;
    for (const Case& c : cases) {
        Router().DeleteQueuedMessages();
        const CSpellFileRef spell(CResourceName(c.spell));
        caster.ShowCastingAura(&spell, &ability, target.m_pos, &target);
        // All four creatures are checked in each row, so an effect sent to one that should be
        // spared fails as surely as a missing one.
        for (int32_t id : all) {
            const std::vector<const CActiveEffect*> sent = EffectsSentTo(id);
            const bool expected = std::find(c.receivers.begin(), c.receivers.end(), id) != c.receivers.end();
            ASSERT_EQ(sent.size(), expected ? 1u : 0u) << c.spell << " to " << id;
            if (!expected) continue;
            // Bit 4 is set for the group kinds and clear for the single receivers, kinds 1 and 2.
            EXPECT_EQ((sent[0]->m_body.m_nResistanceFlags & 4) != 0, c.marked) << c.spell;
            EXPECT_EQ(sent[0]->m_nSourceId, caster.m_id) << c.spell;
            // The point passed in is the target's, yet the casting effect's source is the caster's
            // position. The aura differs: its source is the point passed.
            EXPECT_EQ(sent[0]->m_body.m_nSourceX, caster.m_pos.x) << c.spell;
        }
    }
}

TEST_F(CastingChecksTest, TheCompletionSoundTakesItsObjectByEngineMode) {
    Sound("VMDONE");
    // Built by hand because the Spell helper has no argument for a completion sound.
    SSpellFile file;
    file.m_header.m_completionSound = CResourceName("VMDONE");
    file.m_abilities.emplace_back();
    const std::vector<uint8_t> bytes = WriteSpellFile(file);
    Install("override/VMWI199.spl", std::string(bytes.begin(), bytes.end()));
    Spell("VMWI198", 1, 1, {{}});
    dimmInit();
    auto& caster = Caster();
    const CSpellFileRef done(CResourceName("VMWI199"));
    const CSpellFileRef quiet(CResourceName("VMWI198"));
    CSpellAbility ability;
    caster.PlayCastingSound(&done, &ability);
    EXPECT_EQ(Name(caster.m_sndEffects[3].GetResourceName()), "VMDONE");
    // Object 2 is filled beforehand so that being left alone can be told from being cleared; an
    // empty object would look the same either way.
    caster.m_sndEffects[2].SetResource(CResourceName("VMDONE"));
    caster.PlayCastingSound(&quiet, &ability);
    EXPECT_EQ(Name(caster.m_sndEffects[2].GetResourceName()), "VMDONE") << "mode 3 leaves an empty name alone";
    g_nEngineMode = 2;
    caster.PlayCastingSound(&quiet, &ability);
    EXPECT_EQ(Name(caster.m_sndEffects[2].GetResourceName()), "") << "other modes clear it";
    // The same spell that used object 3 in mode 3 now lands in object 2, the one that otherwise
    // holds the casting sound.
    caster.PlayCastingSound(&done, &ability);
    EXPECT_EQ(Name(caster.m_sndEffects[2].GetResourceName()), "VMDONE");
    caster.PlayCastingSound(nullptr, &ability);
    EXPECT_EQ(Name(caster.m_sndEffects[2].GetResourceName()), "VMDONE") << "no spell: nothing";
}

}  // namespace
