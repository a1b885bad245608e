// The action bar as scripts reach it through the binding package: its six methods, the refusals of
// indexes outside the bar and the argument checks.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "core/app/engine_mode.h"
#include "core/app_fixture.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/action_bar/vel_button_array.h"
#include "game/vel_game.h"
#include "messages/message_router.h"
#include "ui/script_calls/lua_console.h"

namespace test {
namespace {

class ButtonArrayBindings : public AppTest {
protected:
    void TearDown() override {
        AppTest::TearDown();
        g_nEngineMode = 3;
    }
};

TEST_F(ButtonArrayBindings, ScriptsPressAndAskTheBar) {
    Start();
    RunConsoleAutoScript();
    g_nEngineMode = 1;
    RunLua(R"(
function fails(f, ...) local ok, e = pcall(f, ...) if ok then return 'ok' end return e end
assert(buttonArray:GetLastButtonId() == 0, 'no button pressed yet')
assert(buttonArray:GetNumberOccupiedSlots() == 0)
for _, i in ipairs({-1, 0, 11, 12, 100}) do assert(buttonArray:GetButtonEnabled(i) == false, i) end
buttonArray:SetState(109)
assert(buttonArray:GetButtonEnabled(0) == true and buttonArray:GetButtonEnabled(3) == false)
assert(buttonArray:GetButtonEnabled(12) == false)
assert(buttonArray:GetNumberOccupiedSlots() == 12)
assert(buttonArray:OnLButtonPressed(12) == false and buttonArray:OnRButtonPressed(12) == false)
assert(buttonArray:OnLButtonPressed(2) == true and buttonArray:GetLastButtonId() == 2)
assert(buttonArray:OnRButtonPressed(0) == true)
buttonArray:SetState(117)
assert(buttonArray:GetNumberOccupiedSlots() == 0, 'no creature: no quick items')
assert(fails(buttonArray.SetState, buttonArray):find("error in function 'SetState'", 1, true))
assert(fails(buttonArray.GetButtonEnabled, buttonArray, 'x'):find("error in function 'GetButtonEnabled'", 1, true))
)");
    EXPECT_EQ(m_app->GetGame()->GetButtonArray().m_nCurrentState, 117);
}

// A script's press of a bar button orders the selected creature: the song button of state 5
// (button 3) puts the creature's modal set-up action at the head of its queue.
TEST_F(ButtonArrayBindings, APressFromTheScriptOrdersTheSelectedCreature) {
    Start();
    RunConsoleAutoScript();
    g_nEngineMode = 1;
    CGameSprite creature;
    int32_t id = -1;
    ASSERT_EQ(GetObjectIdTable().Add(id, &creature), CObjectIdTable::kDone);
    creature.m_objectSpecifier.m_class = 2;
    m_app->GetGame()->m_selectedGroup.AddMember(creature);
    RunLua("buttonArray:SetState(5) assert(buttonArray:OnLButtonPressed(3) == true)");
    m_app->GetMessageRouter().ProcessMessages();
    ASSERT_FALSE(creature.GetActionQueue().empty());
    EXPECT_EQ(creature.GetActionQueue().front().m_actionID, 83);
    EXPECT_EQ(creature.m_savedFields.m_nModalState, 5);
    m_app->GetGame()->m_selectedGroup.RemoveMember(creature);
    GetObjectIdTable().Remove(id);
}

}  // namespace
}  // namespace test
