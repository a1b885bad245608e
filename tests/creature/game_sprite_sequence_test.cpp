// The creature's sequence requests with their sounds, the modal state, the releases of a death,
// the storm's lightning and the General of the specifiers.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "animation/creature_animation.h"
#include "core/types/random.h"
#include "game/object_id_table.h"
#include "creature/actions/sprite_fixture.h"
#include "game/vel_game.h"
#include "media/sound/sound_mixer.h"
#include "messages/creature/message_action_queue.h"
#include "messages/message_router.h"
#include "resources/names/variable_hash.h"
#include "rules/item_file.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "support/loopback_device.h"
#include "world/area/game_area.h"
#include "writers/item_writer.h"
#include "writers/sound_writer.h"

namespace {

// An animation that answers the attacks as the drawing types do (0) and records every request.
class CRequestAnimation : public CCreatureAnimation {
public:
    // The id matters to the creature as well as to the animation: with 0x7F3D the creature rolls
    // on the two-shot ranges instead of the weapon's six values, while the default 0x6000 leaves
    // the weapon in charge.
    explicit CRequestAnimation(uint16_t id = 0x6000) { m_nAnimationId = id; }
    int32_t SetSequence(uint16_t sequence) override {
        // The request is recorded before it is translated, so the list shows the exact attack
        // asked for (11, 12 or 13) even though the caller is answered with SEQ_ATTACK.
        m_requests.push_back(sequence);
        return sequence >= SEQ_ATTACK_SLASH && sequence <= SEQ_ATTACK_JAB ? SEQ_ATTACK : sequence;
    }
    const char* GetArmorSound() override { return m_armor; }
    const char* GetWalkSoundPrefix() override { return m_loop; }
    std::vector<uint16_t> m_requests;
    const char* m_armor = "";
    const char* m_loop = "";
};

// These must agree with the SLOT column of the ITMSLOTS table that SetUp installs: ARMOR starts at
// 1, WEAPONS at 3 and FISTS at 15.
constexpr int kWeaponSlot = 3;
constexpr int kFistSlot = 15;
constexpr int kArmorSlot = 1;

class SequenceRequestTest : public test::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        Install("override/ITMSLOTS.2da",
                "2DA V1.0\n-1\n GROUP SLOT LENGTH ALTINDEX KEY\n"
                "HEAD 0 0 1 0 0\nARMOR 1 1 1 1 1\nOTHER 8 2 1 2 2\nWEAPONS 14 3 4 3 3\nFISTS 9 15 2 15 -1\n");
        dimmInit();
        CRuleBook& rules = Game().GetRuleBook();
        rules.m_tabITMSLOTS.Load("ITMSLOTS");
        // The groups are cleared first so that what LoadItemSlotGroups leaves comes from the table
        // above and not from an earlier load.
        for (auto& group : rules.m_itemSlotGroups) group.Reset();
        rules.LoadItemSlotGroups();
    }
    test::CTracedSprite& Creature(uint16_t animationId = 0x6000) {
        test::CTracedSprite& c = Traced(100, 100);
        c.m_animation.m_pAnimation = std::make_unique<CRequestAnimation>(animationId);
        // The starting sequence is written straight into the field. Going through SetSequence
        // would leave an entry in m_requests, and the tests compare that list exactly.
        c.m_sequence = CCreatureAnimation::SEQ_PAUSE;
        return c;
    }
    // The cast is unchecked, so this may be used only while the creature still has the animation
    // that Creature() gave it, not after ReplaceAnimation.
    static CRequestAnimation& Body(CGameSprite& c) { return static_cast<CRequestAnimation&>(*c.m_animation.m_pAnimation); }
    // An item of that name whose one ability carries the six attack values, or whose code is the
    // two-letter appearance code; into the slot, selected when it is a weapon slot.
    void Give(CGameSprite& c, int slot, const char* name, std::vector<uint16_t> values, const char* code = "") {
        SItemFile item;
        item.m_header.m_nItemType = slot == kArmorSlot ? 2 : 20;
        item.m_header.m_animation[0] = code[0];
        // The second character is read only when the first is present, since the default empty
        // code has nothing behind its terminator. An empty code leaves both header bytes zero.
        item.m_header.m_animation[1] = code[0] != 0 ? code[1] : 0;
        CItemAbility ability;
        ability.m_nType = 1;
        // The six values are split over two fields of the ability, the first three here and the
        // last three in m_nAmmunition. The caller must therefore pass at least six, even for
        // armour, where they play no part in the test.
        ability.m_nMeleeAnimation[0] = values[0];
        ability.m_nMeleeAnimation[1] = values[1];
        ability.m_nMeleeAnimation[2] = values[2];
        ability.m_nAmmunition[0] = values[3];
        ability.m_nAmmunition[1] = values[4];
        ability.m_nAmmunition[2] = values[5];
        item.m_abilities = {ability};
        const std::vector<uint8_t> bytes = WriteItemFile(item);
        Install(std::string("override/") + name + ".itm", std::string(bytes.begin(), bytes.end()));
        // The instance below is built from the item's name, so the file has to be written and
        // dimmInit run before that.
        dimmInit();
        auto instance = std::make_unique<CItemInstance>();
        instance->ConstructFromRecord(CResourceName(name), 1, 1, 1, 0, 0);
        c.m_inventory[slot] = std::move(instance);
        if (slot != kArmorSlot) {
            c.m_inventory.m_selectedWeaponSlot = int16_t(slot);
            c.m_inventory.m_selectedAbility = 0;
        }
    }
    // Membership takes all three: the portrait order, the party order and the count. They live in
    // the game and not in the creature, so a test that goes on with strangers must reset them
    // itself.
    void MakePartyMember(CGameSprite& c) {
        Game().m_aPortraitIds[0] = c.m_id;
        Game().m_aPartyIds[0] = c.m_id;
        Game().m_nCharacterCount = 1;
    }
};

