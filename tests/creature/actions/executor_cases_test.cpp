// The executor's own small cases over a creature the creature writer made, standing in a real
// area: the values they set (with the clamps and the saturating arithmetic on script numbers), the
// effects and messages they send, the items they destroy, the fallen flags under the party's
// reputation, the nearest target, the script-name registration, sequences, sounds and jumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "animation/creature_animation.h"
#include "core/types/byte_reader.h"
#include "creature/actions/sprite_fixture.h"
#include "effects/active_effect.h"
#include "messages/creature/message_add_effect.h"
#include "messages/creature/message_creature_state.h"
#include "messages/engine_message.h"
#include "messages/world/message_play_sound.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "script/script_compiler.h"
#include "support/test_paths.h"
#include "writers/creature_writer.h"
#include "writers/image_writers.h"
#include "writers/item_writer.h"
#include "writers/sound_writer.h"

namespace {

using test::CTracedSprite;

// Weapons 0-1, fists 2, backpack 3-5: six slots in all.
constexpr const char* kCasesSlotTable =
    "2DA V1.0\n-1\n GROUP SLOT LENGTH ALTINDEX KEY\n"
    "WEAPONS 14 0 2 0 0\nFISTS 9 2 1 2 -1\nPACK 12 3 3 3 3\n";
// These slots must agree with the rows of the table above, because the tests compare raw slot
// numbers in the removal messages. kCasesPackSlot is the first backpack slot, and kCasesPackSlot +
// 1 is used below for the second.
constexpr int kCasesWeaponSlot = 0, kCasesSecondWeaponSlot = 1, kCasesFistSlot = 2, kCasesPackSlot = 3;

// The pattern of one object by id, and one that no object of the tests matches.
CObjectSpecifier CaseIdOf(const CGameEntity& object) { return CObjectSpecifier(0, 0, 0, 0, 0, 0, 0, object.m_id); }
// The instance is left open at -1, so the mismatch rests on the first field alone. Made is called
// with 128 or 255 there, which 77 equals in neither case.
CObjectSpecifier Nobody() { return CObjectSpecifier(77, 0, 0, 0, 0, 0, 0, -1); }

// Built from the iterator range and not from a C string, because these binary images contain zero
// bytes that would cut the text short.
std::string CasesText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The subtypes of CMessageRemoveSlotItem, CMessageSetTalkCount, CMessageSetDialogName,
// CMessageExpireEffects and CMessageSetInteractionFlag, with their routes.
constexpr uint8_t kCasesRemoveSlotItem = 0x22, kCasesSetTalkCount = 0x30, kCasesSetDialogName = 0x44, kCasesExpireEffects = 0x71,
                  kCasesSetInteractionFlag = 0x79;

// An animation that keeps the armour codes it is given.
class CCasesArmorAnimation : public CCreatureAnimation {
public:
    // Appends instead of overwriting, so the string is the history of calls in order and a test
    // can compare a whole run of steps at once. The second argument is ignored.
    void SetArmorCode(char code, const uint8_t*) override { m_codes.push_back(code); }
    std::string m_codes;
};

// A test makes its creatures with Made, gives one an action through Run, and then looks at the
// creature or at the router's queue. Messages stay queued until a test processes or deletes them,
// which is what lets Sent and EffectsSent inspect them. A test that counts messages therefore
// clears the queue after making its creatures and before running the action.
class ExecutorCasesTest : public test::SpriteTest {
protected:
    // The resources are installed first, dimmInit follows, and the rule book is made last. Keep
    // new files ahead of dimmInit: the test that installs further lists later has to call it a
    // second time.
    void SetUp() override {
        SpriteTest::SetUp();
        Install("override/ITMSLOTS.2da", kCasesSlotTable);
        // MARSHKIN alone has a row, with MARSHP as its post-dialogue file. MARSHFOE is left out so
        // that action 175 also meets a name the table does not hold.
        Install("override/PDIALOG.2da",
                "2DA V1.0\n*\n POST_DIALOG_FILE JOIN_DIALOG_FILE\nMARSHKIN MARSHP MARSHJ\n");
        // The flags are picked so that the masks given to action 280 select different sets: 0x4 is
        // in GEM alone, 0x2 is in GEM and ROPE, and 0x11 is in CURSED, whose bit 0 protects it.
        // FIST and SWORD have equal flags, so a difference between them can come only from the
        // slot.
        WriteItem("FIST", 0);
        WriteItem("SWORD", 0);
        WriteItem("CURSED", 0x11);
        WriteItem("GEM", 0x6);
        WriteItem("ROPE", 0x2);
        SSpellFile spell;
        // A wizard spell of level 1 ends up in the first known-spell list, index 0, where the test
        // of action 279 looks for it.
        spell.m_header.m_nSpellType = CGameSprite::kSpellTypeWizard;
        spell.m_header.m_nLevel = 1;
        Install("override/SPWI101.spl", CasesText(WriteSpellFile(spell)));
        // One frame of 2 by 2 pixels, all of palette index 1, and one cycle that shows that frame.
        // The palette is 1024 bytes, which is 256 entries of four bytes.
        CCellAnimationSource sparkle;
        sparkle.m_palette.assign(1024, 0);
        sparkle.m_frames.push_back(CCellFrameSource{2, 2, 1, 1, {1, 1, 1, 1}, false});
        sparkle.m_cycles = {{0}};
        Install("override/SPARKLE.bam", CasesText(WriteCellAnimation(sparkle)));
        // 64 silent samples, about 3 ms at 22050 Hz. The tests check only the name of the sound,
        // so its content does not matter.
        const int16_t hum[64] = {};
        Install("override/WHIRR.wav", CasesText(WriteRiffWave(hum, 1, 22050)));
        dimmInit();
        // The game object owns the rule book, while the active book is set from a bare pointer to
        // it. Code that replaces m_ruleTables must call SetActiveRuleBook again, or the active
        // pointer would refer to a freed book.
        Game().m_ruleTables = std::make_unique<CRuleBook>(&Game());
        SetActiveRuleBook(Game().m_ruleTables.get());
    }
    // The order matters. The queue goes first, so no message is left for an object about to be
    // deleted. The visuals the actions created go next, while the area still exists, and the base
    // fixture is taken down last.
    void TearDown() override {
        Router().DeleteQueuedMessages();
        Network().m_bSessionActive = 0;
        // The ids are gathered in a vector before anything is deleted, so the removals do not
        // disturb a walk over the area's lists. Each id is looked up again just before its
        // removal, and one whose object has gone in the meantime is skipped.
        for (int32_t id : ObjectsNotPlaced())
            if (CGameEntity* object = FindObjectById(id)) object->RemoveAndDelete();
        m_area->UpdateObjectLists();
        SpriteTest::TearDown();
    }
    // The items differ only in name and flags. What an action destroys can therefore depend on
    // nothing else but the slot an item is in.
    void WriteItem(const char* name, uint32_t flags) {
        SItemFile item;
        item.m_header.m_nItemType = 20;
        item.m_header.m_dwFlags = flags;
        item.m_header.m_nMaxStack = 1;
        Install(std::string("override/") + name + ".itm", CasesText(WriteItemFile(item)));
    }
    // Puts the item straight into the slot without an equip step. An item already there is freed
    // by the assignment, since the slot owns what it holds.
    static void Hold(CGameSprite& c, int slot, const char* name) {
        auto item = std::make_unique<CItemInstance>();
        item->ConstructFromRecord(CResourceName(name), 1, 0, 0, 0, 0);
        c.m_inventory[slot] = std::move(item);
    }

