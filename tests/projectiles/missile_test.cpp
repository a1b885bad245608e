// The projectile base: positions, carried effects, delivery through its filters, arrival and the
// aim points of objects.

#include <gtest/gtest.h>

#include <memory>

#include "core/app/engine_mode.h"
#include "effects/active_effect.h"
#include "game/object_id_table.h"
#include "projectiles/projectile_fixture.h"
#include "projectiles/missile.h"
#include "rules/creature_stats.h"
#include "rules/stat_lists.h"
#include "world/objects/game_container.h"
#include "world/objects/game_door.h"
#include "world/objects/game_trigger.h"

namespace test {
namespace {

// A parent that counts the notices of its children.
class CountingParent : public CMissile {
public:
    // The count lives in the parent, so the arrival test can tell one notice from none or two
    // after the child that sent it has been deleted.
    void OnChildArrived() override { ++m_nNotices; }
    int m_nNotices = 0;
};

// Most tests here build a projectile with Plain, call DeliverEffects or Arrive, and then let
// RunMessages carry the queued effects to the creatures. A RecordingCreature keeps what reached it
// in m_received, so a test compares the opcodes of the caster with those of the target. Until
// RunMessages has run, a delivery shows only in Queued().
class MissileTest : public ProjectileTest {
protected:
    // A plain projectile with an id, placed at the point, from the source to the target, carrying
    // effects of the given target types (opcode 100 + index).
    CMissile* Plain(int32_t sourceId, int32_t targetId, std::initializer_list<int> targetTypes = {}, int x = 200,
                    int y = 300) {
        // The projectile is a bare heap object because it ends itself: Finish and Arrive take it
        // out of the id table and delete it. A test must end each one it makes and must not touch
        // the pointer afterwards.
        auto* missile = new CMissile();
        int32_t id = -1;
        EXPECT_EQ(GetObjectIdTable().Add(id, missile), CObjectIdTable::kDone);
        EXPECT_TRUE(missile->AddToArea(m_area, CPosition{x, y}, 0, 0));
        missile->SetPosition(x, y);
        // The id has to be set before the effects are added, because AddEffect stamps each effect
        // with the id the projectile has at that moment. The immunity tests put this same 17 in a
        // creature's list.
        missile->m_nProjectileId = 17;
        missile->m_nSourceId = sourceId;
        missile->m_nTargetId = targetId;
        // Opcodes count up from 100 in list order, so they name the effects. With the types {2, 9,
        // 2} the target's effects are 100 and 102, and 101 is the one of type 9 that goes to the
        // caster.
        int opcode = 100;
        for (int type : targetTypes) missile->AddEffect(Effect(uint16_t(opcode++), type));
        return missile;
    }
    // The list keeps the order of arrival, so comparing it with an expected vector checks the
    // order of delivery as well as the choice of effects.
    static std::vector<int> Opcodes(const RecordingCreature& c) {
        std::vector<int> opcodes;
        for (const auto& e : c.m_received) opcodes.push_back(e->m_body.m_nOpcode);
        return opcodes;
    }
};

TEST_F(MissileTest, FixedPointPositionRoundTrip) {
    // y is kept stretched by 4/3 toward zero and read back by 3/4 and an arithmetic shift, so a y
    // that is not a multiple of 3 comes back one less.
    struct SCase {
        // x is scaled by 1024 and y by 1024 * 4 / 3. For y = 200 that is 273066.67, kept as
        // 273066; three quarters of it is 204799, and the shift by 10 gives 199. A y of 3 gives
        // exactly 4096 and returns as 3. For y = -1, -1365 becomes -1023, and the shift rounds
        // down to -1, so the negative rows come back unchanged.
        int x, y;
        int32_t fixedX, fixedY;
        int backX, backY;
    } cases[] = {{0, 0, 0, 0, 0, 0},
                 {5, 3, 5120, 4096, 5, 3},
                 {7, 1, 7168, 1365, 7, 0},
                 {9, 2, 9216, 2730, 9, 1},
                 {100, 200, 102400, 273066, 100, 199},
                 {639, 479, 654336, 653994, 639, 478},
                 {-5, -3, -5120, -4096, -5, -3},
                 {-4, -1, -4096, -1365, -4, -1},
                 {1, -2, 1024, -2730, 1, -2}};
    CMissile missile;
    for (const SCase& c : cases) {
        missile.SetPosition(c.x, c.y);
        // SetPosition keeps the whole-pixel position exactly as given. The loss of one in y
        // appears only when UpdatePositionFromFixed rebuilds the position from the fixed-point
        // pair.
        EXPECT_EQ(missile.m_pos.x, c.x);
        EXPECT_EQ(missile.m_pos.y, c.y);
        EXPECT_EQ(missile.m_nFixedX, c.fixedX) << c.x;
        EXPECT_EQ(missile.m_nFixedY, c.fixedY) << c.y;
        missile.UpdatePositionFromFixed();
        EXPECT_EQ(missile.m_pos.x, c.backX) << c.x;
        EXPECT_EQ(missile.m_pos.y, c.backY) << c.y;
    }
}

TEST_F(MissileTest, DefaultsAndTheFieldsOfTheResource) {
    CMissile plain;
    EXPECT_EQ(plain.GetObjectType(), 0x00);
    EXPECT_EQ(plain.m_nSpeed, 10);
    EXPECT_EQ(plain.m_nWidth, 10);
    // The entries looked at here show that the default table is not uniform: 0, 10 and 13 hold
    // 0xFF, while entry 1 holds 5.
    EXPECT_EQ(plain.m_aTerrainTable[0], 0xFF);
    EXPECT_EQ(plain.m_aTerrainTable[1], 5);
    EXPECT_EQ(plain.m_aTerrainTable[10], 0xFF);
    EXPECT_EQ(plain.m_aTerrainTable[13], 0xFF);
    EXPECT_EQ(plain.m_bSendHitTriggers, 1);
    EXPECT_EQ(plain.m_nVisualId, -1);

    CProjectileFile pro;
    pro.m_nSpeed = 14;
    // Flag 0x4 is left out of this set, and the travel sound's loop switch is the one expected to
    // stay 0 below. That way the test also notices a switch that is turned on without its flag.
    pro.m_nFlags = 0x1 | 0x2 | 0x8 | 0x10 | 0x100;
    pro.m_nPaletteValue = 33;
    pro.m_launchVisual = CResourceName("LAUNCHV");
    pro.m_nIdsType2 = 4;
    const CMissile made(pro);
    EXPECT_EQ(made.m_nWidth, 14) << "width 0 takes the speed";
    EXPECT_EQ(made.m_nPaletteValue, 33);
    EXPECT_EQ(made.m_bPaletteValueSet, 1);
    EXPECT_EQ(made.m_bFromCasterHeight, 1);
    EXPECT_EQ(made.m_bTravelSoundLoops, 0);
    EXPECT_EQ(made.m_bArrivalSoundLoops, 1);
    EXPECT_EQ(made.m_bIgnoreCenter, 1);
    EXPECT_EQ(made.m_nDrawLayer, 2);
    EXPECT_EQ(made.m_sVisual, "LAUNCHV");
    EXPECT_EQ(made.m_nIdsType2, 4);
    pro.m_nFlags = 0x20 | 0x100;
    // An explicit width wins over the speed: the resource still has speed 14, yet the projectile
    // must come out 3 wide. The palette value is also still 33 in the resource, so the 0 expected
    // below comes from the cleared flag.
    pro.m_nWidth = 3;
    const CMissile both(pro);
    EXPECT_EQ(both.m_nDrawLayer, 3);
    EXPECT_EQ(both.m_nWidth, 3);
    EXPECT_EQ(both.m_nPaletteValue, 0) << "the palette value needs flag 0x1";
}

TEST_F(MissileTest, CarriedEffectsAreStampedAndCopiedByMask) {
    CMissile missile;
    missile.m_nProjectileId = 42;
    missile.AddEffect(Effect(1, 2));
    missile.AddEffect(nullptr);
    // The null effect must be dropped without adding an entry, otherwise the list would hold two
    // and later walks over it would meet a null pointer.
    ASSERT_EQ(missile.m_lEffects.GetCount(), 1);
    EXPECT_EQ(static_cast<CActiveEffect*>(missile.m_lEffects.GetHead())->m_body.m_nProjectile, 42);

    CPointerList source;
    CActiveEffect* high = Effect(3, 1);
    high->m_body.m_nTargetType = 33;  // bit 33 mod 32 = 1
    CActiveEffect* negative = Effect(4, 0);
    // As an unsigned 32-bit number -31 is 4294967265, and its remainder by 32 is 1. A signed
    // remainder would be -31 and select no valid bit.
    negative->m_body.m_nTargetType = -31;  // taken unsigned: bit 1 as well
    for (CActiveEffect* e : {Effect(2, 2), Effect(5, 9), high, negative}) source.AddTail(e);
    CMissile copies;
    // Bit n of the mask selects target type n. 0x4 | 0x200 has bits 2 and 9, which picks opcodes 2
    // and 5; the second call, with bit 1, picks 3 and 4.
    copies.CopyEffectsByMask(source, 0x4 | 0x200);
    copies.CopyEffectsByMask(source, 0x2);
    std::vector<int> opcodes;
    for (CPointerList::Position p = copies.m_lEffects.GetHeadPosition(); p;)
        opcodes.push_back(static_cast<CActiveEffect*>(copies.m_lEffects.GetNext(p))->m_body.m_nOpcode);
    // The second call appends to what the first one copied, and within a call the source order is
    // kept. Replacing the list instead would leave just 3 and 4.
    EXPECT_EQ(opcodes, (std::vector<int>{2, 5, 3, 4}));
    EXPECT_EQ(source.GetCount(), 4) << "the listed effects stay the caller's";
    while (!source.IsEmpty()) delete static_cast<CActiveEffect*>(source.RemoveHead());
}

TEST_F(MissileTest, TargetsThatMayNotHaveTheEffectsPassOnlyTheCastersOnes) {
    RecordingCreature& caster = Creature(100, 300);
    CGameEntity& plainObject = Place(std::make_unique<CGameEntity>(ObjectKind::kPlain), 220, 300);
    RecordingCreature& immune = Creature(240, 300);
    // The immunity list gets another number ahead of 17, so the check has to look past the first
    // entry to find the projectile's id.
    AddValue(immune.GetActiveStats().m_list1, 5);
    AddValue(immune.GetActiveStats().m_list1, 17);
    RecordingCreature& open = Creature(260, 300);

    // Not a scripted object; a creature immune to projectile 17: only the caster's effect goes out.
    for (CGameEntity* target : {&plainObject, static_cast<CGameEntity*>(&immune)}) {
        // The same caster serves both rounds and the block after them. Without the reset its
        // earlier effects would still be in the list that is compared.
        caster.m_received.clear();
        CMissile* missile = Plain(caster.m_id, target->m_id, {2, 9, 2});
        missile->DeliverEffects();
        // The refused effects are discarded too, not kept for later: three were on board, one was
        // queued for the caster, and the list must still end up empty.
        EXPECT_TRUE(missile->m_lEffects.IsEmpty());
        EXPECT_EQ(Queued(), 1) << int(target->GetObjectType());
        RunMessages();
        EXPECT_EQ(Opcodes(caster), (std::vector<int>{101}));
        missile->Finish();
    }
    EXPECT_TRUE(immune.m_received.empty());

    // The same projectile delivers everything to a creature that is not immune.
    caster.m_received.clear();
    CMissile* missile = Plain(caster.m_id, open.m_id, {2, 9, 2});
    // Delivery splits the list by target type. Of the effects 100, 101 and 102, the one of type 9
    // goes to the caster and the two of type 2 to the target, in their original order.
    missile->DeliverEffects();
    RunMessages();
    EXPECT_EQ(Opcodes(caster), (std::vector<int>{101}));
    EXPECT_EQ(Opcodes(open), (std::vector<int>{100, 102}));
    for (const auto& e : open.m_received) EXPECT_EQ(e->m_body.m_nProjectile, 17);
    missile->Finish();

    // A target that does not resolve keeps the effects on board; they die with the projectile.
    missile = Plain(caster.m_id, 0x7FFF0000, {2, 9});
    missile->DeliverEffects();
    // An unresolved target differs from a refusing one: here even the effect of type 9, meant for
    // the caster, stays on board, although the caster itself can be found.
    EXPECT_EQ(missile->m_lEffects.GetCount(), 2);
    EXPECT_EQ(Queued(), 0);
    missile->Finish();
}

TEST_F(MissileTest, DoorsContainersAndRegionsGetNothingInEngineModeThree) {
    StartRules();
    RecordingCreature& caster = Creature(100, 300);
    // They carry the engine's default specifier, which the specifier filter refuses.
    CGameDoor& door = Place(std::make_unique<CGameDoor>(), 200, 300);
    CGameContainer& container = Place(std::make_unique<CGameContainer>(), 210, 300);
    CGameTrigger& region = Place(std::make_unique<CGameTrigger>(), 220, 300);
    for (CGameScriptedObject* target : {static_cast<CGameScriptedObject*>(&door),
                                        static_cast<CGameScriptedObject*>(&container),
                                        static_cast<CGameScriptedObject*>(&region)}) {
        // The specifier is assigned explicitly, so the refusal under test does not depend on what
        // the constructors of the three object types put there.
        target->m_objectSpecifier = g_defaultEntitySpecifier;
        caster.m_received.clear();
        // The object's trigger list may already hold entries, so the test compares its size before
        // and after the delivery and does not expect it to be empty.
        const size_t triggers = target->m_pendingTriggers.size();
        CMissile* missile = Plain(caster.m_id, target->m_id, {2, 9, 2});
        missile->DeliverEffects();
        EXPECT_EQ(Queued(), 1) << "only the caster's effect, no hit triggers";
        RunMessages();
        EXPECT_EQ(Opcodes(caster), (std::vector<int>{101}));
        EXPECT_EQ(target->m_pendingTriggers.size(), triggers);
        missile->Finish();
    }
}

TEST_F(MissileTest, IdentifierFilterOfEngineModeThree) {
    StartRules();
    RecordingCreature& caster = Creature(100, 300);
    RecordingCreature& target = Creature(200, 300, 255, 9);  // allegiance 255, class 9
    // Kind 2 is the allegiance, kind 5 the class; 2/2 fails, 5/9 and 2/255 pass.
    struct SCase {
        // Each type and value pair is one test on the target. Type 2 with 255 and type 5 with 9
        // match this creature, 2 with 2 does not. A second type of 0 counts as a test that cannot
        // rescue a failed first one, and a first type of 0 turns the filter off.
        uint16_t type1, value1, type2, value2;
        // The flags combine the two tests. Without 0x8000000 either may pass; with it both must.
        // 0x2000000 inverts the first, 0x4000000 the second, and 0x40000000 skips them. In row
        // four 2/255 passes and 5/9 passes, but the second is inverted to a failure and both are
        // required, so nothing is delivered.
        uint32_t ext;
        int mode;
        bool hit;
    } cases[] = {
        {2, 2, 5, 9, 0, 3, true},                      // the first fails, the second passes
        {2, 2, 5, 9, 0x8000000, 3, false},             // both must hold
        {2, 255, 5, 9, 0x8000000, 3, true},
        {2, 255, 5, 9, 0x8000000 | 0x4000000, 3, false},  // the second inverted
        {2, 2, 0, 0, 0, 3, false},                     // no second test to pass
        {2, 255, 0, 0, 0x2000000, 3, false},           // the first inverted
        {2, 2, 0, 0, 0x2000000, 3, true},
        {2, 2, 5, 9, 0x8000000 | 0x40000000, 3, true},  // tests skipped
        {0, 2, 5, 202, 0x8000000, 3, true},            // no first kind: no filter
        {2, 2, 0, 0, 0, 1, true},                      // only engine mode 3 filters
    };
    for (const SCase& c : cases) {
        // The engine mode is a global, so each row sets its own before the delivery reads it. The
        // last row repeats a failing test in mode 1 to show that the filter is not applied there.
        g_nEngineMode = c.mode;
        caster.m_received.clear();
        target.m_received.clear();
        CMissile* missile = Plain(caster.m_id, target.m_id, {2, 9});
        // The filter fields are set on the finished projectile. That is early enough, because they
        // are read during DeliverEffects and not when the effects are added.
        missile->m_nIdsType1 = c.type1;
        missile->m_nIdsValue1 = c.value1;
        missile->m_nIdsType2 = c.type2;
        missile->m_nIdsValue2 = c.value2;
        missile->m_nExtFlags = c.ext;
        missile->DeliverEffects();
        RunMessages();
        EXPECT_EQ(target.m_received.size(), c.hit ? 1u : 0u) << c.type1 << "/" << c.value1 << " " << std::hex << c.ext;
        // The filter concerns the target's effects alone, so the caster must receive opcode 101 in
        // the rejected rows as well.
        EXPECT_EQ(Opcodes(caster), (std::vector<int>{101}));
        missile->Finish();
    }
}

TEST_F(MissileTest, SpecifierFilterOfEngineModeThree) {
    StartRules();
    RecordingCreature& caster = Creature(100, 300);
    RecordingCreature& target = Creature(200, 300, 255, 9);
    struct SCase {
        // A target must match the include specifier and must not match the exclude one. The
        // creature has class 9: including class 9 passes, including class 4 fails, and excluding
        // class 9 fails even with a default include. The zeros beside the 9 do not prevent a
        // match, and the exclude value filled with 255 matches nothing here.
        CObjectSpecifier include, exclude;
        bool hit;
    } cases[] = {
        {CObjectSpecifier(), CObjectSpecifier(255, 255, 255, 255, 255, 255, 255, -1), true},
        {CObjectSpecifier(0, 0, 0, 9, 0, 0, 0, -1), CObjectSpecifier(255, 255, 255, 255, 255, 255, 255, -1), true},
        {CObjectSpecifier(0, 0, 0, 4, 0, 0, 0, -1), CObjectSpecifier(255, 255, 255, 255, 255, 255, 255, -1), false},
        {CObjectSpecifier(), CObjectSpecifier(0, 0, 0, 9, 0, 0, 0, -1), false},
    };
    for (const SCase& c : cases) {
        target.m_received.clear();
        CMissile* missile = Plain(caster.m_id, target.m_id, {2});
        missile->m_includeSpec = c.include;
        missile->m_excludeSpec = c.exclude;
        missile->DeliverEffects();
        RunMessages();
        EXPECT_EQ(target.m_received.size(), c.hit ? 1u : 0u) << int(c.include.m_class) << " " << int(c.exclude.m_class);
        missile->Finish();
    }
}

TEST_F(MissileTest, HitTriggersGoOutOnceBeforeTheFirstEffectOnTheTarget) {
    StartRules();
    RecordingCreature& caster = Creature(100, 300);
    RecordingCreature& target = Creature(200, 300);
    struct SCase {
        // The first row holds two effects for the target but expects two triggers, not four: the
        // triggers belong to the projectile's hit and not to each effect. In the second row the
        // target receives no effect, so it gets no trigger either.
        std::initializer_list<int> types;
        int mode;
        int32_t sendTriggers;
        size_t triggers;
    } cases[] = {
        {{2, 9, 2}, 3, 1, 2},  // one call: its two triggers
        {{9, 9}, 3, 1, 0},     // every effect aimed at the caster
        {{2}, 3, 0, 0},        // switched off
        {{2}, 1, 1, 0},        // engine mode 3 only
    };
    for (const SCase& c : cases) {
        g_nEngineMode = c.mode;
        // Messages left from the row before are run first, so that whatever they add to the target
        // is already part of the count taken on the next line.
        RunMessages();
        const size_t before = target.m_pendingTriggers.size();
        CMissile* missile = Plain(caster.m_id, target.m_id, c.types);
        missile->m_bSendHitTriggers = c.sendTriggers;
        missile->DeliverEffects();
        RunMessages();
        EXPECT_EQ(target.m_pendingTriggers.size() - before, c.triggers) << c.types.size() << " " << c.mode;
        missile->Finish();
    }
}

TEST_F(MissileTest, GlowRecordGoesWithTheDelivery) {
    RecordingCreature& caster = Creature(100, 300);
    RecordingCreature& target = Creature(200, 310);
    CMissile* missile = Plain(caster.m_id, target.m_id, {2}, 190, 305);
    missile->m_nFlags = CMissile::kFlagGlow;
    missile->m_nColor = 0x123456;
    missile->m_nColorSpeed = 9;
    missile->m_nTargetX = 201;
    missile->m_nTargetY = 311;
    missile->DeliverEffects();
    RunMessages();
    // The carried effect comes first and the glow record second, which is why the checks below
    // read index 1. The ASSERT stops the test before that index could be out of range.
    ASSERT_EQ(target.m_received.size(), 2u);
    const CActiveEffect& glow = *target.m_received[1];
    EXPECT_EQ(glow.m_body.m_nOpcode, 61);
    // The colour moves up by 8 bits, leaving the low byte zero, and the colour speed sits in the
    // upper half of the second parameter: 9 << 16 is 589824.
    EXPECT_EQ(glow.m_body.m_nParam1, 0x12345600);
    EXPECT_EQ(glow.m_body.m_nParam2, 9 << 16);
    // The record's source point is where the projectile is, (190, 305), not where the caster
    // stands. Its target point comes from the projectile's own target fields, which differ by one
    // pixel from the creature's position of (200, 310).
    EXPECT_EQ(glow.m_body.m_nSourceX, 190);
    EXPECT_EQ(glow.m_body.m_nSourceY, 305);
    EXPECT_EQ(glow.m_nSourceId, caster.m_id);
    EXPECT_EQ(glow.m_body.m_nTargetX, 201);
    EXPECT_EQ(glow.m_body.m_nTargetY, 311);
    EXPECT_EQ(glow.m_nOriginTargetId, -1);
    missile->Finish();

    // A rejected delivery sends no glow.
    AddValue(target.GetActiveStats().m_list1, 17);
    target.m_received.clear();
    missile = Plain(caster.m_id, target.m_id, {2});
    missile->m_nFlags = CMissile::kFlagGlow;
    missile->DeliverEffects();
    RunMessages();
    EXPECT_TRUE(target.m_received.empty());
    missile->Finish();
}

TEST_F(MissileTest, SavingWaitsForTheCarriedEffects) {
    CMissile missile;
    int32_t text = 0;
    // The text starts at 0 and must be changed to -1 even when saving is allowed, so a caller
    // never sees an old refusal code.
    EXPECT_TRUE(missile.PermitsSaving(text, true, true));
    EXPECT_EQ(text, -1);
    missile.AddEffect(Effect(1, 2));
    EXPECT_FALSE(missile.PermitsSaving(text, false, false));
    EXPECT_EQ(text, 0xF00378);
    // The effect is still on board here. The flag alone turns the refusal into permission, and the
    // text goes back to -1.
    missile.m_nFlags = CMissile::kFlagNeverBlocksSaving;
    EXPECT_TRUE(missile.PermitsSaving(text, true, false));
    EXPECT_EQ(text, -1);
}

TEST_F(MissileTest, ArrivalNotifiesTheParentAndGoesOnWhenItHasGone) {
    RecordingCreature& caster = Creature(100, 300);
    RecordingCreature& target = Creature(200, 300);
    auto* parent = new CountingParent();
    int32_t parentId = -1;
    // The parent is entered in the id table but not placed in an area, because the child finds it
    // through m_nParentId alone.
    ASSERT_EQ(GetObjectIdTable().Add(parentId, parent), CObjectIdTable::kDone);

    CMissile* child = Plain(caster.m_id, target.m_id, {2});
    // The id is copied before Arrive, since Arrive deletes the child and reading child->m_id
    // afterwards would touch freed memory.
    const int32_t childId = child->m_id;
    child->m_nParentId = parentId;
    child->Arrive();
    EXPECT_EQ(parent->m_nNotices, 1);
    EXPECT_EQ(FindObjectById(childId), nullptr) << "arrived, removed and deleted";
    RunMessages();
    // The effect reaches the target although its projectile is already gone, so the queued message
    // must not depend on the projectile still existing.
    EXPECT_EQ(target.m_received.size(), 1u);

    // The parent did not arrive anywhere, so the test has to remove it from the table and delete
    // it itself. Its old id then stands for a parent that has vanished.
    ASSERT_EQ(GetObjectIdTable().Remove(parentId), CObjectIdTable::kDone);
    delete parent;
    child = Plain(caster.m_id, target.m_id, {2});
    const int32_t orphanId = child->m_id;
    child->m_nParentId = parentId;
    child->Arrive();
    EXPECT_EQ(FindObjectById(orphanId), nullptr) << "a vanished parent no longer holds the arrival up";
    RunMessages();
    EXPECT_EQ(target.m_received.size(), 2u);

    // The plain projectile has no flight: its launch deletes it.
    auto* unplaced = new CMissile();
    unplaced->AddEffect(Effect(1, 2));
    unplaced->Launch(m_area, caster.m_id, target.m_id, 200, 300, 0, 0);
}

TEST_F(MissileTest, AimPointsOfObjects) {
    auto& creature = Place(std::make_unique<CGameSprite>(), 300, 240);
    auto animation = std::make_unique<AimAnimation>();
    // The reference is taken before the animation is moved into the creature, so the test can go
    // on changing the ellipse and the offset once the creature owns the object.
    AimAnimation& aim = *animation;
    creature.m_animation.m_pAnimation = std::move(animation);
    // The sixteen facings work in pairs, 2 and 3 for example giving the same point. The diagonals
    // move by 2k = 12 on both axes, while the sideways facings 4 and 12 move by 2a = 24. The
    // formula for k is sqrt(a²·b² / (a² + b²)), here sqrt(44.3) = 6.66, cut to 6.
    aim.m_ellipse = CRectangle{0, 0, 12, 8};  // a = 12, b = 8: k = floor(sqrt(9216 / 208)) = 6
    struct SFacing {
        int16_t facing;
        int dx, dy;
    } facings[] = {{0, 0, 4},    {1, 0, 4},     {2, -12, 12}, {3, -12, 12}, {4, -24, 1},  {5, -24, 1},
                   {6, -12, -12}, {7, -12, -12}, {8, 0, -16},  {9, 0, -16},  {10, 12, -12}, {11, 12, -12},
                   {12, 24, 1},  {13, 24, 1},   {14, 12, 12}, {15, 12, 12}};
    for (const SFacing& f : facings) {
        creature.m_nFacing = f.facing;
        // The point starts at a value that no row expects, so a call that fails to write it cannot
        // pass by accident.
        CPosition point{-7, -7};
        GetObjectPositionById(creature.m_id, point, true);
        EXPECT_EQ(point.x, 300 + f.dx) << f.facing;
        EXPECT_EQ(point.y, 240 + f.dy) << f.facing;
        GetObjectPositionById(creature.m_id, point, false);
        EXPECT_EQ(point.x, 300);
        EXPECT_EQ(point.y, 240);
    }
    // a = 20, b = 16: a²·b² = 102400 wraps to 36864 in 16 bits, so k = floor(sqrt(36864 / 656)) = 7.
    aim.m_ellipse = CRectangle{0, 0, 20, 16};
    // Facing 2 is a diagonal, the case that uses k. The offset is 2 * 7 = 14; without the 16-bit
    // wrap k would be 12 and the offset 24.
    creature.m_nFacing = 2;
    CPosition point;
    GetObjectPositionById(creature.m_id, point, true);
    EXPECT_EQ(point.x, 300 - 14);
    EXPECT_EQ(point.y, 240 + 14);
    // A direction offset replaces the rim.
    aim.m_offset = CPosition{3, -2};
    GetObjectPositionById(creature.m_id, point, true);
    EXPECT_EQ(point.x, 303);
    EXPECT_EQ(point.y, 238);
    // An empty ellipse puts the rim on the position.
    aim.m_offset = CPosition{};
    // With both radii 0 the divisor a² + b² is 0 as well, so the rim needs a result without that
    // division: the creature's own position. The offset was reset first, because a set one would
    // hide the rim.
    aim.m_ellipse = CRectangle{};
    GetObjectPositionById(creature.m_id, point, true);
    EXPECT_EQ(point.x, 300);
    EXPECT_EQ(point.y, 240);

    // Doors, containers and regions are aimed at their trap's launch point.
    CGameDoor& door = Place(std::make_unique<CGameDoor>(), 400, 300);
    // The launch points are deliberately far from the objects and even outside the map. They must
    // come back unclamped, and 100000 further down does not fit in 16 bits.
    door.m_nTrapLaunchX = 410;
    door.m_nTrapLaunchY = -20;
    CGameContainer& container = Place(std::make_unique<CGameContainer>(), 420, 300);
    container.m_nTrapLaunchX = 100000;
    container.m_nTrapLaunchY = 5;
    CGameTrigger& region = Place(std::make_unique<CGameTrigger>(), 440, 300);
    region.m_nTrapLaunchX = 7;
    region.m_nTrapLaunchY = 8;
    // Kind 0x51 has no aim point, so the caller's value must stay as it was, just as for an id
    // that does not resolve. Kind 0x61 gives its plain position.
    CGameEntity& odd = Place(std::make_unique<CGameEntity>(0x51), 460, 300);
    CGameEntity& scripted = Place(std::make_unique<CGameEntity>(0x61), 480, 310);
    struct SObject {
        int32_t id;
        CPosition expected;
    } objects[] = {{door.m_id, {410, -20}},   {container.m_id, {100000, 5}}, {region.m_id, {7, 8}},
                   {odd.m_id, {-7, -7}},       {scripted.m_id, {480, 310}},   {0x7FFF0000, {-7, -7}}};
    for (const SObject& o : objects) {
        point = CPosition{-7, -7};
        GetObjectPositionById(o.id, point, true);
        EXPECT_EQ(point.x, o.expected.x) << o.id;
        EXPECT_EQ(point.y, o.expected.y) << o.id;
    }
}

TEST_F(MissileTest, LaunchHeightAndTargetRadius) {
    CGameSprite& creature = Place(std::make_unique<CGameSprite>(), 300, 240);
    CGameEntity& object = Place(std::make_unique<CGameEntity>(ObjectKind::kPlain), 320, 240);
    CMissile missile;
    // This runs before the flag is set: without m_bFromCasterHeight the height is 0 even for a
    // creature.
    EXPECT_EQ(missile.GetLaunchHeight(&creature), 0);
    missile.m_bFromCasterHeight = 1;
    EXPECT_EQ(missile.GetLaunchHeight(&object), 32);
    EXPECT_EQ(missile.GetLaunchHeight(&creature), 32) << "a creature without an animation";
    auto animation = std::make_unique<AimAnimation>();
    animation->m_nRadius = 45;
    creature.m_animation.m_pAnimation = std::move(animation);
    EXPECT_EQ(missile.GetLaunchHeight(&creature), 45);
    // Launch height and target radius read the same animation radius but fall back differently: an
    // object that is not a creature gives a height of 32 and a radius of 0.
    EXPECT_EQ(CMissile::GetTargetRadius(&creature), 45);
    EXPECT_EQ(CMissile::GetTargetRadius(&object), 0);
}

}  // namespace
}  // namespace test
