// printf-style formatting of CTextString. The buffer is sized by one pass over the format before
// the C library formats into it; whatever that pass cannot size is caught by a second call, so the
// result is never cut. Two things the C library here does not do are done on the way: the "I64"
// size prefix becomes "ll", and UTF-16 texts and characters (%S, %ls, %C, %lc, char16_t) are
// written as UTF-8 by us, since the library's wide conversions expect 32-bit wchar_t and the locale.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/types/text_string.h"

namespace {

// The size prefix as ParseConversion read it. I64 stays apart from Ll, though both take a long
// long, because I64 has to be respelled for the library.
enum class ELength : uint8_t { None, Hh, H, L, Ll, BigL, J, Z, T, I64 };

// Which type of argument va_arg must take for a conversion. An argument taken with the wrong type
// could make every later one come from the wrong place. None means that no value is taken.
enum class EKind : uint8_t {
    None, Int, Long, LongLong, IntMax, SizeT, PtrDiff, Double, LongDouble, Pointer, NarrowText,
    WideText, WideChar,
};

// A character's position here is its bit in SConversion::nFlags, so the order is fixed:
// SizeConversion tests bit 3 for '#'.
constexpr char kFlagChars[] = "-+ #0'";

struct SConversion {
    const char* pBegin = nullptr;  // the '%'
    // Where the size prefix starts, or the conversion character when there is no prefix.
    // TranslateFormat copies what stands before it unchanged.
    const char* pLength = nullptr;
    const char* pEnd = nullptr;    // behind the conversion character
    unsigned nFlags = 0;           // bit i: kFlagChars[i] present
    bool bWidthStar = false;
    int nWidth = 0;
    bool bHasPrecision = false;
    bool bPrecisionStar = false;
    int nPrecision = 0;
    ELength eLength = ELength::None;
    char chConv = '\0';            // '\0' when the format ends inside the conversion
};

// Returns 0 when there is no digit. Once the value reaches INT_MAX, further digits are consumed
// but not added, so the 64-bit sum stays far from overflow: 2147483646 followed by a 9 gives
// 21474836469, which is returned as INT_MAX.
int ParseNumber(const char*& p) {
    int64_t value = 0;
    while (*p >= '0' && *p <= '9') {
        if (value < INT_MAX) value = value * 10 + (*p - '0');
        ++p;
    }
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// p points at a '%' that does not start "%%".
void ParseConversion(const char* p, SConversion& cs) {
    cs = SConversion{};
    cs.pBegin = p++;
    // strchr also finds the terminating zero, so the end of the format is tested first; otherwise
    // the zero would count as a flag and the loop would run past the string.
    for (const char* f; *p != '\0' && (f = std::strchr(kFlagChars, *p)) != nullptr; ++p) {
        cs.nFlags |= 1u << (f - kFlagChars);
    }
    if (*p == '*') {
        cs.bWidthStar = true;
        ++p;
    } else {
        cs.nWidth = ParseNumber(p);
    }
    // A '.' without digits is an explicit precision of 0, which C treats differently from no
    // precision at all.
    if (*p == '.') {
        cs.bHasPrecision = true;
        ++p;
        if (*p == '*') {
            cs.bPrecisionStar = true;
            ++p;
        } else {
            cs.nPrecision = ParseNumber(p);
        }
    }
    cs.pLength = p;
    switch (*p) {
    // Only the whole "I64" is a prefix. After a bare 'I' nothing is consumed, so the 'I' itself
    // becomes the conversion character and KindOf answers None.
    case 'I':
        if (p[1] == '6' && p[2] == '4') {
            cs.eLength = ELength::I64;
            p += 3;
        }
        break;
    case 'h':
        cs.eLength = p[1] == 'h' ? ELength::Hh : ELength::H;
        p += p[1] == 'h' ? 2 : 1;
        break;
    case 'l':
        cs.eLength = p[1] == 'l' ? ELength::Ll : ELength::L;
        p += p[1] == 'l' ? 2 : 1;
        break;
    case 'q': cs.eLength = ELength::Ll; ++p; break;
    case 'L': cs.eLength = ELength::BigL; ++p; break;
    case 'j': cs.eLength = ELength::J; ++p; break;
    case 'z':
    case 'Z': cs.eLength = ELength::Z; ++p; break;
    case 't': cs.eLength = ELength::T; ++p; break;
    default: break;
    }
    // "%-8.3I64d" arrives here with flag bit 0, width 8, precision 3 and I64, and 'd' is next.
    // When the format ends early, pEnd stays on the terminating zero, so callers that continue
    // from pEnd stop there.
    cs.chConv = *p;
    if (*p != '\0') ++p;
    cs.pEnd = p;
}

// Decides both the argument type SizeConversion takes and whether the conversion is written by us.
// %s is wide only with 'l', %S is narrow only with 'h'. The hh and h integers count as Int because
// C promotes shorter variadic arguments to int.
EKind KindOf(const SConversion& cs) {
    switch (cs.chConv) {
    case 'd': case 'i': case 'o': case 'u': case 'x': case 'X':
        switch (cs.eLength) {
        case ELength::L: return EKind::Long;
        case ELength::Ll: case ELength::I64: case ELength::BigL: return EKind::LongLong;
        case ELength::J: return EKind::IntMax;
        case ELength::Z: return EKind::SizeT;
        case ELength::T: return EKind::PtrDiff;
        default: return EKind::Int;
        }
    case 'c': return cs.eLength == ELength::L ? EKind::WideChar : EKind::Int;
    case 'C': return cs.eLength == ELength::H ? EKind::Int : EKind::WideChar;
    case 's': return cs.eLength == ELength::L ? EKind::WideText : EKind::NarrowText;
    case 'S': return cs.eLength == ELength::H ? EKind::NarrowText : EKind::WideText;
    case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
        return cs.eLength == ELength::BigL ? EKind::LongDouble : EKind::Double;
    case 'p': case 'n': return EKind::Pointer;
    default: return EKind::None;
    }
}

bool IsTextOrChar(char conv) { return conv == 's' || conv == 'S' || conv == 'c' || conv == 'C'; }

// A conversion the C library is given in another spelling.
bool NeedsRewrite(const SConversion& cs) {
    // "%hd" keeps its spelling, since 'h' on an integer is standard C; on texts and characters the
    // 'h' has to go.
    return cs.eLength == ELength::I64 || (cs.eLength == ELength::H && IsTextOrChar(cs.chConv));
}

// A conversion formatted by us rather than by the C library (%n too: its count must cover what we
// wrote, and a rewritten format sits in writable memory, where a hardened library refuses %n).
bool IsOwnConversion(const SConversion& cs, EKind kind) {
    return kind == EKind::WideText || kind == EKind::WideChar || cs.chConv == 'n';
}

// On some platforms va_list is an array type that turns into a pointer when passed as a parameter.
// Inside a struct it can be passed by reference, so what a callee takes is also gone for the
// caller.
struct SArgs {
    va_list ap;
};

struct SWidthPrecision {
    int nWidth;      // as given: negative means left-justified
    int nPrecision;  // -1 when none
};

// Must run before the value is taken, since the '*' arguments come first in the list, width before
// precision. A negative '*' precision counts as none, as in C.
SWidthPrecision TakeWidthPrecision(const SConversion& cs, SArgs& args) {
    SWidthPrecision wp{cs.nWidth, cs.bHasPrecision ? cs.nPrecision : -1};
    if (cs.bWidthStar) wp.nWidth = va_arg(args.ap, int);
    if (cs.bPrecisionStar) {
        wp.nPrecision = va_arg(args.ap, int);
        if (wp.nPrecision < 0) wp.nPrecision = -1;
    }
    return wp;
}

int Utf16Length(const char16_t* text) {
    int n = 0;
    while (text[n] != 0) ++n;
    return n;
}

int64_t Max(int64_t a, int64_t b) { return a > b ? a : b; }

// The pre-pass size of one conversion; takes its arguments.
int64_t SizeConversion(const SConversion& cs, SArgs& args) {
    // Each path has to take exactly the arguments the conversion owns, because SkipArguments calls
    // this for that effect alone and drops the size. The size may turn out too small; the output
    // buffer is then grown from the library's own count.
    SWidthPrecision wp = TakeWidthPrecision(cs, args);
    // Widened before the sign is turned, since -INT_MIN does not fit an int.
    int64_t width = wp.nWidth < 0 ? -static_cast<int64_t>(wp.nWidth) : wp.nWidth;
    bool hasPrecision = wp.nPrecision >= 0;
    int64_t precision = hasPrecision ? wp.nPrecision : 0;
    int64_t size = 0;
    switch (KindOf(cs)) {
    case EKind::Int:
        (void)va_arg(args.ap, int);
        // Adding width and precision covers whichever is larger and leaves room for a sign:
        // "%5.40d" can take 41 characters and is estimated at 45.
        size = cs.chConv == 'c' || cs.chConv == 'C' ? 2 : Max(32, width + precision);
        break;
    case EKind::Long: (void)va_arg(args.ap, long); size = Max(32, width + precision); break;
    case EKind::LongLong: (void)va_arg(args.ap, long long); size = Max(32, width + precision); break;
    case EKind::IntMax: (void)va_arg(args.ap, intmax_t); size = Max(32, width + precision); break;
    case EKind::SizeT: (void)va_arg(args.ap, size_t); size = Max(32, width + precision); break;
    case EKind::PtrDiff: (void)va_arg(args.ap, ptrdiff_t); size = Max(32, width + precision); break;
    case EKind::WideChar: (void)va_arg(args.ap, int); size = 2; break;
    case EKind::NarrowText:
    case EKind::WideText: {
        int64_t length;
        if (KindOf(cs) == EKind::NarrowText) {
            const char* text = va_arg(args.ap, const char*);
            length = text == nullptr ? 6 : static_cast<int64_t>(std::strlen(text));
        } else {
            const char16_t* text = va_arg(args.ap, const char16_t*);
            // Counted in UTF-16 units, while the output takes up to three bytes per unit. Text
            // outside ASCII can therefore exceed the estimate, and CFormatWriter grows for it.
            length = text == nullptr ? 6 : Utf16Length(text);
        }
        size = Max(1, length);
        if (hasPrecision && size > precision) size = precision;
        break;
    }
    case EKind::Double: {
        double value = va_arg(args.ap, double);
        if (cs.chConv == 'f' || cs.chConv == 'F') {
            // The length of fixed notation depends on the value, as 1e300 has 301 digits before
            // the point, so the library is asked to count. Six more decimals are requested because
            // a missing precision is 0 here but means 6 to the library.
            size = std::snprintf(nullptr, 0, "%*.*f", static_cast<int>(width), static_cast<int>(precision) + 6, value);
        } else {
            size = Max(128, width + precision);
        }
        break;
    }
    case EKind::LongDouble: {
        long double value = va_arg(args.ap, long double);
        if (cs.chConv == 'f' || cs.chConv == 'F') {
            size = std::snprintf(nullptr, 0, "%*.*Lf", static_cast<int>(width), static_cast<int>(precision) + 6, value);
        } else {
            size = Max(128, width + precision);
        }
        break;
    }
    case EKind::Pointer:
        (void)va_arg(args.ap, void*);
        size = cs.chConv == 'n' ? 0 : Max(32, width + precision);
        break;
    case EKind::None:
        // Unknown conversions are copied as they stand.
        size = cs.pEnd - cs.pBegin;
        break;
    }
    // snprintf reports failure as a negative number, which would otherwise shrink the sum in
    // PrePass.
    if (size < 0) size = 0;
    if (size < width) size = width;
    // Room for what '#' adds, such as the "0x" before hexadecimal digits.
    if (cs.nFlags & (1u << 3)) size += 2;  // '#'
    return size;
}

// Chooses the route in FormatList: own conversions need FormatByConversion, mere respelling needs
// TranslateFormat before FormatWhole, and with neither flag the format goes to the library as it
// stands.
struct SPlan {
    int64_t nEstimate = 0;
    bool bRewrite = false;
    bool bOwnConversions = false;
};

SPlan PrePass(const char* format, va_list argList) {
    SPlan plan;
    SArgs args;
    // A copy is read, so the caller's list still stands at the first argument for the real
    // formatting. For "id=%d%%" the estimate becomes 3 + 32 + 1 = 36.
    va_copy(args.ap, argList);
    for (const char* p = format; *p != '\0';) {
        if (*p != '%') {
            ++plan.nEstimate;
            ++p;
        } else if (p[1] == '%') {
            ++plan.nEstimate;
            p += 2;
        } else {
            SConversion cs;
            ParseConversion(p, cs);
            plan.nEstimate += SizeConversion(cs, args);
            plan.bRewrite = plan.bRewrite || NeedsRewrite(cs);
            plan.bOwnConversions = plan.bOwnConversions || IsOwnConversion(cs, KindOf(cs));
            p = cs.pEnd;
        }
    }
    va_end(args.ap);
    return plan;
}

// Takes the arguments of every conversion in [begin, end).
void SkipArguments(const char* begin, const char* end, SArgs& args) {
    for (const char* p = begin; p < end;) {
        if (*p != '%') {
            ++p;
        } else if (p[1] == '%') {
            p += 2;
        } else {
            SConversion cs;
            ParseConversion(p, cs);
            SizeConversion(cs, args);
            p = cs.pEnd;
        }
    }
}

// [begin, end) of a format in the C library's spelling.
CTextString TranslateFormat(const char* begin, const char* end) {
    CTextString out;
    // No rewrite lengthens the format, as "I64" becomes the shorter "ll" and an 'h' is dropped, so
    // the input length is enough. "%-5I64d" with 7 characters becomes "%-5lld" with 6.
    char* pOut = out.ResizeBuffer(static_cast<int>(end - begin));
    for (const char* p = begin; p < end;) {
        // "%%" is copied as a pair; taken singly, its second '%' would look like the start of a
        // conversion.
        if (*p != '%' || p[1] == '%') {
            int n = *p == '%' ? 2 : 1;
            std::memcpy(pOut, p, static_cast<size_t>(n));
            pOut += n;
            p += n;
            continue;
        }
        SConversion cs;
        ParseConversion(p, cs);
        std::memcpy(pOut, p, static_cast<size_t>(cs.pLength - p));
        pOut += cs.pLength - p;
        char conv = cs.chConv;
        // When the format ends inside the conversion there is no character to leave out, so the
        // prefix reaches to pEnd.
        const char* pConv = cs.chConv == '\0' ? cs.pEnd : cs.pEnd - 1;
        if (cs.eLength == ELength::I64) {
            *pOut++ = 'l';
            *pOut++ = 'l';
        } else if (cs.eLength == ELength::H && IsTextOrChar(conv)) {
            // "hs", "hS", "hc", "hC" are 8-bit texts and characters.
            conv = conv == 'S' ? 's' : conv == 'C' ? 'c' : conv;
        } else {
            std::memcpy(pOut, cs.pLength, static_cast<size_t>(pConv - cs.pLength));
            pOut += pConv - cs.pLength;
        }
        if (conv != '\0') *pOut++ = conv;
        p = cs.pEnd;
    }
    out.CommitBuffer(static_cast<int>(pOut - out.c_str()));
    return out;
}

// Output of the conversion-by-conversion path, grown as needed.
class CFormatWriter {
public:
    CFormatWriter(CTextString& out, int64_t estimate) : m_out(out) { Reserve(estimate); }

    // Formats with the C library at the end of the output; false when the library fails.
    bool WriteList(const char* format, va_list argList) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            // The capacity is taken as not counting the terminating zero, hence the + 1 in the
            // size given to vsnprintf.
            int room = m_out.GetCapacity() - m_nLength;
            va_list ap;
            // vsnprintf uses up the list it is given, and a second attempt needs the arguments
            // from the start again. The caller's list does not move, so FormatByConversion has to
            // skip the arguments of a run itself.
            va_copy(ap, argList);
            int written = std::vsnprintf(m_pBuffer + m_nLength, static_cast<size_t>(room) + 1, format, ap);
            va_end(ap);
            if (written < 0) return false;
            if (written <= room) {
                m_nLength += written;
                return true;
            }
            // The cut output was not added to m_nLength, so the second attempt overwrites it, with
            // room for the length vsnprintf reported.
            Reserve(written);
        }
        // Reached when the room is still too small, as when Reserve stops at its upper limit.
        return false;
    }