    // A creature of the writer's, built from its file image and standing at the point.
    CTracedSprite& Made(int x = 100, int y = 100, uint8_t ea = 128, const char* scriptName = "MARSHKIN") {
        // Traced places the creature in the area first; the file image is then loaded into that
        // same object. The returned reference belongs to the fixture, and creatures made earlier
        // in the test stay in the area, so a search by pattern can find them too.
        CTracedSprite& c = Traced(x, y);
        SCreatureFile file;
        file.HitPoints(12, 12).Identity(ea, 1, 1, 2, 0, 1, 0x11).Level(3, 10);
        file.m_header.m_storedStats.m_nGold = 50;
        file.m_header.SetScriptName(scriptName);
        EXPECT_TRUE(c.LoadFromCreatureData(WriteCreatureFileImage(file), 0));
        // The same value is put in both the current and the stored specifier after the load, so
        // the two agree when a test searches by it, as the nearest-target test does with 255.
        c.m_objectSpecifier.m_EA = ea;
        c.m_storedSpecifier.m_EA = ea;
        // Stat 45 is the derived gold. It is set by hand to the 50 that the file stores, so that
        // both copies start equal and action 260 can be checked on each: taking 20 must leave 30
        // in both.
        c.GetActiveStats().SetStat(45, 50);
        return c;
    }
    // Makes the action current and executes it once, without the per-tick step, so the action
    // queue plays no part. In these tests -1 is the result of an action that is done, -2 that of a
    // jump without a target, and 0 or 1 that of an action that needs another tick. A test that
    // wants a further tick must call ExecuteAction again itself.
    static int16_t Run(CTracedSprite& c, const CScriptAction& action) {
        c.SetCurrentAction(action);
        return c.ExecuteAction();
    }
    // The pattern is resolved when the action runs, not here, so the same helper serves an exact
    // id, an open pattern and Nobody.
    static CScriptAction At(int16_t id, const CObjectSpecifier& target, int32_t p1 = 0) {
        return CScriptAction(id, target, p1, 0, 0);
    }

    // The fields of each message of the subtype queued for the target so far, as its wire form
    // carries them after the target reference.
    std::vector<std::vector<uint8_t>> Sent(uint8_t subType, int32_t targetId) {
        // Nothing is taken off the queue, so a second call returns the earlier messages again
        // along with the new ones, in the order they were queued.
        std::vector<std::vector<uint8_t>> fields;
        for (int i = 0; i < Router().GetQueuedCount(); ++i) {
            const CEngineMessage* m = Router().GetQueued(i);
            if (m->GetSubType() != subType || m->m_targetId != targetId) continue;
            std::vector<uint8_t> packet;
            m->Marshal(packet);
            constexpr size_t kFieldsStart = 8;  // after the target reference
            // A packet shorter than eight bytes gives an empty field list, because begin() + 8
            // would lie beyond its end. The entry is added all the same, so the number of entries
            // still equals the number of matching messages.
            fields.emplace_back(packet.size() >= kFieldsStart ? packet.begin() + kFieldsStart : packet.end(), packet.end());
        }
        return fields;
    }
    // Low byte first, as the messages carry a 32-bit value: 90 becomes 5A 00 00 00 and -42 becomes
    // D6 FF FF FF. The top byte is shifted as unsigned so that the sign is not dragged along.
    static std::vector<uint8_t> I32(int32_t v) {
        return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(uint32_t(v) >> 24)};
    }
    // The pointers are borrowed from the router's queue. They are good only until the queue is
    // processed or deleted, so a test must read them before either.
    std::vector<const CMessageAddEffect*> EffectsSent() {
        std::vector<const CMessageAddEffect*> sent;
        for (int i = 0; i < Router().GetQueuedCount(); ++i)
            if (const auto* m = dynamic_cast<const CMessageAddEffect*>(Router().GetQueued(i))) sent.push_back(m);
        return sent;
    }
    // Objects in the area's lists that the fixture did not place (the visual effects played).
    std::vector<int32_t> ObjectsNotPlaced() {
        // The lists are brought up to date first, so that objects an action has just added are
        // found in them.
        m_area->UpdateObjectLists();
        std::set<int32_t> placed;
        for (const auto& object : m_objects) placed.insert(object->m_id);
        std::vector<int32_t> others;
        // GetNext returns the entry at p and moves p on, which is why the loop header has no step
        // of its own.
        for (CPointerList& list : m_area->m_lLayer)
            for (CPointerList::Position p = list.GetHeadPosition(); p;)
                if (const int32_t id = LayerId(list.GetNext(p)); placed.count(id) == 0) others.push_back(id);
        return others;
    }
};

