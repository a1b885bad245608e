#pragma once

#include <cstdint>

class CGameEntity;
class CGameScriptedObject;
class CTextString;
struct CPosition;

// The floating texts of the display messages. A scripted object remembers the text it last
// showed: while that stands in the object's area it takes the new line, else a new one is made
// there (none when the object is in no area). Other objects float a text of their own each time.

// The text at a point of the object's area, owned by `owner` (-1 none).
void FloatTextAt(CGameEntity& object, const CPosition& point, int32_t height, int32_t owner, const CTextString& text,
                 int32_t duration, bool withSound);
// The text over the object, lifted by its height (and a creature's frame).
void FloatMessageOverObject(CGameEntity& object, const CTextString& text, int32_t duration, bool withSound);
