/*
 * Turns a font file into glyph measurements and glyph textures, with one CFontFace for each loaded
 * font. PrepareGlyph measures a glyph without touching a texture, while AddGlyphToSheet rasterises
 * it, packs it into a sheet and uploads it; both fill the same entry of a table kept for each
 * point size. Create checks the file and has Reset build the empty tables, which the lookups
 * depend on. Sheets are filled one after another, and the packer knows just the current one. The
 * list of live faces lets ResetFontTextures drop and rebuild their sheets together.
 */
#include "media/text/font_face.h"

#include <SDL_log.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "media/text/font_file_check.h"
#include "media/text/font_host.h"
#include "media/video/render.h"

// The rasteriser and the packer are built here and kept private to this file. Every font reaches
// the rasteriser only after CheckFontFile has walked what it reads; its assertions are for formats
// that check refuses.
#define STB_RECT_PACK_IMPLEMENTATION
#define STBRP_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_rect_pack.h>
#pragma GCC diagnostic pop
// After the packer, which the rasteriser then uses instead of its own.
#define STBTT_assert(x) ((void)0)
#include "media/text/stb_truetype_static.h"

// Holds plain pointers without owning them: Create adds a finished face and Release takes it out.
std::vector<CFontFace*> g_fontFaces;

namespace {

// In font units: ComputeMetrics applies it before scaling to pixels.
constexpr int kMaxLineGap = 300;

// Next multiple of four: 5 becomes 8, and 8 stays 8.
int RoundUp4(int v) { return (v + 3) & ~3; }

// Space and tab have an advance but no bitmap, so they take no room on a sheet.
bool IsBlank(int codePoint) { return codePoint == 32 || codePoint == 9; }

// The pixel height the face is scaled to at a point size; sizes past the metrics are measured as
// the nearest size they have, as the lines they stand in are.
int PixelHeight(int size) { return 4 * CFontFace::ClampSize(size) / 3; }

// Two fifths of the point size in whole pixels, in place of the font's own advance: size 12 gives
// 4, sizes 1 and 2 give 0.
int BlankAdvance(int size) { return 2 * CFontFace::ClampSize(size) / 5; }

}  // namespace

// The rasteriser's info keeps a pointer into the font file's bytes and does not copy them, so
// those bytes must outlive the face.
struct CFontFace::SRasterizer {
    stbtt_fontinfo info{};
    // Left glyphs with a non-zero pair in the kerning table.
    std::vector<uint8_t> hasKerning;
};

// The context links into the node array and into itself, so this object must stay where it was
// initialised; it lives on the heap and is replaced whole.
struct CFontFace::SPacker {
    stbrp_context context{};
    stbrp_node nodes[kPackerNodes];
};

// Takes over bitmap and frees it, so it must come from malloc or calloc; null gives a blank block.
// Rows are cut to the smaller of both sizes and the rest stays zero. The result has at least one
// byte even for an empty size.
std::unique_ptr<uint8_t[]> CopyBitmapRows(uint8_t* bitmap, int rowLength, int rows, int pitch, int height) {
    const size_t size = size_t(std::max(pitch, 0)) * size_t(std::max(height, 0));
    std::unique_ptr<uint8_t[]> out(new uint8_t[size > 0 ? size : 1]());
    if (bitmap != nullptr) {
        const int n = std::min(rowLength, pitch);
        for (int r = 0; r < std::min(rows, height) && n > 0; ++r)
            std::memcpy(out.get() + size_t(r) * size_t(pitch), bitmap + size_t(r) * size_t(rowLength), size_t(n));
    }
    std::free(bitmap);
    return out;
}

CFontFace::CFontFace() = default;
CFontFace::~CFontFace() = default;