TEST_F(ExecutorCasesTest, ValuesTheCreatureKeepsAreSetInOneStep) {
    using Value = std::function<int64_t(CTracedSprite&)>;
    const Value flags = [](CTracedSprite& c) { return int64_t(c.m_storedStats.m_nFlags); };
    const Value timer = [](CTracedSprite& c) { return int64_t(c.m_nScriptTimer); };
    const Value counter = [](CTracedSprite& c) { return int64_t(c.m_nCounter221); };
    const Value gold = [](CTracedSprite& c) { return int64_t(c.m_storedStats.m_nGold); };
    const Value derivedGold = [](CTracedSprite& c) { return int64_t(c.GetActiveStats().GetStat(45)); };
    // The value is captured by copy, because the returned function is kept in the case table and
    // runs long after the call to counterAt has ended.
    const auto counterAt = [](int32_t v) { return [v](CTracedSprite& c) { c.m_nCounter221 = v; }; };
    const auto none = [](CTracedSprite&) {};
    // The function in before prepares the creature, value reads one result back and want is what
    // it must be. Results are read as 64-bit integers so that signed and unsigned fields share one
    // type: the flag 0x80000000 stays positive instead of turning into INT_MIN.
    struct Case {
        const char* what;
        int16_t id;
        int32_t p1, p2;
        std::function<void(CTracedSprite&)> before;
        Value value;
        int64_t want;
    };
    // Action 182 multiplies by 15: 5 gives 75, and INT_MAX / 15 + 1 is 143165577, whose product
    // 2147483655 is 8 above INT_MAX and must be held there. Actions 221 and 222 keep the counter
    // within 1 to 5; for 222 the sum must saturate before the clamp, as INT_MAX + 3 would
    // otherwise wrap to a negative number and end at 1 instead of 5. Action 274 swaps the halves
    // for storage, so 0x40000001 is stored as 0x00014000 and reads back unchanged.
    const Case cases[] = {
        {"86 with 0 holds pending orders off", 86, 0, 0, none,
         [](CTracedSprite& c) { return int64_t(c.m_storedStats.m_nFlags & 0x80000000u); }, 0x80000000},
        {"86 with 1 lets them in again", 86, 1, 0,
         [](CTracedSprite& c) { c.m_storedStats.m_nFlags |= 0x80000001u; }, flags, 0x1},
        {"111 asks for the actions to go at the next update", 111, 0, 0, none,
         [](CTracedSprite& c) { return int64_t(c.m_bClearActionsDeferred); }, 1},
        {"182 counts seconds in ticks", 182, 5, 9, none, timer, 75},
        {"182 keeps its companion value", 182, 5, 9, none,
         [](CTracedSprite& c) { return int64_t(c.m_nScriptTimerData); }, 9},
        {"182 saturates INT_MAX", 182, INT_MAX, 0, none, timer, INT_MAX},
        {"182 saturates INT_MIN", 182, INT_MIN, 0, none, timer, INT_MIN},
        {"182 saturates just past the 32 bits", 182, INT_MAX / 15 + 1, 0, none, timer, INT_MAX},
        {"221 with 9 stores 5", 221, 9, 0, none, counter, 5},
        {"221 with 0 stores 1", 221, 0, 0, counterAt(4), counter, 1},
        {"221 with 3 stores 3", 221, 3, 0, none, counter, 3},
        {"221 with INT_MIN stores 1", 221, INT_MIN, 0, counterAt(4), counter, 1},
        {"222 with -7 on 3 stores 1", 222, -7, 0, counterAt(3), counter, 1},
        {"222 with 1 on 2 stores 3", 222, 1, 0, counterAt(2), counter, 3},
        {"222 with 1 on 5 stays 5", 222, 1, 0, counterAt(5), counter, 5},
        {"222 with INT_MAX on 3 stores 5", 222, INT_MAX, 0, counterAt(3), counter, 5},
        {"222 with INT_MIN on 3 stores 1", 222, INT_MIN, 0, counterAt(3), counter, 1},
        {"260 takes part of the gold", 260, 20, 0, none, gold, 30},
        {"260 takes part of the derived gold", 260, 20, 0, none, derivedGold, 30},
        {"260 larger than the gold leaves 0", 260, 80, 0, none, gold, 0},
        {"260 larger than the derived gold leaves 0", 260, 80, 0, none, derivedGold, 0},
        {"260 with 0 takes all", 260, 0, 0, none, gold, 0},
        {"260 with 0 takes all the derived gold", 260, 0, 0, none, derivedGold, 0},
        {"260 with INT_MAX leaves 0", 260, INT_MAX, 0, none, gold, 0},
        {"288 sets the long name", 288, 4321, 0, none,
         [](CTracedSprite& c) { return int64_t(c.m_storedStats.m_nNameStrRef); }, 4321},
        {"288 sets the short name", 288, 4321, 0, none,
         [](CTracedSprite& c) { return int64_t(c.m_storedStats.m_nTooltipStrRef); }, 4321},
        {"324 sets flag 0x8000", 324, 0, 0, [](CTracedSprite& c) { c.m_storedStats.m_nFlags = 0x1; }, flags, 0x8001},
        {"179 keeps the low byte", 179, 0x1FF, 0, none, [](CTracedSprite& c) { return int64_t(c.m_byte179); }, 0xFF},
        {"274 sets the kit", 274, 0x40000001, 0, none, [](CTracedSprite& c) { return int64_t(c.GetKit()); }, 0x40000001},
        {"274 stores the kit's high word first", 274, 0x40000001, 0, none,
         [](CTracedSprite& c) { return int64_t(c.m_storedStats.m_nKit); }, 0x00014000},
        {"274's value is the one the scripts compare", 274, 0x40000001, 0, none,
         [](CTracedSprite& c) { return int64_t(c.GetStoredValue32()); }, 0x40000001},
        {"289 sets the kit", 289, 0x00020003, 0, none, [](CTracedSprite& c) { return int64_t(c.GetKit()); }, 0x00020003},
        {"135 makes the view follow the creature", 135, 0, 0, none,
         [](CTracedSprite& c) { return int64_t(EngineWorld()->m_nScrollLockId == c.m_id); }, 1},
    };
    // Each case gets a new creature, so that flags, gold or a counter changed by one action cannot
    // help the next one pass.
    for (const Case& k : cases) {
        CTracedSprite& c = Made();
        k.before(c);
        EXPECT_EQ(Run(c, Action(k.id, k.p1, k.p2)), -1) << k.what;
        EXPECT_EQ(k.value(c), k.want) << k.what;
        // A result of -1 alone would not prove that the creature handled the action itself, so the
        // record of ids handed on to the base is checked as well.
        EXPECT_TRUE(c.m_toBase.empty()) << k.what << ": the id went past the creature's own case";
    }
}