    bool Write(const char* format, ...) {
        va_list ap;
        va_start(ap, format);
        bool ok = WriteList(format, ap);
        va_end(ap);
        return ok;
    }

    int GetLength() const { return m_nLength; }

    // Must follow the last write. The second commit ends the text at its first zero byte, so
    // "a%Cb" with a zero character has the length 1.
    void Finish() {
        m_out.CommitBuffer(m_nLength);
        m_out.CommitBuffer(-1);  // the strlen of the result
    }

private:
    // At least doubles the capacity so that many small writes do not each reallocate: with
    // capacity 100, length 90 and 20 more bytes, 110 are needed and 200 requested. The text so far
    // is committed first, and m_pBuffer is fetched anew because the buffer may have moved. The
    // constructor's call always goes through, as m_pBuffer is still null.
    void Reserve(int64_t extra) {
        int64_t needed = m_nLength + extra;
        if (needed < 1) needed = 1;
        int64_t capacity = m_out.GetCapacity();
        if (needed <= capacity && m_pBuffer != nullptr) return;
        int64_t grown = Max(needed, capacity * 2);
        if (grown > INT_MAX - 64) grown = INT_MAX - 64;
        m_out.CommitBuffer(m_nLength);
        m_pBuffer = m_out.GetBuffer(static_cast<int>(grown));
    }

