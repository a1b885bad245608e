/*
 * Turns a font name into something that can be measured and drawn, in one of two modes. Load tries
 * a TrueType resource first and falls back to an animation cell; from then on a set m_pCell
 * selects the cell path, which handles one line byte by byte here. The other path asks GetFace for
 * the face at each call and passes it to the static layout functions. Both paths draw in m_nColor
 * multiplied by m_nTint. Font colours and inline colour codes may come from global script tables,
 * read through one helper whose single stack value its callers pop.
 */
#include "media/text/font.h"

extern "C" {
#include <lua.h>
}

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/settings/options_store.h"
#include "core/types/rectangle.h"
#include "core/settings/script_state.h"
#include "core/types/text_string.h"
#include "media/image/cell_image.h"
#include "media/image/draw_flags.h"
#include "media/text/font_face.h"
#include "media/video/render.h"
#include "platform/utf8_text.h"
#include "resources/catalog/resource_catalog.h"
#include "media/text/resource_font.h"

namespace {

// The decorative fonts drawn from their animation cells even where a TrueType font of the name exists.
bool IsDecorativeFont(const CResourceName& name) { return name.EqualsText("STATES2") || name.EqualsText("INITIALS"); }

// RRGGBB as a colour word (red in the low byte).
uint32_t ColourFromRrggbb(const char* text) {
    // Swaps the outer bytes: "FF8000" parses to 0xFF8000 and returns 0x000080FF. Text that does
    // not start with a hex number gives 0, which is black.
    const uint32_t v = uint32_t(std::strtoul(text, nullptr, 16));
    return ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16);
}

// Pushes the value of a global table's field read without metamethods (nil when there is no such
// table); true when the table exists. Leaves one value on the stack.
bool PushTableField(lua_State* L, const char* table, const char* key) {
    // The globals come from the registry so that the raw reads bypass metamethods on that table
    // too. Each lua_remove drops the table just read from, leaving its value on top.
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushstring(L, table);
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (!lua_istable(L, -1)) {
        // The value that is not a table is replaced by nil, so callers pop exactly one value on
        // either path.
        lua_pop(L, 1);
        lua_pushnil(L);
        return false;
    }
    lua_pushstring(L, key);
    lua_rawget(L, -2);
    lua_remove(L, -2);
    return true;
}

// The text of a string field of a global table, at most size - 1 characters; false when there is none.
bool TableText(const char* table, const char* key, char* out, size_t size) {
    lua_State* L = g_pScriptState;
    if (L == nullptr || size == 0) return false;
    PushTableField(L, table, key);
    // The exact type test refuses numbers, which lua_tostring would otherwise convert in place.
    // The text is copied before the pop, while the stack still keeps the string alive.
    const bool found = lua_type(L, -1) == LUA_TSTRING;
    if (found) std::snprintf(out, size, "%s", lua_tostring(L, -1));
    lua_pop(L, 1);
    return found;
}

// Products are cut, not rounded: 0x80 times 0x80 gives 0x40. The loop stops before the top byte,
// so the result has a zero alpha that the caller can fill with an OR.
uint32_t MultiplyChannels(uint32_t a, uint32_t b) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const float x = float((a >> shift) & 0xFF) / 255.0f, y = float((b >> shift) & 0xFF) / 255.0f;
        out |= uint32_t(x * y * 255.0f) << shift;
    }
    return out;
}

}  // namespace

CFont::CFont() = default;

CFont::~CFont() { m_font.Release(); }

// The face belongs to the resource, not to the caller. The cast turns away a resource of another
// kind loaded under the same name.
CFontFace* CFont::GetFace() const {
    if (m_pCell != nullptr) return nullptr;
    CResource* resource = m_font.GetResource();
    if (resource == nullptr || resource->Demand() == nullptr) return nullptr;
    CResourceFont* font = dynamic_cast<CResourceFont*>(resource);
    return font != nullptr ? font->m_pFace : nullptr;
}