// Action 111 only raises a flag, and AIUpdate does the emptying. The two queued actions must
// therefore outlive the step that ran 111 and be gone after the next update, with the flag lowered
// again so that later actions are not cleared too.
TEST_F(ExecutorCasesTest, TheDeferredClearEmptiesTheQueueAtTheNextUpdate) {
    CTracedSprite& c = Made();
    c.AddAction(Action(63, 5));
    c.AddAction(Action(23));
    c.SetCurrentAction(Action(111));
    EXPECT_EQ(c.StepAction(true), -1);
    EXPECT_EQ(c.m_bClearActionsDeferred, 1);
    EXPECT_FALSE(c.GetActionQueue().empty()) << "nothing goes before the update";
    c.AIUpdate();
    EXPECT_EQ(c.m_bClearActionsDeferred, 0);
    EXPECT_TRUE(c.GetActionQueue().empty());
}

TEST_F(ExecutorCasesTest, Opcode23GoesToTheTargetCreatureAndNothingWithoutOne) {
    struct Case {
        int16_t id;
        int32_t p1;
        bool target;
        int32_t param1, param2;
    };
    // Actions 102 and 103 pass their value on unchanged and differ in the second parameter, 1
    // against 0. Action 104 negates it. The negative of INT_MIN does not fit in 32 bits, so
    // INT_MAX is expected there, while INT_MAX negates exactly to -INT_MAX.
    const Case cases[] = {
        {102, 7, true, 7, 1},          {103, 7, true, 7, 0},           {104, 7, true, -7, 0},
        {102, INT_MAX, true, INT_MAX, 1}, {102, INT_MIN, true, INT_MIN, 1}, {103, INT_MIN, true, INT_MIN, 0},
        {104, INT_MIN, true, INT_MAX, 0}, {104, INT_MAX, true, -INT_MAX, 0}, {102, 7, false, 0, 0},
        {104, 7, false, 0, 0},
    };
    for (const Case& k : cases) {
        CTracedSprite& c = Made(100, 100);
        CTracedSprite& other = Made(140, 100, 255, "MARSHFOE");
        // Cleared after both creatures are made, so that the count below covers only what the
        // action itself sends.
        Router().DeleteQueuedMessages();
        const CObjectSpecifier target = k.target ? CaseIdOf(other) : Nobody();
        EXPECT_EQ(Run(c, At(k.id, target, k.p1)), -1) << k.id;
        const auto sent = EffectsSent();
        // An ASSERT and not an EXPECT, since the lines below read sent[0] and would run off an
        // empty vector.
        ASSERT_EQ(sent.size(), k.target ? 1u : 0u) << k.id << " " << k.p1;
        if (!k.target) continue;
        const CEffectBody& body = sent[0]->m_effect->m_body;
        EXPECT_EQ(sent[0]->m_targetId, other.m_id);
        EXPECT_EQ(sent[0]->m_sourceId, c.m_id);
        EXPECT_EQ(body.m_nOpcode, 23);
        EXPECT_EQ(body.m_nParam1, k.param1) << k.id << " " << k.p1;
        EXPECT_EQ(body.m_nParam2, k.param2) << k.id;
        EXPECT_EQ(body.m_nTiming, 1);
        EXPECT_EQ(sent[0]->m_effect->m_nSourceId, c.m_id);
        // The effect carries the position of the acting creature, x = 100, as its source. Its
        // target position is left at -1 even though the message names a target creature.
        EXPECT_EQ(body.m_nSourceX, 100);
        EXPECT_EQ(body.m_nTargetX, -1);
    }
    // 146: opcode 53 to the creature itself, made without a source.
    CTracedSprite& c = Made();
    Router().DeleteQueuedMessages();
    EXPECT_EQ(Run(c, Action(146, 3)), -1);
    const auto sent = EffectsSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->m_targetId, c.m_id);
    EXPECT_EQ(sent[0]->m_effect->m_body.m_nOpcode, 53);
    EXPECT_EQ(sent[0]->m_effect->m_body.m_nParam1, 3);
    EXPECT_EQ(sent[0]->m_effect->m_body.m_nTiming, 1);
    EXPECT_EQ(sent[0]->m_effect->m_nSourceId, -1);
    EXPECT_EQ(sent[0]->m_effect->m_body.m_nSourceX, -1);
}

// The morale actions send no special, so their effect sets the target's stored morale to 10 once
// and is gone; a sleeping target keeps its morale, and the effect is gone all the same.
TEST_F(ExecutorCasesTest, TheMoraleActionsSetTheTargetsMoraleOnceAndLeaveNoEffect) {
    for (const bool asleep : {false, true}) {
        for (const int16_t id : {int16_t(102), int16_t(103), int16_t(104)}) {
            SCOPED_TRACE(std::to_string(id) + (asleep ? " asleep" : " awake"));
            CTracedSprite& c = Made(100, 100);
            CTracedSprite& other = Made(140, 100, 255, "MARSHFOE");
            // Starts at 4, away from the 10 the effect writes, so that a morale that was set and
            // one that was left alone can be told apart.
            other.m_storedStats.m_nMorale = 4;
            if (asleep) other.SetStoredStateFlags(other.GetStoredStateFlags() | 0x2);
            // The changed mark is raised before each RefreshState so that the refresh works the
            // state out anew. This first refresh brings the sleeping flag into effect before the
            // message with the effect arrives.
            other.m_bEffectsChanged = 1;
            other.RefreshState();
            Router().DeleteQueuedMessages();
            EXPECT_EQ(Run(c, At(id, CaseIdOf(other), 3)), -1);
            // Delivers the queued effect to the target; the refresh after it is followed by the
            // checks on morale and on the effect lists.
            Router().ProcessMessages();
            other.m_bEffectsChanged = 1;
            other.RefreshState();
            // The action was given 3, yet the morale becomes 10: the parameter does not decide the
            // value that is stored.
            EXPECT_EQ(other.m_storedStats.m_nMorale, asleep ? 4 : 10);
            // Both lists are searched, so an effect that lingered in either of them would be
            // noticed.
            EXPECT_FALSE(other.m_timedEffects.ContainsOpcode(23));
            EXPECT_FALSE(other.m_equippedEffects.ContainsOpcode(23));
        }
    }
}

