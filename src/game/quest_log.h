#pragma once

// The journal: the game's quest and note entries. It holds nothing until a game file fills it.
class CQuestLog {};
