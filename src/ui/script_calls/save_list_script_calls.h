#pragma once

#include <cstdint>
#include <string>

// The script table `gameSaves` of the load and save screens, built on the script stack between
// UIBeginGameSaves and UIPublishGameSaves: the table and its `files` array stay on the stack
// meanwhile, each entry table pushed above them is appended by UIAppendGameSaveEntry.
void UIBeginGameSaves();
// The table on top (a save entry) becomes the next element of `files`; anything else is dropped.
void UIAppendGameSaveEntry();
void UISetGameSavesInt(const char* field, int32_t value);
// `currentGameInfo` = { chapter = chapter, time = time }.
void UISetGameSavesCurrentInfo(const char* chapter, const char* time);
// `files` into the table, the table published as the global `gameSaves`, the stack as it was
// before UIBeginGameSaves.
void UIPublishGameSaves();
// Calls the global function with no arguments; its first result when it is text (or a number).
// False when the function is missing, fails or answers anything else.
bool UICallScriptText(const char* name, std::string& out);