TEST_F(ExecutorCasesTest, ValuesForEveryMachineTravelInTheMessagesOfTheIndex) {
    CTracedSprite& c = Made(100, 100);
    CTracedSprite& other = Made(140, 100, 255, "MARSHFOE");
    // The queue is cleared once here and not between the steps. The checks below therefore pick
    // messages by subtype and target, and their counts add up over the whole test.
    Router().DeleteQueuedMessages();

    EXPECT_EQ(Run(c, Action(166, -42)), -1);
    EXPECT_EQ(Sent(kCasesSetTalkCount, c.m_id), (std::vector<std::vector<uint8_t>>{I32(-42)}));

    EXPECT_EQ(Run(c, Action(179, 0x17F)), -1);
    EXPECT_EQ(c.m_byte179, 0x7F);
    EXPECT_TRUE(Sent(kCasesSetInteractionFlag, c.m_id).empty()) << "set here already: only other machines hear of it";

    EXPECT_EQ(Run(c, At(322, CaseIdOf(other), 90)), -1);
    EXPECT_EQ(Sent(kCasesExpireEffects, other.m_id), (std::vector<std::vector<uint8_t>>{I32(90)}));
    EXPECT_EQ(Run(c, At(322, Nobody(), 90)), -1) << "no target creature";
    // Still the one message from the run before: the action without a target added nothing for
    // this creature, and the next line shows that nothing was addressed to id -1 either.
    EXPECT_EQ(Sent(kCasesExpireEffects, other.m_id).size(), 1u);
    EXPECT_EQ(Sent(kCasesExpireEffects, -1).size(), 0u);

    // 175: the post-dialogue file of the script name; a name the table lacks takes "MULTIG". Only a
    // session tells the other machines.
    EXPECT_EQ(Run(c, Action(175)), -1);
    EXPECT_EQ(c.m_dialog, CResourceName("MARSHP"));
    EXPECT_TRUE(Sent(kCasesSetDialogName, c.m_id).empty());
    EXPECT_EQ(Run(other, Action(175)), -1);
    EXPECT_EQ(other.m_dialog, CResourceName("MULTIG"));
}

TEST_F(ExecutorCasesTest, ItemsAreDestroyedByFlagsAndTheFistsKeepTheirs) {
    // The slots in removed must be listed in ascending order. They are compared with the messages
    // in the order sent, and the check for the sword looks only at the first entry.
    struct Case {
        const char* what;
        int16_t id;
        int32_t p1;
        std::vector<int> removed;
    };
    // With 0 the test is for items whose bit 0 is clear, which spares CURSED alone. With another
    // mask an item needs a bit of that mask and must still have bit 0 clear, so 0x11 finds CURSED
    // and leaves it. The fist stays in every case, though its flags equal those of the sword.
    const Case cases[] = {
        {"223 takes everything but the fist", 223, 0, {kCasesWeaponSlot, kCasesSecondWeaponSlot, kCasesPackSlot, kCasesPackSlot + 1}},
        {"280 with 0 takes every item without flag bit 0", 280, 0, {kCasesWeaponSlot, kCasesPackSlot, kCasesPackSlot + 1}},
        {"280 with 0x4 takes the items that have it", 280, 0x4, {kCasesPackSlot}},
        {"280 with 0x2 takes both that have it", 280, 0x2, {kCasesPackSlot, kCasesPackSlot + 1}},
        {"280 with 0x11 takes none: bit 0 keeps the cursed item", 280, 0x11, {}},
    };
    for (const Case& k : cases) {
        CTracedSprite& c = Made();
        Hold(c, kCasesFistSlot, "FIST");
        Hold(c, kCasesWeaponSlot, "SWORD");
        Hold(c, kCasesSecondWeaponSlot, "CURSED");
        Hold(c, kCasesPackSlot, "GEM");
        Hold(c, kCasesPackSlot + 1, "ROPE");
        // A player's buttons on the sword's and the gem's abilities go back to the empty record.
        c.m_bGlobal = 1;
        // The button is filled with values that differ from those of an empty record, kind -1 and
        // count 0, so a reset is visible and so is a button wrongly reset.
        c.m_quickButtons.m_weapons[0].m_ref.m_kind = 2;
        c.m_quickButtons.m_weapons[0].m_ref.m_slot = int16_t(kCasesWeaponSlot);
        c.m_quickButtons.m_weapons[0].m_ref.m_abilityIndex = 0;
        c.m_quickButtons.m_weapons[0].m_count = 3;
        c.m_quickButtons.m_items[2].m_ref.m_kind = 2;
        c.m_quickButtons.m_items[2].m_ref.m_slot = int16_t(kCasesPackSlot);
        c.m_quickButtons.m_items[2].m_ref.m_abilityIndex = 0;
        c.m_quickButtons.m_items[2].m_icon = CResourceName("IGEM");
        c.m_quickButtons.m_items[2].m_count = 2;
        // Set to 0 because the empty record has 1 here; starting from 1 would hide whether the
        // reset took place.
        c.m_quickButtons.m_items[2].m_showCount = 0;
        Router().DeleteQueuedMessages();
        EXPECT_EQ(Run(c, Action(k.id, k.p1)), -1) << k.what;
        std::vector<std::vector<uint8_t>> want;
        // The slot travels as two bytes, low byte first, so backpack slot 3 is 03 00.
        for (int slot : k.removed) want.push_back({uint8_t(slot), 0});
        // The messages are never processed in this test, so the requests to remove are what is
        // checked, not the inventory. The buttons below have changed already, which means the
        // action resets them itself without waiting for the messages.
        EXPECT_EQ(Sent(kCasesRemoveSlotItem, c.m_id), want) << k.what;
        const bool swordGoes = !k.removed.empty() && k.removed[0] == kCasesWeaponSlot;
        EXPECT_EQ(c.m_quickButtons.m_weapons[0].m_count, swordGoes ? 0 : 3) << k.what;
        EXPECT_EQ(c.m_quickButtons.m_weapons[0].m_ref.m_kind, swordGoes ? -1 : 2) << k.what;
        const bool gemGoes = std::find(k.removed.begin(), k.removed.end(), kCasesPackSlot) != k.removed.end();
        const CUsableAbility& gem = c.m_quickButtons.m_items[2];
        EXPECT_EQ(gem.m_icon.IsSet(), !gemGoes) << k.what;
        EXPECT_EQ(gem.m_ref.m_kind, gemGoes ? -1 : 2) << k.what;
        EXPECT_EQ(gem.m_count, gemGoes ? 0 : 2) << k.what;
        EXPECT_EQ(gem.m_showCount, gemGoes ? 1 : 0) << k.what << ": the count shown again";
    }
}

