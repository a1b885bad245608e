// Evaluating compiled scripts for scripted objects in a real area: conditions over pending events and
// status answers, the block walk, and the weighted pick with a seeded engine generator.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "world/area_fixture.h"
#include "core/types/random.h"
#include "script/compiled_script.h"

namespace {

// Runs conditions, whole scripts and response sets against probe objects with fixed status answers
// and compares the outcomes with hand-worked cases. The small builders turn literal lists into
// triggers, conditions and responses; a condition decides whether a block holds, the block's set
// picks a response by weight, and the script gathers the picked actions into one result. Ids
// 0x4001 to 0x4003 are answered by the probes, while kEvent is looked for among the pending
// events. Picks draw on one shared engine generator, so it is seeded before tests that depend on
// it.
constexpr int16_t kHoldsOnA = 0x4001;
constexpr int16_t kNeverHolds = 0x4002;
constexpr int16_t kHoldsOnB = 0x4003;
constexpr int16_t kEvent = 5;

// A scripted object whose status answers are a fixed set of ids (the status-trigger switch comes
// later).
class CProbe : public CGameScriptedObject {
public:
    CProbe() : CGameScriptedObject(0x01) {}
    // An id missing from m_holds answers 0, so a new probe holds no status trigger until ids are
    // put in.
    int32_t EvaluateStatusTrigger(const CScriptTrigger& trigger) override { return m_holds.count(trigger.m_triggerID) != 0; }
    std::set<int16_t> m_holds;
};

CScriptTrigger Status(int16_t id, bool negate = false) {
    CScriptTrigger t(id, 0);
    t.m_flags = negate ? CScriptTrigger::kFlagNegate : 0;
    return t;
}
// A default specifier fits any object and parameter 0 fits any event parameter, so a case spells
// out only what it wants to restrict.
CScriptTrigger Event(const CObjectSpecifier& specifier, int32_t parameter1 = 0, bool negate = false,
                     int16_t id = kEvent) {
    CScriptTrigger t(id, specifier, parameter1);
    t.m_flags = negate ? CScriptTrigger::kFlagNegate : 0;
    return t;
}
// The group size travels as the trigger's parameter: Or(2) covers the two entries that follow it.
CScriptTrigger Or(int32_t count) { return CScriptTrigger(CScriptCondition::kOrTrigger, count); }
CScriptTrigger NegatedOr(int32_t count) {
    CScriptTrigger t = Or(count);
    t.m_flags = CScriptTrigger::kFlagNegate;
    return t;
}
// Only the specific value is set, so 42 finds B and 99 finds nobody.
CScriptTrigger Select(uint8_t specific) {
    return CScriptTrigger(CScriptCondition::kSelectObjectTrigger, CObjectSpecifier(0, 0, 0, 0, specific, 0, 0, -1));
}

CScriptResponse Response(int16_t weight, std::initializer_list<int16_t> actions) {
    CScriptResponse r;
    r.m_weight = weight;
    for (int16_t id : actions) r.AddActionCopy(CScriptAction(id));
    return r;
}
CScriptResponseSet Set(std::initializer_list<CScriptResponse> responses) {
    CScriptResponseSet set;
    for (const CScriptResponse& r : responses) set.AddResponseCopy(r);
    return set;
}
CScriptCondition Condition(std::initializer_list<CScriptTrigger> triggers) {
    CScriptCondition c;
    for (const CScriptTrigger& t : triggers) c.AddTriggerCopy(t);
    return c;
}
std::vector<int> Ids(const CScriptResponse& r) {
    std::vector<int> ids;
    for (const auto& a : r.m_actions) ids.push_back(a->m_actionID);
    return ids;
}

// A (specific 1) and B (specific 42) 50 pixels apart; nothing has the specific value 99.
class ScriptEvaluationTest : public test::AreaTest {
protected:
    void SetUp() override {
        AreaTest::SetUp();
        Build();
        a = &Place(std::make_unique<CProbe>(), 100, 100);
        b = &Place(std::make_unique<CProbe>(), 150, 100);
        a->m_objectSpecifier = CObjectSpecifier(2, 0, 0, 0, 1, 0, 0, -1);
        b->m_objectSpecifier = CObjectSpecifier(2, 0, 0, 0, 42, 0, 0, -1);
        // The probes hold different triggers, so a result shows which of them was asked: kHoldsOnB
        // can hold only if B answered.
        a->m_holds = {kHoldsOnA};
        b->m_holds = {kHoldsOnB};
        EngineSeed(1);
    }
    // The specifiers set in SetUp carry no id, so it is filled in from m_id here; an event has to
    // name the very object that caused it.
    CObjectSpecifier Own(CProbe& p) {
        CObjectSpecifier s = p.m_objectSpecifier;
        s.m_instanceID = p.m_id;
        return s;
    }
    // The list owns its triggers through unique pointers, which cannot be copied out of an
    // initializer list, so each event is copied to the heap instead.
    CScriptTriggerList Events(std::initializer_list<CScriptTrigger> events) {
        CScriptTriggerList list;
        for (const CScriptTrigger& e : events) list.push_back(std::make_unique<CScriptTrigger>(e));
        return list;
    }

