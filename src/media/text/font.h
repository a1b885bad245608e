#pragma once

#include <cstdint>
#include <memory>

#include "media/text/text_rect.h"
#include "resources/objects/resource.h"

class CCellImage;
class CFontFace;
struct SGlyphEntry;

// One record of a laid-out text. Record 0 is the header (glyph -2, x the widest line); each line
// begins with a line-start record (glyph -1, x the line's width), then one record per code point
// (its glyph index and the pen position it is drawn at). text points at the record's first byte.
struct STextRecord {
    int32_t m_nGlyph = 0;
    int32_t m_nX = 0;
    const char* m_pText = nullptr;
};

constexpr int32_t kTextHeaderGlyph = -2;
constexpr int32_t kTextLineStartGlyph = -1;
constexpr int kTextLayoutCapacity = 262144;
// The layout every measurement and drawing rebuilds.
extern STextRecord g_textLayout[kTextLayoutCapacity];

// What a layout found of the glyphs' vertical reach, in pixels.
struct STextReach {
    int32_t m_nExtent = 0;     // the largest line height + bitmap height + y offset since the last break
    int32_t m_nFirstLine = 0;  // the largest |y offset| on the first line
    int32_t m_nLowest = 0;     // the smallest -(height + y offset) since the last break
};

// Alignment words: the low bits choose the alignment (horizontal 0 left, 1 right, 2 centre;
// vertical 0 top, 1 bottom, 2 centre); 0x4 fits the text to the clip rectangle, 0x8 to the text
// rectangle (width for the horizontal word, height for the vertical one); bits 16-27 of the
// vertical word limit the lines (0 none).
constexpr int kTextAlignLeft = 0;
constexpr int kTextAlignRight = 1;
constexpr int kTextAlignCentre = 2;
constexpr int kTextAlignTop = 0;
constexpr int kTextAlignBottom = 1;
constexpr int kTextFitToClip = 0x4;
constexpr int kTextFitToText = 0x8;
constexpr int TextLineLimit(int lines) { return (lines & 0xFFF) << 16; }

// The handle that screens and menus keep: a TrueType font resource (or, for the two decorative
// fonts and any font without one, an animation cell whose frames are the glyphs), the colour,
// tint, point size and scale taken from the settings and the script tables.
class CFont {
public:
    CFont();
    ~CFont();
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    void Load(const char* name);
    void SetColor(uint32_t colour) { m_nColor = colour; }
    uint32_t GetColor() const { return m_nColor; }
    void SetTint(uint32_t colour) { m_nTint = colour; }
    void SetScale(int percent) { m_nScale = percent; }
    // Point size x scale / 100, kept inside the int range.
    int DrawingSize() const {
        const int64_t size = int64_t(m_nPointSize) * m_nScale / 100;
        return size > INT32_MAX ? INT32_MAX : size < INT32_MIN ? INT32_MIN : int(size);
    }
    bool IsBitmapFont() const { return m_pCell != nullptr; }
    // The face of the TrueType resource, demanded; null for bitmap fonts or when it cannot be loaded.
    CFontFace* GetFace() const;

    // Logical units.
    int GetLineHeight();
    int GetTextHeight(const char* text, int width, bool indent);
    int GetTextWidth(const char* text, int width, bool minimumSize);
    // The text in the rectangle (logical units) in the font's colour times its tint with the
    // alpha, fitted to the rectangle; returns the logical bottom of the text relative to the
    // rectangle's top (0 when nothing was laid out).
    int DrawTextInRect(const char* text, int x, int y, int width, int height, const STextRect& clip, int horizontal,
                       int vertical, bool shadow, bool box, int alpha, bool smooth, float fx, float fy,
                       bool minimumSize);

    // ---- layout and drawing with a face; sizes in pixels (limited to 1..79) ----
    // Returns the number of lines; used receives the records written.
    static int LayoutText(STextRecord* records, int capacity, int& used, const char* text, int width, CFontFace* face,
                          int size, int lineLimit, STextReach& reach, bool indent);
    // Lays the text out at the largest size up to size that fits the words' fit rectangles. The
    // rectangles come back in window pixels and size as the size used; returns the text height in
    // pixels.
    static int FitText(const char* text, STextRect& rect, STextRect& clip, int horizontal, int vertical,
                       CFontFace* face, int& size, STextRecord* records, int& lines, int& used, STextReach& reach,
                       bool indent, bool minimumSize);
    // Rectangles in logical units; caret and selection as positions and record indices (-1 none).
    static int DrawTextRun(const char* text, const STextRect& rect, const STextRect& clip, int horizontal,
                           int vertical, CFontFace* face, int caret, int caretCharacter, int selectionStart,
                           int selectionEnd, bool shadow, int size, bool box, bool indent, bool smooth, float fx,
                           float fy, bool minimumSize);
    // In window pixels; returns the number of positions drawn.
    static int DrawGlyphRun(int x, int y, int width, const STextRect& clip, const STextRecord* records, int count,
                            int horizontal, CFontFace* face, int size, int caret, int caretCharacter,
                            int selectionStart, int selectionEnd, bool colourCodes, bool indent, float fx, float fy);
    static void DrawGlyph(CFontFace* face, SGlyphEntry* table, const STextRecord& record, int x, int y,
                          const STextRect& clip, float fx, float fy);
    // Logical units.
    static int MeasureTextHeight(CFontFace* face, int width, const char* text, int size, bool indent,
                                 bool minimumSize);
    static int MeasureTextWidth(CFontFace* face, int width, const char* text, int size, bool minimumSize);
    static int LayoutInBox(const char* text, const STextRect& rect, const STextRect& clip, int horizontal,
                           int vertical, CFontFace* face, int size, bool indent);
    // The caret position under the logical point.
    static int HitTestText(const char* text, const STextRect& rect, const STextRect& clip, int horizontal,
                           int vertical, CFontFace* face, int size, int px, int py);

    // ---- members, in order ----
    CFontRef m_font;
    std::unique_ptr<CCellImage> m_pCell;
    uint32_t m_nColor = 0;
    uint32_t m_nTint = 0xFFFFFFFF;
    int32_t m_nPointSize = 10;
    int32_t m_nScale = 100;

private:
    int DrawBitmapText(const char* text, int x, int y, int width, int height, const STextRect& clip, int horizontal,
                       int vertical, int alpha);
};

// The alpha of a line that reaches out of the clip rectangle: lowered by the share of the line
// outside it.
int TextFadeAlpha(int top, int bottom, const STextRect& clip, int alpha);
// The colour word of a colour code from the script table fontcolors, alpha included.
uint32_t FontColorFromCode(int character);
bool FontColorCodeExists(int character);