TEST_F(ExecutorCasesTest, FallenFlagsFollowThePartyReputation) {
    CTracedSprite& c = Made();
    EXPECT_EQ(Run(c, Action(281)), -1);
    EXPECT_EQ(c.m_storedStats.m_nFlags & 0x600u, 0x200u);
    EXPECT_EQ(c.m_nLastFeedback, 16);
    // Action 282 runs on the same creature, so the 0x200 set by 281 must survive beside the new
    // 0x400, giving 0x600.
    EXPECT_EQ(Run(c, Action(282)), -1);
    EXPECT_EQ(c.m_storedStats.m_nFlags & 0x600u, 0x600u);

    // One entry in results stands for one tick, so the length of that list is also the number of
    // times the action is executed.
    struct Case {
        const char* what;
        int16_t id;
        int16_t reputation;
        std::vector<int16_t> results;
        uint32_t flagsAfter;
        int16_t reputationAfter;
    };
    // The reputation is kept in tenths, so 120 is 12 and the limit of 10 is 100. At 100 or more
    // each action clears its own flag at once. Below it, both leave the reputation at 100: 283
    // ends with 0x600 untouched, while 284 first returns 0 and on the second tick clears 0x400,
    // leaving 0x200.
    const Case cases[] = {
        {"283 at reputation 12 clears 0x200", 283, 120, {-1}, 0x400, 120},
        {"284 at reputation 12 clears 0x400", 284, 120, {-1}, 0x200, 120},
        {"283 at reputation 10 clears 0x200", 283, 100, {-1}, 0x400, 100},
        {"283 below 10 ends with its flag set", 283, 90, {-1}, 0x600, 100},
        {"284 below 10 runs one more tick, then clears 0x400", 284, 50, {0, -1}, 0x200, 100},
    };
    for (const Case& k : cases) {
        CTracedSprite& d = Made();
        // Both flags are set whichever action runs, so clearing the wrong one, or both, shows up.
        d.m_storedStats.m_nFlags |= 0x600;
        Game().m_nReputation = k.reputation;
        d.SetCurrentAction(Action(k.id));
        std::vector<int16_t> results;
        // The action is made current once and then only executed, so that its second tick
        // continues the first. The tick count is raised by hand because the per-tick step that
        // StepAction provides is not used here.
        for (size_t tick = 0; tick < k.results.size(); ++tick) {
            results.push_back(d.ExecuteAction());
            ++d.m_actionTicks;
        }
        EXPECT_EQ(results, k.results) << k.what;
        EXPECT_EQ(d.m_storedStats.m_nFlags & 0x600u, k.flagsAfter) << k.what;
        EXPECT_EQ(Game().m_nReputation, k.reputationAfter) << k.what;
    }
    // Through the per-tick step 284 stays current for the second tick.
    CTracedSprite& e = Made();
    e.m_storedStats.m_nFlags |= 0x400;
    Game().m_nReputation = 40;
    e.SetCurrentAction(Action(284));
    e.StepAction(true);
    EXPECT_EQ(e.GetCurrentAction().m_actionID, 284);
    e.StepAction(true);
    EXPECT_NE(e.GetCurrentAction().m_actionID, 284);
    EXPECT_EQ(e.m_storedStats.m_nFlags & 0x400u, 0u);
}

TEST_F(ExecutorCasesTest, TheNearestMatchBecomesTheTarget) {
    CTracedSprite& c = Made(100, 100);
    CTracedSprite& near = Made(148, 100, 255, "MARSHFOE");
    CTracedSprite& far = Made(300, 240, 255, "MARSHFAR");
    // Zeros in the other fields leave them open and -1 leaves the instance open, so both creatures
    // made with 255 match. The nearer stands 48 units from the searcher, the other about 244.
    const CObjectSpecifier enemies(255, 0, 0, 0, 0, 0, 0, -1);

    EXPECT_EQ(Run(c, At(14, enemies)), -1);
    EXPECT_EQ(c.m_targetId, near.m_id);
    EXPECT_EQ(c.GetCurrentAction().m_targetSpecifier.m_instanceID, near.m_id) << "an open instance takes the id";

    // A named instance stays as it was.
    CObjectSpecifier named = enemies;
    // The farther creature is named on purpose: if the search went by distance in spite of the id,
    // it would come back with the nearer one.
    named.m_instanceID = far.m_id;
    EXPECT_EQ(Run(c, At(14, named)), -1);
    EXPECT_EQ(c.m_targetId, far.m_id);

    // Nothing matches: the remembered target goes.
    EXPECT_EQ(Run(c, At(14, Nobody())), -1);
    EXPECT_EQ(c.m_targetId, -1);

    // A creature protected against this creature is remembered but not handed back.
    c.SetCurrentAction(At(14, enemies));
    EXPECT_EQ(c.FindNearestTarget(), &near);
    // The entry is a copy of the searcher's own specifier, so the protection matches the creature
    // doing the search.
    near.GetActiveStats().m_specifiers.Add(new CObjectSpecifier(c.GetObjectSpecifier()));
    // The action is set afresh because a search writes the id it finds into an open instance, as
    // checked above. Without this the second search would start from a named target instead of the
    // open pattern.
    c.SetCurrentAction(At(14, enemies));
    EXPECT_EQ(c.FindNearestTarget(), nullptr);
    EXPECT_EQ(c.m_targetId, near.m_id);
}

