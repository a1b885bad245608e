/*
 * Builds a TrueType font in memory from a plain description, and looks tables up in font bytes.
 * Each table is written to its own buffer and kept in a map by tag; the directory and then the
 * bodies are written from that map, so both follow the same ascending tag order. Glyphs are
 * encoded first, because their boxes feed the head table and their widest advance feeds hhea.
 * Counts and offsets are cast to the field widths of the format, so the source has to fit them.
 */
#include "writers/true_type_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "core/types/byte_writer.h"

namespace {

// A bounding box that starts empty. The first point sets all four sides, so the initial zeros
// never pull the box toward the origin.
struct SBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    void Add(int x, int y) {
        if (!any) {
            x0 = x1 = x;
            y0 = y1 = y;
            any = true;
            return;
        }
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
};

// Rounds the base-2 logarithm down: for 10, the powers 2, 4 and 8 fit and 16 does not, so the
// result is 3.
int Log2(unsigned v) {
    int n = 0;
    while ((2u << n) <= v) ++n;
    return n;
}

// The binary-search fields of a table of count entries of size bytes.
void SearchFields(CByteWriter& w, unsigned count, unsigned size) {
    // Seven entries of 16 bytes give selector 2, range 64 and a remainder of 112 - 64 = 48.
    const int selector = count > 0 ? Log2(count) : 0;
    const unsigned range = count > 0 ? (1u << selector) * size : 0;
    w.U16Big(uint16_t(range));
    w.U16Big(uint16_t(selector));
    w.U16Big(uint16_t(count * size - range));
}

// A glyph's box, following components; a component that leads back into itself adds nothing.
SBox GlyphBox(const STrueTypeFontSource& s, size_t glyph, std::vector<int>& visiting) {
    SBox box;
    // A glyph already on the current path yields an empty box, which ends the recursion; the
    // caller skips such boxes.
    if (glyph >= s.glyphs.size() || visiting[glyph]) return box;
    visiting[glyph] = 1;
    const STrueTypeGlyph& g = s.glyphs[glyph];
    for (const auto& contour : g.contours)
        for (const STrueTypePoint& p : contour) box.Add(p.x, p.y);
    for (const STrueTypeComponent& c : g.components) {
        const SBox child = GlyphBox(s, c.glyph, visiting);
        if (!child.any) continue;
        const float k = c.scale != 0.0f ? c.scale : 1.0f;
        // Rounding outward keeps the scaled shape inside the box: x from 1 to 3 at scale 0.5
        // becomes 0 to 2.
        box.Add(int(std::floor(child.x0 * k)) + c.dx, int(std::floor(child.y0 * k)) + c.dy);
        box.Add(int(std::ceil(child.x1 * k)) + c.dx, int(std::ceil(child.y1 * k)) + c.dy);
    }
    // Cleared on the way out, so the mark covers only the current path and one glyph can use the
    // same component twice.
    visiting[glyph] = 0;
    return box;
}

// Encodes one glyph and hands its box back through the last parameter. A glyph without contours or
// components gives no bytes, so its loca entry equals the next one, which is how the format marks
// an empty glyph. Other records are padded to four bytes to keep the next one aligned.
std::vector<uint8_t> GlyphBytes(const STrueTypeFontSource& s, size_t index, SBox& box) {
    const STrueTypeGlyph& g = s.glyphs[index];
    std::vector<int> visiting(s.glyphs.size(), 0);
    box = GlyphBox(s, index, visiting);
    CByteWriter w;
    if (g.contours.empty() && g.components.empty()) return {};
    if (!g.components.empty()) {
        // A negative contour count marks a composite glyph.
        w.I16Big(-1);
    } else {
        w.I16Big(int16_t(g.contours.size()));
    }
    w.I16Big(int16_t(box.x0));
    w.I16Big(int16_t(box.y0));
    w.I16Big(int16_t(box.x1));
    w.I16Big(int16_t(box.y1));
    if (!g.components.empty()) {
        for (size_t i = 0; i < g.components.size(); ++i) {
            const STrueTypeComponent& c = g.components[i];
            uint16_t flags = 1 | 2;  // word offsets that are x and y values
            // 8 announces a scale after the offsets and 32 another component, so the last
            // component must not carry 32 or a reader would run on.
            if (c.scale != 0.0f) flags |= 8;
            if (i + 1 < g.components.size()) flags |= 32;
            w.U16Big(flags);
            w.U16Big(c.glyph);
            w.I16Big(c.dx);
            w.I16Big(c.dy);
            // The scale is stored with 14 fraction bits: 0.5 becomes 8192.
            if (c.scale != 0.0f) w.I16Big(int16_t(std::lround(c.scale * 16384.0f)));
        }
    } else {
        // Each contour is stored as the index of its last point within the whole glyph, so two
        // contours of four points give 3 and 7.
        int end = -1;
        for (const auto& contour : g.contours) {
            end += int(contour.size());
            w.U16Big(uint16_t(end));
        }
        w.U16Big(0);  // no instructions
        // Only the on-curve bit is ever set. With the short and repeat bits clear, a reader
        // expects one flag per point and 16-bit differences.
        for (const auto& contour : g.contours)
            for (const STrueTypePoint& p : contour) w.U8(p.onCurve ? 1 : 0);
        // Differences run on across contours, so x is not reset between them: 100, 100, 300 is
        // stored as 100, 0, 200.
        int x = 0;
        for (const auto& contour : g.contours)
            for (const STrueTypePoint& p : contour) {
                w.I16Big(int16_t(p.x - x));
                x = p.x;
            }
        int y = 0;
        for (const auto& contour : g.contours)
            for (const STrueTypePoint& p : contour) {
                w.I16Big(int16_t(p.y - y));
                y = p.y;
            }
    }
    while (w.Size() % 4) w.U8(0);
    return w.Take();
}

// Builds a format 4 subtable for codes below 0xFFFF and adds a format 12 one with all characters
// when a higher code needs it. Both need ascending codes, hence the sorted copy.
std::vector<uint8_t> CharacterMap(const STrueTypeFontSource& s) {
    std::vector<STrueTypeFontSource::SCharacter> chars = s.characters;
    std::sort(chars.begin(), chars.end(), [](const auto& a, const auto& b) { return a.codePoint < b.codePoint; });
    std::vector<STrueTypeFontSource::SCharacter> basic, all = chars;
    for (const auto& c : chars)
        if (c.codePoint < 0xFFFF) basic.push_back(c);
    const bool full = !chars.empty() && chars.back().codePoint >= 0xFFFF;

    CByteWriter f4;
    // One segment per character, plus the closing 0xFFFF segment that format 4 requires.
    const unsigned segments = unsigned(basic.size()) + 1;
    f4.U16Big(4);
    f4.U16Big(uint16_t(16 + 8 * segments));
    f4.U16Big(0);
    f4.U16Big(uint16_t(2 * segments));
    SearchFields(f4, segments, 2);
    for (const auto& c : basic) f4.U16Big(uint16_t(c.codePoint));
    f4.U16Big(0xFFFF);
    f4.U16Big(0);
    for (const auto& c : basic) f4.U16Big(uint16_t(c.codePoint));
    f4.U16Big(0xFFFF);
    // A reader adds this delta to the code modulo 65536: code 65 for glyph 1 stores 0xFFC0, which
    // is -64.
    for (const auto& c : basic) f4.U16Big(uint16_t(c.glyph - c.codePoint));
    // Takes 0xFFFF to glyph 0, the missing glyph.
    f4.U16Big(1);
    // A zero range offset tells the reader to use the delta alone.
    for (unsigned i = 0; i < segments; ++i) f4.U16Big(0);

    CByteWriter f12;
    if (full) {
        f12.U16Big(12);
        f12.U16Big(0);
        f12.U32Big(uint32_t(16 + 12 * all.size()));
        f12.U32Big(0);
        f12.U32Big(uint32_t(all.size()));
        for (const auto& c : all) {
            f12.U32Big(c.codePoint);
            f12.U32Big(c.codePoint);
            f12.U32Big(c.glyph);
        }
    }

    CByteWriter w;
    const uint16_t tables = full ? 2 : 1;
    w.U16Big(0);
    w.U16Big(tables);
    // Subtable offsets count from the start of cmap: 12 with one record, 20 with two.
    const uint32_t first = 4 + 8 * tables;
    w.U16Big(3);
    w.U16Big(1);
    w.U32Big(first);
    if (full) {
        w.U16Big(3);
        w.U16Big(10);
        w.U32Big(first + uint32_t(f4.Size()));
    }
    w.Bytes(f4.Data().data(), f4.Size());
    if (full) w.Bytes(f12.Data().data(), f12.Size());
    return w.Take();
}

// Adds big-endian 32-bit words with wraparound, reading a short last word as if padded with zeros.
uint32_t Checksum(const std::vector<uint8_t>& t) {
    uint32_t sum = 0;
    for (size_t i = 0; i < t.size(); i += 4) {
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k) v = (v << 8) | (i + k < t.size() ? t[i + k] : 0);
        sum += v;
    }
    return sum;
}

}  // namespace

