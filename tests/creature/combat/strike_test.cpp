// What a strike sends beyond its rolls: the ranged projectile and its payload, the spent charges
// and the ammunition that follows, and the notice to a creature attacked while it talks.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "creature/combat/attack_fixture.h"
#include "creature/combat/attack_rules.h"
#include "effects/effect_list.h"
#include "messages/creature/message_cast_spell.h"
#include "messages/display/message_dialogue.h"
#include "messages/world/message_launch_projectile.h"
#include "projectiles/missile.h"
#include "projectiles/projectile_file.h"
#include "resources/catalog/resource_catalog.h"
#include "rules/rule_book.h"
#include "rules/stat_lists.h"
#include "writers/projectile_writer.h"
#include "writers/sound_writer.h"

using namespace combat_test;

namespace {

// The swing sound test also fills the two slots after this one, 11 to 13, and the slot after
// kQuiverSlot, 7 and 8, so moving either constant moves the whole run of slots.
constexpr int kPackSlot = 11;
constexpr int kQuiverSlot = 7;

// Extends the attack round fixture with items, spells and one projectile written as override
// files, and with helpers that read the router's queue without taking messages out of it. The
// tests therefore clear the queue themselves before a step whose messages they want to see alone.
class StrikeTest : public AttackRoundTest {
protected:
    // The base fixture runs first because the end of this method changes the m_attacker and
    // m_target it provides. The files are installed before dimmInit(), and the projectile names
    // are loaded after it.
    void SetUp() override {
        AttackRoundTest::SetUp();
        // Projectile 1: a drawn projectile that starts at its target and arrives at its launch.
        CProjectileFile pro;
        pro.m_nType = CProjectileFile::kTypeBam;
        pro.m_nSpeed = 20;
        pro.m_nExtFlags = 0x8;
        Install("override/VMDARTP.pro", Bytes(WriteProjectileFile(pro)));
        Install("override/PROJECTL.IDS", "PROJECTL\n1 VMDARTP\n");
        // A thrown dart: 1d4 crushing, a 3-point sting for the target and a mark for the thrower.
        CItemAbility dart = Melee(1, 4, 0, 2);
        dart.m_nType = attack::kRanged;
        dart.m_nRange = 10;
        dart.m_nProjectile = 1;
        // Must equal the number of effect blocks passed for this ability, since Item() writes the
        // count as given and does not derive it from the list.
        dart.m_nEffectCount = 2;
        // Target type 2 sends the sting, opcode 12, to the creature struck, and type 1 sends
        // opcode 17 back to the thrower. The ranged strike test tells the two apart by these
        // opcodes.
        Item("DART", 24, {dart}, {{Effect(12, 2, 3), Effect(17, 1, 1)}});
        // Arrows for the bow; each stack spends its last charge and vanishes.
        CItemAbility arrow = Melee(1, 6, 0, 1);
        arrow.m_nType = attack::kRanged;
        arrow.m_nLauncherRequired = 1;
        arrow.m_nProjectile = 1;
        arrow.m_nCharges = 1;
        arrow.m_nChargeDepletion = 1;
        // The item type 5 lies below 15, so an arrow gives no weapon swing sound by itself; the
        // bow's type 15 has to supply it.
        Item("ARROW", 5, {arrow}, {}, 40);
        CItemAbility shoot;
        shoot.m_nType = attack::kLauncher;
        Item("BOW", 15, {shoot});
        CItemAbility zap = Melee(0, 0, 0, 2);
        zap.m_nCharges = 5;
        zap.m_nChargeDepletion = 1;
        Item("WANDGONE", 35, {zap});
        // The same ability is changed and reused. WANDGONE keeps depletion 1 because Item() has
        // already written its file from a copy.
        zap.m_nChargeDepletion = 2;
        Item("WANDSPNT", 35, {zap}, {}, 1, "WANDDEAD");
        Item("WANDDEAD", 35, {});
        // Without an ability there is no charge to count, which gives the case where the item is
        // used up as a whole.
        Item("ROCK", 35, {});
        // ANKHEG1 has type 20, inside the range that would give a "SWI_" sound, so hearing its own
        // sound proves that the named table is asked first. The next two items, with types 10 and
        // 31, lie on either side of the range 15 to 30.
        Item("ANKHEG1", 20, {Melee(1, 6, 0, 2)});
        Item("VMCLAW", 10, {Melee(1, 6, 0, 2)});
        Item("VMTENTCL", 31, {Melee(1, 6, 0, 2)});
        const std::vector<uint8_t> wave = WriteRiffWave(SynthTone(440, 0.05, 22050, 1, 0.5), 1, 22050);
        for (const char* name : {"VMGRUNT", "VMHISS"}) Install(std::string("override/") + name + ".wav", Bytes(wave));
        Spell("VMCRITSP", 5);
        Spell("VMFUMBLE", 2);
        dimmInit();
        Game().GetRuleBook().m_idsProjectl.Load("PROJECTL", false);
        // With 50 hit points the tests can read damage as a plain difference, and no blow or spell
        // here comes near to killing the target.
        m_target->m_storedStats.m_nMaxHitPoints = 50;
        m_target->m_storedStats.m_nHitPoints = 50;
        // Stat 7 sets the number the strike needs. At point-blank range a roll of 19 gives 19 - 8
        // = 11 and just hits, while a roll of 2 gives -6 and misses.
        m_attacker->GetActiveStats().SetStat(7, 11);
    }
    static CEffectBlock Effect(uint16_t opcode, uint8_t targetType, int32_t param1) {
        CEffectBlock b;
        b.m_nOpcode = opcode;
        b.m_nTargetType = targetType;
        b.m_nTiming = 1;
        b.m_nParam1 = param1;
        return b;
    }
    // The outer list of effects runs parallel to the abilities: entry 0 holds the effect blocks of
    // ability 0. An item whose abilities have no effects can leave the list empty.
    void Item(const std::string& name, uint16_t type, const std::vector<CItemAbility>& abilities,
              const std::vector<std::vector<CEffectBlock>>& effects = {}, uint16_t stack = 1,
              const char* replacement = "") {
        SItemFile item;
        item.m_header.m_nItemType = type;
        item.m_header.m_nMaxStack = stack;
        item.m_header.m_replacement = CResourceName(replacement);
        item.m_abilities = abilities;
        item.m_abilityEffects = effects;
        Install("override/" + name + ".itm", Bytes(WriteItemFile(item)));
    }
    // A priest spell of one ability that deals its damage through projectile 1.
    void Spell(const char* name, int32_t damage) {
        SSpellFile spell;
        spell.m_header.m_nSpellType = 2;
        spell.m_header.m_nLevel = 1;
        CSpellAbility ability;
        ability.m_nTargetType = 1;
        ability.m_nMinLevel = 1;
        ability.m_nRange = 30;
        ability.m_nProjectile = 1;
        ability.m_nEffectCount = 1;
        spell.m_abilities.push_back(ability);
        // Target type 2 aims the damage at whatever the spell is cast at, so a fumble spell cast
        // at the attacker hurts the attacker.
        spell.m_abilityEffects.push_back({Effect(12, 2, damage)});
        Install(std::string("override/") + name + ".spl", Bytes(WriteSpellFile(spell)));
    }
    // Places an item with a chosen count for its first ability; the other counts start at 0.
    // Whatever the slot held before is destroyed, so pointers to the old item must not be used
    // afterwards.
    static void PutCount(CGameSprite& c, int slot, const char* name, uint16_t count) {
        auto item = std::make_unique<CItemInstance>();
        item->ConstructFromRecord(CResourceName(name), count, 0, 0, 0, 0);
        c.m_inventory[slot] = std::move(item);
    }
    // The effects sent to a creature, by opcode.
    std::vector<int> OpcodesSentTo(const CGameSprite& c) {
        // The opcodes keep the order of the queue, and the tests compare the whole list, so an
        // extra, missing or reordered effect fails them.
        std::vector<int> opcodes;
        CMessageRouter& r = m_app->GetMessageRouter();
        for (int i = 0; i < r.GetQueuedCount(); ++i)
            if (const auto* m = dynamic_cast<const CMessageAddEffect*>(r.GetQueued(i)); m && m->m_targetId == c.m_id)
                opcodes.push_back(m->m_effect->m_body.m_nOpcode);
        return opcodes;
    }
    // Returns the first queued message of the type, or null if there is none. The pointer refers
    // to a message still in the queue, so it has to be read before the queue is processed or
    // emptied.
    template <class T>
    const T* Queued() {
        CMessageRouter& r = m_app->GetMessageRouter();
        for (int i = 0; i < r.GetQueuedCount(); ++i)
            if (const auto* m = dynamic_cast<const T*>(r.GetQueued(i))) return m;
        return nullptr;
    }
    // The executor's and the per-tick step's part of a tick, after the handler ran.
    void NextTick() {
        ++m_attacker->m_actionTicks;
        int16_t& tick = m_attacker->m_nAttackRoundTick;
        // The round counter runs from -1 up to 50; the step that would make it 51 sets it to -2
        // instead. There it stays, because -2 fails the first test, until the attack code starts a
        // new round.
        if (tick >= -1 && ++tick >= 51) tick = -2;
        // The messages are dropped, not processed, so blows struck in a loop of ticks do no
        // damage. A test must look at the queue before this call.
        m_app->GetMessageRouter().DeleteQueuedMessages();
    }
    // Collects the text of the queued triggers with id 9, in queue order. An empty text still
    // counts as an entry, so a trigger without an item name differs from no trigger.
    std::vector<std::string> ItemTriggers() {
        std::vector<std::string> texts;
        CMessageRouter& r = m_app->GetMessageRouter();
        for (int i = 0; i < r.GetQueuedCount(); ++i)
            if (const auto* m = dynamic_cast<const CMessageAddTrigger*>(r.GetQueued(i));
                m && m->m_trigger.m_triggerID == 9)
                texts.push_back(std::string(m->m_trigger.m_text1.c_str()));
        return texts;
    }
};

// Roll 19 at point-blank range (-8) meets the need of 11; roll 2 misses.
TEST_F(StrikeTest, ARangedStrikeLoadsItsProjectileByTheRollAndLaunchesIt) {
    struct Case {
        const char* name;
        int roll;
        bool immune;
        std::vector<int> toTarget, toAttacker;
        bool ineffective;
    };
    const Case cases[] = {
        {"hit", 19, false, {12, 12}, {17}, false},
        {"miss", 2, false, {}, {}, false},
        {"weapon immunity", 19, true, {}, {}, true},
    };
    Arm(*m_attacker, "DART");
    const CItemAbility ability = attack::AbilityOf(Blade(), 0, nullptr);
    CMessageRouter& r = m_app->GetMessageRouter();
    for (const Case& c : cases) {
        // The record added for the immune case would otherwise outlive it and block the hit that
        // is measured after the loop.
        m_target->GetActiveStats().m_protections.DeleteAll();
        // A default-constructed record is enough to make the target immune to the dart: the strike
        // then sends no effects to either creature and leaves feedback 37.
        if (c.immune) m_target->GetActiveStats().m_protections.Add(new CProtectionRecord());
        // Dropped so that the missile found after the strike must have been made by this strike
        // and not by the case before.
        m_attacker->m_pReadyMissile.reset();
        m_attacker->m_bSwingNow = 1;
        r.DeleteQueuedMessages();
        // Picks the seed under which the strike's attack roll comes out as the wanted number.
        // Nothing may draw from the engine's generator between this line and the strike.
        EngineSeed(SeedForRoll(c.roll));
        m_attacker->StrikeRanged(m_target, Blade(), nullptr, 0, ability, CProtectionRecord(), 0);
        // A hit sends opcode 12 twice: once for the rolled 1d4 and once for the 3-point sting.
        EXPECT_EQ(OpcodesSentTo(*m_target), c.toTarget) << c.name;
        EXPECT_EQ(OpcodesSentTo(*m_attacker), c.toAttacker) << c.name;
        // The loop does not reset the last feedback. The immune case stands last, so its 37 cannot
        // carry over into another case.
        EXPECT_EQ(m_attacker->m_nLastFeedback == 37, c.ineffective) << c.name;
        const auto* launch = Queued<CMessageLaunchProjectile>();
        // The projectile is expected in each case, the miss and the immunity included; the roll
        // decides only what it carries.
        ASSERT_NE(launch, nullptr) << c.name;
        EXPECT_EQ(launch->m_nProjectile, 2) << "projectile id 1 as its number";
        EXPECT_EQ(launch->m_nProjectileTargetId, m_target->m_id);
        EXPECT_EQ(launch->m_targetId, m_attacker->m_id) << "the launcher's message";
        ASSERT_NE(m_attacker->m_pReadyMissile, nullptr) << "the next projectile is ready";
        // The next missile must start without effects, or the payload of this strike would be
        // delivered again with the following one.
        EXPECT_EQ(m_attacker->m_pReadyMissile->m_lEffects.GetCount(), 0);
    }
    // The hit's damage lands: the rolled die and the sting.
    m_target->GetActiveStats().m_protections.DeleteAll();
    r.DeleteQueuedMessages();
    EngineSeed(SeedForRoll(19));
    m_attacker->StrikeRanged(m_target, Blade(), nullptr, 0, ability, CProtectionRecord(), 0);
    // Adds up the amounts of both damage effects. The die gives 1 to 4 and the sting 3, so the sum
    // lies between 4 and 7.
    int32_t dealt = 0;
    for (int i = 0; i < r.GetQueuedCount(); ++i)
        if (const auto* m = dynamic_cast<const CMessageAddEffect*>(r.GetQueued(i)); m && m->m_targetId == m_target->m_id)
            dealt += m->m_effect->m_body.m_nParam1;
    ASSERT_GE(dealt, 4);
    ASSERT_LE(dealt, 7);
    r.ProcessMessages();
    // The target still has its full 50 here because the messages of the earlier strikes were
    // deleted without being processed.
    EXPECT_EQ(m_target->GetStoredHitPoints(), 50 - dealt);
    r.DeleteQueuedMessages();
}

// The critical spells go by message to the caster's machine, which casts them at once.
TEST_F(StrikeTest, CriticalHitsAndMissesCastTheAttackersSpells) {
    CCreatureStats& s = m_attacker->GetActiveStats();
    // Kind 0 names the spell for a critical hit and kind 1 the one for a critical miss, as the
    // rolls of 20 and 1 below show.
    for (const auto& [kind, spell] : {std::pair{0, "VMCRITSP"}, std::pair{1, "VMFUMBLE"}}) {
        auto* entry = new CConditionalBonus;
        entry->m_nType = kind;
        entry->m_resource = CResourceName(spell);
        s.m_conditionalBonuses.Add(entry);
    }
    // The attacker needs known hit points too, because its own fumble spell strikes it.
    m_attacker->m_storedStats.m_nMaxHitPoints = m_attacker->m_storedStats.m_nHitPoints = 50;
    CMessageRouter& r = m_app->GetMessageRouter();
    struct Case {
        int roll;
        const char* spell;
        CGameSprite* at;
        int16_t attackerLeft, targetLeft;
    };
    // The hit points are running totals, so the order matters. The hit takes 5 from the target, 50
    // - 5 = 45; the fumble then takes 2 from the attacker, 50 - 2 = 48, and leaves the target at
    // 45.
    const Case cases[] = {{20, "VMCRITSP", m_target, 50, 45}, {1, "VMFUMBLE", m_attacker, 48, 45}};
    for (const Case& c : cases) {
        r.DeleteQueuedMessages();
        int critical = 0;
        Roll(c.roll, critical);
        const auto* cast = Queued<CMessageCastSpellAtObject>();
        ASSERT_NE(cast, nullptr) << c.roll;
        EXPECT_EQ(cast->m_spell, CResourceName(c.spell));
        EXPECT_EQ(cast->m_targetId, m_attacker->m_id) << "the caster's message";
        EXPECT_EQ(cast->m_nSpellTargetId, c.at->m_id);
        r.ProcessMessages();
        // The first pass delivers the cast; the second delivers the messages that the cast itself
        // has queued, and only then are the hit points compared.
        r.ProcessMessages();
        EXPECT_EQ(m_attacker->GetStoredHitPoints(), c.attackerLeft) << c.spell;
        EXPECT_EQ(m_target->GetStoredHitPoints(), c.targetLeft) << c.spell;
    }
    r.DeleteQueuedMessages();
}

// UseItemCharge() looks at a count that the caller has already lowered: 2 left keeps the item, 0
// left spends it. It returns 0 only while charges remain; an empty slot and an unknown ability
// give 1 as well, though the latter leaves the item in place.
TEST_F(StrikeTest, ASpentChargeRemovesOrReplacesTheItem) {
    struct Case {
        const char* name;
        const char* item;  // null: an empty slot
        uint16_t uses;
        int ability, result;
        const char* left;  // what the slot holds afterwards ("" empty)
        std::vector<std::string> triggers;
    };
    // The trigger names what the slot holds after the change, so a replaced wand reports WANDDEAD,
    // while one that vanishes reports its own name. The item without abilities disappears with no
    // trigger at all.
    const Case cases[] = {
        {"empty slot", nullptr, 0, 0, 1, "", {""}},
        {"charges left", "WANDGONE", 2, 0, 0, "WANDGONE", {}},
        {"vanishes", "WANDGONE", 0, 0, 1, "", {"WANDGONE"}},
        {"replaced", "WANDSPNT", 0, 0, 1, "WANDDEAD", {"WANDDEAD"}},
        {"no such ability", "WANDGONE", 0, 1, 1, "WANDGONE", {"WANDGONE"}},
        {"used as a whole", "ROCK", 0, 0, 1, "", {}},
    };
    CMessageRouter& r = m_app->GetMessageRouter();
    for (const Case& c : cases) {
        r.DeleteQueuedMessages();
        // A case may leave an item or its replacement behind, and the empty-slot case puts nothing
        // in, so the slot is cleared each time.
        m_attacker->m_inventory[kPackSlot].reset();
        if (c.item != nullptr) PutCount(*m_attacker, kPackSlot, c.item, c.uses);
        EXPECT_EQ(m_attacker->UseItemCharge(kPackSlot, c.ability), c.result) << c.name;
        const CItemInstance* left = m_attacker->m_inventory[kPackSlot].get();
        EXPECT_EQ(left != nullptr ? std::string(left->GetResRef().GetText().c_str()) : std::string(), c.left)
            << c.name;
        EXPECT_EQ(ItemTriggers(), c.triggers) << c.name;
    }
    r.DeleteQueuedMessages();
}

TEST_F(StrikeTest, TheLastArrowOfAStackBringsUpTheNextStack) {
    Put(*m_attacker, kWeaponSlot, "BOW");
    PutCount(*m_attacker, kQuiverSlot, "ARROW", 1);
    // The count of 5 differs from the first stack's 1, so the check at the end can tell that the
    // second stack was selected but not yet shot from.
    PutCount(*m_attacker, kQuiverSlot + 1, "ARROW", 5);
    m_attacker->m_objectSpecifier.m_EA = 2;
    // The selected slot is the quiver's, not the bow's: the ammunition counts as the weapon, and
    // the bow is only its launcher.
    m_attacker->m_inventory.m_selectedWeaponSlot = kQuiverSlot;
    m_attacker->m_inventory.m_selectedAbility = 0;
    m_attacker->GetActiveStats().SetStat(8, 1);
    // Shots until the first stack is spent: its strike lowers the count and the charge takes it.
    CMessageRouter& r = m_app->GetMessageRouter();
    int ticks = 0;
    // Stops on the very tick the first stack disappears, before a shot can come from the second.
    // The limit of 200 ends the loop if the arrow is never spent, and the next check then fails.
    while (m_attacker->m_inventory[kQuiverSlot] && ticks < 200) {
        Tick();
        ++ticks;
    }
    EXPECT_EQ(m_attacker->m_inventory[kQuiverSlot], nullptr) << "spent after " << ticks << " ticks";
    EXPECT_EQ(m_attacker->m_inventory.m_selectedWeaponSlot, kQuiverSlot + 1);
    ASSERT_NE(m_attacker->m_inventory[kQuiverSlot + 1], nullptr);
    EXPECT_EQ(m_attacker->m_inventory[kQuiverSlot + 1]->GetUsageCount(0), 5);
    r.DeleteQueuedMessages();
}

TEST_F(StrikeTest, ACreatureAttackedInAConversationHearsOfIt) {
    struct Case {
        int16_t targetAction;
        uint8_t attackerAllegiance;
        bool notice;
    };
    // Action 8 is the target's conversation. The allegiances 30 and 31 mark the border: an
    // attacker up to 30 gives notice in these cases, and 31 does not. With action 0 there is no
    // conversation to interrupt.
    const Case cases[] = {{8, 2, true}, {8, 30, true}, {8, 31, false}, {0, 2, false}};
    m_attacker->GetActiveStats().SetStat(8, 1);
    for (const Case& c : cases) {
        m_target->m_currentAction.m_actionID = c.targetAction;
        m_attacker->m_objectSpecifier.m_EA = c.attackerAllegiance;
        bool notice = false;
        // The strike count keeps growing from case to case, so the loop waits for a change and not
        // for a fixed number.
        const int before = m_attacker->m_nStrikes;
        for (int t = 0; t < 60 && m_attacker->m_nStrikes == before; ++t) {
            m_attacker->AttackAction(m_target);
            // Looked for on each tick, because NextTick() empties the queue and the notice may
            // come before the blow itself.
            if (const auto* m = Queued<CMessageInterruptDialog>())
                notice = notice || (m->m_targetId == m_target->m_id && m->m_bForced == 0);
            NextTick();
        }
        // Without this, the cases that expect no notice would also pass if the attacker had not
        // struck at all.
        ASSERT_GT(m_attacker->m_nStrikes, before);
        EXPECT_EQ(notice, c.notice) << c.targetAction << " " << int(c.attackerAllegiance);
    }
}

// An invisible attacker's strike makes it visible: its blow sends opcode 136 to itself, which
// takes the flag and the plain invisibility away.
TEST_F(StrikeTest, AnInvisibleAttackersStrikeEndsItsInvisibility) {
    CEffectBlock invisibility;
    InitEffectRecord(invisibility, 20);
    invisibility.m_nDuration = 600;
    m_attacker->AddEffect(CActiveEffect::Create(invisibility, m_attacker->m_pos, m_attacker->m_id, {-1, -1}, -1),
                          CGameSprite::kTimedEffects, 0, 1);
    // The flag must be set before the fight begins; otherwise its absence at the end would prove
    // nothing.
    ASSERT_NE(m_attacker->GetActiveStats().m_dwStateFlags & 0x10, 0u);
    m_attacker->GetActiveStats().SetStat(8, 1);
    CMessageRouter& router = m_app->GetMessageRouter();
    router.DeleteQueuedMessages();
    bool sent = false;
    for (int t = 0; t < 60 && !sent; ++t) {
        m_attacker->AttackAction(m_target);
        for (int i = 0; i < router.GetQueuedCount(); ++i)
            if (const auto* m = dynamic_cast<const CMessageAddEffect*>(router.GetQueued(i)))
                sent = sent || (m->m_targetId == m_attacker->m_id && m->m_effect->m_body.m_nOpcode == 136);
        // Leaves before NextTick(), which would delete the very message that ProcessMessages() has
        // to deliver below.
        if (sent) break;
        NextTick();
    }
    ASSERT_TRUE(sent);
    router.ProcessMessages();
    EXPECT_EQ(m_attacker->GetActiveStats().m_dwStateFlags & 0x10, 0u);
    // Clearing the flag alone is not enough: the effect that set it has to leave the timed list as
    // well.
    EXPECT_EQ(m_attacker->m_timedEffects.FindByOpcode(20), nullptr);
}

}  // namespace

