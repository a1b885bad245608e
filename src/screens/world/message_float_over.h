#pragma once

#include <cstdint>

class CGameEntity;
class CTextString;

// The floating text of the display messages over the object the line belongs to: the one the
// object last showed is reused while it stands in the object's area, else a new one follows the
// object (none when it is in no area). Creatures and trigger regions remember their text; for
// other objects each line floats a text of its own.
void FloatMessageOverObject(CGameEntity& object, const CTextString& text, int32_t duration, bool withSound);
