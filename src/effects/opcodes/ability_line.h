#pragma once

class CGameSprite;
class CTextString;

// The message box's line of a permanent ability change: the string the game gives for the
// creature's script name and the kind, under the name given (empty for some opcodes), attributed
// to the creature. Nothing when the game has no string for it or no world screen runs.
void ShowAbilityLine(CGameSprite& target, const CTextString& name, int kind);