// The swing sound by weapon: the named table on channel 14, "SWI_" by the item type of the
// launcher or the weapon on channel 4, and the sound set's swing line for other types.
TEST_F(StrikeTest, TheSwingSoundFollowsTheWeapon) {
    Put(*m_attacker, kPackSlot, "ANKHEG1");
    Put(*m_attacker, kPackSlot + 1, "VMCLAW");
    Put(*m_attacker, kPackSlot + 2, "VMTENTCL");
    PutCount(*m_attacker, kQuiverSlot, "ARROW", 1);
    Put(*m_attacker, kQuiverSlot + 1, "BOW");
    Put(*m_attacker, kWeaponSlot, "DART");
    // These pointers are borrowed from the inventory, which owns the items, and hold only as long
    // as the slots are not filled again.
    CItemInstance* named = m_attacker->m_inventory[kPackSlot].get();
    CItemInstance* claw = m_attacker->m_inventory[kPackSlot + 1].get();
    CItemInstance* tentacle = m_attacker->m_inventory[kPackSlot + 2].get();
    CItemInstance* arrow = m_attacker->m_inventory[kQuiverSlot].get();
    CItemInstance* bow = m_attacker->m_inventory[kQuiverSlot + 1].get();
    CItemInstance* dart = m_attacker->m_inventory[kWeaponSlot].get();
    // The game's swing group starts at line 40; lines 41 and 42 serve animations of kinds 12
    // and 13, and a kind-13 animation without line 42 keeps line 40.
    Game().GetRuleBook().m_nSpeechFirst[12] = 40;
    // Cache entries of the attacker's own references, as fetched at its creation.
    for (const auto& [line, sound] : {std::pair{40, "VMGRUNT"}, std::pair{41, "VMHISS"}}) {
        m_attacker->m_soundSetCache[line].m_sound.SetResource(CResourceName(sound));
        m_attacker->m_soundSetCache[line].m_nStrRef = m_attacker->m_storedStats.m_soundSet[line];
    }
    struct Case {
        const char* name;
        CItemInstance* weapon;
        CItemInstance* launcher;
        uint32_t animation;
        const char* sound;  // "SWI_02*": that code with any letter or none
        int channel;
    };
    // The top four bits of the animation id give its kind: 0xC100 is kind 12 and 0xD100 kind 13.
    // The arrow and bow case passes only if the launcher's type 15 is used, since the arrow's own
    // type 5 would lead to the sound set.
    const Case cases[] = {
        {"named weapon", named, nullptr, 0x6000, "ANKHG06", 14},
        {"the launcher's type decides", arrow, bow, 0x6000, "SWI_02*", 4},
        {"type 24 has none", dart, nullptr, 0x6000, "", -1},
        {"type below 15", claw, nullptr, 0x6000, "VMGRUNT", 14},
        {"type above 30", tentacle, nullptr, 0x6000, "VMGRUNT", 14},
        {"kind-12 animation", claw, nullptr, 0xC100, "VMHISS", 14},
        {"kind-13 animation without its line", claw, nullptr, 0xD100, "VMGRUNT", 14},
    };
    for (const Case& c : cases) {
        // Both records are cleared to values that no sound leaves behind. The dart's case expects
        // exactly these, an empty name and channel -1, as proof that nothing was played.
        m_attacker->m_lastSwingSound = CResourceName();
        m_attacker->m_nLastSwingChannel = -1;
        m_attacker->m_animation.m_pAnimation->m_nAnimationId = uint16_t(c.animation);
        m_attacker->PlayWeaponSwingSound(c.weapon, c.launcher);
        const std::string played = std::string(m_attacker->m_lastSwingSound.View());
        const std::string expected = c.sound;
        // A trailing star compares only the first six characters, here "SWI_02", and then allows
        // one more for the random letter, seven in all.
        if (!expected.empty() && expected.back() == '*') {
            EXPECT_EQ(played.substr(0, 6), expected.substr(0, 6)) << c.name;
            EXPECT_LE(played.size(), 7u) << c.name;
        } else {
            EXPECT_EQ(played, expected) << c.name;
        }
        EXPECT_EQ(m_attacker->m_nLastSwingChannel, c.channel) << c.name;
    }
    // The letter: A to D or none, each drawn.
    std::set<std::string> letters;
    // The fixed seed makes the 200 draws the same on each run, so the check that all five endings
    // occur cannot fail by chance.
    EngineSeed(7);
    for (int i = 0; i < 200; ++i) {
        m_attacker->PlayWeaponSwingSound(arrow, bow);
        // What follows the six characters of the code is the letter, or an empty string if none
        // was drawn. A name shorter than six would make substr() throw.
        letters.insert(std::string(m_attacker->m_lastSwingSound.View()).substr(6));
    }
    EXPECT_EQ(letters, (std::set<std::string>{"", "A", "B", "C", "D"}));
    // Mode 3 and state 0x1000 keep the swing silent.
    m_attacker->m_lastSwingSound = CResourceName();
    m_attacker->GetActiveStats().m_dwStateFlags |= 0x1000;
    m_attacker->PlayWeaponSwingSound(named, nullptr);
    EXPECT_FALSE(m_attacker->m_lastSwingSound.IsSet());
    // The state bit is taken away again so that the second call can be silenced by the engine mode
    // alone. The recorded name needs no new reset, as the first call must have left it unset.
    m_attacker->GetActiveStats().m_dwStateFlags &= ~0x1000u;
    g_nEngineMode = 3;
    m_attacker->PlayWeaponSwingSound(named, nullptr);
    EXPECT_FALSE(m_attacker->m_lastSwingSound.IsSet());
}