// ---- the request ----

TEST_F(SequenceRequestTest, TheCurrentIdAgainChangesNothingButTheReadyStanceIsReSent) {
    auto& c = Creature();
    c.SetSequence(CCreatureAnimation::SEQ_WALK);
    c.SetSequence(CCreatureAnimation::SEQ_WALK);
    c.SetSequence(CCreatureAnimation::SEQ_READY);
    c.SetSequence(CCreatureAnimation::SEQ_READY);
    // Four calls give three requests. The second WALK (10) is dropped because it is already
    // current, while both READY calls (7) come through.
    EXPECT_EQ(Body(c).m_requests, (std::vector<uint16_t>{10, 7, 7}));
    EXPECT_EQ(c.m_animation.m_nRequestedSequence, CCreatureAnimation::SEQ_READY);
}

TEST_F(SequenceRequestTest, AFrozenCreatureKeepsItsSequenceAndOneWithoutAnyShowsItsDeath) {
    for (uint32_t state : {0x40u, 0x80u}) {
        auto& c = Creature();
        c.SetState(state);
        EXPECT_EQ(c.SetSequence(CCreatureAnimation::SEQ_WALK), CCreatureAnimation::SEQ_PAUSE);
        // A sequence of -1 stands for a creature that has none yet. There is nothing to keep in
        // that case, so the frozen creature answers SEQ_DIE instead of its old sequence.
        c.m_sequence = -1;
        EXPECT_EQ(c.SetSequence(CCreatureAnimation::SEQ_WALK), CCreatureAnimation::SEQ_DIE);
        EXPECT_TRUE(Body(c).m_requests.empty()) << "the animation is not asked";
    }
}

TEST_F(SequenceRequestTest, TheRunningSumsOfTheSixValuesPickTheAttack) {
    struct Case {
        std::vector<uint16_t> values;
        int32_t roll;
        uint16_t attack;
    };
    // A roll belongs to the first value whose running sum exceeds it. With 40, 30, 30 the sums are
    // 40, 70 and 100, so 39 gives 11, 40 already gives 12, and 70 gives 13. With 20, 10, 10, 5, 4,
    // 1 they are 20, 30, 40, 45, 49 and 50, so 40 to 49 give 0 and 50 gives 7.
    const Case cases[] = {
        {{40, 30, 30, 0, 0, 0}, 0, 11},  {{40, 30, 30, 0, 0, 0}, 39, 11}, {{40, 30, 30, 0, 0, 0}, 40, 12},
        {{40, 30, 30, 0, 0, 0}, 69, 12}, {{40, 30, 30, 0, 0, 0}, 70, 13}, {{40, 30, 30, 0, 0, 0}, 99, 13},
        // Below 100: the later three values leave the request an attack, beyond them the ready stance.
        {{20, 10, 10, 5, 4, 1}, 39, 13}, {{20, 10, 10, 5, 4, 1}, 40, 0},  {{20, 10, 10, 5, 4, 1}, 49, 0},
        {{20, 10, 10, 5, 4, 1}, 50, 7},  {{0, 0, 0, 0, 0, 0}, 0, 7},      {{0, 0, 0, 0, 0, 0}, 99, 7},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.roll);
        // The span has a fixed size of six and does no bounds check of its own, so each case must
        // list exactly six values.
        EXPECT_EQ(CGameSprite::PickAttackSequence(k.roll, std::span<const uint16_t, 6>(k.values.data(), 6)), k.attack);
    }
}

