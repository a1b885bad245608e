#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/types/rectangle.h"

class CBitmapImage;
class CCellImage;
class CColorPalette;
class CVelmora;

// What the three multi-part monster types share: one block of part images made once, the part
// character of their file names, stepping and framing every part of a set together, the extent of
// a set's parts and drawing them one by one at one foot point. A set is `parts` images in a row of
// the block; part i of a set is its element i.
namespace multipart {

// "1" for part 0 up to "9" for part 8; further parts take the characters after it.
constexpr char PartCharacter(int part) { return char(uint8_t((49 + part) % 256)); }

// `sets` sets of `parts` images each, made once. The counts stay as made, whatever a description
// read later says, so that no set is ever walked past the block.
class CPartBlock {
public:
    CPartBlock();
    ~CPartBlock();
    CPartBlock(const CPartBlock&) = delete;
    CPartBlock& operator=(const CPartBlock&) = delete;

    // Only the first call makes the block; parts below 1 make none.
    void Make(int sets, int parts);
    bool IsMade() const { return m_images != nullptr; }
    // The first image of set k; null outside the block.
    CCellImage* Set(int k) const;
    int Parts() const { return m_nParts; }
    int Sets() const { return m_nSets; }
    // Every image of the block, for the colour operations.
    std::span<CCellImage* const> Images() const { return m_pointers; }
    // Whether the pointer is the first image of one of the sets.
    bool IsSet(const CCellImage* set) const;

private:
    std::unique_ptr<CCellImage[]> m_images;
    std::vector<CCellImage*> m_pointers;
    int m_nSets = 0;
    int m_nParts = 0;
};

// Every part of a set: the same cycle and frame, stepped together.
void SetCycle(CCellImage* set, int parts, int cycle, int frame);
void SetFrame(CCellImage* set, int parts, int frame);
void NextFrame(CCellImage* set, int parts);
void PreviousFrame(CCellImage* set, int parts);
// The frame of part 0, 0 without a set.
int FrameOf(const CCellImage* set);

// The rectangle (0, 0, W, H) and centre that hold every part of the set drawn at one point: the
// largest centre by axis; W and H the largest frame size plus that centre minus the part's own.
// firstHeight is part 0's frame height.
void FrameExtent(CCellImage* set, int parts, CRectangle& rect, CPosition& centre, int32_t& firstHeight);

// How one set is drawn: the same flags and alpha for every part; the given tint combined with
// each part's own while it draws when tinted; the palette's colours given to each part first when
// set; with skipUnseen a part outside the view's visible world is not drawn.
struct SPartDraw {
    uint32_t flags = 0;
    int32_t alpha = 0;
    uint32_t tint = 0xFFFFFF;
    bool tinted = false;
    bool mirrored = false;
    CBitmapImage* palette = nullptr;
    bool skipUnseen = false;
};

// Each part in turn, part 0 first, at the foot point by its own frame centre and size, through
// the view's cell composition: begin, clip (a part whose clip cannot be set is skipped), the cell,
// the walls cut by the part's bounding rectangle, end, and the part's frame put on screen.
// Answers how many parts were drawn.
int DrawParts(CVelmora& view, CCellImage* set, int parts, const CPosition& point, int32_t seeThrough,
              int32_t reportRect, int32_t height, const SPartDraw& how);

// The colour operations on images of one type: by range with false colours, else on the whole
// image (kind 0 the tint). These types have only the body: a part code with any of bits 4-7 set is
// ignored.
void ClearColorEffect(std::span<CCellImage* const> images, bool falseColor, uint8_t code);
void ClearAllColorEffects(std::span<CCellImage* const> images, bool falseColor);
void SetColorEffect(std::span<CCellImage* const> images, bool falseColor, uint8_t kind, uint8_t code, uint32_t color,
                    uint8_t amount);
void SetColorEffectAll(std::span<CCellImage* const> images, bool falseColor, uint8_t kind, uint32_t color,
                       uint8_t amount);
// Only with false colours: the range of the palette every part shares takes the game's gradient
// row.
void SetColorRange(CColorPalette& palette, bool falseColor, uint8_t code, uint8_t row);
void SetColorRangeAll(CColorPalette& palette, bool falseColor, uint8_t row);

}  // namespace multipart