    CTextString& m_out;
    char* m_pBuffer = nullptr;
    // Bytes written so far, including zero bytes from character conversions; %n stores this value.
    int m_nLength = 0;
};

// Writes one to four bytes without a terminating zero and returns their number. Surrogates and
// values above 0x10FFFF are not valid in UTF-8 and become U+FFFD, and so does a negative %C
// argument once it is cast. U+20AC takes the three-byte branch and gives E2 82 AC.
int EncodeUtf8(char32_t codePoint, char* out) {
    if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) codePoint = 0xFFFD;
    if (codePoint < 0x80) {
        out[0] = static_cast<char>(codePoint);
        return 1;
    }
    if (codePoint < 0x800) {
        out[0] = static_cast<char>(0xC0 | (codePoint >> 6));
        out[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return 2;
    }
    if (codePoint < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (codePoint >> 12));
        out[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (codePoint >> 18));
    out[1] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 4;
}

// Surrogate pairs are joined; a lone surrogate becomes U+FFFD.
CTextString Utf16ToUtf8(const char16_t* text) {
    int units = Utf16Length(text);
    CTextString out;
    // Three bytes per unit is the worst case: a single unit needs at most three, and a surrogate
    // pair needs four for its two units.
    char* pOut = out.GetBuffer(units * 3);
    for (int i = 0; i < units; ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        pOut += EncodeUtf8(c, pOut);
    }
    out.CommitBuffer(static_cast<int>(pOut - out.c_str()));
    return out;
}