// A later call may change the mode: every path through here either replaces m_pCell or clears it.
void CFont::Load(const char* name) {
    const char* requested = name != nullptr ? name : "";
    const CResourceName requestedName(requested);
    auto loads = [this]() {
        CResource* r = m_font.GetResource();
        return r != nullptr && r->Demand() != nullptr && dynamic_cast<CResourceFont*>(r) != nullptr;
    };

    char language[16];
    std::snprintf(language, sizeof language, "%.15s", dimmGetLanguage() != nullptr ? dimmGetLanguage() : "");
    char replacement[128];
    // The "Fonts" section is read with two kinds of key: here the language gives a replacement
    // font name, and at the end of Load a font name gives its point size.
    GetOptionText("Fonts", language, "", replacement, sizeof replacement);
    bool trueType = false;
    if (replacement[0] != '\0') {
        m_font.SetNameCreating(CResourceName(replacement), CFontRef::kType);
        trueType = loads();
    }
    if (!trueType) {
        m_font.SetNameCreating(requestedName, CFontRef::kType);
        trueType = loads();
    }

    // The test uses the requested name, so a decorative font keeps its cells even when the
    // language's replacement loaded.
    if (!trueType || IsDecorativeFont(requestedName)) {
        m_pCell = std::make_unique<CCellImage>(requestedName);
        m_pCell->GetAnimation();
    } else {
        m_pCell.reset();
    }

    // Room for six hex digits and the terminator. The option wins over the script table, and the
    // table over the built-in colours, which are already colour words: 0x000EADE2 is red E2, green
    // AD, blue 0E.
    char colour[7];
    GetOptionText("Font Color", requested, "", colour, sizeof colour);
    if (colour[0] == '\0' && !TableText("font_colors", requested, colour, sizeof colour)) colour[0] = '\0';
    if (colour[0] != '\0') m_nColor = ColourFromRrggbb(colour);
    else if (requestedName.EqualsText("WYRDEN")) m_nColor = 0x000EADE2;
    else if (requestedName.EqualsText("STONESML")) m_nColor = 0x00CECECE;
    else if (requestedName.EqualsText("STONEBIG")) m_nColor = 0x00BCBCBC;
    else if (requestedName.EqualsText("INITIALS")) m_nColor = 0x00008CB9;
    else m_nColor = 0x00FFFFFF;

    // The key is the name m_font now holds, so a replacement font has its own size entry; without
    // one the size is 10.
    if (trueType) m_nPointSize = GetOptionInt("Fonts", m_font.GetName().GetText().c_str(), 10);
}

int CFont::GetLineHeight() {
    if (m_pCell != nullptr) {
        int width = 0, height = 0;
        // Sequence 65 stands for the height of any line; as a byte b uses sequence b - 1, this is
        // the glyph of "B".
        m_pCell->GetFrameSizeAt(65, 0, width, height);
        return height;
    }
    CFontFace* face = GetFace();
    return face != nullptr ? face->GetLineHeight(CFontFace::ClampSize(DrawingSize())) : 0;
}

int CFont::GetTextHeight(const char* text, int width, bool indent) {
    // Cell text does not wrap, so its height is one line whatever the width.
    if (m_pCell != nullptr) return GetLineHeight();
    CFontFace* face = GetFace();
    return face != nullptr ? MeasureTextHeight(face, width, text, DrawingSize(), indent, false) : 0;
}

int CFont::GetTextWidth(const char* text, int width, bool minimumSize) {
    if (m_pCell != nullptr) {
        int sum = 0;
        for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
            int w = 0, h = 0;
            // Works on bytes, not code points: "A" (65) reads sequence 64, and a two-byte UTF-8
            // character adds two frames.
            m_pCell->GetFrameSizeAt(uint8_t(uint8_t(*p) - 1), 0, w, h);
            sum += w;
        }
        return sum;
    }
    CFontFace* face = GetFace();
    return face != nullptr ? MeasureTextWidth(face, width, text, DrawingSize(), minimumSize) : 0;
}

