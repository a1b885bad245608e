/*
 * Turns interleaved 16-bit samples into an ACM stream and wraps such streams in SFAD or WAVC
 * containers. AcmEncode scales the samples, undoes the decoder's sub-band synthesis with
 * InversePairs, then rounds each block to amplitude indices and packs it column by column. Cost
 * picks a column's filler and WriteColumn writes it, so the two must agree on ranges and bit
 * counts for each filler code. ReachOf sizes the amplitude table announced before the columns. The
 * stream's fields have no markers between them, so the order of the Put calls is the format.
 */
#include "writers/acm_encoder.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "core/types/byte_writer.h"

// Takes the low bits of value and ignores the rest; bits may be at most 32. Between calls m_count
// stays in 0..7. Put(5, 3) followed by Put(3, 6) fills one byte with 0x1D (5 + 3 * 8) and leaves
// one zero bit waiting.
void CAcmBitWriter::Put(uint32_t value, int bits) {
    for (int i = 0; i < bits; ++i) {
        m_buffer |= uint64_t((value >> i) & 1) << m_count;
        if (++m_count == 8) {
            m_bytes.push_back(uint8_t(m_buffer));
            m_buffer = 0;
            m_count = 0;
        }
    }
}

// Works on a copy, so the writer's state is unchanged and a later Put carries on from the same
// bit.
std::vector<uint8_t> CAcmBitWriter::Finish() {
    std::vector<uint8_t> bytes = m_bytes;
    if (m_count > 0) bytes.push_back(uint8_t(m_buffer));
    return bytes;
}

// The fields add up to 112 bits, so the first block starts on a byte boundary. Level has 4 bits
// and rows 12, which is where AcmEncode's limits of 15 and 4095 come from.
void AcmWriteHeader(CAcmBitWriter& bits, uint32_t samples, int channels, int rate, int level, int rows) {
    bits.Put(0x032897, 24);
    bits.Put(1, 8);
    bits.Put(samples & 0xFFFF, 16);
    bits.Put(samples >> 16, 16);
    bits.Put(uint32_t(channels), 16);
    bits.Put(uint32_t(rate), 16);
    bits.Put(uint32_t(level), 4);
    bits.Put(uint32_t(rows), 12);
}