// A conversion spelled with our flags and '*' for the width (and precision) we pass.
void SimpleFormat(const SConversion& cs, const char* tail, char* out) {
    *out++ = '%';
    // A flag is written once however often the format repeats it. The longest result is '%', six
    // flags, "*.*s" and the zero, 12 bytes in the caller's 16.
    for (int i = 0; kFlagChars[i] != '\0'; ++i) {
        if (cs.nFlags & (1u << i)) *out++ = kFlagChars[i];
    }
    std::strcpy(out, tail);
}

bool WriteOwnConversion(const SConversion& cs, EKind kind, SArgs& args, CFormatWriter& writer) {
    SWidthPrecision wp = TakeWidthPrecision(cs, args);
    char format[16];
    if (cs.chConv == 'n') {
        void* p = va_arg(args.ap, void*);
        // The run before %n has already been flushed, so the writer's length is the count, in
        // UTF-8 bytes where wide texts came first.
        int64_t n = writer.GetLength();
        // The prefix tells how large the object behind the pointer is; a store of another size
        // would spill over its neighbours or leave part of it unset.
        switch (cs.eLength) {
        case ELength::Hh: *static_cast<signed char*>(p) = static_cast<signed char>(n); break;
        case ELength::H: *static_cast<short*>(p) = static_cast<short>(n); break;
        case ELength::L: *static_cast<long*>(p) = static_cast<long>(n); break;
        case ELength::Ll: case ELength::I64: case ELength::BigL: *static_cast<long long*>(p) = n; break;
        case ELength::J: *static_cast<intmax_t*>(p) = n; break;
        case ELength::Z: *static_cast<size_t*>(p) = static_cast<size_t>(n); break;
        case ELength::T: *static_cast<ptrdiff_t*>(p) = static_cast<ptrdiff_t>(n); break;
        case ELength::None: *static_cast<int*>(p) = static_cast<int>(n); break;
        }
        return true;
    }
    if (kind == EKind::WideChar) {
        int unit = va_arg(args.ap, int);
        // As a text, a zero character would be empty and write nothing, while %c writes the zero
        // byte itself.
        if (unit == 0) {
            SimpleFormat(cs, "*c", format);
            return writer.Write(format, wp.nWidth, 0);
        }
        char utf8[5];
        utf8[EncodeUtf8(static_cast<char32_t>(unit), utf8)] = '\0';
        SimpleFormat(cs, "*s", format);
        // A width that was not given is passed as 0, which pads nothing, and a negative one
        // justifies left. The precision is not used for characters.
        return writer.Write(format, wp.nWidth, utf8);
    }
    const char16_t* text = va_arg(args.ap, const char16_t*);
    SimpleFormat(cs, "*.*s", format);
    if (text == nullptr) return writer.Write(format, wp.nWidth, wp.nPrecision, static_cast<const char*>(nullptr));
    CTextString utf8 = Utf16ToUtf8(text);
    int length = utf8.GetLength();
    // Bytes of the form 10xxxxxx continue a character, so the cut moves back to a lead byte.
    // U+0061 U+20AC is 61 E2 82 AC: with precision 3, the bytes at 3 and 2 are continuations and
    // the one at 1 is not, so one byte is written.
    if (wp.nPrecision >= 0 && wp.nPrecision < length) {
        // As the C library does for wide texts: at most that many bytes, no character split.
        length = wp.nPrecision;
        while (length > 0 && (static_cast<unsigned char>(utf8.c_str()[length]) & 0xC0) == 0x80) --length;
    }
    return writer.Write(format, wp.nWidth, length, utf8.c_str());
}

