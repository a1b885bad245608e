#include "ui/script_calls/ui_script_file.h"

#include <SDL.h>

#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/settings/script_state.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource.h"
#include "resources/objects/resource_types.h"

// Apart from the chunks: running a script file needs the resource catalog, the chunks do not.
namespace {

constexpr int kScriptType = 1033;
// Start-up reads the failures; a broken file run again and again later adds no more.
constexpr size_t kMaxKeptFailures = 16;

std::vector<std::string>& Failures() {
    static std::vector<std::string> failures;
    return failures;
}

void NoteFailure(std::string text) {
    if (Failures().size() < kMaxKeptFailures) Failures().push_back(std::move(text));
}

}  // namespace

const std::vector<std::string>& UIScriptFileFailures() { return Failures(); }

void UIRunScriptFile(const char* name) {
    lua_State* L = g_pScriptState;
    if (!L || !name) return;
    const std::string fileName = std::string(name) + ".lua";
    CResource* resource = dimmFindResource(CResourceName(name), kScriptType, false);
    if (!resource) {
        // Quietly; but a start-up that asked for the file needs it.
        NoteFailure(fileName + " is missing");
        return;
    }
    CResourceText* script = dynamic_cast<CResourceText*>(resource);
    if (!script || !script->Demand()) {
        SDL_Log("can't load %s", fileName.c_str());
        const char* why = dimmGetLoadError();
        NoteFailure(fileName + " cannot be read" + (why[0] != '\0' ? std::string(": ") + why : std::string()));
        return;
    }
    const CTextString& text = script->m_text;
    const int top = lua_gettop(L);
    // "@" makes messages name the file as "includes.lua:3:".
    const std::string chunkName = "@" + fileName;
    if (luaL_loadbufferx(L, text.c_str(), size_t(text.GetLength()), chunkName.c_str(), "t") != LUA_OK) {
        const std::string error = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        UIShowScriptError(error.c_str());
        SDL_Log("Err: %s", error.c_str());
        NoteFailure(fileName + " does not compile: " + error);
    } else if (lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK) {
        if (lua_isstring(L, -1)) {
            const std::string error = lua_tostring(L, -1);
            UIShowScriptError(error.c_str());
            SDL_Log("Error [%s] in %s", error.c_str(), fileName.c_str());
        }
    }
    lua_settop(L, top);
    dimmReleaseData(resource);
}