// Returns null when the data is refused. The order matters: the checked layout guides the
// rasteriser, and the glyph count, em size and name must be set before Reset uses them.
CFontFace* CFontFace::Create(const char* name, const uint8_t* data, int size) {
    const char* label = name != nullptr ? name : "";
    SFontFileLayout layout;
    std::string error;
    if (data == nullptr || size <= 0 ||
        !CheckFontFile(std::span<const uint8_t>(data, size_t(size)), label, layout, error)) {
        SDL_Log("Font: %s cannot be read: %s", label, error.c_str());
        return nullptr;
    }
    // The destructor is private: a face ends through Release.
    struct SDeleter {
        void operator()(CFontFace* f) const { f->Release(); }
    };
    // An early return therefore runs Release on a half-built face, which works because there are
    // no textures yet and the face is not in the list.
    std::unique_ptr<CFontFace, SDeleter> face(new CFontFace());
    std::snprintf(face->m_szName, sizeof face->m_szName, "%.*s", kNameLength, label);
    face->m_pFontData = data;
    face->m_pRasterizer = std::make_unique<SRasterizer>();
    stbtt_fontinfo& info = face->m_pRasterizer->info;
    if (!stbtt_InitFont(&info, data, int(layout.m_nFontStart))) {
        SDL_Log("Font: %s cannot be read: the rasteriser refuses it", label);
        return nullptr;
    }
    // Damaged optional tables are left unread.
    if (!layout.m_bKernUsable) info.kern = 0;
    // A zero offset is the rasteriser's own mark for an absent table.
    if (!layout.m_bPairPositioningUsable) info.gpos = 0;
    face->m_nGlyphCount = layout.m_nGlyphCount;
    const float perEm = stbtt_ScaleForMappingEmToPixels(&info, 1.0f);
    // Recovers the em size from the scale: 2048 units give a scale of 1/2048, which is turned back
    // and rounded to 2048.
    face->m_nUnitsPerEm = perEm > 0.0f ? int(std::lround(1.0f / perEm)) : 1000;

    // Flags the glyphs that start a kerning pair, so that GetKerning builds its long rows just for
    // these. Glyph numbers outside the font are skipped because they index this array.
    face->m_pRasterizer->hasKerning.assign(size_t(face->m_nGlyphCount), 0);
    const int pairs = stbtt_GetKerningTableLength(&info);
    if (pairs > 0) {
        std::vector<stbtt_kerningentry> table(static_cast<size_t>(pairs));
        const int n = stbtt_GetKerningTable(&info, table.data(), pairs);
        for (int i = 0; i < n; ++i)
            if (table[size_t(i)].advance != 0 && table[size_t(i)].glyph1 >= 0 && table[size_t(i)].glyph1 < face->m_nGlyphCount)
                face->m_pRasterizer->hasKerning[size_t(table[size_t(i)].glyph1)] = 1;
    }

    face->Reset();
    // Must follow Reset, which creates the hash that GlyphIndex searches.
    face->m_nSpaceGlyph = face->GlyphIndex(32);
    CFontFace* raw = face.release();
    if (std::find(g_fontFaces.begin(), g_fontFaces.end(), raw) == g_fontFaces.end()) g_fontFaces.push_back(raw);
    SDL_Log("Font: loaded font %s", raw->m_szName);
    return raw;
}

// Deletes the object itself, so no pointer to the face may be used afterwards. Leaving the list
// keeps ResetFontTextures from visiting a dead face.
void CFontFace::Release() {
    FreeSheets();
    g_fontFaces.erase(std::remove(g_fontFaces.begin(), g_fontFaces.end(), this), g_fontFaces.end());
    delete this;
}

// Forgets the sheets without deleting their textures. Where textures may exist, FreeSheets has to
// run first or their numbers are lost.
void CFontFace::Reset() {
    for (SFontSheet& s : m_sheets) s = SFontSheet();
    m_nCurrentSheet = 0;
    m_nSizeCount = 0;
    AllocSizeTables(kSizeCapacity);
    std::fill(std::begin(m_nResetValues), std::end(m_nResetValues), 0);
    NewPacker();
    ComputeMetrics();
    // Empty slots are what ends a probe in GlyphIndex, so the hash has to be refilled before the
    // next lookup.
    m_hash.assign(kHashSlots, SHashSlot());
    m_nHashedCount = 0;
    // Cleared first because resize alone would keep the old rows. There is one row for each left
    // glyph, filled when first asked for.
    m_kerning.clear();
    m_kerning.resize(size_t(m_nGlyphCount));
}

// Leaves the face without packer, metrics or size tables, so it cannot measure or draw until Reset
// has run. Glyph entry pointers handed out earlier become invalid here.
void CFontFace::FreeSheets() {
    for (SFontSheet& s : m_sheets) {
        if (s.m_nTexture > 0) FontHostDeleteTexture(s.m_nTexture);
        s = SFontSheet();
    }
    m_pPacker.reset();
    m_kerning.clear();
    m_glyphTables.clear();
    m_sizes.clear();
    m_nSizeCount = 0;
    for (SFontMetrics& m : m_metrics) m = SFontMetrics();
}