// Runs of ordinary conversions go to the C library whole; our own conversions are written between.
bool FormatByConversion(const char* format, va_list argList, int64_t estimate, CTextString& out) {
    CFormatWriter writer(out, estimate);
    SArgs args;
    // Stands at the first argument not yet used. SkipArguments and WriteOwnConversion move it on,
    // so each conversion must pass through exactly one of them, in format order.
    va_copy(args.ap, argList);
    bool ok = true;
    auto flush = [&](const char* begin, const char* end) {
        // A run is empty when an own conversion opens or ends the format or directly follows
        // another.
        if (!ok || begin == end) return;
        CTextString run = TranslateFormat(begin, end);
        ok = writer.WriteList(run.c_str(), args.ap);
        // WriteList read from a copy. Without this step the next own conversion would take the
        // first argument of the run just written.
        SkipArguments(begin, end, args);
    };
    const char* runStart = format;
    const char* p = format;
    while (ok && *p != '\0') {
        if (*p != '%') {
            ++p;
            continue;
        }
        if (p[1] == '%') {
            p += 2;
            continue;
        }
        SConversion cs;
        ParseConversion(p, cs);
        EKind kind = KindOf(cs);
        // For "n=%d %S!" the run "n=%d " goes to the library with the int, then %S is written
        // here, and the last flush writes "!".
        if (IsOwnConversion(cs, kind)) {
            flush(runStart, p);
            ok = ok && WriteOwnConversion(cs, kind, args, writer);
            runStart = cs.pEnd;
        }
        p = cs.pEnd;
    }
    // Writes what follows the last own conversion. After a failed write ok is false and flush does
    // nothing.
    flush(runStart, p);
    va_end(args.ap);
    if (ok) writer.Finish();
    return ok;
}