namespace {

// Larger than any real cost, so a filler that doesn't fit never wins the comparison. It must not
// be added to.
constexpr int kImpossible = INT_MAX;

// A view that owns nothing: AcmEncode points it into the block's index array, which must outlive
// it. With 4 columns, column 1 reads the indices 1, 5, 9 and so on.
struct SColumn {
    const int* q;  // rows indices, stride apart
    int stride;
    int rows;
    int at(int r) const { return q[size_t(r) * size_t(stride)]; }
};

bool AllIn(const SColumn& c, int lo, int hi) {
    for (int r = 0; r < c.rows; ++r)
        if (c.at(r) < lo || c.at(r) > hi) return false;
    return true;
}

// Bits filler k needs for the column, kImpossible when the values do not fit it.
int Cost(int k, const SColumn& c) {
    const int rows = c.rows;
    // Two zeros in a row share one code, and a lone zero in the last row uses that code too. With
    // filler 17 the column 0, 0, 0, 1, 0 costs 1 + 2 + 3 + 1 = 7 bits.
    auto zeroRuns = [&](int zeroPair, int zeroOne, auto nonZero) {
        int bits = 0;
        for (int r = 0; r < rows;) {
            if (c.at(r) == 0 && (r + 1 == rows || c.at(r + 1) == 0)) {
                bits += zeroPair;
                r += 2;
            } else {
                bits += c.at(r) == 0 ? zeroOne : nonZero(c.at(r));
                ++r;
            }
        }
        return bits;
    };
    auto perValue = [&](auto bitsOf) {
        int bits = 0;
        for (int r = 0; r < rows; ++r) bits += bitsOf(c.at(r));
        return bits;
    };
    switch (k) {
    case 0:
        return AllIn(c, 0, 0) ? 0 : kImpossible;
    case 17:
        return AllIn(c, -1, 1) ? zeroRuns(1, 2, [](int) { return 3; }) : kImpossible;
    case 18:
        return AllIn(c, -1, 1) ? perValue([](int v) { return v == 0 ? 1 : 2; }) : kImpossible;
    case 19:
        // Three values of three kinds make 27 combinations, which fit in 5 bits. A partial last
        // group costs a full code: 16 rows need 6 groups, 30 bits.
        return AllIn(c, -1, 1) ? (rows + 2) / 3 * 5 : kImpossible;
    case 20:
        return AllIn(c, -2, 2) ? zeroRuns(1, 2, [](int) { return 4; }) : kImpossible;
    case 21:
        return AllIn(c, -2, 2) ? perValue([](int v) { return v == 0 ? 1 : 3; }) : kImpossible;
    case 22:
        return AllIn(c, -2, 2) ? (rows + 2) / 3 * 7 : kImpossible;
    case 23:
        return AllIn(c, -3, 3) ? zeroRuns(1, 2, [](int v) { return std::abs(v) == 1 ? 4 : 5; }) : kImpossible;
    case 24:
        return AllIn(c, -3, 3) ? perValue([](int v) { return v == 0 ? 1 : std::abs(v) == 1 ? 3 : 4; }) : kImpossible;
    case 26:
        return AllIn(c, -4, 4) ? zeroRuns(1, 2, [](int) { return 5; }) : kImpossible;
    case 27:
        return AllIn(c, -4, 4) ? perValue([](int v) { return v == 0 ? 1 : 4; }) : kImpossible;
    case 29:
        return AllIn(c, -5, 5) ? (rows + 1) / 2 * 7 : kImpossible;
    default:
        // Plain k-bit numbers, with one more value below zero than above: filler 3 holds -4..3.
        if (k >= 3 && k <= 16) return AllIn(c, -(1 << (k - 1)), (1 << (k - 1)) - 1) ? rows * k : kImpossible;
        return kImpossible;
    }
}

// Holds exactly the codes Cost can accept. AcmEncode replaces its choice only for a strictly lower
// cost, so on a tie the code listed earlier wins.
constexpr int kFillers[] = {0, 17, 18, 19, 20, 21, 22, 23, 24, 26, 27, 29, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Code2, Code3 and Code4 number the nonzero values without a gap and have no code for zero, which
// WriteColumn handles before calling them. Code3 is also not for 1 and -1, which small3 writes in
// a shorter form.
int Code2(int v) { return v == -2 ? 0 : v == -1 ? 1 : v == 1 ? 2 : 3; }
int Code3(int v) { return v == -3 ? 0 : v == -2 ? 1 : v == 2 ? 2 : 3; }
// Closes the gap at zero: -4..-1 become 0..3 and 1..4 become 4..7.
int Code4(int v) { return v < 0 ? v + 4 : v + 3; }

// Expects a filler for which Cost did not return kImpossible; values outside its range would be
// written as wrong codes without any error.
void WriteColumn(CAcmBitWriter& w, int k, const SColumn& c) {
    const int rows = c.rows;
    auto zeroRuns = [&](auto nonZero) {
        for (int r = 0; r < rows;) {
            if (c.at(r) == 0 && (r + 1 == rows || c.at(r + 1) == 0)) {
                w.Put(0, 1);
                r += 2;
            } else if (c.at(r) == 0) {
                w.Put(1, 1);
                w.Put(0, 1);
                ++r;
            } else {
                w.Put(1, 1);
                w.Put(1, 1);
                nonZero(c.at(r));
                ++r;
            }
        }
    };
    auto perValue = [&](auto nonZero) {
        for (int r = 0; r < rows; ++r) {
            if (c.at(r) == 0) {
                w.Put(0, 1);
            } else {
                w.Put(1, 1);
                nonZero(c.at(r));
            }
        }
    };
    // Packs per values as digits of one number, the first row being the lowest digit. With filler
    // 19 the rows -1, 0, 1 become the digits 0, 1, 2 and the code 0 + 3 + 18 = 21. Rows past the
    // end add nothing to the code.
    auto groups = [&](int per, int base, int bias, int bits) {
        for (int r = 0; r < rows; r += per) {
            uint32_t code = 0, scale = 1;
            for (int n = 0; n < per; ++n, scale *= uint32_t(base))
                if (r + n < rows) code += uint32_t(c.at(r + n) + bias) * scale;
            w.Put(code, bits);
        }
    };
    auto sign = [&](int v) { w.Put(v > 0 ? 1 : 0, 1); };
    // One bit tells 1 and -1 from the larger values, so they take 2 bits here and the others 3.
    // The bits written before it by zeroRuns or perValue make up the rest of Cost's figures.
    auto small3 = [&](int v) {
        if (std::abs(v) == 1) {
            w.Put(0, 1);
            sign(v);
        } else {
            w.Put(1, 1);
            w.Put(uint32_t(Code3(v)), 2);
        }
    };
    switch (k) {
    case 0: return;
    case 17: zeroRuns(sign); return;
    case 18: perValue(sign); return;
    case 19: groups(3, 3, 1, 5); return;
    case 20: zeroRuns([&](int v) { w.Put(uint32_t(Code2(v)), 2); }); return;
    case 21: perValue([&](int v) { w.Put(uint32_t(Code2(v)), 2); }); return;
    case 22: groups(3, 5, 2, 7); return;
    case 23: zeroRuns(small3); return;
    case 24: perValue(small3); return;
    case 26: zeroRuns([&](int v) { w.Put(uint32_t(Code4(v)), 3); }); return;
    case 27: perValue([&](int v) { w.Put(uint32_t(Code4(v)), 3); }); return;
    case 29: groups(2, 11, 5, 7); return;
    default:
        // Shifts the range up to start at zero: with filler 3, -4 is written as 0 and 3 as 7.
        for (int r = 0; r < rows; ++r) w.Put(uint32_t(c.at(r) + (1 << (k - 1))), k);
        return;
    }
}

// The amplitude indices the filler reads for the column: the largest positive one and the
// magnitude of the most negative one. The table holds 0..2^p - 1 and -1..-2^p.
struct SReach {
    int pos = 0;
    int neg = 0;
};
SReach ReachOf(int k, const SColumn& c) {
    if (k == 0) return {};
    // Counts the filler's whole range, whatever values the column really has.
    if (k >= 3 && k <= 16) return {(1 << (k - 1)) - 1, 1 << (k - 1)};
    // The grouped fillers read any digit's amplitude.
    if (k == 19) return {1, 1};
    if (k == 22) return {2, 2};
    if (k == 29) return {5, 5};
    // The remaining fillers count at least 1 on both sides, then what the column holds: values
    // from -3 to 1 give pos 1 and neg 3.
    SReach r{1, 1};
    for (int i = 0; i < c.rows; ++i) {
        r.pos = std::max(r.pos, c.at(i));
        r.neg = std::max(r.neg, -c.at(i));
    }
    return r;
}

// The decoder's pair step is X = x + x' + 2y', Y = 2x - y - y' (primes: the pair before). Its
// inverse has one pole inside the unit circle and one outside, so it runs forwards through the
// first and backwards through the second, over the sequence followed by silence long enough for
// the backward part to settle: stable, and exact past the first pairs. Those first pairs cannot be
// exact with bounded coefficients (the decoder starts from a zero state), but a stream that begins
// quietly loses nothing there once the level's low bits are shifted away.
void InversePairs(std::vector<double>& v) {
    // Each backward step divides the error of the zero start by about 5.83, so after 40 steps it
    // has shrunk by more than 10^30 when the real pairs begin.
    constexpr size_t kTail = 40;
    const size_t pairs = v.size() / 2;
    if (pairs == 0) return;
    const size_t all = pairs + kTail;
    const double a = 3.0 + 2.0 * std::sqrt(2.0);
    const double b = 3.0 - 2.0 * std::sqrt(2.0);
    std::vector<double> ux(all), uy(all);
    double px = 0, py = 0, pux = 0, puy = 0;
    for (size_t n = 0; n < all; ++n) {
        const double X = n < pairs ? v[2 * n] : 0.0;
        const double Y = n < pairs ? v[2 * n + 1] : 0.0;
        // Solving the pair step for x, with z as a delay of one pair, gives x(1 + 6z + z^2) = (1 +
        // z)X + 2zY, and y likewise from 2X - (1 + z)Y. The left factor splits into (1 + az)(1 +
        // bz). This pass divides by the b factor, about 0.17, and keeps the result negated.
        ux[n] = -(X + px) - 2 * py - b * pux;
        uy[n] = -2 * X + Y + py - b * puy;
        pux = ux[n];
        puy = uy[n];
        px = X;
        py = Y;
    }
    double qx = 0, qy = 0;
    // Divides by the a factor, which would blow up if run forwards. Each step finds the pair
    // before n, so the result goes to n - 1, with the sign turned back. Overwriting v is possible
    // because ux and uy already hold all that is needed from it.
    for (size_t n = all - 1; n > 0; --n) {
        qx = (ux[n] - qx) / a;
        qy = (uy[n] - qy) / a;
        if (n - 1 < pairs) {
            v[2 * (n - 1)] = -qx;
            v[2 * (n - 1) + 1] = -qy;
        }
    }
}

}  // namespace

bool AcmEncode(std::span<const int16_t> samples, const SAcmEncodeOptions& o, std::vector<uint8_t>& out) {
    out.clear();
    if (o.level < 0 || o.level > 15 || o.rows < 1 || o.rows > 4095 || o.amplitude < 1 || o.amplitude > 32767)
        return false;
    if (samples.size() > 0x3FFFFFFF) return false;
    const int cols = 1 << o.level;
    const size_t blockLength = size_t(cols) * size_t(o.rows);
    // Rounds up to whole blocks and fills the rest with silence; the header keeps the true count.
    // At level 0 with 16 rows, 20 samples make 2 blocks. No samples give a header alone.
    const size_t blocks = (samples.size() + blockLength - 1) / blockLength;
    const size_t total = blocks * blockLength;
    const int stepRows = std::max(2048 / cols - 2, 1);

    std::vector<double> g(total, 0.0);
    for (size_t i = 0; i < total; ++i) {
        const double s = i < samples.size() ? samples[i] : 0;
        // The middle of the values that shift down to the sample.
        g[i] = o.level == 0 ? s : s * double(cols) + double(cols - 1) / 2.0;
    }

    // Positions of the sequence the synthesis walks for index i at sub-band stride sub, through
    // every strip of every block in order (its state runs on across strips and blocks).
    auto sequence = [&](int sub, int i) {
        std::vector<size_t> pos;
        for (size_t b = 0; b < blocks; ++b)
            for (int row = 0; row < o.rows; row += stepRows) {
                const int stripRows = std::min(stepRows, o.rows - row);
                const size_t base = b * blockLength + size_t(row) * size_t(cols);
                const size_t count = size_t(stripRows) * size_t(cols) / size_t(sub);
                // Strips hold whole rows and sub divides cols, so the positions run on without a
                // gap: for sub 2 and i 1 they are 1, 3, 5, 7 and so on.
                for (size_t j = 0; j < count; ++j) pos.push_back(base + size_t(i) + j * size_t(sub));
            }
        return pos;
    };
    auto invertLevel = [&](int sub) {
        for (int i = 0; i < sub; ++i) {
            const std::vector<size_t> pos = sequence(sub, i);
            std::vector<double> v(pos.size());
            for (size_t j = 0; j < pos.size(); ++j) v[j] = g[pos[j]];
            InversePairs(v);
            for (size_t j = 0; j < pos.size(); ++j) g[pos[j]] = v[j];
        }
    };
    if (o.level > 0) {
        // Undoes the synthesis last level first, so the strides rise: with 8 columns they are 1, 2
        // and then 4. The added 1 has to come off between the last two, before stride cols / 2 is
        // inverted. With 2 columns this loop does nothing.
        for (int sub = 1; sub < cols / 2; sub *= 2) invertLevel(sub);
        // The synthesis adds 1 to the first sequence of the first level after that level.
        for (size_t p : sequence(cols / 2, 0)) g[p] -= 1;
        invertLevel(cols / 2);
    }

    CAcmBitWriter w;
    AcmWriteHeader(w, uint32_t(samples.size()), o.channels, o.rate, o.level, o.rows);
    // Keeps index times amplitude within 16 bits: amplitude 1000 allows 32 on either side. It also
    // keeps each index inside filler 16's range, so the automatic choice always finds a filler.
    const int limit = 32767 / o.amplitude;
    std::vector<int> q(blockLength);
    for (size_t b = 0; b < blocks; ++b) {
        for (size_t i = 0; i < blockLength; ++i) {
            const long v = std::lround(g[b * blockLength + i] / o.amplitude);
            q[i] = int(std::clamp<long>(v, -limit, limit));
        }
        std::vector<int> fillers(static_cast<size_t>(cols));
        SReach reach;
        for (int c = 0; c < cols; ++c) {
            const SColumn col{q.data() + c, cols, o.rows};
            int best = -1, bestCost = kImpossible;
            if (o.forcedFiller >= 0) {
                best = o.forcedFiller;
                // A forced code passes the same test, so an unknown code or a value outside its
                // range ends in the false return below, with out still empty.
                bestCost = Cost(best, col);
            } else {
                for (int k : kFillers) {
                    const int cost = Cost(k, col);
                    if (cost < bestCost) {
                        best = k;
                        bestCost = cost;
                    }
                }
            }
            if (bestCost == kImpossible) return false;
            fillers[size_t(c)] = best;
            const SReach r = ReachOf(best, col);
            // The block has one amplitude table for all its columns, so it must cover the widest.
            // This is why the fillers are chosen in a loop of their own before anything of the
            // block is written.
            reach.pos = std::max(reach.pos, r.pos);
            reach.neg = std::max(reach.neg, r.neg);
        }
        // Finds the smallest table that holds both sides: pos 5 and neg 5 need p = 3, while pos 3
        // and neg 4 fit p = 2. Filler 16 gives the largest, 15, which still fits the 4-bit field.
        int p = 0;
        while ((1 << p) - 1 < reach.pos || (1 << p) < reach.neg) ++p;
        w.Put(uint32_t(p), 4);
        w.Put(uint32_t(uint16_t(int16_t(o.amplitude))), 16);
        for (int c = 0; c < cols; ++c) {
            w.Put(uint32_t(fillers[size_t(c)]), 5);
            WriteColumn(w, fillers[size_t(c)], SColumn{q.data() + c, cols, o.rows});
        }
    }
    out = w.Finish();
    return true;
}

// The length counts the prefix alone, highest byte first: 300 bytes give 00 00 01 2C.
std::vector<uint8_t> WriteSfad(std::span<const uint8_t> prefix, std::span<const uint8_t> acm) {
    CByteWriter w;
    w.Bytes("SFAD", 4);
    const uint32_t n = uint32_t(prefix.size());
    w.U8(uint8_t(n >> 24));
    w.U8(uint8_t(n >> 16));
    w.U8(uint8_t(n >> 8));
    w.U8(uint8_t(n));
    w.Bytes(prefix);
    w.Bytes(acm);
    return w.Take();
}

std::vector<uint8_t> WriteWavc(std::span<const uint8_t> acm, uint32_t uncompressedSize, int channels, int bits,
                               int rate) {
    CByteWriter w;
    w.Bytes("WAVC", 4);
    w.Bytes("V1.0", 4);
    w.U32(uncompressedSize);
    w.U32(uint32_t(acm.size()));
    // The length of this header itself, from the two tags to the zero field below, so it must
    // change if a field is added.
    w.U32(28);
    w.U16(uint16_t(channels));
    w.U16(uint16_t(bits));
    w.U16(uint16_t(rate));
    w.U16(0);
    w.Bytes(acm);
    return w.Take();
}