void CFontFace::AllocSizeTables(int capacity) {
    m_nSizeCapacity = capacity;
    m_sizes.assign(size_t(capacity), 0);
    // The tables themselves are made when a size is added: a large face at every size would
    // otherwise hold tens of megabytes of glyph entries it never uses.
    m_glyphTables.clear();
    m_glyphTables.resize(size_t(capacity));
}

// Starts a new, empty sheet area. The free space left on the sheet before it is forgotten, so that
// sheet takes no more glyphs.
void CFontFace::NewPacker() {
    m_pPacker = std::make_unique<SPacker>();
    stbrp_init_target(&m_pPacker->context, kSheetSize, kSheetSize, m_pPacker->nodes, kPackerNodes);
}

void CFontFace::ComputeMetrics() {
    const stbtt_fontinfo& info = m_pRasterizer->info;
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
    // Descent is negative, so this is the full height. It is taken before the override below,
    // which thus moves the lines but leaves the glyph scale alone.
    const int headerHeight = ascent - descent;
    // A gap of zero stays zero. Otherwise it grows to cover what the bounding box exceeds the
    // height by: ascent 800, descent -200, box height 1150 and gap 90 give 150.
    if (lineGap != 0) {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetFontBoundingBox(&info, &x0, &y0, &x1, &y1);
        lineGap = std::max(lineGap, (y1 - y0) - (ascent - descent));
    }
    // The book face's own vertical metrics, given for a face of 1,000 units to the em.
    if (std::strcmp(m_szName, "BOOKMANI") == 0) {
        // For an em of 2048 units this gives ascent 1843 and descent -358, both cut towards zero.
        ascent = 900 * m_nUnitsPerEm / 1000;
        descent = -175 * m_nUnitsPerEm / 1000;
    }
    lineGap = std::min(lineGap, kMaxLineGap);
    m_metrics[0] = SFontMetrics();
    for (int s = 1; s < kSizeCapacity; ++s) {
        // Size 12 is 16 pixels high, so a height of 1000 units gives a scale of 0.016 and an
        // ascent of 800 units becomes 12.8 pixels.
        const float k = float(PixelHeight(s)) / float(headerHeight);
        m_metrics[s] = {float(s), float(lineGap) * k, float(ascent) * k, float(descent) * k, k};
    }
}

float CFontFace::LineHeightUnrounded(int size) const {
    const SFontMetrics& m = Metrics(size);
    // Subtracting the negative descent adds the part below the baseline.
    return m.m_fAscent - m.m_fDescent + m.m_fLineGap;
}

int CFontFace::LineHeightPixels(int size) const { return int(std::ceil(LineHeightUnrounded(size))); }

int CFontFace::GetLineHeight(int size) const { return int(WindowToLogicalY(float(LineHeightPixels(size)))); }

// Slots are in the order the sizes were first used, not sorted, hence the linear search; -1 means
// the size has no table yet.
int CFontFace::SizeSlot(int size) const {
    for (int i = 0; i < m_nSizeCount; ++i)
        if (m_sizes[size_t(i)] == size) return i;
    return -1;
}

bool CFontFace::AddPointSize(int size) {
    if (m_nSizeCount >= m_nSizeCapacity) {
        SDL_Log("Font: Could not add another point size (%d) to font %s, as we have reached the maximum number of "
                "supported point sizes (%d)",
                size, m_szName, m_nSizeCapacity);
        return false;
    }
    // A slot stays taken until the tables are rebuilt. Its table holds one entry for each glyph,
    // and at least one, so that entry 0 exists.
    const int slot = m_nSizeCount++;
    m_sizes[size_t(slot)] = size;
    m_glyphTables[size_t(slot)].reset(new SGlyphEntry[size_t(std::max(m_nGlyphCount, 1))]());
    SDL_Log("Font: Added point size (%d) for font %s", size, m_szName);
    return true;
}

// Null when there is no room for another size, which callers must check. The pointer survives the
// adding of other sizes, because each table is its own allocation, but not FreeSheets or Reset.
SGlyphEntry* CFontFace::GetSizeEntry(int size) {
    int slot = SizeSlot(size);
    if (slot < 0) {
        if (!AddPointSize(size)) return nullptr;
        slot = m_nSizeCount - 1;
    }
    return m_glyphTables[size_t(slot)].get();
}