TEST_F(ExecutorCasesTest, TheTargetSpecifierBecomesAllThreeOfTheCreature) {
    CTracedSprite& c = Made();
    // The values all differ from one another, so two fields that were swapped on the way would be
    // caught.
    const CObjectSpecifier pattern(200, 4, 5, 6, 7, 2, 0x22, -1);
    EXPECT_EQ(Run(c, At(152, pattern)), -1);
    for (const CObjectSpecifier* s : {&c.m_objectSpecifier, &c.m_secondSpecifier, &c.m_storedSpecifier}) {
        EXPECT_EQ(s->m_EA, 200);
        EXPECT_EQ(s->m_general, 4);
        EXPECT_EQ(s->m_race, 5);
        EXPECT_EQ(s->m_class, 6);
        EXPECT_EQ(s->m_specific, 7);
    }
}

TEST_F(ExecutorCasesTest, AScriptNameIsRegisteredOnceAnd383TakesItOver) {
    CVariableHash& names = *Game().m_namedCreatures;
    CTracedSprite& first = Made(100, 100, 128, "MARSHKIN");
    CTracedSprite& second = Made(140, 100, 128, "MARSHKIN");
    // Being registered shows in three places: the id under the script name in the table, m_bGlobal
    // on the creature, and the game's list of global creatures that is searched here. A change to
    // registration has to keep the three in step.
    const auto global = [&](const CGameSprite& c) {
        return Game().m_lstGlobalCreatures.Find(IdToEntry(c.m_id)) != nullptr;
    };

    // Registers the first creature while the second, with the same script name, is already in the
    // area. The two share one key in the table, which is what action 383 contends for below.
    EXPECT_EQ(Run(first, Action(336)), -1);
    EXPECT_EQ(names.GetInt("MARSHKIN", -1), first.m_id);
    EXPECT_EQ(first.m_bGlobal, 1);
    EXPECT_TRUE(global(first));
    EXPECT_EQ(Run(first, Action(336)), -1);
    EXPECT_EQ(Game().m_lstGlobalCreatures.GetCount(), 1) << "registered once";

    EXPECT_EQ(Run(second, Action(383)), -1);
    EXPECT_EQ(names.GetInt("MARSHKIN", -1), second.m_id);
    EXPECT_EQ(first.m_bGlobal, 0) << "the older holder loses its registration";
    EXPECT_FALSE(global(first));
    EXPECT_TRUE(global(second));

    // A holder that is gone gives the name up: kept, the name would point at nothing while the
    // creature counts as registered.
    names.SetInt("MARSHKIN", 0x7FFF0000);
    EXPECT_EQ(Run(first, Action(383)), -1);
    EXPECT_EQ(first.m_bGlobal, 1);
    EXPECT_EQ(names.GetInt("MARSHKIN", -1), first.m_id);
}

TEST_F(ExecutorCasesTest, JumpsSequencesAndSounds) {
    CTracedSprite& c = Made(100, 100);
    CTracedSprite& other = Made(300, 240, 255, "MARSHFOE");

    // 358 jumps onto the target object's point; -2 without one.
    EXPECT_EQ(Run(c, At(358, Nobody())), -2);
    EXPECT_TRUE(c.m_pos.EqualsXY(100, 100));
    EXPECT_EQ(Run(c, At(358, CaseIdOf(other))), -1);
    EXPECT_TRUE(c.m_pos.EqualsXY(300, 240));
    // Moves the other creature off the point that the first one has just jumped onto.
    other.JumpToPosition(CPosition{140, 100});

    // 345 sends the low byte of the sequence to the creature itself.
    Router().DeleteQueuedMessages();
    EXPECT_EQ(Run(c, Action(345, 0x107)), -1);
    // The queue was cleared just before, so a count of 1 means that the action sent this message
    // and nothing besides.
    ASSERT_EQ(Router().GetQueuedCount(), 1);
    const auto* sequence = dynamic_cast<const CMessageSetSequence*>(Router().GetQueued(0));
    ASSERT_NE(sequence, nullptr);
    EXPECT_EQ(sequence->m_nSequence, 7);
    EXPECT_EQ(sequence->m_targetId, c.m_id);

    // 453 waits for the target's sequence: running while it shows, done once another replaced it.
    EXPECT_EQ(Run(c, At(453, Nobody(), 3)), -1);
    // Set once and executed twice below, so that the second call continues the same wait. Using
    // Run again would make the action current anew.
    c.SetCurrentAction(At(453, CaseIdOf(other), 3));
    EXPECT_EQ(c.ExecuteAction(), 1);
    EXPECT_EQ(other.m_bWaitingForSequence, 1);
    EXPECT_EQ(other.m_nAwaitedSequence, other.m_sequence);
    // Any other sequence ends the wait; one more than the awaited number is certain to differ from
    // it. The waiting mark and the awaited number are then cleared on the target, so no stale wait
    // is left behind.
    other.m_sequence = int16_t(other.m_nAwaitedSequence + 1);
    EXPECT_EQ(c.ExecuteAction(), -1);
    EXPECT_EQ(other.m_bWaitingForSequence, 0);
    EXPECT_EQ(other.m_nAwaitedSequence, -1);

    // 471 puts the first text into the creature's own sound; 470 ends while nothing plays (this
    // machine has no mixer).
    EXPECT_EQ(Run(c, Action(470)), -1);
    EXPECT_EQ(Run(c, CScriptAction(471, CTextString("WHIRR"), 0, 0, 0)), -1);
    ASSERT_NE(c.m_pSound, nullptr);
    EXPECT_EQ(c.m_pSound->GetResourceName(), CResourceName("WHIRR"));
    EXPECT_EQ(Run(c, Action(470)), -1);
}

