// The action bar as scripts reach it through the binding package: its six methods, the refusals of
// indexes outside the bar and the argument checks.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "core/app/engine_mode.h"
#include "core/app_fixture.h"
#include "game/vel_button_array.h"
#include "game/vel_game.h"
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

}  // namespace
}  // namespace test