int CFontFace::LookUpGlyph(int codePoint) const {
    if (codePoint < 0) return 0;
    const int glyph = stbtt_FindGlyphIndex(&m_pRasterizer->info, codePoint);
    // An index beyond the checked glyph count becomes 0, the missing glyph, so the result can
    // index the size tables.
    return glyph > 0 && glyph < m_nGlyphCount ? glyph : 0;
}

int CFontFace::GlyphIndex(int codePoint) {
    // -1 marks the empty slots; nothing that is not a code point is cached.
    if (codePoint < 0) return 0;
    // A full table has no empty slot to end the probe, so a new code point would loop for ever.
    // From then on lookups bypass the cache.
    if (m_nHashedCount > kHashSlots - 1) {
        SDL_Log("Font: ERROR: number of glyphs has exceeded hash table size!");
        return LookUpGlyph(codePoint);
    }
    // Linear probing: code points that differ by kHashSlots start at the same slot, and the later
    // one moves on to the next free slot, wrapping at the end.
    uint32_t slot = uint32_t(codePoint) % uint32_t(kHashSlots);
    for (;;) {
        SHashSlot& s = m_hash[slot];
        if (s.codePoint == codePoint) return s.glyph;
        if (s.codePoint == -1 && s.glyph == -1) {
            s.codePoint = codePoint;
            // A code point the font lacks is stored as 0 too, so it is not looked up again.
            s.glyph = LookUpGlyph(codePoint);
            ++m_nHashedCount;
            return s.glyph;
        }
        slot = (slot + 1) % uint32_t(kHashSlots);
    }
}

int CFontFace::MissingBoxHeight(int size) const { return int(std::floor(Metrics(size).m_fAscent)); }

// Needs no device, so text can be laid out before any sheet exists.
void CFontFace::PrepareGlyph(int codePoint, int size, SGlyphEntry* table) {
    if (table == nullptr) return;
    const int glyph = GlyphIndex(codePoint);
    SGlyphEntry& e = Entry(table, glyph);
    // The first call fills the entry and later calls leave it alone, so measurements already
    // refined by AddGlyphToSheet are not overwritten. Code points without a glyph share entry 0.
    if (e.m_nGlyph != -1) return;
    e.m_nGlyph = glyph;
    // Provisional: AddGlyphToSheet stores the sheet the glyph really lands on.
    e.m_nSheet = m_nCurrentSheet;
    e.m_bHasBitmap = 0;
    if (IsBlank(codePoint)) {
        e.m_nAdvance = BlankAdvance(size);
        return;
    }
    // The missing glyph is drawn as a box: it is measured as that box, so that a text keeps its
    // place once its glyphs are rasterised.
    if (glyph == 0) {
        // An ascent of 12.8 gives a box 6 wide and 12 high, standing on the baseline, with an
        // advance of 6. AddGlyphToSheet draws the box with the same numbers.
        const int d = MissingBoxHeight(size);
        e.m_nWidth = uint16_t(std::max(d / 2, 0));
        e.m_nHeight = uint16_t(std::max(d, 0));
        e.m_nOffsetX = 1;
        e.m_nOffsetY = -d;
        e.m_fLeftBearing = 0.0f;
        e.m_nAdvance = d / 2;
        return;
    }
    const stbtt_fontinfo& info = m_pRasterizer->info;
    // Equals the scale in the metrics, which also divides the pixel height by the file's ascent
    // minus descent.
    const float k = stbtt_ScaleForPixelHeight(&info, float(PixelHeight(size)));
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0, advance = 0, bearing = 0;
    stbtt_GetGlyphBitmapBox(&info, glyph, k, k, &x0, &y0, &x1, &y1);
    stbtt_GetGlyphHMetrics(&info, glyph, &advance, &bearing);
    // Held to the 16-bit field, since a negative or oversized box would wrap. AddGlyphToSheet
    // later puts the bitmap's own size here.
    e.m_nWidth = uint16_t(std::clamp(x1 - x0 + 1, 0, 0xFFFF));
    e.m_nHeight = uint16_t(std::clamp(y1 - y0 + 1, 0, 0xFFFF));
    e.m_nOffsetX = x0;
    e.m_nOffsetY = y0;
    e.m_fLeftBearing = float(bearing) * k;
    e.m_nAdvance = int(std::lround(float(advance) * k));
}

