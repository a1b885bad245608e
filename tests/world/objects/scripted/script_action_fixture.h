#pragma once

// Script actions written as a script author writes them, compiled with the sample's lists and run
// by real objects: the game's runner, a door and a creature with locals in a loaded area with
// variables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "world/scripted_fixture.h"
#include "messages/world/message_set_variable.h"
#include "resources/names/variable_hash.h"
#include "support/test_paths.h"
#include "world/scripting/script_runner.h"

namespace test {

inline std::string ActionText(const CTextString& t) { return std::string(t.c_str(), size_t(t.GetLength())); }

// A set-variable message as it was queued: name, scope, value.
struct SSent {
    std::string name, scope;
    int32_t value;
    friend bool operator==(const SSent&, const SSent&) = default;
};
inline std::ostream& operator<<(std::ostream& out, const SSent& s) {
    return out << s.scope << " " << s.name << " = " << s.value;
}

enum class EActor { kRunner, kDoor, kCreature };
enum class ETable { kNone, kGame, kArea, kLocals };

class ScriptActionTest : public ScriptedTest {
protected:
    void SetUp() override {
        ScriptedTest::SetUp();
        // The sample's identifier lists, over the fixture's own lists of the same names.
        InstallSampleIdentifierLists(".ids");
        dimmInit();
        m_door = &Door(300, 300, 0);
        m_creature = &Creature(100, 100, 2);
        if (m_creature->m_localVariables == nullptr) m_creature->m_localVariables = std::make_unique<CVariableHash>(16);
        CScriptRunner* runner = CScriptRunner::CScriptRunnerForGame();
        ASSERT_NE(runner, nullptr);
        m_objects.emplace_back(runner);  // taken out of the id table and deleted with the others
        m_runner = runner;
        Game().m_nRealTime = 100;
    }

    CGameScriptedObject& Actor(EActor actor) {
        switch (actor) {
        case EActor::kRunner: return *m_runner;
        case EActor::kDoor: return *m_door;
        default: return *m_creature;
        }
    }
    CVariableHash* Table(ETable table) {
        switch (table) {
        case ETable::kGame: return Game().m_globalVariables.get();
        case ETable::kArea: return &m_area->m_cVariables;
        case ETable::kLocals: return m_creature->m_localVariables.get();
        default: return nullptr;
        }
    }
    std::optional<int32_t> Value(ETable table, const char* name) {
        const CVariableRecord* record = Table(table)->Find(name);
        return record != nullptr ? std::optional<int32_t>(record->m_nValue) : std::nullopt;
    }
    void ClearTables() {
        for (ETable t : {ETable::kGame, ETable::kArea, ETable::kLocals}) Table(t)->ClearAll();
    }

    static CScriptAction Parse(const char* statement) {
        CScriptCompiler compiler;
        CScriptAction action = compiler.ParseAction(statement);
        EXPECT_EQ(ActionText(compiler.m_errors), "") << statement;
        return action;
    }
    int16_t Run(CGameScriptedObject& actor, const char* statement) {
        actor.SetCurrentAction(Parse(statement));
        return actor.ExecuteAction();
    }
    // The set-variable messages queued so far, each from the actor to the actor with add flag 0.
    std::vector<SSent> Sent(const CGameScriptedObject& actor) {
        std::vector<SSent> sent;
        for (int i = 0; i < Router().GetQueuedCount(); ++i) {
            const auto* m = dynamic_cast<const CMessageSetVariable*>(Router().GetQueued(i));
            if (m == nullptr) continue;
            EXPECT_EQ(m->m_sourceId, actor.m_id);
            EXPECT_EQ(m->m_targetId, actor.m_id);
            EXPECT_EQ(m->m_bAdd, 0);
            sent.push_back({ActionText(m->m_sName), ActionText(m->m_sScope), m->m_nValue});
        }
        return sent;
    }

    CGameDoor* m_door = nullptr;
    CGameSprite* m_creature = nullptr;
    CGameScriptedObject* m_runner = nullptr;
};

}  // namespace test
