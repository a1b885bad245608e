// The sample installation's area script run by an area script runner, tick by tick with the clock
// running, as a loaded area runs it: the start response between its two 86 actions, the wait one
// step a tick, the timer it sets firing, and the pass that answers the timer and sets the game
// variable.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "resources/catalog_fixture.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/message_router.h"
#include "resources/text/string_table.h"
#include "resources/names/variable_hash.h"
#include "screens/world/screen_world.h"
#include "script/compiled_script.h"
#include "world/scripting/script_runner.h"
#include "creature/game_sprite.h"
#include "game/progress/timer_world.h"
#include "world/area/game_area.h"
#include "world/objects/game_floating_text.h"
#include "world/objects/scenery/game_spawn_point.h"
#include "world/objects/scenery/game_static_animation.h"
#include "world/objects/overhead_text.h"

namespace {

struct STick {
    int16_t current;
    int32_t value;  // the current action's int1
    std::vector<int> queue;
    std::vector<std::pair<int, int>> timers;  // id, seconds
    std::vector<std::pair<int, int>> events;  // kind, parameter
    int32_t hold;                             // m_noScripts1
    int16_t block, slot;                      // the response last queued
    std::string line;
    int32_t stirs = -1;  // the game variable the answer sets, -1 while absent
    int texts = 0;  // the area's timed texts
};

STick Observe(int tick, const CGameScriptedObject& runner) {
    STick t;
    t.current = runner.GetCurrentAction().m_actionID;
    t.value = runner.GetCurrentAction().m_parameter1;
    for (const CScriptAction& a : runner.GetActionQueue()) t.queue.push_back(a.m_actionID);
    for (const CScriptTimer& timer : runner.m_timers) t.timers.emplace_back(timer.m_id, timer.m_remaining);
    for (const auto& event : runner.m_pendingTriggers) t.events.emplace_back(event->m_triggerID, event->m_parameter1);
    t.hold = runner.m_noScripts1;
    t.block = runner.m_lastBlockNumber;
    t.slot = runner.m_lastScriptSlot;
    std::ostringstream s;
    s << "tick " << tick << ": current " << t.current << "(" << t.value << ") queue";
    for (int id : t.queue) s << " " << id;
    s << " timers";
    for (const auto& [id, seconds] : t.timers) s << " " << id << ":" << seconds;
    s << " events";
    for (const auto& [kind, value] : t.events) s << " " << kind << "," << value;
    s << " hold " << t.hold << " block " << t.block << "/" << t.slot;
    t.line = s.str();
    return t;
}

class SampleScriptRun : public test::SampleInstallationTest {
protected:
    void SetUp() override {
        SampleInstallationTest::SetUp();
        m_nOldEngineMode = g_nEngineMode;
        g_nEngineMode = 3;
        char name[] = "velmora";
        char* argv[] = {name, nullptr};
        m_app = std::make_unique<CVastelHollin>(1, argv);
        m_app->m_pEngineWorld = std::make_unique<CScreenWorld>();
        m_app->m_pGame = std::make_unique<CVelGame>();
        m_area = std::make_unique<CGameArea>();
        m_area->m_resName = CResourceName("SAMPLE");
        m_app->GetGame()->m_apAreas[0] = m_area.get();
        m_app->GetGame()->m_worldTimer.m_bActive = 1;
        m_app->GetGame()->m_worldTimer.m_gameTime = 40004;  // by day, away from the reaction-base tick
    }
    void TearDown() override {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        if (m_runner != nullptr) m_runner->RemoveFromArea();  // frees its id and deletes it
        m_area->UpdateObjectLists();
        m_app->GetGame()->m_apAreas[0] = nullptr;
        m_area.reset();
        m_app.reset();
        g_nEngineMode = m_nOldEngineMode;
        SampleInstallationTest::TearDown();
    }

