// Text layout and drawing with a TrueType face: breaking, fitting, colour codes, alignment,
// caret, selection, fading, measuring and hit testing.
#include <SDL_log.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>

#include "core/types/rectangle.h"
#include "media/text/font.h"
#include "media/text/font_face.h"
#include "media/text/font_host.h"
#include "media/video/render.h"
#include "platform/utf8_text.h"
#include "ui/menu_system.h"

// Shared scratch for drawing, measuring and hit testing. Record 0 is a header holding the widest
// line; each line then opens with a marker record holding the line's width, followed by its glyph
// records with their pen x from the line's left edge. Markers are told from glyphs by a negative
// glyph number. Every layout overwrites the buffer, so its records must be used before the next
// one runs.
STextRecord g_textLayout[kTextLayoutCapacity];

namespace {

// Window pixels: taken off the wrapping width of the lines after the first and added to their x
// when drawn.
constexpr int kIndent = 60;
// From here on a line may break between any two glyphs.
constexpr int kWideScriptStart = 8193;
constexpr int kHexCodeLength = 10;  // "0x" and eight digits after the '^'
constexpr uint32_t kSelectionFill = 0xA00000A0u;
constexpr uint32_t kSelectedGlyph = 0xFF000000u;
constexpr uint32_t kCaretColour = 0xFF1010FFu;

// Pixel and logical values far outside the int range (a huge size or width scaled up) saturate.
int Saturate(float v) {
    // The negated comparison also catches NaN, which gives 0; converting an out-of-range float
    // straight to int would be undefined.
    if (!(v > float(INT32_MIN))) return v != v ? 0 : INT32_MIN;
    if (v >= 2147483648.0f) return INT32_MAX;
    return int(v);
}

// Works on a copy of the pointer, so the caller's place in the text does not move. Null reads as
// 0, like the end of the text.
int Decode(const char* text) {
    const char* p = text;
    return p != nullptr ? Utf8Decode(p) : 0;
}

// Whether at least count code points follow the cursor.
bool HasCodePoints(const char* cursor, int count) {
    for (int i = 0; i < count; ++i)
        if (Utf8Decode(cursor) == 0) return false;
    return true;
}

// How many code points after a '^' belong to its colour code; 0 when it starts none.
int ColourCodeLength(const char* afterCaret) {
    const char* p = afterCaret;
    const int first = Utf8Decode(p);
    // A '^' at the very end is plain text, and stopping here keeps the second decode from running
    // past the terminator.
    if (first == 0) return 0;
    // One-character codes are tried first, so a registered code always wins over the hexadecimal
    // form.
    if (FontColorCodeExists(first)) return 1;
    const int second = Utf8Decode(p);
    // The count restarts at the '0', so ten code points must follow the '^'; a shorter tail such
    // as "^0xFF" at the end of the text is drawn as written.
    if (first == '0' && second == 'x' && HasCodePoints(afterCaret, kHexCodeLength)) return kHexCodeLength;
    return 0;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The eight characters after "^0x", read up to the first that is not a hexadecimal digit.
uint32_t HexColour(const char* digits) {
    uint32_t value = 0;
    // Reads bytes without looking for the terminator beforehand: the caller must have seen
    // ColourCodeLength return the long form, which proves that eight more characters exist.
    for (int i = 0; i < 8; ++i) {
        const int d = HexDigit(digits[i]);
        if (d < 0) break;
        value = value << 4 | uint32_t(d);
    }
    return value;
}

// Width and height come from the converted edges instead of being scaled on their own, so the
// right and bottom edges stay exactly where the conversion put them.
STextRect ToWindow(const STextRect& r) {
    const CRectangle w = LogicalToWindowRect(RectFromPositionAndSize(r.x, r.y, r.width, r.height));
    return STextRect{w.left, w.top, w.right - w.left, w.bottom - w.top};
}

int SizeToPixels(int size, bool minimumSize) {
    int n = CFontFace::ClampSize(Saturate(LogicalToWindowY(float(size))));
    // The floor applies to the starting size alone; fitting in FitText may still shrink the text
    // below 10 pixels.
    if (minimumSize && n <= 10) n = 10;
    return n;
}

// With the unbounded height the text hangs from the rectangle's top.
int VerticalAlignment(const STextRect& rect, int vertical) { return rect.height == 0xFFFFFF ? 0 : vertical; }

// Only the low two bits choose the alignment; the other bits carry fitting flags. A line wider
// than the box sticks out: width 100 with a centred line of 140 starts 20 pixels left of x.
int LineX(int x, int width, int lineWidth, int horizontal) {
    switch (horizontal & 3) {
    case kTextAlignRight: return x + width - lineWidth;
    case kTextAlignCentre: return x + (width - lineWidth) / 2;
    default: return x;
    }
}

// Window pixels from the rectangle's top to the first line's top.
int VerticalOffset(CFontFace* face, int size, int vertical, int rectHeight, int textHeight, const STextReach& reach) {
    const SFontMetrics& m = face->Metrics(size);
    switch (vertical & 3) {
    case kTextAlignTop: return int(std::ceil(m.m_fLineGap));
    case kTextAlignBottom: return rectHeight - textHeight;
    default:
        // Centres by the tallest glyph of the first line, not by the font's ascent. With line
        // height 20, box 100, first line reach 14, text height 20 and ascent 16, the shift gives
        // 43, the baseline falls at 57 and the line's top at 41, leaving 43 pixels both above the
        // glyph and below the baseline.
        return ((face->LineHeightPixels(size) + rectHeight - reach.m_nFirstLine - textHeight) >> 1) + reach.m_nFirstLine -
               int(std::ceil(m.m_fAscent));
    }
}

int ToLogicalX(int v) { return Saturate(WindowToLogicalX(float(v))); }
int ToLogicalY(int v) { return Saturate(WindowToLogicalY(float(v))); }

}  // namespace

// Turns text into records in one pass: each glyph is placed at the pen, and when the pen passes
// the width the records since the last break are moved to a new line. Returns the number of lines
// and sets used to the number of records written, which stops at the capacity. Positions are
// window pixels relative to the line, so alignment is left to the drawing code.
int CFont::LayoutText(STextRecord* records, int capacity, int& used, const char* text, int width, CFontFace* face,
                      int size, int lineLimit, STextReach& reach, bool indent) {
    reach = STextReach();
    used = 0;
    if (records == nullptr || capacity < 1) return 0;
    records[0] = {kTextHeaderGlyph, 0, text};
    used = 1;
    if (face == nullptr) {
        SDL_Log("Uninitialized font!");
        return 0;
    }
    // Even an empty text needs two records, the header and one line marker; it counts as one line
    // of width 0, which gives the caret a place to stand.
    if (capacity < 2) return 0;
    // Glyphs are measured at the size whose metrics the lines use.
    size = CFontFace::ClampSize(size);
    SGlyphEntry* table = face->GetSizeEntry(size);
    if (table == nullptr) return 0;
    const float scale = face->Metrics(size).m_fScale;
    const int lineHeight = face->LineHeightPixels(size);

    int lines = 0, widest = 0;
    bool open = false;
    int lineStart = 0, pen = 0, lastSpace = -1, previousGlyph = -1, skip = 0;
    bool lineHasGlyph = false;
    const char* cursor = text != nullptr ? text : "";
    for (;;) {
        const char* at = cursor;
        const int c = Utf8Decode(cursor);
        // Lines are opened only when the next character is read, so a newline at the line limit
        // adds nothing, while "abc" followed by a newline ends with an empty second line.
        if (!open) {
            if (lineLimit > 0 && lines >= lineLimit) break;
            if (used >= capacity) break;
            records[used] = {kTextLineStartGlyph, 0, at};
            lineStart = used++;
            ++lines;
            open = true;
            pen = 0;
            lastSpace = -1;
            previousGlyph = -1;
            lineHasGlyph = false;
        }
        if (c == 0) break;
        // The newline gets no record of its own; the marker of the line after it takes that slot,
        // which keeps record numbers in step with text positions.
        if (c == 10) {
            widest = std::max(widest, records[lineStart].m_nX);
            open = false;
            skip = 0;
            continue;
        }
        if (used >= capacity) break;
        const int glyph = face->GlyphIndex(c);
        face->PrepareGlyph(c, size, table);
        const SGlyphEntry& e = face->Entry(table, glyph);
        const int index = used++;
        // The characters of a colour code get records too, at the unchanged pen, so that
        // DrawGlyphRun can step over them by count.
        records[index] = {glyph, pen, at};
        // Colour codes take no room; the glyph after one is kerned against the one before it.
        if (skip > 0) {
            --skip;
            continue;
        }
        if (c == '^') {
            // The cursor already stands past the '^'. A result of 0 lets the '^' be measured like
            // any other glyph.
            skip = ColourCodeLength(cursor);
            if (skip > 0) continue;
        }

        const int penBefore = pen;
        const bool hadGlyph = lineHasGlyph;
        // The first glyph is pushed right until its ink cannot start left of the line: bearing -2
        // with offset -2 gives pen 2 and ink at 0. Later glyphs add their bearing and the kerning,
        // scaled from font units to pixels.
        if (!lineHasGlyph) pen = int(std::max(0.0f, e.m_fLeftBearing)) + (e.m_nOffsetX < 0 ? -e.m_nOffsetX : 0);
        else pen = int(float(pen) + e.m_fLeftBearing + float(face->GetKerning(previousGlyph, glyph)) * scale);
        records[index].m_nX = pen;
        pen += e.m_nAdvance;
        // The marker carries the running width, so the line is complete at whatever point the loop
        // stops.
        records[lineStart].m_nX = pen;
        lineHasGlyph = true;
        previousGlyph = glyph;
        reach.m_nExtent = std::max(reach.m_nExtent, lineHeight + e.m_nHeight + e.m_nOffsetY);
        if (lines == 1) reach.m_nFirstLine = std::max(reach.m_nFirstLine, std::abs(e.m_nOffsetY));
        // Offsets count downwards from the baseline: a glyph with offset -8 and height 11 ends 3
        // pixels below it and gives -3.
        reach.m_nLowest = std::min(reach.m_nLowest, -(e.m_nHeight + e.m_nOffsetY));
        // Set before the width test, so a space that itself overflows can serve as the break.
        if (c == 32) lastSpace = index;

        const int limit = (indent && lines > 1) ? width - kIndent : width;
        // A line exactly as wide as the limit still fits.
        if (pen <= limit) continue;
        if (lastSpace >= 0) {
            // The line ends at the space, which starts the next line.
            records[lineStart].m_nX = records[lastSpace].m_nX;
            // The finished line ends at the pen position of the space, so the advance of the space
            // does not count towards its width.
            widest = std::max(widest, records[lineStart].m_nX);
            // No further line is allowed: the space and everything after it are dropped, and the
            // header is completed before leaving.
            if (lineLimit > 0 && lines >= lineLimit) {
                used = lastSpace;
                records[0].m_nX = widest;
                return lines;
            }
            // The space's record becomes the marker in place, so this kind of break needs no spare
            // capacity.
            records[lastSpace].m_nGlyph = kTextLineStartGlyph;
            lineStart = lastSpace;
            ++lines;
            // When the space itself overflowed, nothing has to be carried over and the new line
            // starts empty.
            if (lastSpace == index) {
                records[lastSpace].m_nX = 0;
                pen = 0;
                lineHasGlyph = false;
                previousGlyph = -1;
            } else {
                const int shift = records[lastSpace + 1].m_nX - int(e.m_fLeftBearing);
                // The part of the word already placed slides left as a block and keeps its
                // spacing: with a shift of 94, glyphs at 95 and 107 land at 1 and 13.
                for (int j = lastSpace + 1; j <= index; ++j) records[j].m_nX -= shift;
                pen = records[index].m_nX + e.m_nAdvance;
                records[lineStart].m_nX = pen;
            }
            lastSpace = -1;
            reach.m_nExtent = 0;
            reach.m_nLowest = 0;
        } else if (c >= kWideScriptStart && hadGlyph) {
            // The line ends before the glyph, which starts the next line.
            records[lineStart].m_nX = penBefore;
            widest = std::max(widest, penBefore);
            // Unlike a break at a space, this one inserts a record, so it also needs a free slot.
            // Without one, or at the line limit, the overflowing glyph is dropped.
            if ((lineLimit > 0 && lines >= lineLimit) || used >= capacity) {
                used = index;
                records[0].m_nX = widest;
                return lines;
            }
            // The glyph is the last record so far, so moving it up by one is enough to make room
            // for the marker.
            records[index + 1] = records[index];
            records[index] = {kTextLineStartGlyph, 0, at};
            ++used;
            lineStart = index;
            ++lines;
            const int x = int(std::max(0.0f, e.m_fLeftBearing)) + (e.m_nOffsetX < 0 ? -e.m_nOffsetX : 0);
            records[index + 1].m_nX = x;
            pen = x + e.m_nAdvance;
            records[lineStart].m_nX = pen;
            reach.m_nExtent = 0;
            reach.m_nLowest = 0;
        }
        // Otherwise a word without a place to break stays wider than the box.
    }
    // Covers the last line, which no break has closed.
    if (open) widest = std::max(widest, records[lineStart].m_nX);
    records[0].m_nX = widest;
    return lines;
}

// Finds the largest size, from the given one downwards, at which the text fits, and leaves the
// matching layout in records. On return rect and clip are in window pixels and size is a pixel
// size, so passing them in again would scale them twice. Returns the text height in window pixels.
int CFont::FitText(const char* text, STextRect& rect, STextRect& clip, int horizontal, int vertical, CFontFace* face,
                   int& size, STextRecord* records, int& lines, int& used, STextReach& reach, bool indent,
                   bool minimumSize) {
    lines = 0;
    used = 0;
    reach = STextReach();
    // Bits 16 to 27 hold the line limit, 0 meaning none: 0x30001 allows 3 lines. Read before
    // vertical may be cleared below, so text of unbounded height keeps its limit.
    const int lineLimit = (vertical >> 16) & 0xFFF;
    // Must be tested before the conversion, which would scale the marker value away. Clearing
    // vertical also drops the height fitting flags.
    if (rect.height == 0xFFFFFF) vertical = 0;
    rect = ToWindow(rect);
    clip = ToWindow(clip);
    if (face == nullptr) return 0;
    // -1 means that this direction sets no bound; the text rectangle wins when both flags are set.
    const int fitWidth = (horizontal & kTextFitToText) ? rect.width : (horizontal & kTextFitToClip) ? clip.width : -1;
    const int fitHeight = (vertical & kTextFitToText) ? rect.height : (vertical & kTextFitToClip) ? clip.height : -1;
    int n = SizeToPixels(size, minimumSize);
    bool laidOut = false;
    while (n > 1 && (fitWidth >= 0 || fitHeight >= 0)) {
        // The small allowance keeps a box exactly one line high from being refused over float
        // rounding.
        const float lineHeight = face->LineHeightUnrounded(n) - 0.001f;
        // Sizes at which a single line is already too tall are passed over without the cost of a
        // layout.
        if (fitHeight < 0 || lineHeight <= float(fitHeight)) {
            lines = LayoutText(records, kTextLayoutCapacity, used, text, rect.width, face, n, lineLimit, reach, indent);
            laidOut = true;
            const bool fitsHeight = fitHeight < 0 || lineHeight * float(lines) <= float(fitHeight);
            const bool fitsWidth = fitWidth < 0 || records[0].m_nX <= fitWidth;
            if (fitsHeight && fitsWidth) break;
        }
        --n;
        laidOut = false;
    }
    size = n;
    // Runs when no fitting was asked, or when the size has shrunk to 1, which is accepted whether
    // it fits or not.
    if (!laidOut) lines = LayoutText(records, kTextLayoutCapacity, used, text, rect.width, face, n, lineLimit, reach, indent);
    return face->LineHeightPixels(n) * lines;
}

// Lays out, then draws the frame, the shadow and the text in that order, so each covers the one
// before. Returns the logical distance from the rectangle's top to the bottom of the text, or 0
// when there is no face or no line.
int CFont::DrawTextRun(const char* text, const STextRect& rectIn, const STextRect& clipIn, int horizontal,
                       int vertical, CFontFace* face, int caret, int caretCharacter, int selectionStart,
                       int selectionEnd, bool shadow, int size, bool box, bool indent, bool smooth, float fx, float fy,
                       bool minimumSize) {
    if (face == nullptr) return 0;
    STextRect rect = rectIn, clip = clipIn;
    int n = size, lines = 0, used = 0;
    STextReach reach;
    const int textHeight =
        FitText(text, rect, clip, horizontal, vertical, face, n, g_textLayout, lines, used, reach, indent, minimumSize);
    // Uses the caller's rectangle, because rect is in window pixels by now and no longer holds the
    // unbounded marker.
    vertical = VerticalAlignment(rectIn, vertical);
    // Gives back the fraction lost when the top became a whole pixel: a top at 10.6 stored as 10
    // adds 0.6. Without smooth the caller's offsets are ignored.
    if (smooth) fy += LogicalToWindowY(float(rectIn.y)) - float(rect.y);
    else fx = fy = 0.0f;
    if (lines == 0) return 0;
    const int o = VerticalOffset(face, n, vertical, rect.height, textHeight, reach);
    const int widest = g_textLayout[0].m_nX;

    // Everything up to the reset is placed in window pixels, so a return added in between would
    // leave this projection set.
    RenderSetScreenProjection();
    if (box) {
        const uint32_t previous = FontHostSetColor(0xFF000000u);
        // The frame is centred in the rectangle whatever the line alignment, with 8 pixels on each
        // side: x 100, width 200 and a widest line of 80 give a frame at 152, 96 wide.
        UIDrawFrame(1, rect.x + rect.width / 2 - widest / 2 - 8, rect.y + o - 8, widest + 16, textHeight + 16, 150,
                    clip.x, clip.y, clip.width, clip.height);
        FontHostSetColor(previous);
    }
    if (shadow) {
        // Setting a colour is the way to read the current one; the shadow is then black with the
        // same alpha.
        const uint32_t previous = FontHostSetColor(0);
        FontHostSetColor(previous & 0xFF000000u);
        // The farther copy goes first. Colour codes are switched off so that both copies stay
        // black.
        for (int d = 2; d >= 1; --d)
            DrawGlyphRun(rect.x + d, rect.y + o + d, rect.width, clip, g_textLayout, used, horizontal, face, n, caret,
                         caretCharacter, selectionStart, selectionEnd, false, indent, fx, fy);
        FontHostSetColor(previous);
    }
    DrawGlyphRun(rect.x, rect.y + o, rect.width, clip, g_textLayout, used, horizontal, face, n, caret, caretCharacter,
                 selectionStart, selectionEnd, true, indent, fx, fy);
    RenderResetProjection();
    return ToLogicalY(o + textHeight);
}

// Draws laid out records with y as the first line's top, and returns how many glyph records were
// handled, colour codes left out. The current colour is the text's base colour and is set again at
// the end.
int CFont::DrawGlyphRun(int x, int y, int width, const STextRect& clip, const STextRecord* records, int count,
                        int horizontal, CFontFace* face, int size, int caret, int caretCharacter, int selectionStart,
                        int selectionEnd, bool colourCodes, bool indent, float fx, float fy) {
    if (face == nullptr || records == nullptr) return 0;
    size = CFontFace::ClampSize(size);
    SGlyphEntry* table = face->GetSizeEntry(size);
    if (table == nullptr) return 0;
    const SFontMetrics& m = face->Metrics(size);
    const int lineHeight = face->LineHeightPixels(size);
    const int ascent = int(std::lround(m.m_fAscent));
    const int cellHeight = int(std::ceil(m.m_fAscent - m.m_fDescent));
    STextRecord caretRecord{0, 0, nullptr};
    if (caret != -1) {
        face->AddGlyphToSheet(caretCharacter, size);
        caretRecord.m_nGlyph = face->GlyphIndex(caretCharacter);
    }
    auto drawCaret = [&](int at, int top) {
        const SGlyphEntry& e = face->Entry(table, caretRecord.m_nGlyph);
        const uint32_t previous = FontHostSetColor(kCaretColour);
        DrawGlyph(face, table, caretRecord, at + e.m_nOffsetX, top + ascent + e.m_nOffsetY, clip, fx, fy);
        FontHostSetColor(previous);
    };

    const uint32_t start = FontHostSetColor(0);
    FontHostSetColor(start);
    uint32_t colour = start;
    int penY = y, lineX = x, lineTop = y, lineWidth = 0, lineNumber = 0, drawn = 0;
    for (int i = 1; i < count; ++i) {
        const STextRecord& r = records[i];
        // Skips the header and the first marker: record 2, the first glyph, is position 0.
        const int position = i - 2;
        if (r.m_nGlyph < 0) {
            // The caret stands on a break, so it is drawn at the end of the line just finished,
            // before the line variables move on.
            if (caret == position && lineNumber > 0) drawCaret(lineX + lineWidth, lineTop);
            lineWidth = r.m_nX;
            lineX = LineX(x, width, lineWidth, horizontal) + (indent && lineNumber > 0 ? kIndent : 0);
            lineTop = penY;
            penY += lineHeight;
            ++lineNumber;
            continue;
        }
        const int c = Decode(r.m_pText);
        if (c == '^' && r.m_pText != nullptr) {
            const int length = ColourCodeLength(r.m_pText + 1);
            if (length > 0) {
                // The shadow pass steps over the codes as well but keeps its own colour.
                if (colourCodes) {
                    if (length == 1) {
                        const int code = Decode(r.m_pText + 1);
                        // '-' returns to the colour the run began with; other codes replace the
                        // alpha along with the colour.
                        colour = code == '-' ? start : FontColorFromCode(code);
                    } else {
                        // Only the low 24 bits are taken, and the current alpha stays: 0xC0FFFFFF
                        // followed by "^0x80FF0000" becomes 0xC0FF0000.
                        colour = (colour & 0xFF000000u) | (HexColour(r.m_pText + 3) & 0x00FFFFFFu);
                    }
                }
                // The code's own records are not drawn.
                for (int k = 0; k < length && i + 1 < count && records[i + 1].m_nGlyph >= 0; ++k) ++i;
                continue;
            }
        }

        // The selection bounds are record numbers, both included, while the caret is a position
        // two lower.
        const bool selected = i >= selectionStart && i <= selectionEnd;
        if (selected) {
            // The cell reaches to the next glyph's pen, or to the line's end for its last glyph,
            // so neighbouring cells join without gaps.
            const int right = (i + 1 < count && records[i + 1].m_nGlyph >= 0) ? records[i + 1].m_nX : lineWidth;
            FontHostPushState();
            FontHostBindTexture(0);
            FontHostSetBlend();
            FontHostSetColor(kSelectionFill);
            FontHostFillRect(STextRect{lineX + r.m_nX, lineTop, right - r.m_nX, lineHeight}, clip);
            FontHostPopState();
            FontHostSetColor(kSelectedGlyph);
        } else {
            // Fading is worked out from the whole line's cell, so glyphs of one line and colour
            // fade alike. Selected glyphs do not fade.
            const int alpha = TextFadeAlpha(lineTop, lineTop + cellHeight, clip, int(colour >> 24));
            FontHostSetColor((colour & 0x00FFFFFFu) | (uint32_t(alpha) << 24));
        }
        face->AddGlyphToSheet(c, size);
        const SGlyphEntry& e = face->Entry(table, r.m_nGlyph);
        DrawGlyph(face, table, r, lineX + r.m_nX + e.m_nOffsetX, lineTop + ascent + e.m_nOffsetY, clip, fx, fy);
        if (caret == position) drawCaret(lineX + r.m_nX, lineTop);
        ++drawn;
    }
    // A caret after the last character has no record of its own: "abc" makes 5 records, and
    // position 3 is drawn here.
    if (caret != -1 && caret == count - 2 && lineNumber > 0) drawCaret(lineX + lineWidth, lineTop);
    FontHostSetColor(start);
    return drawn;
}

// Draws one glyph from its sheet, or nothing when the entry has no bitmap or its sheet has no
// texture.
void CFont::DrawGlyph(CFontFace* face, SGlyphEntry* table, const STextRecord& record, int x, int y,
                      const STextRect& clip, float fx, float fy) {
    if (face == nullptr || table == nullptr) return;
    const SGlyphEntry& e = face->Entry(table, record.m_nGlyph);
    if (!e.m_bHasBitmap) return;
    const SFontSheet& sheet = face->Sheet(e.m_nSheet);
    if (sheet.m_nTexture <= 0) return;
    FontHostBindTexture(sheet.m_nTexture);
    FontHostPushState();
    FontHostSetBlend();
    FontHostDrawQuad(x, y, e.m_nSheetX, e.m_nSheetY, e.m_nWidth, e.m_nHeight, sheet.m_nWidth, sheet.m_nHeight, &clip, fx,
                     fy);
    FontHostPopState();
}

int CFont::MeasureTextHeight(CFontFace* face, int width, const char* text, int size, bool indent, bool minimumSize) {
    if (face == nullptr) return 0;
    const int n = SizeToPixels(size, minimumSize);
    int used = 0;
    STextReach reach;
    // A line limit of 0 lets the whole text count. The shared records are overwritten, so a
    // measurement must not come between a layout and its use.
    const int lines = LayoutText(g_textLayout, kTextLayoutCapacity, used, text, Saturate(LogicalToWindowX(float(width))),
                                 face, n, 0, reach, indent);
    // Rounded up, so a box of the returned height is not a fraction too short.
    return int(std::ceil(WindowToLogicalY(float(lines * face->LineHeightPixels(n)))));
}

int CFont::MeasureTextWidth(CFontFace* face, int width, const char* text, int size, bool minimumSize) {
    if (face == nullptr) return 0;
    const int n = SizeToPixels(size, minimumSize);
    int used = 0;
    STextReach reach;
    LayoutText(g_textLayout, kTextLayoutCapacity, used, text, Saturate(LogicalToWindowX(float(width))), face, n, 0,
               reach, false);
    // The header holds the widest line. The fraction is cut off here, unlike in the height.
    return ToLogicalX(g_textLayout[0].m_nX);
}

// Works on copies, so the caller's rectangles and size stay as they were; the records remain in
// g_textLayout.
int CFont::LayoutInBox(const char* text, const STextRect& rect, const STextRect& clip, int horizontal, int vertical,
                       CFontFace* face, int size, bool indent) {
    STextRect r = rect, c = clip;
    int n = size, lines = 0, used = 0;
    STextReach reach;
    FitText(text, r, c, horizontal, vertical, face, n, g_textLayout, lines, used, reach, indent, false);
    return lines;
}

// Repeats the layout and vertical offset of DrawTextRun, so a change to placement there has to be
// made here too. The point is in logical units, and every edge is converted back before it is
// compared.
int CFont::HitTestText(const char* text, const STextRect& rectIn, const STextRect& clipIn, int horizontal,
                       int vertical, CFontFace* face, int size, int px, int py) {
    if (face == nullptr) return 0;
    STextRect rect = rectIn, clip = clipIn;
    int n = size, lines = 0, used = 0;
    STextReach reach;
    const int textHeight =
        FitText(text, rect, clip, horizontal, vertical, face, n, g_textLayout, lines, used, reach, false, false);
    if (lines == 0 || used < 2) return 0;
    vertical = VerticalAlignment(rectIn, vertical);
    const int o = VerticalOffset(face, n, vertical, rect.height, textHeight, reach);
    const int lineHeight = face->LineHeightPixels(n);
    int top = rect.y + o, lineX = rect.x, lineWidth = 0;
    bool first = true;
    for (int i = 1; i < used; ++i) {
        const STextRecord& r = g_textLayout[i];
        if (r.m_nGlyph < 0) {
            if (!first) {
                const int nextTop = top + lineHeight;
                // Glyphs of the line just passed gave no answer, so a point above the next line's
                // top lies at or beyond its last glyph.
                if (py < ToLogicalY(nextTop)) return px > ToLogicalX(lineX + lineWidth) ? i - 1 : i - 2;
                top = nextTop;
            }
            first = false;
            lineWidth = r.m_nX;
            lineX = LineX(rect.x, rect.width, lineWidth, horizontal);
            continue;
        }
        if (py < ToLogicalY(top)) return 0;
        // The point is below this line; its remaining glyphs are passed over until the next marker
        // moves top down.
        if (py >= ToLogicalY(top + lineHeight)) continue;
        // The first glyph starting to the right of the point decides: with glyphs at 0, 10 and 20
        // and the point at 12, the third one gives 2.
        if (ToLogicalX(lineX + r.m_nX) > px) return i - 2;
    }
    // An empty text has one position, 0, whichever side of its line's end the point lies.
    return ToLogicalX(lineX + lineWidth) > px ? std::max(used - 3, 0) : used - 2;
}

int TextFadeAlpha(int top, int bottom, const STextRect& clip, int alpha) {
    // 64-bit sums, because a saturated position plus a height can exceed the int range.
    const int64_t clipBottom = int64_t(clip.y) + clip.height;
    int64_t overshoot = 0;
    if (bottom > clipBottom) overshoot = bottom - clipBottom;
    else if (top < clip.y) overshoot = int64_t(clip.y) - top;
    if (overshoot == 0) return alpha;
    // A line without height that lies outside has nothing left to show.
    if (bottom <= top) return 0;
    // Alpha falls with the share of the height outside the clip: a line from 90 to 110 against a
    // clip ending at 105 loses 5 of 20, so 200 becomes 150.
    const double faded = double(alpha) * (1.0 - double(overshoot) / double(int64_t(bottom) - top));
    // A line wholly outside by more than its height gives a negative value, which becomes 0.
    return faded < 0.0 || faded >= 256.0 ? 0 : int(faded);
}