std::vector<uint8_t> WriteTrueTypeFont(const STrueTypeFontSource& s) {
    const uint16_t count = uint16_t(s.glyphs.size());
    std::map<std::string, std::vector<uint8_t>> tables;

    CByteWriter glyf, loca;
    SBox all;
    uint16_t widest = 0;
    for (size_t i = 0; i < s.glyphs.size(); ++i) {
        // A glyph's length is the next entry minus its own, so one more entry follows after the
        // loop.
        loca.U32Big(uint32_t(glyf.Size()));
        SBox box;
        const std::vector<uint8_t> bytes = GlyphBytes(s, i, box);
        glyf.Bytes(bytes.data(), bytes.size());
        if (box.any) {
            all.Add(box.x0, box.y0);
            all.Add(box.x1, box.y1);
        }
        widest = std::max(widest, s.glyphs[i].advance);
    }
    loca.U32Big(uint32_t(glyf.Size()));
    tables["glyf"] = glyf.Take();
    tables["loca"] = loca.Take();

    CByteWriter head;
    head.U32Big(0x00010000);
    head.U32Big(0x00010000);
    head.U32Big(0);
    head.U32Big(0x5F0F3CF5);
    head.U16Big(0x000B);
    head.U16Big(s.unitsPerEm);
    head.Zeros(16);
    head.I16Big(int16_t(all.x0));
    head.I16Big(int16_t(all.y0));
    head.I16Big(int16_t(all.x1));
    head.I16Big(int16_t(all.y1));
    head.U16Big(0);
    head.U16Big(8);
    head.I16Big(2);
    head.I16Big(1);  // 32-bit glyph locations
    head.I16Big(0);
    tables["head"] = head.Take();

    CByteWriter hhea;
    hhea.U32Big(0x00010000);
    hhea.I16Big(s.ascender);
    hhea.I16Big(s.descender);
    hhea.I16Big(s.lineGap);
    hhea.U16Big(widest);
    hhea.Zeros(6);
    hhea.I16Big(1);
    hhea.Zeros(4 + 8 + 2);
    // Every glyph has its own pair in hmtx, so the metric count equals the glyph count.
    hhea.U16Big(count);
    tables["hhea"] = hhea.Take();

    CByteWriter maxp;
    maxp.U32Big(0x00005000);
    maxp.U16Big(count);
    tables["maxp"] = maxp.Take();

    CByteWriter hmtx;
    for (const STrueTypeGlyph& g : s.glyphs) {
        hmtx.U16Big(g.advance);
        hmtx.I16Big(g.leftBearing);
    }
    tables["hmtx"] = hmtx.Take();
    tables["cmap"] = CharacterMap(s);

    if (!s.kerning.empty()) {
        std::vector<STrueTypeFontSource::SPair> pairs = s.kerning;
        // Readers search by left glyph in the high half and right in the low: pair (2, 5) has key
        // 131077.
        std::sort(pairs.begin(), pairs.end(),
                  [](const auto& a, const auto& b) { return (a.left << 16 | a.right) < (b.left << 16 | b.right); });
        CByteWriter kern;
        kern.U16Big(0);
        kern.U16Big(1);
        kern.U16Big(0);
        kern.U16Big(uint16_t(14 + 6 * pairs.size()));
        kern.U16Big(1);
        kern.U16Big(uint16_t(pairs.size()));
        SearchFields(kern, unsigned(pairs.size()), 6);
        for (const auto& p : pairs) {
            kern.U16Big(p.left);
            kern.U16Big(p.right);
            kern.I16Big(p.value);
        }
        tables["kern"] = kern.Take();
    }

    // Table offsets count from the start of the file, so they must include the 16-byte collection
    // header.
    const uint32_t base = s.collection ? 16 : 0;
    CByteWriter out;
    if (s.collection) {
        out.Bytes("ttcf", 4);
        out.U32Big(0x00010000);
        out.U32Big(1);
        out.U32Big(base);
    }
    out.U32Big(0x00010000);
    out.U16Big(uint16_t(tables.size()));
    SearchFields(out, unsigned(tables.size()), 16);
    uint32_t offset = base + 12 + 16 * uint32_t(tables.size());
    for (const auto& [tag, bytes] : tables) {
        out.Bytes(tag.data(), 4);
        out.U32Big(Checksum(bytes));
        out.U32Big(offset);
        out.U32Big(uint32_t(bytes.size()));
        // The directory holds the unpadded length, but the offset moves by the padded one,
        // matching the loop below: 10 bytes advance it by 12.
        offset += uint32_t((bytes.size() + 3) & ~size_t(3));
    }
    for (const auto& [tag, bytes] : tables) {
        out.Bytes(bytes.data(), bytes.size());
        while (out.Size() % 4) out.U8(0);
    }
    return out.Take();
}

