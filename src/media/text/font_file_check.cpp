/*
 * Checks a TrueType font's tables and glyph outlines before the rasteriser reads them, and refuses
 * the font when an offset, count or nesting leads outside its tables or its limits. CheckFontFile
 * runs one CFontChecker, which finds the font's start, reads the directory, checks the required
 * tables, then the character map and the glyphs, and only then fills in the layout. Those steps
 * share one reader, whose error text becomes the caller's. CTableView confines reads to one table,
 * and a sub-reader confines a glyph to its own bytes. Damage in the kerning tables only clears
 * their usable flags.
 */
#include "media/text/font_file_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/types/byte_reader.h"

namespace {

// Deeper nesting means a damaged font (real ones nest two or three levels); the rasteriser
// recurses once per level.
constexpr int kMaxComponentDepth = 16;
// The rasteriser copies every component's outline into one array; far above any real glyph.
constexpr int64_t kMaxGlyphVertices = int64_t(1) << 20;

// Offsets count from the start of the whole data, also for a font inside a collection.
struct STable {
    uint32_t offset = 0;  // 0: absent, as the rasteriser reads it
    uint32_t length = 0;
};

// The flag makes the first point set the box; otherwise the origin would be part of every box.
// Points (100, 200) and (300, 50) give 100..300 by 50..200.
struct SBounds {
    bool any = false;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    void Add(float x, float y) {
        if (!any) {
            minX = maxX = x;
            minY = maxY = y;
            any = true;
            return;
        }
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
};

// Result of one glyph's check, kept so that a glyph used as a component many times is parsed once.
// State 1 marks glyphs on the current recursion path, which is how a cycle is noticed.
struct SGlyphState {
    uint8_t state = 0;  // 0 unseen, 1 being checked, 2 checked
    SBounds bounds;     // of the outline's vertices in the rasteriser's coordinates
    int64_t vertices = 0;
    int levels = 0;  // of components below this glyph, however the glyph was reached
};

// Both numbers are always passed; a format with fewer placeholders ignores the rest. Text beyond
// 159 characters is cut.
std::string Format(const char* format, int a = 0, int b = 0) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// 'OTTO' passes here although its outlines are usually not TrueType; Run refuses such a font
// later, when it finds no glyf table.
bool IsFontTag(const uint8_t* t) {
    static const uint8_t kTags[5][4] = {{'1', 0, 0, 0}, {'t', 'y', 'p', '1'}, {'O', 'T', 'T', 'O'}, {0, 1, 0, 0},
                                        {'t', 'r', 'u', 'e'}};
    for (const auto& tag : kTags)
        if (std::memcmp(t, tag, 4) == 0) return true;
    return false;
}

// Reads of one table at offsets from its start. A read outside the table fails the reader, at the
// absolute offset, naming the table.
class CTableView {
public:
    // Views keep a reference to the reader, so several can share one. Each read seeks first and
    // therefore does not depend on where another view left the position.
    CTableView(CByteReader& reader, STable table, const char* what) : m_r(reader), m_t(table), m_what(what) {}

    // The size is compared with what is left after the offset, so a huge offset or size cannot
    // wrap the sum: in a table of 100 bytes, 4 bytes at 98 fail because only 2 are left. After any
    // failure of the reader this stays false.
    bool Has(uint64_t at, uint64_t size) {
        if (m_r.Failed()) return false;
        if (at <= m_t.length && size <= m_t.length - at) return true;
        m_r.Seek(std::min<uint64_t>(uint64_t(m_t.offset) + std::min<uint64_t>(at, m_t.length), m_r.Size()));
        return m_r.Fail(std::string("a read outside the ") + m_what + " table");
    }
    bool U8(uint64_t at, uint8_t& v) { return Has(at, 1) && m_r.Seek(size_t(m_t.offset + at)) && m_r.U8(v); }
    bool U16(uint64_t at, uint16_t& v) { return Has(at, 2) && m_r.Seek(size_t(m_t.offset + at)) && m_r.U16Big(v); }
    bool I16(uint64_t at, int16_t& v) { return Has(at, 2) && m_r.Seek(size_t(m_t.offset + at)) && m_r.I16Big(v); }
    bool U32(uint64_t at, uint32_t& v) { return Has(at, 4) && m_r.Seek(size_t(m_t.offset + at)) && m_r.U32Big(v); }
    uint32_t Length() const { return m_t.length; }
    // Takes an offset within the table, unlike CFontChecker::FailAt, which takes one within the
    // data.
    bool Fail(uint64_t at, const std::string& message) {
        m_r.Seek(std::min<uint64_t>(uint64_t(m_t.offset) + at, m_r.Size()));
        return m_r.Fail(message);
    }

private:
    CByteReader& m_r;
    STable m_t;
    const char* m_what;
};

// One object serves one Run: the directory entries are appended and nothing clears them.
class CFontChecker {
public:
    CFontChecker(std::span<const uint8_t> data, std::string_view name) : m_r(data, name), m_name(name) {}