// Settles a glyph that cannot be put on a sheet: it keeps its advance, so the text around it does
// not shift, and the rasterised flag stops further attempts until the tables are rebuilt. Glyph 0
// keeps the box measurements it has.
void CFontFace::MarkWithoutBitmap(SGlyphEntry& e, int glyph, int size) {
    if (glyph != 0) {
        const stbtt_fontinfo& info = m_pRasterizer->info;
        const float k = Metrics(size).m_fScale;
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&info, glyph, &advance, &bearing);
        e.m_fLeftBearing = float(bearing) * k;
        e.m_nAdvance = int(std::lround(float(advance) * k));
    }
    e.m_nGlyph = glyph;
    e.m_bHasBitmap = 0;
    e.m_bRasterized = 1;
}

void CFontFace::AddGlyphToSheet(int codePoint, int size) {
    SGlyphEntry* table = GetSizeEntry(size);
    if (table == nullptr) return;
    const int glyph = GlyphIndex(codePoint);
    SGlyphEntry& e = Entry(table, glyph);
    // An entry that was only measured passes on and is rasterised now; a finished one returns at
    // once, which makes repeated calls cheap.
    if (e.m_nGlyph != -1 && e.m_bRasterized) return;
    if (IsBlank(codePoint)) {
        e.m_nGlyph = glyph;
        e.m_bHasBitmap = 0;
        e.m_nAdvance = BlankAdvance(size);
        e.m_bRasterized = 1;
        return;
    }

    // Without a device there is no sheet to draw from: nothing is packed, and the glyph is tried
    // again with the next draw.
    if (!EnsureSheetTexture(m_nCurrentSheet)) return;

    const stbtt_fontinfo& info = m_pRasterizer->info;
    const float k = Metrics(size).m_fScale;
    int width = 0, height = 0, offsetX = 0, offsetY = 0, advance = 0;
    float bearing = 0.0f;
    uint8_t* bitmap = nullptr;
    if (glyph != 0) {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBitmapBox(&info, glyph, k, k, &x0, &y0, &x1, &y1);
        // A box larger than a sheet cannot be packed; it is not rasterised either.
        if (int64_t(x1) - x0 >= kSheetSize || int64_t(y1) - y0 >= kSheetSize) {
            MarkWithoutBitmap(e, glyph, size);
            return;
        }
        // The bitmap is a separate allocation, which CopyBitmapRows frees further down.
        bitmap = stbtt_GetGlyphBitmap(&info, k, k, glyph, &width, &height, &offsetX, &offsetY);
        int advanceUnits = 0, bearingUnits = 0;
        stbtt_GetGlyphHMetrics(&info, glyph, &advanceUnits, &bearingUnits);
        bearing = float(bearingUnits) * k;
        advance = int(std::lround(float(advanceUnits) * k));
    } else {
        const int d = std::max(MissingBoxHeight(size), 0);
        width = d / 2;
        height = d;
        offsetX = 1;
        offsetY = -d;
        advance = d / 2;
        if (width > 0 && height > 0) {
            // The box is a one pixel frame: the first loop sets the top and bottom rows, the
            // second the left and right columns. If the allocation fails, a blank block is
            // uploaded instead.
            bitmap = static_cast<uint8_t*>(std::calloc(size_t(width) * size_t(height), 1));
            if (bitmap != nullptr) {
                for (int x = 0; x < width; ++x) bitmap[x] = bitmap[size_t(height - 1) * size_t(width) + size_t(x)] = 255;
                for (int y = 0; y < height; ++y) bitmap[size_t(y) * size_t(width)] = bitmap[size_t(y) * size_t(width) + size_t(width - 1)] = 255;
            }
        }
    }

    // Adding one before rounding leaves at least one blank column and row between neighbours on
    // the sheet. A 5 by 7 glyph takes 8 by 8, and an empty outline still takes a blank 4 by 4.
    const int pitch = RoundUp4(width + 1), rows = RoundUp4(height + 1);
    std::unique_ptr<uint8_t[]> padded = CopyBitmapRows(bitmap, width, height, pitch, rows);
    e.m_nWidth = uint16_t(pitch);
    e.m_nHeight = uint16_t(rows);
    stbrp_rect rect{};
    rect.id = glyph;
    rect.w = pitch;
    rect.h = rows;
    stbrp_pack_rects(&m_pPacker->context, &rect, 1);
    if (!rect.was_packed) {
        // The full packer stays at the limit, so that nothing is packed over the last sheet's glyphs.
        if (m_nCurrentSheet + 1 >= kMaxSheets) {
            SDL_Log("Font Error: Reached the limit of font sheets (%d) for font %s", kMaxSheets, m_szName);
            MarkWithoutBitmap(e, glyph, size);
            return;
        }
        // The glyph did not fit, so the next sheet begins with an empty packer. Packer and sheet
        // number change together, as positions from one packer are valid on its own sheet alone.
        NewPacker();
        ++m_nCurrentSheet;
        SDL_Log("Font: Added sheet#%d for font %s", m_nCurrentSheet + 1, m_szName);
        rect.was_packed = 0;
        stbrp_pack_rects(&m_pPacker->context, &rect, 1);
        // If even the empty sheet fails, or its texture cannot be made, the glyph is settled
        // without a bitmap.
        if (!rect.was_packed || !EnsureSheetTexture(m_nCurrentSheet)) {
            MarkWithoutBitmap(e, glyph, size);
            return;
        }
    }

    // The push and pop keep the texture binding from leaking into the caller's rendering.
    FontHostPushState();
    FontHostBindTexture(m_sheets[m_nCurrentSheet].m_nTexture);
    FontHostUpdateTexture(rect.x, rect.y, pitch, rows, padded.get());
    FontHostPopState();

    e.m_nRectId = rect.id;
    e.m_nSheetX = uint16_t(rect.x);
    e.m_nSheetY = uint16_t(rect.y);
    e.m_bPacked = 1;
    e.m_nOffsetX = offsetX;
    e.m_nOffsetY = offsetY;
    e.m_bHasBitmap = 1;
    e.m_nGlyph = glyph;
    e.m_nSheet = m_nCurrentSheet;
    e.m_fLeftBearing = bearing;
    e.m_nAdvance = advance;
    // Replaces the padded size stored before packing, so the entry describes the visible bitmap
    // and not its margin.
    e.m_nWidth = uint16_t(width);
    e.m_nHeight = uint16_t(height);
    e.m_bRasterized = 1;
}

