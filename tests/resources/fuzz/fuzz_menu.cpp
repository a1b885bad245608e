// The menu-file tokenizer and parser over any text, in a fresh script state per input: chunks are
// compiled but none runs. Every completed menu is sorted into the table with spans inside the text,
// and the text's items are freed again afterwards.
#include <cstdlib>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "core/settings/script_state.h"
#include "ui/menus/menu_parse.h"
#include "ui/menus/menu_table.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    g_pScriptState = L;
    {
        UIMenuTextStore store;
        const std::string& text = UIParseMenuText(reinterpret_cast<const char*>(data), size, store, false);
        for (int32_t i = 0; i < g_nUiMenuCount; ++i) {
            const CUIMenu& menu = g_uiMenus[i];
            Check(menu.m_pSourceText == text.data() && menu.m_nSourceOffset >= 0 && menu.m_nSourceLength > 0 &&
                  size_t(menu.m_nSourceOffset) + size_t(menu.m_nSourceLength) <= text.size());
            if (i > 0) Check(UICompareMenus(g_uiMenus[i - 1], menu) <= 0);
            UIForEachItem(menu.m_pItems, [&](const CUIMenuItem& item) {
                if (item.m_pSourceText == nullptr) return;
                Check(item.m_nSourceOffset >= 0 && item.m_nSourceLength >= 0 &&
                      size_t(item.m_nSourceOffset) + size_t(item.m_nSourceLength) <= text.size());
                Check(item.m_nPolygonCount == int32_t(item.m_pPolygon.size()));
            });
        }
        UIClearMenus();
        UIFreeAllItems();
    }
    lua_close(L);
    g_pScriptState = nullptr;
    return 0;
}
