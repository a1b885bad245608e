#pragma once

#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

#include "world/area_fixture.h"
#include "core/app/engine_mode.h"
#include "net/multiplayer_network.h"
#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"
#include "messages/message_router.h"
#include "screens/world/screen_world.h"
#include "script/compiled_script.h"
#include "script/script_compiler.h"

namespace test {

// A scripted object whose action steps answer given states (-1 when none is given), or run the
// real dispatch with m_bRealActions, and whose status triggers hold for the ids in m_holds. It
// records the actions it stepped, the actions it was told were interrupted and how often the
// status trigger kCounted was asked.
template <class Base>
class CStepping : public Base {
public:
    static constexpr int16_t kCounted = 0x4050;

    template <class... Args>
    explicit CStepping(Args&&... args) : Base(std::forward<Args>(args)...) {}

    int16_t ExecuteAction() override {
        const int16_t id = this->m_currentAction.m_actionID;
        if (m_bRealActions) {
            m_stepped.push_back(id);
            return Base::ExecuteAction();
        }
        if (id == 0) return 2;
        m_stepped.push_back(id);
        const auto found = m_answers.find(id);
        return found != m_answers.end() ? found->second : int16_t(-1);
    }
    void OnActionInterrupted(const CScriptAction& action) override { m_interrupted.push_back(action.m_actionID); }
    void AddTrigger(const CScriptTrigger& trigger) override {
        m_added.emplace_back(trigger.m_triggerID, trigger.m_parameter1);
        Base::AddTrigger(trigger);
    }
    int32_t EvaluateStatusTrigger(const CScriptTrigger& trigger) override {
        if (trigger.m_triggerID == kCounted) ++m_counted;
        return m_holds.count(trigger.m_triggerID) != 0;
    }
    // Unplaced objects count as listed when m_bListed is set.
    CPointerList::Position GetListNode() const override {
        if (m_bListed) return reinterpret_cast<CPointerList::Position>(const_cast<CStepping*>(this));
        return Base::GetListNode();
    }

    std::map<int16_t, int16_t> m_answers;
    std::set<int16_t> m_holds;
    std::vector<int16_t> m_stepped;
    std::vector<int16_t> m_interrupted;
    std::vector<std::pair<int16_t, int32_t>> m_added;
    int m_counted = 0;
    bool m_bListed = false;
    bool m_bRealActions = false;
};

using CSteppingObject = CStepping<CGameScriptedObject>;

// A script whose one block asks the counted status trigger: every pass of it asks the trigger
// once.
inline CCompiledScript* CountingScript() {
    auto* script = new CCompiledScript();
    CScriptCondition condition;
    condition.AddTriggerCopy(CScriptTrigger(CSteppingObject::kCounted, 0));
    script->AddBlock(condition, CScriptResponseSet());
    return script;
}

// The identifier lists the compiler reads for the fixtures' scripts.
inline constexpr const char* kScriptActions = R"(ACTION
5 Act5()
6 Act6(I:Value*)
7 Act7()
36 Continue()
63 Wait(I:Seconds*)
86 Enclose(I:Value*)
200 Quick()
300 Slow()
)";
inline constexpr const char* kScriptTriggers = R"(TRIGGER
0x4050 Counted()
0x4051 Holds()
0x4052 Never()
)";

// An area of the game with its search map, the application with its router, the game object
// and its world screen; the rules' instant list holds 200 and 110, the no-decode list 7, and
// "SVTRIOBJ" lists kinds 20 and 21.
class ScriptedTest : public AreaTest {
protected:
    void SetUp() override {
        AreaTest::SetUp();
        Install("override/ACTION.ids", kScriptActions);
        Install("override/TRIGGER.ids", kScriptTriggers);
        Install("override/OBJECT.ids", "OBJECT\n0 Nothing\n1 Myself\n");
        Install("override/INSTANT.ids", "INSTANT\n110 Travel\n200 Quick\n");
        Install("override/NODECODE.ids", "NODECODE\n7 Act7\n");
        Install("override/SVTRIOBJ.ids", "SVTRIOBJ\n20 One\n21 Two\n");
        Build();
        char name[] = "velmora";
        char* argv[] = {name, nullptr};
        m_app = std::make_unique<CVastelHollin>(1, argv);
        m_app->m_pEngineWorld = std::make_unique<CScreenWorld>();
        m_app->m_pGame = std::make_unique<CVelGame>();
        m_area->m_resName = CResourceName("AR0100");
        Game().m_apAreas[0] = m_area.get();
        Game().m_worldTimer.m_bActive = 1;
        // Away from the reaction-base tick (game time / 4 a multiple of 900).
        Game().m_worldTimer.m_gameTime = 4;
        m_nOldEngineMode = g_nEngineMode;
        g_nEngineMode = 3;
    }
    void TearDown() override {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        RemoveObjects();
        Game().m_apAreas[0] = nullptr;
        m_app.reset();
        g_nEngineMode = m_nOldEngineMode;
        AreaTest::TearDown();
    }

    CVelGame& Game() { return *m_app->GetGame(); }
    CMessageRouter& Router() { return m_app->GetMessageRouter(); }
    CMultiplayerNetwork& Network() { return m_app->GetNetwork(); }

    // A compiled script from source text, named.
    static CCompiledScript* Compile(std::string_view source, const char* name = "TESTSCR") {
        CScriptCompiler compiler;
        compiler.CompileScriptText(source);
        EXPECT_EQ(std::string(compiler.m_errors.c_str()), "") << source;
        CCompiledScript* script = compiler.m_script.release();
        script->m_resourceName = CResourceName(name);
        return script;
    }
    static std::vector<int> Queue(const CGameScriptedObject& object) {
        std::vector<int> ids;
        for (const CScriptAction& a : object.GetActionQueue()) ids.push_back(a.m_actionID);
        return ids;
    }

    std::unique_ptr<CVastelHollin> m_app;
    int m_nOldEngineMode = 3;
};

}  // namespace test