TEST_F(SequenceRequestTest, AnAttackWithFistsOnlyShowsTheReadyStanceAndSelectsTheFists) {
    auto& c = Creature();
    c.m_inventory.m_selectedWeaponSlot = kWeaponSlot;
    // No item was put into the selected weapon slot. Twenty seeds show that the ready stance
    // follows from this and not from a lucky roll.
    for (int seed = 1; seed <= 20; ++seed) {
        EngineSeed(uint32_t(seed));
        c.m_sequence = CCreatureAnimation::SEQ_PAUSE;
        EXPECT_EQ(c.SetSequence(CCreatureAnimation::SEQ_ATTACK), CCreatureAnimation::SEQ_READY);
    }
    EXPECT_EQ(c.m_inventory.m_selectedWeaponSlot, kFistSlot);
    EXPECT_EQ(c.m_animation.m_nRequestedSequence, CCreatureAnimation::SEQ_READY);
}

TEST_F(SequenceRequestTest, AWeaponBelowAHundredPercentCanLeaveTheAttackOrTheReadyStance) {
    auto& c = Creature();
    Give(c, kWeaponSlot, "VMSHORT", {20, 10, 10, 5, 4, 1});
    std::set<uint16_t> asked;
    EngineSeed(7);
    for (int i = 0; i < 200; ++i) {
        // Without this reset a creature left in the attack sequence would find the next SEQ_ATTACK
        // current and ignore it, and back() would merely repeat the previous round's request.
        c.m_sequence = CCreatureAnimation::SEQ_PAUSE;
        c.SetSequence(CCreatureAnimation::SEQ_ATTACK);
        asked.insert(Body(c).m_requests.back());
        // The attack's own id is both the request kept and, for the answer 0, the sound list picked.
        EXPECT_EQ(c.m_animation.m_nRequestedSequence, Body(c).m_requests.back());
    }
    // Rolls 0-19 give 11, 20-29 give 12, 30-39 give 13, 40-49 give 0 and the other half give 7.
    // The rarest outcomes are expected about 20 times in 200 rounds, and the fixed seed makes the
    // result repeatable.
    EXPECT_EQ(asked, (std::set<uint16_t>{0, 7, 11, 12, 13}));
}

TEST_F(SequenceRequestTest, TheTwoShotMonsterSplitsItsRollIntoFiveRanges) {
    struct Case {
        int32_t from, to;
        uint16_t attack, group;
        char suffix;
    };
    // Both ends of every range are tested and both count as inside. The widths are 25, 25, 25, 13
    // and 12, which cover 0 to 99 without a gap. Only the last two ranges, both attack 8, set a
    // group and a suffix.
    const Case cases[] = {{0, 24, 11, 0, 0},   {25, 49, 12, 0, 0},   {50, 74, 13, 0, 0},
                          {75, 87, 8, 3, '3'}, {88, 99, 8, 4, '4'}};
    for (const Case& k : cases)
        for (int32_t roll : {k.from, k.to}) {
            SCOPED_TRACE(roll);
            uint16_t group = 0;
            char suffix = 0;
            EXPECT_EQ(CGameSprite::PickTwoShotAttack(roll, group, suffix), k.attack);
            EXPECT_EQ(group, k.group);
            EXPECT_EQ(suffix, k.suffix);
        }
    // Through the request: the roll of the seeded generator, whatever the weapon says.
    auto& c = Creature(0x7F3D);
    // By its own values this weapon would give attack 11 on every roll. Seeing 8, 12 and 13 as
    // well proves that the weapon's values are not consulted for this animation id.
    Give(c, kWeaponSlot, "VMSLASH", {100, 0, 0, 0, 0, 0});
    std::set<uint16_t> asked;
    EngineSeed(7);
    for (int i = 0; i < 100; ++i) {
        // The generator's state is saved, one number is drawn to predict the attack, and the state
        // is put back so that SetSequence draws the same number. This holds only while the attack
        // roll is the first draw the request makes; an earlier draw there would break the
        // prediction.
        const uint32_t state = EngineRandState();
        // Scales a 15-bit number to 0-99: 16384 gives 50, and the largest, 32767, gives 3276700 >>
        // 15 = 99, so 100 is never reached.
        const int32_t roll = int32_t(((EngineRand() & 0x7FFF) * 100) >> 15);
        uint16_t group = 0;
        char suffix = 0;
        const uint16_t expected = CGameSprite::PickTwoShotAttack(roll, group, suffix);
        EngineSeed(state);
        c.m_sequence = CCreatureAnimation::SEQ_PAUSE;
        c.SetSequence(CCreatureAnimation::SEQ_ATTACK);
        EXPECT_EQ(Body(c).m_requests.back(), expected) << "roll " << roll;
        asked.insert(expected);
    }
    EXPECT_EQ(asked, (std::set<uint16_t>{8, 11, 12, 13}));
}