bool FormatWhole(const char* format, va_list argList, int64_t estimate, CTextString& out) {
    if (estimate < 1) estimate = 1;
    // Large widths can push the sum beyond int, which is what GetBuffer takes.
    if (estimate > INT_MAX - 64) estimate = INT_MAX - 64;
    char* buffer = out.GetBuffer(static_cast<int>(estimate));
    va_list ap;
    va_copy(ap, argList);
    int written = std::vsnprintf(buffer, static_cast<size_t>(estimate) + 1, format, ap);
    va_end(ap);
    if (written < 0) return false;
    if (written > estimate) {
        // A conversion the pre-pass does not know: the library's own count is exact.
        buffer = out.GetBuffer(written);
        va_copy(ap, argList);
        written = std::vsnprintf(buffer, static_cast<size_t>(written) + 1, format, ap);
        va_end(ap);
        if (written < 0) return false;
    }
    // The length is found by strlen, so a zero byte written by %c ends the result here as it does
    // in CFormatWriter::Finish.
    out.CommitBuffer(-1);
    return true;
}

}  // namespace

void CTextString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatList(format, args);
    va_end(args);
}

void CTextString::FormatList(const char* format, va_list args) {
    // Formatted into a string of its own: an argument may be this string's own text.
    CTextString result;
    bool ok = false;
    if (format != nullptr) {
        SPlan plan = PrePass(format, args);
        // Tested before bRewrite because FormatByConversion translates each run itself and so
        // serves formats that need both.
        if (plan.bOwnConversions) {
            ok = FormatByConversion(format, args, plan.nEstimate, result);
        } else if (plan.bRewrite) {
            CTextString translated = TranslateFormat(format, format + std::strlen(format));
            ok = FormatWhole(translated.c_str(), args, plan.nEstimate, result);
        } else {
            ok = FormatWhole(format, args, plan.nEstimate, result);
        }
    }
    // A null format and a failed formatting both end as the empty string, so partial output never
    // reaches this string.
    if (!ok || result.IsEmpty()) {
        AssignBuffer(0, "");  // as assigning an empty string
        return;
    }
    *this = std::move(result);
}