    std::unique_ptr<CVastelHollin> m_app;
    std::unique_ptr<CGameArea> m_area;
    CScriptRunner* m_runner = nullptr;
    int m_nOldEngineMode = 3;
};

TEST_F(SampleScriptRun, TheGladeScriptWaitsOnStartAndAnswersItsTimer) {
    m_runner = CScriptRunner::CScriptRunnerForArea();
    ASSERT_NE(m_runner, nullptr);
    m_runner->m_firstScript = CCompiledScript::CCompiledScriptFromResource(CResourceName("ACHIEVEM"));
    ASSERT_FALSE(m_runner->m_firstScript->m_blocks.empty());
    m_runner->SetScript(7, CCompiledScript::CCompiledScriptFromResource(CResourceName("VMGLADE")).release());
    ASSERT_NE(m_runner->GetScriptAtPosition(6), nullptr);
    ASSERT_TRUE(m_runner->AddToArea(m_area.get(), CPosition{1, 1}, 0, 0));
    m_area->UpdateObjectLists();
    ASSERT_NE(m_runner->GetListNode(), nullptr);
    m_area->m_iAreaScript = m_runner->m_id;

    ASSERT_TRUE(m_app->GetStringTable().OpenTable(0, "install:/dialog.tlk"));
    EngineSeed(11);
    std::vector<STick> trace;
    std::string text;
    for (int tick = 1; tick <= 80; ++tick) {
        m_runner->ProcessScripts();
        m_app->GetMessageRouter().ProcessMessages();
        trace.push_back(Observe(tick, *m_runner));
        const CVariableRecord* stirs = m_app->GetGame()->m_globalVariables->Find("GLADE_STIRS");
        trace.back().stirs = stirs != nullptr ? stirs->m_nValue : -1;
        // The text the runner floats.
        trace.back().texts = dynamic_cast<CGameFloatingText*>(FindObjectById(m_runner->m_nFloatingTextId)) ? 1 : 0;
        trace.back().line += " stirs " + std::to_string(trace.back().stirs) + " texts " +
                             std::to_string(trace.back().texts);
        text += trace.back().line + "\n";
    }
    SCOPED_TRACE(text);
    auto at = [&](int tick) -> const STick& { return trace[size_t(tick - 1)]; };

    // The first pass answers the start event from position 6 (the second block: the cutscene's
    // skip comes first): 86 (0) and 61 run within the tick (both instant), and the wait is current,
    // not yet stepped.
    EXPECT_EQ(at(1).block, 2);
    EXPECT_EQ(at(1).slot, 6);
    EXPECT_TRUE(at(1).events.empty());
    EXPECT_EQ(at(1).hold, 1);
    EXPECT_EQ(at(1).timers, (std::vector<std::pair<int, int>>{{1, 3}}));
    EXPECT_EQ(at(1).current, CGameScriptedObject::kActionWait);
    EXPECT_EQ(at(1).value, 2);
    EXPECT_EQ(at(1).queue, (std::vector<int>{1, 86}));

    // One step a tick: two seconds are 30 ticks; the end action and 86 (1) follow in the tick that
    // ends the wait.
    for (int tick = 2; tick <= 30; ++tick) {
        EXPECT_EQ(at(tick).current, CGameScriptedObject::kActionWait) << tick;
        EXPECT_EQ(at(tick).value, 31 - tick) << tick;
        EXPECT_EQ(at(tick).hold, 1) << tick;
    }
    EXPECT_EQ(at(31).current, 0);
    EXPECT_TRUE(at(31).queue.empty());
    EXPECT_EQ(at(31).hold, 0);

    // The timer counts one second in fifteen ticks: three seconds after the first tick.
    int fired = 0;
    for (int tick = 2; tick <= 80 && fired == 0; ++tick)
        if (at(tick).timers.empty()) fired = tick;
    EXPECT_GE(fired, 32);
    EXPECT_LE(fired, 46);
    for (int tick = 32; tick < fired; ++tick) EXPECT_EQ(at(tick).current, 0) << tick;
    ASSERT_GT(fired, 0);
    if (at(fired).block != 3)
        EXPECT_EQ(at(fired).events, (std::vector<std::pair<int, int>>{{CGameScriptedObject::kEventTimerExpired, 1}}));

    // The next due pass answers it from the third block, again between two 86 actions.
    int answered = 0;
    for (int tick = fired; tick <= 80 && answered == 0; ++tick)
        if (at(tick).block == 3) answered = tick;
    ASSERT_GT(answered, 0);
    EXPECT_LT(answered - fired, 16) << "one pass in sixteen ticks";
    for (int tick = fired; tick < answered; ++tick) EXPECT_EQ(at(tick).current, 0) << tick;
    const STick& answer = at(answered);
    EXPECT_EQ(answer.slot, 6);
    EXPECT_TRUE(answer.events.empty());
    EXPECT_EQ(answer.hold, 1) << "86 (0) ran within the tick";
    EXPECT_TRUE(answer.current == CGameScriptedObject::kActionWaitTicks ||
                answer.current == CGameScriptedObject::kActionWaitRandom)
        << answer.current;
    EXPECT_EQ(answer.queue, (std::vector<int>{86}));
    EXPECT_EQ(at(answered + 1).hold, 1);
    EXPECT_NE(at(answered + 1).value, answer.value) << "the answer's wait steps on the next tick";
    // The answer sets the game variable the message box reports, before its wait.
    EXPECT_EQ(at(answered - 1).stirs, -1);
    EXPECT_EQ(answer.stirs, 1);
    // ... and floats its line at the middle of the hall through the area's runner, owned by nobody.
    EXPECT_EQ(at(answered - 1).texts, 0);
    EXPECT_EQ(answer.texts, 1);
    const auto* floated = dynamic_cast<const CGameFloatingText*>(FindObjectById(m_runner->m_nFloatingTextId));
    ASSERT_NE(floated, nullptr);
    EXPECT_STREQ(floated->m_sText.c_str(), "Leaves rustle along the hall.");
    EXPECT_TRUE(floated->m_pos.EqualsXY(608, 420));
    EXPECT_EQ(floated->m_nOwnerId, -1);
    EXPECT_EQ(floated->m_pArea, m_area.get());
    EXPECT_TRUE(m_area->m_lOverheadTexts.IsEmpty()) << "no overhead text any more";
}

}  // namespace