TEST_F(SequenceRequestTest, DamageTwitchAndTheEvenFacingGoWithTheRequest) {
    auto& c = Creature();
    c.SetSequence(CCreatureAnimation::SEQ_DAMAGE);
    EXPECT_EQ(c.m_bDamagePulse, 1);
    EXPECT_EQ(c.m_nDamagePulse, 0x00800080u);
    // A count other than zero is planted so that the zero below can only come from the SEQ_TWITCH
    // request.
    c.m_twitchCount = 4;
    c.SetSequence(CCreatureAnimation::SEQ_TWITCH);
    EXPECT_EQ(c.m_twitchCount, 0);

    struct Case {
        int16_t facing, wanted;
        uint16_t sequence;
        int16_t after;
    };
    // An odd facing drops to the even one below it, 5 to 4 and 15 to 14, when the creature is
    // still turning towards another facing. Walking keeps the odd facing, and so does a creature
    // that already faces where it wants to.
    for (const Case& k : {Case{5, 9, CCreatureAnimation::SEQ_READY, 4}, Case{5, 9, CCreatureAnimation::SEQ_WALK, 5},
                          Case{5, 5, CCreatureAnimation::SEQ_READY, 5}, Case{15, 2, CCreatureAnimation::SEQ_DIE, 14}}) {
        c.m_sequence = CCreatureAnimation::SEQ_PAUSE;
        c.m_nFacing = k.facing;
        c.m_nWantedFacing = k.wanted;
        c.SetSequence(int16_t(k.sequence));
        EXPECT_EQ(c.m_nFacing, k.after) << k.facing << " " << k.wanted << " " << k.sequence;
    }
}

// The swing shows its attack at once and tells the animation by message: the message still
// reaches the animation.
TEST_F(SequenceRequestTest, TheSwingsAnnouncedAttackReachesTheAnimation) {
    auto& c = Creature();
    // With all 100 points in the first value every roll gives SEQ_ATTACK_SLASH, so the test needs
    // no seed.
    Give(c, kWeaponSlot, "VMSLASH", {100, 0, 0, 0, 0, 0});
    c.PlayAttackSequence(CCreatureAnimation::SEQ_ATTACK);
    EXPECT_EQ(c.m_sequence, CCreatureAnimation::SEQ_ATTACK);
    EXPECT_TRUE(Body(c).m_requests.empty());
    Router().ProcessMessages();
    EXPECT_EQ(Body(c).m_requests, (std::vector<uint16_t>{CCreatureAnimation::SEQ_ATTACK_SLASH}));
    EXPECT_EQ(c.m_sequence, CCreatureAnimation::SEQ_ATTACK);
}

// A new animation takes the creature's current sequence although the creature's request would
// find it current.
TEST_F(SequenceRequestTest, AReplacedAnimationIsPutIntoTheCurrentSequence) {
    auto& c = Creature();
    c.SetSequence(CCreatureAnimation::SEQ_WALK);
    // The animation's record is deliberately put out of step with the creature, so the WALK
    // expected below has to be written by ReplaceAnimation itself.
    c.m_animation.m_nRequestedSequence = CCreatureAnimation::SEQ_PAUSE;
    c.ReplaceAnimation(0x6000);
    EXPECT_EQ(c.m_animation.m_nRequestedSequence, CCreatureAnimation::SEQ_WALK);
    EXPECT_EQ(c.m_sequence, CCreatureAnimation::SEQ_WALK);
}

// ---- the sounds of a change ----

class SequenceSoundTest : public SequenceRequestTest {
protected:
    void SetUp() override {
        SequenceRequestTest::SetUp();
        for (const char* name : {"VMARMOR", "VMLOOP", "VMFALL"})
            Install(std::string("override/") + name + ".wav",
                    AsText(WriteRiffWave(SynthTone(440, 0.5, 22050, 1, 0.5), 1, 22050)));
        dimmInit();
        // The device serves the mixer before the mixer is created and initialised; the assertion
        // on IsEnabled stops the test here if that did not work, since every voice count below
        // would otherwise be meaningless.
        m_device.ServeTheMixer();
        m_mixer = std::make_unique<CSoundMixer>();
        m_mixer->Init(12, 21);
        ASSERT_TRUE(m_mixer->IsEnabled());
        for (int channel = 0; channel <= 20; ++channel) m_mixer->SetChannelVolume(channel, 100);
        m_mixer->SetActiveOwner(m_area.get());
        // The listener stands at 100, 100, exactly where Creature() places its creatures, and the
        // area is the active owner, so neither distance nor another area should silence a sound.
        m_mixer->SetListenerPosition(100, 100, 0);
    }
    void TearDown() override {
        // The creatures hold sounds of their own, so they go while the mixer still exists. The
        // mixer is then closed and destroyed before the device stops serving it, and the base
        // fixture comes last.
        RemoveObjects();
        m_mixer->Close();
        m_mixer.reset();
        m_device.Forget();
        test::LoopbackDevice::StopServingTheMixer();
        SequenceRequestTest::TearDown();
    }
    static std::string AsText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }
    test::CTracedSprite& Sounding() {
        auto& c = Creature();
        Body(c).m_armor = "VMARMOR";
        Body(c).m_loop = "VMLOOP";
        return c;
    }
    test::LoopbackDevice m_device;
    std::unique_ptr<CSoundMixer> m_mixer;
};