TEST_F(ExecutorCasesTest, TheMoveToAnotherAreaPlaysItsVisualFirst) {
    CTracedSprite& c = Made(100, 100);
    // A move into the creature's own area is a jump: the visual stays where it stood.
    c.m_pArea->m_resName = CResourceName("AR0200");
    // The first text names the area to go to. The second, still empty here, names the visual, so
    // the first run must leave no new object behind; the same action with the second text filled
    // in must leave two.
    CScriptAction move(225, CTextString("AR0200"), 100, 100, 4);
    EXPECT_EQ(Run(c, move), -1) << "the move's own result";
    EXPECT_TRUE(ObjectsNotPlaced().empty()) << "no second text, no visual";
    move.m_text2 = "SPARKLE";
    EXPECT_EQ(Run(c, move), -1);
    // The effect object and the cell of its animation, both where the creature stands.
    const std::vector<int32_t> visuals = ObjectsNotPlaced();
    ASSERT_EQ(visuals.size(), 2u);
    for (const int32_t id : visuals) EXPECT_TRUE(FindObjectById(id)->m_pos.EqualsXY(100, 100));
}

TEST_F(ExecutorCasesTest, KnownSpellsAndTheDebugAppearanceCycler) {
    CTracedSprite& c = Made();
    EXPECT_EQ(Run(c, CScriptAction(279, CTextString("SPWI101"), 0, 0, 0)), -1);
    ASSERT_EQ(c.m_knownWizardSpells[0].GetCount(), 1);
    EXPECT_EQ(Run(c, CScriptAction(279, CTextString("SPWI999"), 0, 0, 0)), -1) << "no such spell";
    EXPECT_EQ(c.m_knownWizardSpells[0].GetCount(), 1);

    // 69 with 1 steps the first selected creature's armour code through '1'..'4'.
    auto* animation = new CCasesArmorAnimation();
    // The creature takes ownership of the animation. The bare pointer is kept only to read the
    // record and is good for as long as the creature holds this animation.
    c.m_animation.m_pAnimation.reset(animation);
    Game().m_selectedGroup.AddMember(c);
    // The stepping starts from '1', so the first code sent is '2'. After '4' it goes round to '1',
    // and five runs give 2, 3, 4, 1, 2.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Run(c, Action(69, 1)), -1);
    EXPECT_EQ(animation->m_codes, "23412");
    // 0x101 has the low byte 1 and so acts as a plain 1: the cycle goes on from '2' to '3'.
    EXPECT_EQ(Run(c, Action(69, 0x101)), -1) << "the low byte counts";
    EXPECT_EQ(animation->m_codes, "234123");
}

}  // namespace

namespace {

// The names the sample's action list gives these cases, compiled from source as a modder writes
// them and carried out by the writer's creature.
TEST_F(ExecutorCasesTest, TheSampleNamesCompileToTheCasesAndTheirArguments) {
    // The sample's identifier lists, over the fixture's own lists of the same names.
    InstallSampleIdentifierLists(".ids");
    // Called a second time because the identifier lists were installed after the call in SetUp.
    dimmInit();
    CScriptCompiler compiler;
    compiler.CompileScriptText(
        "IF\nTrue()\nTHEN\nRESPONSE #100\n"
        "SetCounter221(9)\nAddCounter221(-7)\nSetScriptTimer(4,2)\nTakeGold(20)\nSetKit(3)\n"
        "MoveToArea(\"AR0200\",\"SPARKLE\",[400.300],4)\nEND\n");
    // The compiler's errors are checked before its script is opened up, so a name it does not know
    // is reported by its own message and not by a wrong block or action count.
    ASSERT_EQ(std::string(compiler.m_errors.c_str()), "");
    ASSERT_EQ(compiler.m_script->m_blocks.size(), 1u);
    const auto& actions = compiler.m_script->m_blocks[0]->m_responseSet.m_responses.at(0)->m_actions;
    // The lines below index six actions directly, so the test must stop here if the compiler
    // produced another number.
    ASSERT_EQ(actions.size(), 6u);
    const std::vector<int> ids = {int(actions[0]->m_actionID), int(actions[1]->m_actionID), int(actions[2]->m_actionID),
                                  int(actions[3]->m_actionID), int(actions[4]->m_actionID), int(actions[5]->m_actionID)};
    EXPECT_EQ(ids, (std::vector<int>{221, 222, 182, 260, 274, 225}));

    CTracedSprite& c = Made();
    // The actions run in source order on one creature, so their effects build on each other:
    // SetCounter221 must come before AddCounter221 for the counter to end at 1. The timer ends at
    // 4 * 15 = 60 and the gold at 50 - 20 = 30.
    for (const auto& action : actions) EXPECT_EQ(Run(c, *action), -1) << action->m_actionID;
    EXPECT_EQ(c.m_nCounter221, 1) << "9 stored as 5, then -7 added and held at 1";
    EXPECT_EQ(c.m_nScriptTimer, 60);
    EXPECT_EQ(c.m_nScriptTimerData, 2);
    EXPECT_EQ(c.m_storedStats.m_nGold, 30u);
    EXPECT_EQ(c.GetKit(), 3u);
    // The move was the last action run and is still the creature's current one, so its arguments
    // can be read back here. The point written as [400.300] in the source is x 400 and y 300.
    const CScriptAction& move = c.GetCurrentAction();
    EXPECT_EQ(std::string(move.m_text1.c_str()), "AR0200");
    EXPECT_EQ(std::string(move.m_text2.c_str()), "SPARKLE");
    EXPECT_TRUE(move.m_point.EqualsXY(400, 300));
    EXPECT_EQ(move.m_parameter1, 4);
    EXPECT_EQ(ObjectsNotPlaced().size(), 2u) << "the visual played at the creature, with its animation's cell";
}

}  // namespace
