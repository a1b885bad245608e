#pragma once

class CCellImage;
class CResourceBitmap;
class CTextString;

// What the two character animation types share: the names of their cell images, the bitmap their
// colour ranges take their gradients from, and the reading of an item code.
namespace characteranimation {

// Names stay with their images even before the catalog has the resource, so that they can be
// reported and written back.
void SetCellName(CCellImage& image, const CTextString& text);
// The image's animation name; empty without an image.
CTextString NameOf(const CCellImage* image);
// The game's master palette; null without a game or a palette.
CResourceBitmap* GradientBitmap();
// No code, or an empty one.
bool IsEmpty(const char* code);

}  // namespace characteranimation