TEST_F(SequenceSoundTest, InCombatWithFootStepsDisabledTheArmourAndLoopStaySilent) {
    struct Case {
        const char* name;
        bool member, battle, disableInCombat, footsteps;
        int voices;
    };
    // Two voices are the armour sound and the loop; they start or stay silent together. Combat
    // with the disabling option silences everyone, members and others. The footstep option
    // silences party members only, which is why "other, footsteps off" still has 2.
    const Case cases[] = {
        {"member", true, false, true, true, 2},
        {"member in combat", true, true, true, true, 0},
        {"member in combat, option off", true, true, false, true, 2},
        {"member, footsteps off", true, false, false, false, 0},
        {"other, footsteps off", false, false, false, false, 2},
        {"other in combat", false, true, true, true, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto& c = Sounding();
        if (k.member) MakePartyMember(c);
        // A timer of 10 counts as combat and -45 as peace.
        m_area->m_nBattleTimer = k.battle ? 10 : -45;
        Game().m_options.m_bDisableFootStepsDuringCombat = k.disableInCombat ? 1 : 0;
        Game().m_options.m_soundFootStepsOn = k.footsteps ? 1 : 0;
        const int before = m_mixer->GetPlayingVoiceCount();
        c.SetSequence(CCreatureAnimation::SEQ_READY);
        EXPECT_EQ(m_mixer->GetPlayingVoiceCount() - before, k.voices);
        EXPECT_EQ(c.m_loopingSound.IsPlaying(false), k.voices != 0);
        m_mixer->StopAllSounds();
        // Undoes MakePartyMember. The later cases with strangers would otherwise start with an old
        // member's id still in the party.
        Game().m_aPortraitIds[0] = Game().m_aPartyIds[0] = -1;
        Game().m_nCharacterCount = 0;
        RemoveObjects();
    }
}

TEST_F(SequenceSoundTest, TheLoopStopsWhenCombatBeginsAndForTheStillSequences) {
    auto& c = Sounding();
    MakePartyMember(c);
    Game().m_options.m_bDisableFootStepsDuringCombat = 1;
    c.SetSequence(CCreatureAnimation::SEQ_READY);
    ASSERT_TRUE(c.m_loopingSound.IsPlaying(false));
    c.SetSequence(CCreatureAnimation::SEQ_WALK);
    EXPECT_FALSE(c.m_loopingSound.IsPlaying(false)) << "walking has its footsteps instead";
    c.SetSequence(CCreatureAnimation::SEQ_READY);
    ASSERT_TRUE(c.m_loopingSound.IsPlaying(false));
    m_area->m_nBattleTimer = 10;
    // READY is already current, but because it is sent again the sounds are checked again, and
    // that check is what stops the loop once the battle timer runs.
    c.SetSequence(CCreatureAnimation::SEQ_READY);
    EXPECT_FALSE(c.m_loopingSound.IsPlaying(false));
}

TEST_F(SequenceSoundTest, DyingPlaysTheFallingListFirstElseTheDeathSound) {
    auto& c = Sounding();
    // The armour sound and the loop are emptied so that they cannot add voices of their own to
    // what is checked here and counted below.
    Body(c).m_armor = "";
    Body(c).m_loop = "";
    Body(c).m_pDeathSound = "VMARMOR";
    c.SetSequence(CCreatureAnimation::SEQ_DIE);
    EXPECT_TRUE(c.m_deathSound.IsPlaying(false));
    EXPECT_EQ(c.m_deathSound.GetResourceName(), CResourceName("VMARMOR"));
    m_mixer->StopAllSounds();

    auto& d = Sounding();
    Body(d).m_armor = "";
    Body(d).m_loop = "";
    // The falling sound goes into list 19, and the request is SEQ_SLEEP where the first half used
    // SEQ_DIE. The count of exactly 1 below shows that this entry plays alone.
    Body(d).m_sequenceSounds[19].EntryAt(0).m_name = CResourceName("VMFALL");
    const int before = m_mixer->GetPlayingVoiceCount();
    d.SetSequence(CCreatureAnimation::SEQ_SLEEP);
    EXPECT_EQ(m_mixer->GetPlayingVoiceCount() - before, 1);
    EXPECT_FALSE(d.m_deathSound.IsPlaying(false)) << "the falling list takes the death sound's place";
}

// ---- the modal state ----

TEST_F(SequenceRequestTest, LeavingAndEnteringAModalStateAreReported) {
    struct Case {
        uint8_t from, to;
        int reports, last;
    };
    // Leaving is reported before entering, so the last report of a double change is the entry: 5
    // to 4 gives two and ends with 54. State 2 has no report either way, so 2 to 3 gives only the
    // entry, 53. States 1 and 5 share the entry report 57.
    const Case cases[] = {{0, 1, 1, 57}, {1, 0, 1, 58}, {5, 4, 2, 54}, {2, 3, 1, 53}, {3, 0, 1, 23},
                          {4, 5, 2, 57}, {0, 2, 0, -1}, {2, 2, 0, -1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.from) << " -> " << int(k.to));
        auto& c = Creature();
        // The old state is written directly, because reaching it through SetModalState would add
        // reports to the count.
        c.m_savedFields.m_nModalState = k.from;
        c.SetModalState(k.to, 0);
        EXPECT_EQ(c.m_nFeedbackCount, k.reports);
        EXPECT_EQ(c.m_nLastFeedback, k.last);
        EXPECT_EQ(c.m_savedFields.m_nModalState, k.to);
    }
}