    bool Run(SFontFileLayout& out);
    const std::string& Error() const { return m_r.Error(); }

private:
    bool FindFontStart();
    bool ReadDirectory();
    // The first directory entry of the tag, as the rasteriser finds it.
    STable Find(const char* tag) const;
    bool Required(const char* tag, STable& out);
    bool CheckCharacterMap(const STable& cmap);
    bool CheckMapping(CTableView& t, uint32_t base);
    bool CheckGlyphs(const STable& loca, const STable& glyf, int locFormat);
    bool CheckGlyph(int glyph, int depth);
    bool CheckSimpleGlyph(int glyph, CByteReader& g, int contours, SGlyphState& out);
    bool CheckCompositeGlyph(int glyph, CByteReader& g, int depth, SGlyphState& out);
    bool FailAt(size_t at, const std::string& message) {
        m_r.Seek(std::min(at, m_r.Size()));
        return m_r.Fail(message);
    }

    CByteReader m_r;
    std::string m_name;
    // Where the font's header and table directory begin; 0 unless the data is a collection.
    uint32_t m_nStart = 0;
    struct SEntry {
        uint8_t tag[4];
        STable table;
    };
    std::vector<SEntry> m_directory;
    int m_nGlyphs = 0;
    uint32_t m_nGlyfOffset = 0;
    // The extra offset gives the last glyph an end. Glyph g covers the bytes from entry g up to
    // entry g + 1, and equal entries mean an empty glyph.
    std::vector<uint32_t> m_glyphStarts;  // numGlyphs + 1 offsets into glyf
    std::vector<SGlyphState> m_glyphs;
    // Scratch space of CheckSimpleGlyph, kept between glyphs to save allocations. Simple glyphs do
    // not recurse, so no two uses overlap.
    std::vector<uint8_t> m_flags;
};

bool CFontChecker::FindFontStart() {
    uint8_t tag[4];
    if (!m_r.Seek(0) || !m_r.Bytes(tag, 4)) return false;
    if (IsFontTag(tag)) {
        m_nStart = 0;
        return true;
    }
    // A collection starts with the tag, a version and the font count, followed by one offset per
    // font; the word read after the count is therefore the first font's start.
    if (std::memcmp(tag, "ttcf", 4) == 0) {
        uint32_t version = 0, count = 0;
        if (!m_r.U32Big(version) || !m_r.U32Big(count)) return false;
        // The signed comparison also refuses counts with the top bit set.
        if ((version == 0x10000 || version == 0x20000) && int32_t(count) >= 1) return m_r.U32Big(m_nStart);
        return FailAt(4, "a font collection without fonts");
    }
    return FailAt(0, "not a TrueType font");
}

bool CFontChecker::ReadDirectory() {
    uint16_t count = 0;
    if (!m_r.Seek(m_nStart) || !m_r.Skip(4) || !m_r.U16Big(count)) return false;
    // The directory is 16 bytes per entry after a 12-byte header, so 10 tables need 160 bytes
    // there. Checking this first bounds the loop below.
    if (!m_r.CheckTable(size_t(m_nStart) + 12, count, 16, "the table directory")) return false;
    // The reader stands at byte 6 after the count; the three search fields up to byte 12 are not
    // used.
    m_r.Seek(size_t(m_nStart) + 12);
    for (int i = 0; i < count; ++i) {
        SEntry e{};
        // The four bytes skipped after the tag are the table's checksum, which is not verified.
        if (!m_r.Bytes(e.tag, 4) || !m_r.Skip(4) || !m_r.U32Big(e.table.offset) || !m_r.U32Big(e.table.length))
            return false;
        m_directory.push_back(e);
    }
    return true;
}

STable CFontChecker::Find(const char* tag) const {
    for (const SEntry& e : m_directory)
        if (std::memcmp(e.tag, tag, 4) == 0) return e.table;
    return STable();
}

bool CFontChecker::Required(const char* tag, STable& out) {
    out = Find(tag);
    if (out.offset == 0) return FailAt(m_nStart, std::string("no ") + tag + " table");
    // Added in 64 bits: offset 0xFFFFFFF0 with length 0x20 would wrap to 0x10 in 32 bits and seem
    // to fit. The table views rely on this test, as they compare reads with the table's length
    // only.
    if (uint64_t(out.offset) + out.length > m_r.Size()) return FailAt(out.offset, std::string("the ") + tag + " table lies outside the font");
    return true;
}

bool CFontChecker::Run(SFontFileLayout& out) {
    if (!FindFontStart() || !ReadDirectory()) return false;
    STable cmap, head, hhea, hmtx, maxp, loca, glyf;
    // Asked first so that a font with other outlines gets this message instead of one about a
    // missing loca table.
    if (Find("glyf").offset == 0) return FailAt(m_nStart, "no TrueType outlines (glyf); other outlines are not read");
    if (!Required("cmap", cmap) || !Required("head", head) || !Required("hhea", hhea) || !Required("hmtx", hmtx) ||
        !Required("maxp", maxp) || !Required("loca", loca) || !Required("glyf", glyf))
        return false;

    uint16_t locFormat = 0, longMetrics = 0, glyphs = 0;
    int16_t ascender = 0, descender = 0;
    CTableView h(m_r, head, "head"), hh(m_r, hhea, "hhea"), mx(m_r, maxp, "maxp"), hm(m_r, hmtx, "hmtx");
    // The format decides how loca stores its offsets: 0 for halved 16-bit values, 1 for 32-bit
    // ones.
    if (!h.Has(0, 54) || !h.U16(50, locFormat)) return false;
    if (locFormat > 1) return h.Fail(50, Format("glyph location format %d is not known", locFormat));
    if (!hh.Has(0, 36) || !hh.I16(4, ascender) || !hh.I16(6, descender) || !hh.U16(34, longMetrics)) return false;
    // The difference is the font's height in font units, 800 and -200 giving 1000; at zero or
    // below there is no height to scale by.
    if (int(ascender) - int(descender) <= 0) return hh.Fail(4, "an ascender not above the descender");
    // Glyphs past the long metrics take the advance of the last long one, so at least one must
    // exist.
    if (longMetrics == 0) return hh.Fail(34, "no horizontal metrics");
    if (!mx.Has(0, 6) || !mx.U16(4, glyphs)) return false;
    if (glyphs == 0) return mx.Fail(4, "no glyphs");
    m_nGlyphs = glyphs;
    // Long metrics take 4 bytes each, and each remaining glyph has a 2-byte bearing: 300 glyphs
    // with 250 long metrics need 1000 + 100 bytes. With more long metrics than glyphs the second
    // part is zero rather than negative.
    const uint64_t shortMetrics = glyphs > longMetrics ? uint64_t(glyphs - longMetrics) : 0;
    if (!hm.Has(0, 4 * uint64_t(longMetrics) + 2 * shortMetrics)) return false;

    if (!CheckCharacterMap(cmap) || !CheckGlyphs(loca, glyf, locFormat)) return false;

    // Written only after the required checks have passed, so a refused font leaves the defaults
    // that CheckFontFile set.
    out.m_nFontStart = m_nStart;
    out.m_nGlyphCount = m_nGlyphs;
    out.m_bKernUsable = false;
    out.m_bPairPositioningUsable = false;

    // The optional tables are read on a reader of their own: damage there costs only the kerning.
    const STable kern = Find("kern");
    if (kern.offset != 0 && uint64_t(kern.offset) + kern.length <= m_r.Size()) {
        CByteReader r(m_r.Data(), m_name);
        CTableView k(r, kern, "kern");
        uint16_t tables = 0, coverage = 0, pairs = 0;
        bool ok = k.U16(2, tables);
        // Only the first subtable is looked at: coverage at byte 8, pair count at 10 and 6-byte
        // pairs from 18, so 100 pairs must end by byte 618. Any other coverage than 1 is accepted
        // without looking at its pairs.
        if (ok && tables >= 1) ok = k.U16(8, coverage) && (coverage != 1 || (k.U16(10, pairs) && k.Has(18, 6 * uint64_t(pairs))));
        out.m_bKernUsable = ok && k.Has(0, 12);
    }
    const STable gpos = Find("GPOS");
    if (gpos.offset != 0 && uint64_t(gpos.offset) + gpos.length <= m_r.Size()) {
        CByteReader r(m_r.Data(), m_name);
        CTableView g(r, gpos, "GPOS");
        // Each false below follows a failed read. Kinds of data that are not read are skipped or
        // end the walk of their lookup, and do not make the table unusable.
        out.m_bPairPositioningUsable = [&]() {
            uint16_t major = 0, minor = 0, listOffset = 0, lookups = 0;
            if (!g.U16(0, major) || !g.U16(2, minor)) return false;
            if (major != 1 || minor != 0) return true;  // read no further
            if (!g.U16(8, listOffset) || !g.U16(listOffset, lookups)) return false;
            for (uint32_t i = 0; i < lookups; ++i) {
                uint16_t lookupOffset = 0, type = 0, subtables = 0;
                if (!g.U16(uint64_t(listOffset) + 2 + 2 * i, lookupOffset)) return false;
                // Offsets count from the structure that holds them: a lookup's from the list, a
                // subtable's from its lookup, and those of coverage, pair sets and class
                // definitions from the subtable.
                const uint64_t lookup = uint64_t(listOffset) + lookupOffset;
                if (!g.U16(lookup, type) || !g.U16(lookup + 4, subtables)) return false;
                // Type 2 is pair adjustment, the kind that holds kerning.
                if (type != 2) continue;
                for (uint32_t s = 0; s < subtables; ++s) {
                    uint16_t subOffset = 0, format = 0, coverageOffset = 0, coverageFormat = 0, count = 0;
                    if (!g.U16(lookup + 6 + 2 * s, subOffset)) return false;
                    const uint64_t table = lookup + subOffset;
                    if (!g.U16(table, format) || !g.U16(table + 2, coverageOffset)) return false;
                    const uint64_t coverage = table + coverageOffset;
                    if (!g.U16(coverage, coverageFormat)) return false;
                    // The coverage indices the look-up can produce, as runs.
                    std::vector<std::pair<uint32_t, uint32_t>> runs;
                    if (coverageFormat == 1) {
                        if (!g.U16(coverage + 2, count) || !g.Has(coverage + 4, 2 * uint64_t(count))) return false;
                        // A plain glyph list numbers its glyphs in order, so the indices form one
                        // run from 0.
                        if (count > 0) runs.push_back({0, uint32_t(count - 1)});
                    } else if (coverageFormat == 2) {
                        if (!g.U16(coverage + 2, count) || !g.Has(coverage + 4, 6 * uint64_t(count))) return false;
                        for (uint32_t c = 0; c < count; ++c) {
                            uint16_t first = 0, last = 0, startIndex = 0;
                            const uint64_t record = coverage + 4 + 6 * uint64_t(c);
                            if (!g.U16(record, first) || !g.U16(record + 2, last) || !g.U16(record + 4, startIndex))
                                return false;
                            // A range of glyphs 40 to 44 with start index 10 gives the run 10..14.
                            // A reversed range matches no glyph and adds nothing.
                            if (first <= last) runs.push_back({startIndex, uint32_t(startIndex) + (last - first)});
                        }
                    } else {
                        continue;
                    }
                    // No glyph is covered, so the rest of this subtable is not needed and the next
                    // one is tried.
                    if (runs.empty()) continue;
                    uint16_t valueFormat1 = 0, valueFormat2 = 0;
                    if (format != 1 && format != 2) break;  // the look-up stops at such a subtable
                    if (!g.U16(table + 4, valueFormat1) || !g.U16(table + 6, valueFormat2)) return false;
                    // Format 4 is a horizontal advance for the first glyph and 0 is nothing for
                    // the second, so a value is a single 16-bit number; the sizes used below
                    // depend on that. The break leaves this lookup only, and the next lookup is
                    // still checked.
                    if (valueFormat1 != 4 || valueFormat2 != 0) break;
                    if (format == 1) {
                        uint16_t pairSets = 0;
                        if (!g.U16(table + 8, pairSets)) return false;
                        // Sorted so that overlapping runs are walked once: after 0..9, a run 5..12
                        // starts at 10. Without this, thousands of overlapping ranges would repeat
                        // the same reads.
                        std::sort(runs.begin(), runs.end());
                        uint64_t next = 0;  // indices below are checked
                        for (const auto& run : runs) {
                            for (uint64_t ci = std::max<uint64_t>(run.first, next); ci <= run.second; ++ci) {
                                uint16_t pairOffset = 0, values = 0;
                                if (!g.U16(table + 10 + 2 * ci, pairOffset) || !g.U16(table + pairOffset, values))
                                    return false;
                                // The offset and count must be readable for each index the
                                // coverage yields, but the pairs themselves, 4 bytes each, only
                                // for indices below the number of pair sets.
                                if (ci < pairSets && !g.Has(table + pairOffset + 2, 4 * uint64_t(values))) return false;
                            }
                            next = std::max<uint64_t>(next, uint64_t(run.second) + 1);
                        }
                    } else {
                        uint16_t classDefs[2] = {}, class1 = 0, class2 = 0;
                        if (!g.U16(table + 8, classDefs[0]) || !g.U16(table + 10, classDefs[1])) return false;
                        for (uint16_t offset : classDefs) {
                            const uint64_t def = table + offset;
                            uint16_t defFormat = 0, a = 0, b = 0;
                            if (!g.U16(def, defFormat)) return false;
                            // Format 1 lists one class per glyph after a first glyph and a count;
                            // format 2, below, lists 6-byte glyph ranges. Another format needs no
                            // more than its own two bytes.
                            if (defFormat == 1 && (!g.U16(def + 2, a) || !g.U16(def + 4, b) || !g.Has(def + 6, 2 * uint64_t(b))))
                                return false;
                            if (defFormat == 2 && (!g.U16(def + 2, a) || !g.Has(def + 4, 6 * uint64_t(a)))) return false;
                        }
                        if (!g.U16(table + 12, class1) || !g.U16(table + 14, class2)) return false;
                        // One value per pair of classes: 10 by 20 classes take 400 bytes from byte
                        // 16. The product is formed in 64 bits because two 16-bit counts can
                        // overflow 32.
                        if (!g.Has(table + 16, 2 * uint64_t(class1) * class2)) return false;
                    }
                }
            }
            return true;
        }();
    }
    return true;
}

bool CFontChecker::CheckCharacterMap(const STable& cmap) {
    CTableView t(m_r, cmap, "cmap");
    uint16_t count = 0;
    if (!t.U16(2, count) || !t.Has(4, 8 * uint64_t(count))) return false;
    bool found = false;
    uint32_t chosen = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t platform = 0, encoding = 0;
        uint32_t offset = 0;
        if (!t.U16(4 + 8 * i, platform) || !t.U16(6 + 8 * i, encoding) || !t.U32(8 + 8 * i, offset)) return false;
        // The last entry the rasteriser understands wins.
        if ((platform == 3 && (encoding == 1 || encoding == 10)) || platform == 0) {
            chosen = offset;
            found = true;
        }
    }
    if (!found) return t.Fail(0, "no Unicode character map");
    // Only the chosen map is walked; damage inside the others does not refuse the font.
    return CheckMapping(t, chosen);
}

bool CFontChecker::CheckMapping(CTableView& t, uint32_t base) {
    // Widened so that adding to an offset near the 32-bit limit cannot wrap.
    const uint64_t b = base;
    uint16_t format = 0;
    if (!t.U16(b, format)) return false;
    switch (format) {
    case 0: {
        uint16_t bytes = 0;
        if (!t.U16(b + 2, bytes)) return false;
        // The length includes the 6-byte header, so 262 means 256 entries. Testing for 6 or less
        // first keeps the subtraction from going below zero.
        return bytes <= 6 || t.Has(b + 6, bytes - 6u);
    }
    case 6: {
        uint16_t first = 0, entries = 0;
        return t.U16(b + 6, first) && t.U16(b + 8, entries) && t.Has(b + 10, 2 * uint64_t(entries));
    }
    case 4: {
        uint16_t segX2 = 0, searchRange = 0, selector = 0, rangeShift = 0;
        if (!t.U16(b + 6, segX2) || !t.U16(b + 8, searchRange) || !t.U16(b + 10, selector) || !t.U16(b + 12, rangeShift))
            return false;
        const uint32_t segments = segX2 >> 1;
        if (segments == 0) return t.Fail(b + 6, "a character map without segments");
        // Four arrays of 2 bytes per segment (ends, starts, deltas, range offsets) with 2 bytes of
        // padding after the first, hence 8 per segment plus 2.
        if (!t.Has(b + 14, 8 * uint64_t(segments) + 2)) return false;
        // The binary search takes its steps from the header: they must keep it inside the segments.
        const uint32_t shift = rangeShift >> 1;
        uint32_t step = searchRange >> 1, reach = 0;
        // Adds up the steps as if the search took each one. For 39 segments the usual header
        // values are 64, 5 and 14: steps 16, 8, 4, 2 and 1 reach 31, and with the shift of 7 that
        // is 38, the last segment.
        for (uint32_t k = 0; k < selector && step > 0; ++k) {
            step >>= 1;
            reach += step;
        }
        if (shift >= segments || uint64_t(shift) + reach > segments - 1)
            return t.Fail(b + 8, "character map search values that leave its segments");
        for (uint32_t i = 0; i < segments; ++i) {
            uint16_t end = 0, start = 0, rangeOffset = 0;
            if (!t.U16(b + 14 + 2 * i, end) || !t.U16(b + 16 + 2 * segments + 2 * i, start) ||
                !t.U16(b + 16 + 6 * segments + 2 * i, rangeOffset))
                return false;
            // A range offset counts from its own position, and the segment's last character reads
            // furthest, so testing that one covers the segment. Characters 65 to 90 with offset 40
            // read up to 90 bytes on. With offset 0 the glyph comes from the delta alone.
            if (rangeOffset != 0 && start <= end &&
                !t.Has(b + 16 + 6 * uint64_t(segments) + 2 * i + rangeOffset + 2 * uint64_t(end - start), 2))
                return false;
        }
        return true;
    }
    case 12:
    case 13: {
        // The group count is a full 32-bit number, so the size is multiplied in 64 bits.
        uint32_t groups = 0;
        return t.U32(b + 12, groups) && t.Has(b + 16, 12 * uint64_t(groups));
    }
    default: return t.Fail(b, Format("character map format %d is not read", format));
    }
}

bool CFontChecker::CheckGlyphs(const STable& loca, const STable& glyf, int locFormat) {
    CTableView l(m_r, loca, "loca");
    const uint64_t entry = locFormat == 0 ? 2 : 4;
    if (!l.Has(0, entry * (uint64_t(m_nGlyphs) + 1))) return false;
    m_glyphStarts.resize(size_t(m_nGlyphs) + 1);
    for (int g = 0; g <= m_nGlyphs; ++g) {
        if (locFormat == 0) {
            uint16_t v = 0;
            if (!l.U16(2 * uint64_t(g), v)) return false;
            // Short offsets are stored halved: 150 means byte 300.
            m_glyphStarts[size_t(g)] = uint32_t(v) * 2;
        } else if (!l.U32(4 * uint64_t(g), m_glyphStarts[size_t(g)])) {
            return false;
        }
        // An offset equal to the table's length is allowed, as it is where the last glyph may end.
        if (m_glyphStarts[size_t(g)] > glyf.length) return l.Fail(entry * g, Format("glyph %d lies outside the glyf table", g));
        // Ascending offsets keep the length computed in CheckGlyph from wrapping below zero.
        if (g > 0 && m_glyphStarts[size_t(g)] < m_glyphStarts[size_t(g - 1)])
            return l.Fail(entry * g, Format("glyph %d starts before glyph %d", g, g - 1));
    }
    m_nGlyfOffset = glyf.offset;
    // Sized before the first check because a composite may refer to any glyph, including later
    // ones. It must not be resized while glyphs are checked: CheckGlyph and CheckCompositeGlyph
    // hold references into it.
    m_glyphs.assign(size_t(m_nGlyphs), SGlyphState());
    for (int g = 0; g < m_nGlyphs; ++g)
        if (!CheckGlyph(g, 0)) return false;
    return true;
}

bool CFontChecker::CheckGlyph(int glyph, int depth) {
    // The rasteriser draws nothing for glyphs outside the count.
    if (glyph >= m_nGlyphs) return true;
    SGlyphState& s = m_glyphs[size_t(glyph)];
    if (s.state == 2) return true;
    const size_t start = size_t(m_nGlyfOffset) + m_glyphStarts[size_t(glyph)];
    // Still being checked further up the recursion, so the glyph has been reached through its own
    // components.
    if (s.state == 1) return FailAt(start, Format("composite glyph %d contains itself", glyph));
    if (depth > kMaxComponentDepth) return FailAt(start, Format("components nested more than %d deep", kMaxComponentDepth));
    s.state = 1;
    const size_t length = m_glyphStarts[size_t(glyph) + 1] - m_glyphStarts[size_t(glyph)];
    SGlyphState result;
    // An empty glyph, such as a space, has no header; it counts as checked, with no vertices.
    if (length > 0) {
        if (length < 10) return FailAt(start, Format("glyph %d is shorter than its header", glyph));
        // Limited to this glyph's bytes, so an outline that runs on into the next glyph fails.
        CByteReader g;
        int16_t contours = 0, xMin = 0, yMin = 0, xMax = 0, yMax = 0;
        if (!m_r.Sub(start, length, g) || !g.I16Big(contours) || !g.I16Big(xMin) || !g.I16Big(yMin) ||
            !g.I16Big(xMax) || !g.I16Big(yMax))
            return false;
        // The rasteriser sizes a glyph's bitmap from this box: turned inside out, the size is negative.
        if (xMax < xMin || yMax < yMin) return FailAt(start, Format("glyph %d has a box turned inside out", glyph));
        bool ok = true;
        if (contours > 0) ok = CheckSimpleGlyph(glyph, g, contours, result);
        else if (contours < 0) ok = CheckCompositeGlyph(glyph, g, depth, result);
        if (!ok) {
            // An error in the glyph's own reader must be carried over to the main one, which is
            // where Error looks. If that reader has not failed, a component further down has
            // already reported to the main one.
            if (g.Failed()) return FailAt(start, Format("glyph %d: ", glyph) + g.Error());
            return false;
        }
    }
    result.state = 2;
    m_glyphs[size_t(glyph)] = result;
    return true;
}

bool CFontChecker::CheckSimpleGlyph(int glyph, CByteReader& g, int contours, SGlyphState& out) {
    std::vector<uint16_t> ends(static_cast<size_t>(contours));
    if (!g.Seek(10)) return false;
    for (int c = 0; c < contours; ++c) {
        if (!g.U16Big(ends[size_t(c)])) return false;
        if (c > 0 && ends[size_t(c)] <= ends[size_t(c - 1)]) return g.Fail("contour ends out of order");
    }
    uint16_t instructions = 0;
    if (!g.U16Big(instructions) || !g.Skip(instructions)) return false;
    // Contour ends are point indices in rising order, so the last one gives the count: ends 3 and
    // 7 make 8 points.
    const int n = 1 + ends[size_t(contours - 1)];
    m_flags.resize(size_t(n));
    uint8_t flags = 0, repeat = 0;
    for (int i = 0; i < n; ++i) {
        if (repeat == 0) {
            if (!g.U8(flags)) return false;
            // Bit 8 announces a repeat count: a flag followed by 3 holds for four points, itself
            // and three more.
            if ((flags & 8) && !g.U8(repeat)) return false;
        } else {
            --repeat;
        }
        m_flags[size_t(i)] = flags;
    }
    // The rasteriser reads the point after a contour's off-curve first point: the last contour
    // may not be that one point.
    const int lastStart = contours >= 2 ? ends[size_t(contours - 2)] + 1 : 0;
    if (lastStart == n - 1 && !(m_flags[size_t(lastStart)] & 1)) return g.Fail("a last contour of one off-curve point");
    std::vector<int16_t> xs(static_cast<size_t>(n));
    int32_t v = 0;
    for (int i = 0; i < n; ++i) {
        const uint8_t f = m_flags[size_t(i)];
        // Coordinates are differences from the previous point. With bit 2 the difference is one
        // byte and bit 16 is its sign, set for plus; without bit 2, a set bit 16 means no change
        // and no bytes, and a clear one a signed 16-bit difference.
        if (f & 2) {
            uint8_t d = 0;
            if (!g.U8(d)) return false;
            v += (f & 16) ? d : -int32_t(d);
        } else if (!(f & 16)) {
            int16_t d = 0;
            if (!g.I16Big(d)) return false;
            v += d;
        }
        // A sum beyond 16 bits wraps, 32768 becoming -32768, and the box is taken from the wrapped
        // values.
        xs[size_t(i)] = int16_t(v);
    }
    // The y values follow after the last x value, which is why the x values had to be kept; bits 4
    // and 32 play the parts of 2 and 16.
    v = 0;
    for (int i = 0; i < n; ++i) {
        const uint8_t f = m_flags[size_t(i)];
        if (f & 4) {
            uint8_t d = 0;
            if (!g.U8(d)) return false;
            v += (f & 32) ? d : -int32_t(d);
        } else if (!(f & 32)) {
            int16_t d = 0;
            if (!g.I16Big(d)) return false;
            v += d;
        }
        out.bounds.Add(xs[size_t(i)], int16_t(v));
    }
    (void)glyph;
    // An allowance of two per contour on top of the points, not an exact count: 8 points in 2
    // contours count as 12.
    out.vertices = n + 2 * int64_t(contours);
    return true;
}

bool CFontChecker::CheckCompositeGlyph(int glyph, CByteReader& g, int depth, SGlyphState& out) {
    if (!g.Seek(10)) return false;
    bool more = true;
    // Each round reads at least 4 bytes, so the loop ends with the glyph's bytes even if the flag
    // for more components stays set.
    while (more) {
        uint16_t flags = 0, component = 0;
        if (!g.U16Big(flags) || !g.U16Big(component)) return false;
        // The first four are the linear part, starting as the identity, and the last two the
        // offset.
        float m[6] = {1, 0, 0, 1, 0, 0};
        // Components placed by matching points carry no offsets the rasteriser reads.
        if (flags & 2) {
            if (flags & 1) {
                int16_t dx = 0, dy = 0;
                if (!g.I16Big(dx) || !g.I16Big(dy)) return false;
                m[4] = dx;
                m[5] = dy;
            } else {
                int8_t dx = 0, dy = 0;
                if (!g.I8(dx) || !g.I8(dy)) return false;
                m[4] = dx;
                m[5] = dy;
            }
        }
        int16_t a = 0, b = 0, c = 0, d = 0;
        if (flags & 8) {
            if (!g.I16Big(a)) return false;
            // Scales are fixed-point numbers with 14 fraction bits: 16384 is 1 and 8192 is a half.
            m[0] = m[3] = a / 16384.0f;
            m[1] = m[2] = 0;
        } else if (flags & 64) {
            if (!g.I16Big(a) || !g.I16Big(d)) return false;
            m[0] = a / 16384.0f;
            m[1] = m[2] = 0;
            m[3] = d / 16384.0f;
        } else if (flags & 128) {
            if (!g.I16Big(a) || !g.I16Big(b) || !g.I16Big(c) || !g.I16Big(d)) return false;
            m[0] = a / 16384.0f;
            m[1] = b / 16384.0f;
            m[2] = c / 16384.0f;
            m[3] = d / 16384.0f;
        }
        const float sx = std::sqrt(m[0] * m[0] + m[1] * m[1]);
        const float sy = std::sqrt(m[2] * m[2] + m[3] * m[3]);
        // Comes before the bounds are used, since it is what fills in the component's entry.
        if (!CheckGlyph(component, depth + 1)) return false;
        // CheckGlyph accepts a component number outside the count, but there is no entry for it to
        // read here.
        if (component < m_nGlyphs) {
            const SGlyphState& child = m_glyphs[size_t(component)];
            if (child.vertices > 0 && child.bounds.any) {
                // The transform is affine, so the component's points land within the span of its
                // four transformed corners; testing those is enough.
                const float xs[2] = {child.bounds.minX, child.bounds.maxX};
                const float ys[2] = {child.bounds.minY, child.bounds.maxY};
                for (float x : xs)
                    for (float y : ys) {
                        const float tx = sx * (m[0] * x + m[2] * y + m[4]);
                        const float ty = sy * (m[1] * x + m[3] * y + m[5]);
                        // The rasteriser stores transformed points as 16-bit values.
                        if (!(std::fabs(tx) < 32767.0f) || !(std::fabs(ty) < 32767.0f))
                            return g.Fail(Format("component glyph %d transformed outside 16-bit coordinates", component));
                        // Truncated towards zero like a conversion to an integer: -3.7 becomes -3.
                        out.bounds.Add(std::trunc(tx), std::trunc(ty));
                    }
            }
            out.vertices += child.vertices;
            // A component checked earlier returns at once, so the depth argument does not see what
            // lies below it. The stored levels do: a component with 16 levels gives this glyph 17,
            // which is refused.
            out.levels = std::max(out.levels, child.levels + 1);
            if (out.levels > kMaxComponentDepth)
                return g.Fail(Format("components nested more than %d deep", kMaxComponentDepth));
            // Few bytes can ask for very many points: using the same component twice at each of 16
            // levels multiplies its points by 65,536.
            if (out.vertices > kMaxGlyphVertices) return g.Fail(Format("glyph %d has too many outline points", glyph));
        }
        more = (flags & 32) != 0;
    }
    return true;
}

}  // namespace

// The error is written only on failure and always ends up non-empty then; the layout is reset in
// either case.
bool CheckFontFile(std::span<const uint8_t> data, std::string_view name, SFontFileLayout& out, std::string& error) {
    out = SFontFileLayout();
    CFontChecker checker(data, name);
    if (checker.Run(out)) return true;
    error = checker.Error();
    if (error.empty()) error = std::string(name) + ": damaged font";
    return false;
}