namespace {

// By night the glade's voice floats over the hall once, remembered in a game variable; by day the
// variable is put back, so the next night speaks again.
TEST_F(SampleScriptRun, TheGladeSpeaksOnceANightAndForgetsByDay) {
    m_app->GetGame()->m_worldTimer.m_gameTime = 1004;  // the first night, away from the reaction-base tick
    m_runner = CScriptRunner::CScriptRunnerForArea();
    ASSERT_NE(m_runner, nullptr);
    m_runner->SetScript(7, CCompiledScript::CCompiledScriptFromResource(CResourceName("VMGLADE")).release());
    ASSERT_TRUE(m_runner->AddToArea(m_area.get(), CPosition{1, 1}, 0, 0));
    // The glade's spawn point off and the hall's torch put out: the night switches the one on,
    // the morning lights the other.
    CSpawnPointRecord spawnRecord;
    spawnRecord.SetText(CSpawnPointRecord::kNameOffset, CSpawnPointRecord::kNameSize, "GladeSpawn");
    CGameSpawnPoint* spawn = CGameSpawnPoint::Create(m_area.get(), spawnRecord);
    ASSERT_NE(spawn, nullptr);
    spawn->SetEnabled(false);
    CStaticAnimationRecord torchRecord;
    torchRecord.SetText(CStaticAnimationRecord::kNameOffset, CStaticAnimationRecord::kNameSize, "HallTorch");
    torchRecord.SetField(CStaticAnimationRecord::kFlagsOffset, 4,
                         CGameStaticAnimation::kFlagEnabled | CGameStaticAnimation::kFlagFrozen);
    CGameStaticAnimation* torch = CGameStaticAnimation::Create(m_area.get(), torchRecord);
    ASSERT_NE(torch, nullptr);
    m_area->UpdateObjectLists();
    ASSERT_TRUE(m_app->GetStringTable().OpenTable(0, "install:/dialog.tlk"));
    EngineSeed(11);
    auto told = [&] {
        const CVariableRecord* v = m_app->GetGame()->m_globalVariables->Find("GLADE_NIGHT_TOLD");
        return v != nullptr ? v->m_nValue : -1;
    };
    auto owls = [&] {
        int count = 0;
        for (CPointerList::Position p = m_area->m_lOverheadTexts.GetHeadPosition(); p != nullptr;) {
            const auto* text = static_cast<const COverheadText*>(m_area->m_lOverheadTexts.GetNext(p));
            if (std::string(text->m_text.c_str()) == "An owl calls across the dark glade.") ++count;
        }
        return count;
    };
    int firstTold = 0;
    for (int tick = 1; tick <= 200; ++tick) {
        m_runner->ProcessScripts();
        m_app->GetMessageRouter().ProcessMessages();
        if (firstTold == 0 && told() == 1) firstTold = tick;
    }
    ASSERT_GT(firstTold, 0) << "the night block never ran";
    EXPECT_EQ(told(), 1);
    EXPECT_EQ(owls(), 1) << "spoken once, not on every pass";
    EXPECT_TRUE(spawn->IsEnabled()) << "the night switches the glade's spawn point on";
    EXPECT_NE(torch->GetFlags() & CGameStaticAnimation::kFlagFrozen, 0u);

    m_app->GetGame()->m_worldTimer.m_gameTime = 40004;  // the next morning
    for (int tick = 1; tick <= 40; ++tick) {
        m_runner->ProcessScripts();
        m_app->GetMessageRouter().ProcessMessages();
    }
    EXPECT_EQ(told(), 0) << "the day puts the night's variable back";
    EXPECT_EQ(torch->GetFlags() & CGameStaticAnimation::kFlagFrozen, 0u) << "the morning lights the torch";
}

// The glade calls its wisp with the arrival flash at ten at night and only then: not at the
// midnight a second rest reaches, nor at the hours the world map's travels and rests reach.
TEST_F(SampleScriptRun, TheGladeCallsItsWispOnceAtTenAtNightOnly) {
    m_runner = CScriptRunner::CScriptRunnerForArea();
    ASSERT_NE(m_runner, nullptr);
    m_runner->SetScript(7, CCompiledScript::CCompiledScriptFromResource(CResourceName("VMGLADE")).release());
    ASSERT_TRUE(m_runner->AddToArea(m_area.get(), CPosition{1, 1}, 0, 0));
    m_area->UpdateObjectLists();
    ASSERT_TRUE(m_app->GetStringTable().OpenTable(0, "install:/dialog.tlk"));
    constexpr uint32_t kHour = CTimerWorld::kTicksPerHour, kDay = CTimerWorld::kTicksPerDay;
    auto wisps = [&] {
        int count = 0;
        for (CPointerList* lists : {m_area->m_lPendingAdd, m_area->m_lLayer})
            for (int layer = 0; layer < 4; ++layer)
                for (CPointerList::Position p = lists[layer].GetHeadPosition(); p != nullptr;) {
                    const auto* c = dynamic_cast<const CGameSprite*>(FindObjectById(LayerId(lists[layer].GetNext(p))));
                    if (c != nullptr && c->m_resRef == CResourceName("SMPLWISP")) ++count;
                }
        return count;
    };
    struct Case {
        uint32_t time;
        int wisps;
    };
    // Midnight, four, eight, noon, four and eight in the evening: no wisp; ten at night: one, once.
    const Case cases[] = {{kDay + 4, 0},          {kDay + 4 * kHour + 4, 0},  {kDay + 8 * kHour + 4, 0},
                          {kDay + 12 * kHour + 4, 0}, {kDay + 20 * kHour + 4, 0}, {22 * kHour + 304, 1},
                          {22 * kHour + 1304, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        m_app->GetGame()->m_worldTimer.m_gameTime = c.time;
        for (int tick = 1; tick <= 60; ++tick) {
            m_runner->ProcessScripts();
            m_app->GetMessageRouter().ProcessMessages();
        }
        EXPECT_EQ(wisps(), c.wisps);
    }
    const int32_t id = m_area->m_cObjectNames.GetInt("SampleWisp", -1);
    auto* wisp = dynamic_cast<CGameSprite*>(FindObjectById(id));
    ASSERT_NE(wisp, nullptr) << "the wisp's script name finds it";
    EXPECT_NEAR(wisp->m_pos.x, 608, 32);
    EXPECT_NEAR(wisp->m_pos.y, 420, 24);
    EXPECT_EQ(std::string(wisp->GetName().c_str()), "Glade Wisp");
    wisp->RemoveFromArea();
}

}  // namespace