STrueTypeGlyph MakeBoxGlyph(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint16_t advance) {
    STrueTypeGlyph g;
    g.contours.push_back({{x0, y0, true}, {x0, y1, true}, {x1, y1, true}, {x1, y0, true}});
    g.advance = advance;
    g.leftBearing = x0;
    return g;
}

// Scans the directory in order and leaves both outputs untouched on failure. The tag must point to
// at least four bytes.
bool FindTrueTypeTable(const std::vector<uint8_t>& font, const char* tag, uint32_t& offset, uint32_t& length) {
    auto u32 = [&](size_t at) {
        return at + 4 <= font.size() ? uint32_t(font[at]) << 24 | uint32_t(font[at + 1]) << 16 |
                                           uint32_t(font[at + 2]) << 8 | font[at + 3]
                                     : 0u;
    };
    size_t start = 0;
    // In a collection, bytes 12 to 15 hold the offset of the first font.
    if (font.size() >= 16 && std::memcmp(font.data(), "ttcf", 4) == 0) start = u32(12);
    if (start + 12 > font.size()) return false;
    const unsigned tables = unsigned(font[start + 4]) << 8 | font[start + 5];
    for (unsigned i = 0; i < tables; ++i) {
        const size_t record = start + 12 + 16 * size_t(i);
        if (record + 16 > font.size()) return false;
        if (std::memcmp(font.data() + record, tag, 4) == 0) {
            offset = u32(record + 8);
            length = u32(record + 12);
            return true;
        }
    }
    return false;
}