TEST_F(SequenceRequestTest, TheBarIsRefilledForTheFirstSelectedOnly) {
    auto& first = Creature();
    auto& other = Creature();
    Game().m_selectedGroup.AddMember(first);
    const uint32_t before = Game().m_actionBar.m_nButtonUpdates;
    other.SetModalState(1, 1);
    first.SetModalState(1, 0);
    EXPECT_EQ(Game().m_actionBar.m_nButtonUpdates, before);
    // A refill needs three things at once: the first selected creature, a second argument of 1 and
    // a real change of state. The two calls above each lack one of them, and the state has to be 4
    // here because it is already 1.
    first.SetModalState(4, 1);
    EXPECT_EQ(Game().m_actionBar.m_nButtonUpdates, before + 1);
    first.SetModalState(4, 1);
    EXPECT_EQ(Game().m_actionBar.m_nButtonUpdates, before + 1) << "the same state changes nothing";
    Game().m_selectedGroup.RemoveMember(first);
}

// ---- death, lightning, specifiers ----

TEST_F(SequenceRequestTest, ADeathReleasesTheAreasCountsOnce) {
    auto& c = Creature();
    // Each flag on the creature stands for one unit in a count of the area, and the area's numbers
    // are set to match: 3 living, 2 hostiles seen, 1 with dark sight. The release takes one from
    // each, giving 2, 1 and 0.
    c.m_nAreaCountFlag = 1;
    m_area->m_nLivingCreatures = 3;
    c.m_bHostileSeen = 1;
    m_area->m_nHostilesSeen = 2;
    c.m_bCountedDarkSight = 1;
    m_area->m_nDarkSightCount = 1;
    c.m_relocateCountdown = 5;
    c.m_relocateCell[0] = c.m_relocateCell[1] = 7;
    c.m_nSpecialAbilityCharges = 2;
    // The creature is not yet in the dead state during this first release; the state set further
    // down is what keeps the second call from counting again. The argument true spares the party
    // ties, so the charges are cleared only by the later call with false.
    c.ReleaseOnDeath(true);
    EXPECT_EQ(m_area->m_nLivingCreatures, 2);
    EXPECT_EQ(m_area->m_nHostilesSeen, 1);
    EXPECT_EQ(m_area->m_nDarkSightCount, 0);
    EXPECT_EQ(c.m_relocateCountdown, 0);
    EXPECT_EQ(c.m_relocateCell[0], -1);
    EXPECT_EQ(c.m_nSpecialAbilityCharges, 2) << "kept with the party ties";
    // A corpse struck again: dead now, nothing is counted twice.
    c.SetState(CGameSprite::kStateDead);
    c.ReleaseOnDeath(false);
    EXPECT_EQ(m_area->m_nLivingCreatures, 2);
    EXPECT_EQ(m_area->m_nHostilesSeen, 1);
    EXPECT_EQ(c.m_nSpecialAbilityCharges, 0);
}

