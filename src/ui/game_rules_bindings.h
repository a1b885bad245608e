#pragma once

struct lua_State;

// The script global g_QRM: the game-specific rules object's bound methods, looked up on every call
// (nil in engine modes without the object). g_QRM:GetBestiaryKnown(n) -> boolean,
// g_QRM:SetBestiaryKnown(n).
void RegisterGameRulesGlobal(lua_State* L);