// Creates a sheet's texture at its first use. On failure the record stays empty, so the next call
// tries again.
bool CFontFace::EnsureSheetTexture(int index) {
    SFontSheet& sheet = m_sheets[index];
    if (sheet.m_nTexture > 0) return true;
    FontHostPushState();
    const int texture = FontHostCreateTexture(kSheetSize, kSheetSize, true);
    FontHostPopState();
    if (texture <= 0) return false;
    sheet = {texture, kSheetSize, kSheetSize};
    return true;
}

// Returns font units, which the caller has to scale. A row count of -1 means not read yet, 0 means
// no pairs for this left glyph, and otherwise the row holds a value for each right glyph.
int CFontFace::GetKerning(int leftGlyph, int rightGlyph) {
    if (leftGlyph < 0 || leftGlyph >= m_nGlyphCount || rightGlyph < 0 || rightGlyph >= m_nGlyphCount) return 0;
    SKerningRow& row = m_kerning[size_t(leftGlyph)];
    if (row.count == -1) {
        if (m_pRasterizer->hasKerning[size_t(leftGlyph)]) {
            row.values.reset(new int32_t[size_t(m_nGlyphCount)]);
            for (int g = 0; g < m_nGlyphCount; ++g)
                row.values[size_t(g)] = stbtt_GetGlyphKernAdvance(&m_pRasterizer->info, leftGlyph, g);
            row.count = m_nGlyphCount;
        } else {
            row.count = 0;
        }
    }
    return row.count > 0 ? row.values[size_t(rightGlyph)] : 0;
}

// Does nothing until the device is ready. The faces keep their addresses, so pointers to them stay
// good, while their glyphs are measured and rasterised afresh on the next use.
void ResetFontTextures() {
    if (!FontHostDeviceReady()) return;
    for (CFontFace* face : g_fontFaces) {
        face->FreeSheets();
        face->Reset();
    }
}
