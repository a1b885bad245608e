#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "ui/menus/ui_menu.h"

struct lua_State;

namespace test {

// A real script state with the menus built through the staging records, as the loader builds
// them. Chunks record what they do in the script list `log`.
class MenuTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs script text; a failure fails the test.
    void Run(const std::string& text);
    // The script expression's value as text ("nil" for nil).
    std::string Eval(const std::string& expression);
    // What the chunks recorded, joined by commas, and forget it.
    std::string TakeLog();

    // An expression chunk over the text (statements go through a function call, "record('x')").
    static int32_t Chunk(const std::string& expression);
    static UIValue Expression(const std::string& expression);
    static UIValue Constant(int32_t value);
    static UIValue Text(const char* text);

    // A finished item of a kind and name with its area.
    static CUIMenuItem* Item(int32_t kind, const char* name, int32_t x = 0, int32_t y = 0, int32_t width = 10,
                             int32_t height = 10);
    // Adds a menu of these items to the table; onopen and onclose record "open NAME" and
    // "close NAME". Adding re-sorts the table: menus are found once all are added.
    static bool Menu(const char* name, std::initializer_list<CUIMenuItem*> items = {}, int32_t panel = 0,
                         int32_t state = 0);
    // The menu of that key; fails the test when there is none.
    static CUIMenu& Find(const char* name, int32_t panel = 0, int32_t state = 0);
    // The loader's last steps: the name table and the sizes.
    static void Loaded();
    // The names of the stacked menus, bottom first, joined by commas.
    static std::string Stack();
    // The names of a menu's items in list order, joined by commas.
    static std::string ItemNames(const CUIMenu& menu);

    lua_State* L = nullptr;
};

}  // namespace test