TEST_F(SequenceRequestTest, ADeadFamiliarsNameMovesToItsAreaAndAnAllyLeavesTheParty) {
    Game().m_namedCreatures = std::make_unique<CVariableHash>(16);
    auto& familiar = Creature();
    familiar.m_scriptName = CTextString("VMFAMIL");
    // The name is registered with the game first, so that its move to the area's own names and the
    // cleared global flag can be observed after the death.
    familiar.RegisterScriptName(0);
    Game().AddFamiliar(familiar.m_id);
    auto& ally = Creature();
    Game().AddAlly(ally.m_id);
    for (CGameSprite* c : {&familiar, &ally})
        c->m_objectSpecifier.m_EA = c->m_secondSpecifier.m_EA = c->m_storedSpecifier.m_EA = 4;

    familiar.ReleaseOnDeath(false);
    ally.ReleaseOnDeath(false);
    for (CGameSprite* c : {&familiar, &ally}) {
        // The allegiance is rewritten from 4 to 128 in all three specifiers. If one were missed,
        // the old value could come back when the specifiers are next copied.
        EXPECT_EQ(c->m_objectSpecifier.m_EA, 128);
        EXPECT_EQ(c->m_secondSpecifier.m_EA, 128);
        EXPECT_EQ(c->m_storedSpecifier.m_EA, 128);
    }
    EXPECT_FALSE(Game().IsFamiliar(familiar.m_id));
    EXPECT_FALSE(Game().IsAlly(ally.m_id));
    EXPECT_EQ(familiar.m_bGlobal, 0);
    EXPECT_FALSE(Game().m_lstGlobalCreatures.Find(IdToEntry(familiar.m_id)));
    const CVariableRecord* record = m_area->m_cObjectNames.Find("VMFAMIL");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_nValue, familiar.m_id);
}

TEST_F(SequenceRequestTest, AScriptNameMeansItsLastRegistrantAndAStrangerLosesTheLeadersFace) {
    CVelGame& game = Game();
    game.m_namedCreatures = std::make_unique<CVariableHash>(16);
    // The second line, VMNONE, is the table's default value. The small portrait VMLEADS has a row
    // and becomes VMOTHERS; the large one, VMLEADL, has none and so becomes VMNONE.
    Install("override/Portrait.2da", "2DA V1.0\nVMNONE\n REPLACEMENT\nVMLEADS VMOTHERS\n");
    dimmInit();
    game.GetRuleBook().m_tabPortrait.Load("Portrait");
    const auto named = [&](const char* name) -> CGameSprite& {
        CGameSprite& c = Creature();
        c.m_scriptName = CTextString(name);
        return c;
    };
    const auto holder = [&](const char* name) {
        const CVariableRecord* record = game.m_namedCreatures->Find(name);
        // An absent name reads as -1, so a failed lookup cannot be mistaken for one of the
        // creatures compared below.
        return record != nullptr ? record->m_nValue : -1;
    };
    // With replace the second takes the name, the first its flag and list places away.
    CGameSprite& first = named("VMTWIN");
    first.RegisterScriptName(1);
    game.AddAlly(first.m_id);
    CGameSprite& second = named("VMTWIN");
    second.RegisterScriptName(1);
    EXPECT_EQ(holder("VMTWIN"), second.m_id);
    EXPECT_EQ(first.m_bGlobal, 0);
    EXPECT_FALSE(game.IsAlly(first.m_id));
    EXPECT_FALSE(game.m_lstGlobalCreatures.Find(IdToEntry(first.m_id)));
    EXPECT_TRUE(game.m_lstGlobalCreatures.Find(IdToEntry(second.m_id)));
    // Without it (another player's machine) the older keeps its places.
    CGameSprite& third = named("VMTWIN");
    third.RegisterScriptName(0);
    EXPECT_EQ(holder("VMTWIN"), third.m_id);
    EXPECT_EQ(second.m_bGlobal, 1);
    // A record naming a vanished id gives way; registering twice does nothing.
    game.m_namedCreatures->SetInt("VMGONE", 987654);
    CGameSprite& heir = named("VMGONE");
    heir.RegisterScriptName(1);
    EXPECT_EQ(holder("VMGONE"), heir.m_id);
    heir.m_bGlobal = 1;
    named("VMGONE").RegisterScriptName(1);
    EXPECT_NE(holder("VMGONE"), heir.m_id);

    // The leader's face on a stranger becomes the table's replacement; the leader keeps its own.
    CGameSprite& leader = named("VMLEAD");
    leader.m_storedStats.m_resSmallPortrait = CResourceName("VMLEADS");
    leader.m_storedStats.m_resLargePortrait = CResourceName("VMLEADL");
    // The leader takes the first party place before anyone registers, since the stranger's
    // portraits are compared with those of the creature in that place.
    game.m_aPartyIds[0] = game.m_aPortraitIds[0] = leader.m_id;
    leader.RegisterScriptName(0);
    CGameSprite& stranger = named("VMSTRNG");
    stranger.m_storedStats.m_resSmallPortrait = CResourceName("VMLEADS");
    stranger.m_storedStats.m_resLargePortrait = CResourceName("VMLEADL");
    stranger.RegisterScriptName(0);
    EXPECT_EQ(stranger.m_storedStats.m_resSmallPortrait, CResourceName("VMOTHERS"));
    EXPECT_EQ(stranger.m_storedStats.m_resLargePortrait, CResourceName("VMNONE"));
    EXPECT_EQ(leader.m_storedStats.m_resSmallPortrait, CResourceName("VMLEADS"));
    game.m_aPartyIds[0] = game.m_aPortraitIds[0] = -1;
}