int CFont::DrawTextInRect(const char* text, int x, int y, int width, int height, const STextRect& clip,
                          int horizontal, int vertical, bool shadow, bool box, int alpha, bool smooth, float fx,
                          float fy, bool minimumSize) {
    if (m_pCell != nullptr) return DrawBitmapText(text, x, y, width, height, clip, horizontal, vertical, alpha);
    CFontFace* face = GetFace();
    if (face == nullptr) return 0;
    RenderEnable(kRenderBlend);
    RenderBlendFunc(kBlendOne, kBlendOneMinusSrcAlpha);
    if (smooth) RenderSetFilterOverride(1);
    // The tint's top byte has no effect; opacity comes from the low eight bits of alpha. White at
    // alpha 128 becomes 0x80FFFFFF.
    const uint32_t colour = MultiplyChannels(m_nColor, m_nTint) | (uint32_t(alpha & 0xFF) << 24);
    const uint32_t previous = RenderSetColor(colour);
    // The fit flags are added whatever the caller passed, and the -1 arguments mean no caret and
    // no selection.
    const int bottom = DrawTextRun(text, STextRect{x, y, width, height}, clip, horizontal | kTextFitToText,
                                   vertical | kTextFitToText, face, -1, 0, -1, -1, shadow, DrawingSize(), box, false,
                                   smooth, fx, fy, minimumSize);
    RenderSetColor(previous);
    if (smooth) RenderSetFilterOverride(0);
    return bottom;
}

// Cell fonts: each byte b is frame 0 of sequence b - 1, set side by side on one line, in the
// font's colour times its tint.
int CFont::DrawBitmapText(const char* text, int x, int y, int width, int height, const STextRect& clip,
                          int horizontal, int vertical, int alpha) {
    const int lineHeight = GetLineHeight();
    const int textWidth = GetTextWidth(text, width, false);
    int left = x, top = y;
    // The mask strips the fit flags from the alignment. A 40 wide text centred in 100 starts 30
    // in; one wider than the rectangle gets a negative offset and overhangs both sides.
    switch (horizontal & 3) {
    case kTextAlignRight: left = x + width - textWidth; break;
    case kTextAlignCentre: left = x + (width - textWidth) / 2; break;
    default: break;
    }
    switch (vertical & 3) {
    case kTextAlignBottom: top = y + height - lineHeight; break;
    case kTextAlignCentre: top = y + (height - lineHeight) / 2; break;
    default: break;
    }
    const CRectangle bounds = RectFromPositionAndSize(clip.x, clip.y, clip.width, clip.height);
    m_pCell->SetTintColor(MultiplyChannels(m_nColor, m_nTint));
    for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
        const int sequence = uint8_t(uint8_t(*p) - 1);
        int w = 0, h = 0, cx = 0, cy = 0;
        // A byte without a sequence has no glyph.
        if (!m_pCell->GetFrameSizeAt(sequence, 0, w, h)) continue;
        m_pCell->SetSequence(sequence);
        m_pCell->SetFrame(0);
        // Render gets the pen position moved by the frame's centre, while the pen itself advances
        // by the frame width alone.
        m_pCell->GetFrameCenter(cx, cy);
        m_pCell->Render(left + cx, top + cy, bounds, nullptr, 0, kDrawTint, alpha);
        left += w;
    }
    return lineHeight;
}

// ---- colour codes ----

uint32_t FontColorFromCode(int character) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return 0;
    // Zero-filled so that the encoded character ends in a null, as the table lookup needs.
    char key[8] = {};
    char* cursor = key;
    Utf8Encode(cursor, character);
    PushTableField(L, "fontcolors", key);
    uint32_t colour = 0;
    // The hex text is taken as a finished colour word, without the byte swap of ColourFromRrggbb:
    // "FF0000FF" is opaque red.
    if (lua_type(L, -1) == LUA_TSTRING) colour = uint32_t(std::strtoul(lua_tostring(L, -1), nullptr, 16));
    else if (lua_type(L, -1) == LUA_TNUMBER) {
        const double v = lua_tonumber(L, -1);
        // The range is tested first because converting a double outside it is undefined; NaN fails
        // the test and gives 0 too.
        colour = v >= 0.0 && v < 4294967296.0 ? uint32_t(v) : 0;
    }
    lua_pop(L, 1);
    return colour;
}

bool FontColorCodeExists(int character) {
    lua_State* L = g_pScriptState;
    if (L == nullptr || character <= 0) return false;
    char key[8] = {};
    char* cursor = key;
    Utf8Encode(cursor, character);
    const bool table = PushTableField(L, "fontcolors", key);
    // "-" counts as a code whenever the table exists, even without an entry; FontColorFromCode
    // then returns 0 for it.
    const bool exists = table && (character == '-' || !lua_isnil(L, -1));
    lua_pop(L, 1);
    return exists;
}
