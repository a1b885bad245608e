#pragma once

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "world/scripted_fixture.h"
#include "animation/creature_animation.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "world/paths/path_grid.h"
#include "writers/item_writer.h"

namespace test {

// The path search's index of a cell.
inline uint32_t Cell(int column, int row) { return uint32_t(CPathGrid::CellIndex(column, row)); }

// An animation that records the run modes it is given.
class CRunModeAnimation : public CCreatureAnimation {
public:
    void SetRunMode(int32_t run, int32_t fromOrder) override { m_modes.emplace_back(run, fromOrder); }
    std::vector<std::pair<int32_t, int32_t>> m_modes;
};

// A creature whose ids that reach the scripted object's executor are recorded and, where m_answers
// has one, answered with it (the base's own answer otherwise); it also counts its script
// evaluations and the actions it is told were interrupted.
class CTracedSprite : public CGameSprite {
public:
    // Ids in m_intercepted are answered before the creature's own handlers, for tests that only
    // watch what the step hands the executor.
    int16_t ExecuteAction() override {
        if (m_intercepted.count(m_currentAction.m_actionID) == 0) return CGameSprite::ExecuteAction();
        return ExecuteBaseAction();
    }
    int16_t ExecuteBaseAction() override {
        const int16_t id = m_currentAction.m_actionID;
        m_toBase.push_back(id);
        m_baseActions.push_back(m_currentAction);
        const auto found = m_answers.find(id);
        return found != m_answers.end() ? found->second : CGameSprite::ExecuteBaseAction();
    }
    void RunScriptsStep(bool partyOnly) override {
        m_evaluations.push_back(m_scriptTick);
        m_partyOnly.push_back(partyOnly);
        CGameSprite::RunScriptsStep(partyOnly);
    }
    void OnActionInterrupted(const CScriptAction& action) override {
        m_interrupted.push_back(action.m_actionID);
        CGameSprite::OnActionInterrupted(action);
    }
    // The state word of the stored record and of the statistic block it is rebuilt into.
    void SetState(uint32_t state) {
        m_storedStats.m_nStateFlags = state;
        GetActiveStats().m_dwStateFlags = state;
    }

    std::map<int16_t, int16_t> m_answers;
    std::set<int16_t> m_intercepted;
    std::vector<int16_t> m_toBase;
    std::vector<CScriptAction> m_baseActions;
    std::vector<uint32_t> m_evaluations;
    std::vector<bool> m_partyOnly;
    std::vector<int16_t> m_interrupted;
};

// The scripted-object fixture with traced creatures placed in its area.
class SpriteTest : public ScriptedTest {
protected:
    void SetUp() override {
        ScriptedTest::SetUp();
        EngineSeed(50);
        Game().m_options.m_nRoundLength = 51;
    }

    CTracedSprite& Traced(int x = 100, int y = 100) {
        CTracedSprite& creature = Place(std::make_unique<CTracedSprite>(), x, y);
        creature.m_skippedRuns = 0;
        creature.m_runScriptsNow = 0;
        // Without its creation event the schedule starts from rest.
        creature.m_pendingTriggers.clear();
        creature.m_newTrigger = 0;
        // The state refresh takes the live specifier from the stored one.
        creature.m_objectSpecifier.m_EA = 128;
        creature.m_storedSpecifier.m_EA = 128;
        return creature;
    }
    static CScriptAction Action(int16_t id, int32_t p1 = 0, int32_t p2 = 0) {
        CScriptAction action(id, p1);
        action.m_parameter2 = p2;
        return action;
    }
    static CScriptAction Walk(int16_t id, int x, int y) { return CScriptAction(id, CPosition{x, y}, 0, 0); }
    static std::vector<int> Ids(const CGameScriptedObject& object) { return Queue(object); }

    // An item record of that type and flags; a weapon strikes once for 1d4.
    static SItemFile ItemRecord(uint16_t type, uint32_t flags, bool weapon) {
        SItemFile item;
        item.m_header.m_nItemType = type;
        item.m_header.m_dwFlags = flags;
        if (weapon) {
            CItemAbility strike;
            strike.m_nType = 1;
            strike.m_nRange = 1;
            strike.m_nDiceThrown = 1;
            strike.m_nDiceSides = 4;
            item.m_abilities = {strike};
        }
        return item;
    }
    void InstallItem(const char* name, const SItemFile& item) {
        const std::vector<uint8_t> bytes = WriteItemFile(item);
        Install(std::string("override/") + name + ".itm", std::string(bytes.begin(), bytes.end()));
    }
    // One of the named item, each usage count 1, in the creature's slot.
    static void PutItem(CGameSprite& c, int slot, const char* name, uint32_t instanceFlags = 0) {
        auto item = std::make_unique<CItemInstance>();
        item->ConstructFromRecord(CResourceName(name), 1, 1, 1, 0, instanceFlags);
        c.m_inventory[slot] = std::move(item);
    }
};

}  // namespace test