TEST_F(SequenceRequestTest, LightningStrikesByTheArmoursMetalAndOnlyInsideTheViewport) {
    // The area's script runner takes the strike.
    const int32_t runner = Traced(10, 10).m_id;
    m_area->m_iAreaScript = runner;
    // The view starts at 64, 48 and measures 200 by 150, so x runs from 64 to 263 and y from 48 to
    // 197. The cases at 263, 197 and 264, 100 stand on either side of that edge.
    m_area->m_cViewport.m_ptViewPosition = CPosition{64, 48};
    m_area->m_cViewport.m_rView = CRectangle{0, 0, 200, 150};
    struct Case {
        const char* code;
        int x, y;
        int strikesFrom, strikesTo;
    };
    // 100 storms each: '4' every time inside (the origin counts, origin + size does not), '3'
    // about 65 times, others and 'W' about 30.
    const Case cases[] = {{"4A", 64, 48, 100, 100}, {"4A", 263, 197, 100, 100}, {"4A", 264, 100, 0, 0},
                          {"4A", 100, 198, 0, 0},   {"4A", 63, 100, 0, 0},      {"3A", 100, 100, 50, 80},
                          {"4W", 100, 100, 15, 45}, {"2A", 100, 100, 15, 45}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.code << " at " << k.x << "," << k.y);
        auto& c = Creature();
        // One item name for each code: a loaded item stays as it was read.
        Give(c, kArmorSlot, (std::string("VMPLAT") + k.code).c_str(), {0, 0, 0, 0, 0, 0}, k.code);
        c.m_pos = CPosition{k.x, k.y};
        c.m_objectSpecifier.m_specific = 77;
        // The queue is emptied before the storms so that its length afterwards is the number of
        // strikes, one message for each.
        Router().DeleteQueuedMessages();
        for (int i = 0; i < 100; ++i) c.OnWeatherStrike();
        const int strikes = Router().GetQueuedCount();
        EXPECT_GE(strikes, k.strikesFrom);
        EXPECT_LE(strikes, k.strikesTo);
        if (strikes > 0) {
            // The pointer refers to a message still owned by the queue, so it must not be used
            // after the queue is emptied at the end of the round. Only the first strike is
            // examined in detail.
            const auto* insert = dynamic_cast<const CMessageInsertAction*>(Router().GetQueued(0));
            ASSERT_NE(insert, nullptr);
            EXPECT_EQ(insert->m_sourceId, c.m_id);
            // The action goes to the area's script runner, not to the creature that is struck. The
            // creature appears as the source and, through its specifier (77), as the action's
            // target.
            EXPECT_EQ(insert->m_targetId, runner);
            EXPECT_EQ(insert->m_action.m_actionID, 181);
            EXPECT_EQ(insert->m_action.m_point.x, -1);
            EXPECT_EQ(insert->m_action.m_point.y, -1);
            EXPECT_EQ(insert->m_action.m_parameter1, 0);
            EXPECT_EQ(insert->m_action.m_parameter2, -1);
            EXPECT_EQ(insert->m_action.m_targetSpecifier.m_specific, 77);
            EXPECT_STREQ(insert->m_action.m_text1.c_str(), "SpWi938");
        }
        Router().DeleteQueuedMessages();
    }
}

TEST_F(SequenceRequestTest, TheGeneralComesBackFromTheSecondSpecifier) {
    auto& c = Creature();
    c.m_secondSpecifier.m_general = 1;
    // Both copies start with a General different from the second specifier's, so each must be
    // written. The EA of 9 shows that only the General is restored and not the whole specifier.
    c.m_objectSpecifier.m_general = c.m_storedSpecifier.m_general = 3;
    c.m_objectSpecifier.m_EA = 9;
    c.RestoreGeneral();
    EXPECT_EQ(c.m_objectSpecifier.m_general, 1);
    EXPECT_EQ(c.m_storedSpecifier.m_general, 1);
    EXPECT_EQ(c.m_objectSpecifier.m_EA, 9);
}

}  // namespace