    CProbe* a = nullptr;
    CProbe* b = nullptr;
};

TEST_F(ScriptEvaluationTest, ConditionsHoldByTheirTriggers) {
    const CObjectSpecifier any;
    const CScriptTrigger fromA(kEvent, Own(*a), 3);
    const CScriptTrigger other(6, Own(*a), 0);
    struct Case {
        const char* what;
        CScriptCondition condition;
        std::vector<CScriptTrigger> events;
        int32_t expected;
    };
    // Negation of an event trigger applies to each event in turn, not to the final result. With
    // fromA and other pending, the negated trigger holds because other has id 6; with fromA alone,
    // or with no events, nothing differs and it fails. In Or(2), Select(99), A, A the selection
    // and the trigger after it fill the group and both fail, so the last A cannot save the
    // condition. With Select(42) the selection itself satisfies the group, and A answers the last
    // trigger.
    const Case cases[] = {
        {"an empty condition", Condition({}), {}, 1},
        {"outside a group every trigger must hold", Condition({Status(kHoldsOnA), Status(kNeverHolds)}), {}, 0},
        {"both hold", Condition({Status(kHoldsOnA), Status(kHoldsOnA)}), {}, 1},
        {"a negated status trigger", Condition({Status(kNeverHolds, true)}), {}, 1},
        {"an event trigger at its event", Condition({Event(any, 3)}), {CScriptTrigger(kEvent, Own(*a), 4), fromA}, 1},
        {"parameter 0 takes any event parameter", Condition({Event(any, 0)}), {fromA}, 1},
        {"another parameter", Condition({Event(any, 4)}), {fromA}, 0},
        {"another object", Condition({Event(Own(*b))}), {fromA}, 0},
        {"a negated event trigger and one event that differs", Condition({Event(any, 0, true)}), {fromA, other}, 1},
        {"a negated event trigger and only matching events", Condition({Event(any, 0, true)}), {fromA}, 0},
        {"a negated event trigger and no events", Condition({Event(any, 0, true)}), {}, 0},
        {"OR(2) over three: the third holds",
         Condition({Or(2), Status(kNeverHolds), Status(kHoldsOnA), Status(kHoldsOnA)}), {}, 1},
        {"OR(2) over three: the third must hold on its own",
         Condition({Or(2), Status(kNeverHolds), Status(kHoldsOnA), Status(kNeverHolds)}), {}, 0},
        {"OR(2) over three: neither of the group holds",
         Condition({Or(2), Status(kNeverHolds), Status(kNeverHolds), Status(kHoldsOnA)}), {}, 0},
        {"a negated OR trigger holds its own group",
         Condition({NegatedOr(2), Status(kNeverHolds), Status(kNeverHolds)}), {}, 1},
        {"a selection that finds nobody fails the condition",
         Condition({Select(99), Status(kHoldsOnA), Status(kHoldsOnA)}), {}, 0},
        {"a found selection holds by itself", Condition({Select(42)}), {}, 1},
        {"the selected object answers the next trigger", Condition({Select(42), Status(kHoldsOnB)}), {}, 1},
        {"... and only the next", Condition({Select(42), Status(kHoldsOnA)}), {}, 0},
        {"after it the object answers again", Condition({Select(42), Status(kHoldsOnB), Status(kHoldsOnA)}), {}, 1},
        {"a failed selection inside a group: the trigger after it does not hold",
         Condition({Or(2), Select(99), Status(kHoldsOnA), Status(kHoldsOnA)}), {}, 0},
        {"a found selection inside a group", Condition({Or(2), Select(42), Status(kHoldsOnA), Status(kHoldsOnA)}), {}, 1},
    };
    for (const Case& c : cases) {
        // Evaluating can rewrite the specifiers of event triggers, so each case runs on a copy and
        // its table entry stays as written.
        CScriptCondition condition = c.condition;
        CScriptTriggerList events;
        for (const CScriptTrigger& e : c.events) events.push_back(std::make_unique<CScriptTrigger>(e));
        EXPECT_EQ(condition.Evaluate(events, *a), c.expected) << c.what;
    }
}

TEST_F(ScriptEvaluationTest, BlocksContributeInOrderUntilOneHoldsNoContinueAction) {
    struct Case {
        const char* what;
        std::vector<std::pair<CScriptCondition, CScriptResponseSet>> blocks;
        std::vector<int> actions;
        int16_t weight, blockNumber;
    };
    const CScriptCondition holds = Condition({});
    const CScriptCondition fails = Condition({Status(kNeverHolds)});
    // Whether to go on depends on the actions gathered so far, not on the latest block: 36 comes
    // from the first block only, yet the third still adds its action after the second. The weight
    // stays that of the first contributing block, 7, while the block number moves on to the last,
    // 3. Each set has at most one response, so the random draw cannot affect these results.
    const Case cases[] = {
        {"an empty script", {}, {}, -1, -1},
        {"action 36 in the first of three holding blocks",
         {{holds, Set({Response(7, {36, 1})})}, {holds, Set({Response(8, {2})})}, {holds, Set({Response(9, {3})})}},
         {36, 1, 2, 3}, 7, 3},
        {"without it, the first holding block only",
         {{fails, Set({Response(5, {9})})}, {holds, Set({Response(6, {1})})}, {holds, Set({Response(7, {2})})}},
         {1}, 6, 2},
        {"a holding block with no responses adds nothing",
         {{holds, Set({})}, {holds, Set({Response(4, {4})})}}, {4}, 4, 2},
    };
    for (const Case& c : cases) {
        CCompiledScript script;
        for (const auto& [condition, set] : c.blocks) script.AddBlock(condition, set);
        // Even an empty script returns a response object, with no actions and -1 in its numbers,
        // so the result can be dereferenced without a check.
        const std::unique_ptr<CScriptResponse> result = script.Evaluate(CScriptTriggerList(), *a);
        EXPECT_EQ(Ids(*result), c.actions) << c.what;
        EXPECT_EQ(result->m_weight, c.weight) << c.what;
        EXPECT_EQ(result->m_blockNumber, c.blockNumber) << c.what;
        // Response indexes count from 1, and -1 means that no response was picked.
        EXPECT_EQ(result->m_responseIndex, c.actions.empty() ? -1 : 1) << c.what;
        EXPECT_EQ(result->m_scriptSlot, -1) << c.what;
    }
}

// The forced value is compared with weights, not with positions. 99 fits neither 10 nor 20, so the
// first block yields nothing and the value is spent; the second block then picks normally and
// gives action 3.
TEST_F(ScriptEvaluationTest, AForcedResponseEqualToNoWeightIsUsedUp) {
    CCompiledScript script;
    script.AddBlock(Condition({}), Set({Response(10, {1}), Response(20, {2})}));
    script.AddBlock(Condition({}), Set({Response(30, {3})}));
    a->m_forcedResponse = 99;
    std::unique_ptr<CScriptResponse> result = script.Evaluate(CScriptTriggerList(), *a);
    EXPECT_EQ(Ids(*result), std::vector<int>{3});
    EXPECT_EQ(result->m_blockNumber, 2);
    EXPECT_EQ(a->m_forcedResponse, -1);
    // 20 is the weight of the second response in the first block. That pick adds an action without
    // 36, so the walk ends there and block 2 is not reached.
    a->m_forcedResponse = 20;
    result = script.Evaluate(CScriptTriggerList(), *a);
    EXPECT_EQ(Ids(*result), std::vector<int>{2});
    EXPECT_EQ(result->m_responseIndex, 2);
}

TEST_F(ScriptEvaluationTest, ASecondEvaluationSeesTheEventTriggersRewrittenSpecifier) {
    CObjectSpecifier myself;
    myself.m_functions[0] = 1;
    CCompiledScript script;
    script.AddBlock(Condition({Event(myself)}), Set({Response(1, {1})}));
    // AddBlock stores its own copy of the condition, so the rewriting can be observed only on the
    // trigger inside the script.
    const CScriptTrigger& trigger = *script.m_blocks[0]->m_condition.m_triggers[0];

    // Without events nothing is resolved; with them the pattern becomes A itself.
    EXPECT_TRUE(Ids(*script.Evaluate(CScriptTriggerList(), *a)).empty());
    EXPECT_EQ(trigger.m_specifier.m_functions[0], 1);
    // The pending event makes the trigger resolve its pattern for A: function 1 becomes A's id and
    // the function list is cleared.
    EXPECT_EQ(Ids(*script.Evaluate(Events({CScriptTrigger(kEvent, Own(*a), 0)}), *a)), std::vector<int>{1});
    EXPECT_EQ(trigger.m_specifier.m_instanceID, a->m_id);
    EXPECT_EQ(trigger.m_specifier.m_functions[0], 0);
    // B's own event no longer fits: the trigger names A from now on.
    EXPECT_TRUE(Ids(*script.Evaluate(Events({CScriptTrigger(kEvent, Own(*b), 0)}), *b)).empty());
    // The script now runs for B, yet an event from A still fits. Sharing one script between
    // objects therefore carries over whatever the first resolution wrote.
    EXPECT_EQ(Ids(*script.Evaluate(Events({CScriptTrigger(kEvent, Own(*a), 0)}), *b)), std::vector<int>{1});

    // Status triggers and selections work on copies.
    CObjectSpecifier nearestOfB(0, 0, 0, 0, 42, 0, 0, -1);
    // A selection resolves a copy, so its stored id is still -1 after it found B and can be
    // resolved afresh for another asker.
    CScriptCondition selection = Condition({CScriptTrigger(CScriptCondition::kSelectObjectTrigger, nearestOfB)});
    EXPECT_EQ(selection.Evaluate(CScriptTriggerList(), *a), 1);
    EXPECT_EQ(selection.m_triggers[0]->m_specifier.m_instanceID, -1);
}

// One step of the linear congruential generator known from the Microsoft C runtime; unsigned
// arithmetic gives the wrap at 32 bits. From seed 1 the state becomes 2745024, whose upper half is
// 41, the first draw.
uint32_t NextState(uint32_t state) { return state * 214013u + 2531011u; }

// Each pick must advance the generator by exactly one step, even for an empty set or a forced
// response. Otherwise a forced pick would shift the random results that come after it.
TEST(ScriptResponsePick, ThresholdWalkForcedResponsesAndOneDraw) {
    struct Case {
        const char* what;
        std::vector<int16_t> weights;
        int32_t forced;
        std::vector<int> picks;  // 1-based, 0 none, for successive picks from seed 1 (41, 18467, 6334, 26500)
    };
    // The threshold is the draw times the total weight, divided by 32768, and the first response
    // whose running sum reaches it is chosen. For {0, 5} the draw 41 gives 205 / 32768 = 0, which
    // a running sum of 0 already reaches, so the first response wins; 18467 gives 2 and picks the
    // second. For three weights of 30000 the second draw gives 50721, between 30000 and 60000.
    const Case cases[] = {
        {"weights summing to 0 choose the first", {0, 0}, -1, {1, 1}},
        {"t = 0 chooses a first response of weight 0", {0, 5}, -1, {1, 2}},
        // 26500 x 90000 wraps to a negative product in 32 bits: the first response, not the third.
        {"totals above 65535", {30000, 30000, 30000}, -1, {1, 2, 1, 1}},
        {"an empty set", {}, -1, {0}},
        {"a forced weight chooses its first response without the draw", {10, 20, 20}, 20, {2, 2}},
        {"a forced weight that no response has", {10, 20}, 15, {0, 2}},
    };
    for (const Case& c : cases) {
        CScriptResponseSet set;
        for (int16_t w : c.weights) set.AddResponseCopy(Response(w, {1}));
        CProbe object;
        object.m_forcedResponse = c.forced;
        // Seeding anew for every case makes its first draw 41, whatever the cases before it
        // consumed.
        EngineSeed(1);
        std::vector<int> picks;
        for (size_t i = 0; i < c.picks.size(); ++i) {
            const uint32_t before = EngineRandState();
            // The forced value counts for the first pick only: it is used up.
            const CScriptResponse* picked = set.PickResponse(&object);
            EXPECT_EQ(EngineRandState(), NextState(before)) << c.what;
            EXPECT_EQ(object.m_forcedResponse, -1) << c.what;
            // The pick points into the set, so its position is found by comparing addresses; 0
            // remains when nothing was picked.
            int index = 0;
            for (size_t r = 0; r < set.m_responses.size(); ++r)
                if (set.m_responses[r].get() == picked) index = int(r + 1);
            if (picked) {
                EXPECT_EQ(picked->m_responseIndex, index) << c.what;
            }
            picks.push_back(index);
        }
        EXPECT_EQ(picks, c.picks) << c.what;
    }
    // Weights that end below the threshold choose nothing; without an object nothing is forced.
    CScriptResponseSet set = Set({Response(1, {1})});
    // Overwriting the total separates it from the real sum of 1. The second draw gives 18467 x
    // 100000 = 1846700000, which still fits a signed 32-bit integer, and so a threshold of 56356
    // that the single weight cannot reach.
    set.m_totalWeight = 100000;
    EngineSeed(1);
    EngineRand();
    EXPECT_EQ(set.PickResponse(nullptr), nullptr);
}

}  // namespace
