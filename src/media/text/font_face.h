#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// A glyph at one point size: its rectangle on the sheets, its measurements and where it is drawn
// from. Width and height are the padded size while the glyph is being packed and the bitmap's own
// size afterwards.
struct SGlyphEntry {
    int32_t m_nRectId = 0;
    uint16_t m_nWidth = 0;
    uint16_t m_nHeight = 0;
    uint16_t m_nSheetX = 0;
    uint16_t m_nSheetY = 0;
    int32_t m_bPacked = 0;
    int32_t m_nGlyph = -1;    // -1: not prepared
    int32_t m_nOffsetX = 0;
    int32_t m_nOffsetY = 0;   // from the baseline, negative upwards
    float m_fLeftBearing = 0.0f;
    int32_t m_nAdvance = 0;
    int32_t m_nSheet = 0;
    uint8_t m_bHasBitmap = 0;
    uint8_t m_bRasterized = 0;
};

// The vertical metrics of one point size, in pixels; scale is font units to pixels.
struct SFontMetrics {
    float m_fSize = 0.0f;
    float m_fLineGap = 0.0f;
    float m_fAscent = 0.0f;
    float m_fDescent = 0.0f;
    float m_fScale = 0.0f;
};

struct SFontSheet {
    int32_t m_nTexture = -1;  // -1: not created
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
};

// A loaded TrueType face: glyphs rasterised on demand at every point size in use and packed into
// 1,024 x 1,024 one-channel sheets (16 at most), a hash from code points to glyph indices and the
// kerning rows of the glyphs that have kerning. Made by the font resource's parsing, which keeps
// the bytes; Release ends it.
class CFontFace {
public:
    static constexpr int kNameLength = 64;
    static constexpr int kSheetSize = 1024;
    static constexpr int kMaxSheets = 16;
    static constexpr int kPackerNodes = 1024;
    static constexpr int kSizeCapacity = 80;
    static constexpr int kMaxSize = kSizeCapacity - 1;
    static constexpr int kHashSlots = 32749;

    // The face of the font in data (the first of a collection), or null (logged) when the bytes
    // are not a font that can be read safely. The bytes must outlive the face.
    static CFontFace* Create(const char* name, const uint8_t* data, int size);
    // Frees the sheets, leaves the face list and deletes the face.
    void Release();

    // Empty sheets, sizes, hash and kerning cache, and the metrics anew.
    void Reset();
    void FreeSheets();
    void AllocSizeTables(int capacity);
    bool AddPointSize(int size);
    // The glyph table of the size, added when new; null when no further size can be added.
    SGlyphEntry* GetSizeEntry(int size);
    // Through the hash; a code point the font lacks, and anything not a code point, gives 0.
    int GlyphIndex(int codePoint);
    // Measures the glyph of the code point without rasterising it.
    void PrepareGlyph(int codePoint, int size, SGlyphEntry* table);
    void AddGlyphToSheet(int codePoint, int size);
    // In font units.
    int GetKerning(int leftGlyph, int rightGlyph);

    // The metrics and line heights of a size; sizes outside 1..79 are taken as the nearest one.
    const SFontMetrics& Metrics(int size) const { return m_metrics[ClampSize(size)]; }
    float LineHeightUnrounded(int size) const;
    int LineHeightPixels(int size) const;
    // In logical units.
    int GetLineHeight(int size) const;
    static int ClampSize(int size) { return size < 1 ? 1 : (size > kMaxSize ? kMaxSize : size); }

    // A glyph's entry of a table; glyph indices outside the face give the missing glyph's.
    SGlyphEntry& Entry(SGlyphEntry* table, int glyph) const {
        return table[glyph >= 0 && glyph < m_nGlyphCount ? glyph : 0];
    }
    const SFontSheet& Sheet(int index) const { return m_sheets[index >= 0 && index < kMaxSheets ? index : 0]; }
    const char* GetName() const { return m_szName; }
    int GetGlyphCount() const { return m_nGlyphCount; }
    int GetSizeCount() const { return m_nSizeCount; }
    int GetCurrentSheet() const { return m_nCurrentSheet; }
    int GetHashedCount() const { return m_nHashedCount; }

    // ---- members, in order ----
    char m_szName[kNameLength + 1] = {};
    int32_t m_nSpaceGlyph = 0;

private:
    struct SRasterizer;
    struct SPacker;
    struct SHashSlot {
        int32_t codePoint = -1;
        int32_t glyph = -1;
    };
    struct SKerningRow {
        int32_t count = -1;  // -1 not computed, 0 no kerning for this left glyph
        std::unique_ptr<int32_t[]> values;
    };

    CFontFace();
    ~CFontFace();
    CFontFace(const CFontFace&) = delete;
    CFontFace& operator=(const CFontFace&) = delete;

    void ComputeMetrics();
    void NewPacker();
    int LookUpGlyph(int codePoint) const;
    // The hollow box that stands for a glyph the font lacks: d high, d / 2 wide.
    int MissingBoxHeight(int size) const;
    void MarkWithoutBitmap(SGlyphEntry& entry, int glyph, int size);
    int SizeSlot(int size) const;
    // Creates the sheet's texture when it has none; false when none can be made.
    bool EnsureSheetTexture(int index);

    std::unique_ptr<SRasterizer> m_pRasterizer;
    SFontSheet m_sheets[kMaxSheets];
    std::unique_ptr<SPacker> m_pPacker;
    int32_t m_nCurrentSheet = 0;
    int32_t m_nSizeCount = 0;
    int32_t m_nSizeCapacity = 0;
    // One table of glyph-count entries per size, made when the size is added.
    std::vector<std::unique_ptr<SGlyphEntry[]>> m_glyphTables;
    std::vector<int32_t> m_sizes;
    SFontMetrics m_metrics[kSizeCapacity];
    const uint8_t* m_pFontData = nullptr;
    int32_t m_nResetValues[3] = {};
    int32_t m_nHashedCount = 0;
    std::vector<SHashSlot> m_hash;
    std::vector<SKerningRow> m_kerning;

    int32_t m_nGlyphCount = 0;
    int32_t m_nUnitsPerEm = 1000;
};

// Every loaded face, in load order.
extern std::vector<CFontFace*> g_fontFaces;

// Drops and rebuilds the glyph caches of every face once the device has lost its textures.
void ResetFontTextures();

// The bitmap copied to the start of each row of a zeroed pitch x height buffer; the source is freed.
std::unique_ptr<uint8_t[]> CopyBitmapRows(uint8_t* bitmap, int rowLength, int rows, int pitch, int height);
