/*
 * Implements a copy-on-write string whose characters sit behind a header with reference count,
 * length and capacity. Copying a non-empty string shares its buffer and raises the count; an
 * operation that edits text in place first makes sure, through IsUnshared or MakeUnique, that the
 * buffer has one owner. AllocateBuffer takes blocks from size-class pools or, above 768 bytes,
 * from the heap, and FreeBuffer reads the capacity to return each to its source. Where text moves
 * to a new buffer, that buffer is filled while the old one still lives, and only then does
 * ReleaseData drop the old one.
 */
#include "core/types/text_string.h"
#include "core/types/text_scan.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <new>
#include <utility>

#include "core/types/block_pool.h"
#include "platform/utf8_text.h"

namespace {

// The text follows the 12-byte header directly, so GetData can step back from it as it does for
// any other buffer.
struct SSharedEmpty {
    CTextStringData header;
    char text[4];
};
// Count -1: never shared, never written, never freed.
constinit SSharedEmpty g_sharedEmpty = {{-1, 0, 0}, {0, 0, 0, 0}};

char* EmptyChars() { return g_sharedEmpty.text; }
bool IsSharedEmpty(const CTextStringData* pData) { return pData == &g_sharedEmpty.header; }

struct SCapacityClass {
    int nCapacity;
    int nBlockBytes;
    int nBlocksPerChunk;
};
// A block holds the header, the text and its terminator, rounded up to a multiple of 4.
constexpr SCapacityClass kClasses[] = {
    {4, 20, 1024}, {8, 24, 512},  {16, 32, 256}, {32, 48, 256}, {64, 80, 256},
    {128, 144, 128}, {256, 272, 64}, {512, 528, 32}, {768, 784, 32},
};
constexpr int kClassCount = static_cast<int>(sizeof(kClasses) / sizeof(kClasses[0]));
constexpr int kLargestClass = 768;

// Checks the table when compiling: capacity 4 needs 12 + 4 + 1 = 17 bytes, rounded up to 20.
static_assert([] {
    for (const SCapacityClass& c : kClasses) {
        int needed = static_cast<int>(sizeof(CTextStringData)) + c.nCapacity + 1;
        if (c.nBlockBytes != (needed + 3) / 4 * 4) return false;
    }
    return true;
}());

// Created on first use and never destroyed, so strings released during static destruction still
// find their pool.
CFixedBlockPool* g_pools[kClassCount];

// The smallest class of at least count characters, for 1 <= count <= 768.
int ClassIndex(int count) {
    // The last step, from 512 to 768, is no doubling, so the bit count below cannot find it.
    if (count > 512) return kClassCount - 1;
    // Subtracting 1 keeps exact powers in their own class: 8 gives bit_width(7) = 3 and index 1
    // (capacity 8), while 9 gives bit_width(8) = 4 and index 2 (capacity 16). Counts 1 and 2 come
    // out negative and take class 0.
    int index = std::bit_width(static_cast<unsigned>(count - 1)) - 2;
    return index < 0 ? 0 : index;
}

CFixedBlockPool& Pool(int index) {
    if (g_pools[index] == nullptr) {
        const SCapacityClass& c = kClasses[index];
        g_pools[index] = new CFixedBlockPool(static_cast<size_t>(c.nBlockBytes), static_cast<size_t>(c.nBlocksPerChunk));
    }
    return *g_pools[index];
}

std::atomic_ref<int32_t> Refs(const CTextStringData* pData) {
    return std::atomic_ref<int32_t>(const_cast<CTextStringData*>(pData)->m_nRefs);
}

int Strlen(const char* text) { return text == nullptr ? 0 : static_cast<int>(std::strlen(text)); }

// Bytes of this string's own buffer may be passed back in (s.AppendText(s.c_str() + 1)); where an
// operation rewrites the buffer in place such an argument is copied first.
bool PointsInto(const char* p, const char* begin, int length) {
    // The end is included, since a pointer to the terminator is an empty text that also lies in
    // the buffer.
    return p != nullptr && p >= begin && p <= begin + length;
}

}  // namespace

// ---- buffers ----

void CTextString::AllocateBuffer(int count) {
    // No block is taken for an empty text, so after a count of 0 the caller must not write through
    // m_pchData.
    if (count <= 0) {
        m_pchData = EmptyChars();
        return;
    }
    CTextStringData* pData;
    if (count <= kLargestClass) {
        int index = ClassIndex(count);
        pData = static_cast<CTextStringData*>(Pool(index).Allocate());
        pData->m_nCapacity = kClasses[index].nCapacity;
    } else {
        pData = static_cast<CTextStringData*>(::operator new(sizeof(CTextStringData) + static_cast<size_t>(count) + 1));
        pData->m_nCapacity = count;
    }
    pData->m_nRefs = 1;
    // The length is set although the text bytes are still undefined; the caller fills them or
    // lowers the length.
    pData->m_nLength = count;
    pData->Chars()[count] = '\0';
    m_pchData = pData->Chars();
}

// The capacity is the only record of where the buffer came from, so it must keep the value
// AllocateBuffer gave it.
void CTextString::FreeBuffer(CTextStringData* pData) {
    int capacity = pData->m_nCapacity;
    if (capacity <= kLargestClass) {
        int index = ClassIndex(capacity);
        if (kClasses[index].nCapacity == capacity) {
            Pool(index).Release(pData);
            return;
        }
    }
    ::operator delete(pData);
}

// Leaves m_pchData pointing at a buffer that may be gone; unless the string is being destroyed,
// the caller must set it next.
void CTextString::ReleaseData() {
    CTextStringData* pData = GetData();
    if (IsSharedEmpty(pData)) return;
    // fetch_sub returns the count before the subtraction, so 1 means this was the last owner. The
    // acq_rel order makes other owners' earlier accesses finish before the memory is given back.
    if (Refs(pData).fetch_sub(1, std::memory_order_acq_rel) <= 1) FreeBuffer(pData);
}

bool CTextString::IsUnshared() const {
    // The shared empty buffer holds -1 and fails this test, which sends writers on to allocate.
    return Refs(GetData()).load(std::memory_order_acquire) == 1;
}

int CTextString::GetRefCount() const { return Refs(GetData()).load(std::memory_order_acquire); }

void CTextString::CopyIn(int count, const char* bytes) {
    if (count < 0) count = 0;
    if (IsUnshared() && GetData()->m_nCapacity >= count) {
        // The bytes may overlap their destination, as when a string is assigned its own tail.
        std::memmove(m_pchData, bytes, static_cast<size_t>(count));
        GetData()->m_nLength = count;
        m_pchData[count] = '\0';
        return;
    }
    // The new buffer is filled before the old one goes, as the bytes may lie in it.
    char* pOld = m_pchData;
    AllocateBuffer(count);
    if (count > 0) std::memcpy(m_pchData, bytes, static_cast<size_t>(count));
    // After the swap m_pchData is the old buffer, the one ReleaseData works on, and pOld holds the
    // new one until it is installed.
    std::swap(pOld, m_pchData);
    ReleaseData();
    m_pchData = pOld;
}

// ---- construction and assignment ----

CTextString::CTextString() : m_pchData(EmptyChars()) {}

CTextString::CTextString(const char* text) : m_pchData(EmptyChars()) {
    uintptr_t value = reinterpret_cast<uintptr_t>(text);
    // Tested before the text is read, since such a value is not an address.
    if (value != 0 && value <= 0xFFFF) {
        LoadResourceText(static_cast<unsigned int>(value));
        return;
    }
    int length = Strlen(text);
    AllocateBuffer(length);
    if (length > 0) std::memcpy(m_pchData, text, static_cast<size_t>(length));
}

CTextString::CTextString(const CTextString& other) : m_pchData(EmptyChars()) {
    CTextStringData* pData = other.GetData();
    if (Refs(pData).load(std::memory_order_relaxed) < 0) {
        // The shared empty buffer; a negative count is never shared, its text is copied instead.
        AllocateBuffer(pData->m_nLength);
        if (pData->m_nLength > 0) std::memcpy(m_pchData, other.m_pchData, static_cast<size_t>(pData->m_nLength));
    } else {
        // Relaxed order is enough to add an owner: other keeps its own reference meanwhile, so the
        // buffer cannot go away.
        Refs(pData).fetch_add(1, std::memory_order_relaxed);
        m_pchData = other.m_pchData;
    }
}

CTextString::CTextString(CTextString&& other) noexcept : m_pchData(other.m_pchData) {
    // The source stays a valid empty string, and its destructor has nothing to release.
    other.m_pchData = EmptyChars();
}

CTextString::CTextString(char ch, int repeat) : m_pchData(EmptyChars()) {
    if (repeat <= 0) return;
    AllocateBuffer(repeat);
    std::memset(m_pchData, static_cast<unsigned char>(ch), static_cast<size_t>(repeat));
}

CTextString::CTextString(const char* bytes, int count) : m_pchData(EmptyChars()) {
    if (count <= 0 || bytes == nullptr) return;
    AllocateBuffer(count);
    std::memcpy(m_pchData, bytes, static_cast<size_t>(count));
}

CTextString::~CTextString() { ReleaseData(); }

bool CTextString::LoadResourceText(unsigned int id) {
    Empty();
    return false;
}

CTextString& CTextString::AssignString(const CTextString& other) {
    // Covers self-assignment and two strings that already share a buffer, where the count is right
    // as it stands.
    if (m_pchData == other.m_pchData) return *this;
    CTextStringData* pOwn = GetData();
    CTextStringData* pOther = other.GetData();
    if (Refs(pOther).load(std::memory_order_relaxed) < 0 ||
        (Refs(pOwn).load(std::memory_order_relaxed) < 0 && !IsSharedEmpty(pOwn))) {
        // An empty source has no count to raise. CopyIn then sets length 0 in an unshared buffer,
        // keeping its capacity, and otherwise falls back to the shared empty one.
        CopyIn(pOther->m_nLength, other.m_pchData);
        return *this;
    }
    Refs(pOther).fetch_add(1, std::memory_order_relaxed);
    ReleaseData();
    m_pchData = other.m_pchData;
    return *this;
}

// The same result as AssignString: an empty source keeps this string's buffer when it is unshared.
CTextString& CTextString::operator=(CTextString&& other) noexcept {
    if (Refs(other.GetData()).load(std::memory_order_relaxed) < 0) return AssignString(other);
    if (this != &other) {
        // If both strings share one buffer, the count drops from 2 to 1 and this string takes over
        // the reference other held.
        ReleaseData();
        m_pchData = other.m_pchData;
        other.m_pchData = EmptyChars();
    }
    return *this;
}

CTextString& CTextString::AssignText(const char* text) {
    CopyIn(Strlen(text), text);
    return *this;
}

CTextString& CTextString::AssignChar(char ch) {
    CopyIn(1, &ch);
    return *this;
}

CTextString& CTextString::AssignBuffer(int count, const char* bytes) {
    CopyIn(bytes == nullptr ? 0 : count, bytes);
    return *this;
}

// ---- concatenation and append ----

namespace {
// Two empty parts make p the shared empty buffer, which the length tests keep from being written.
// A null part has length 0 and is skipped too.
CTextString Concat(const char* a, int aLength, const char* b, int bLength) {
    CTextString result;
    char* p = result.ResizeBuffer(aLength + bLength);
    if (aLength > 0) std::memcpy(p, a, static_cast<size_t>(aLength));
    if (bLength > 0) std::memcpy(p + aLength, b, static_cast<size_t>(bLength));
    return result;
}
}  // namespace

CTextString CTextString::ConcatStrings(const CTextString& a, const CTextString& b) {
    return Concat(a.m_pchData, a.GetLength(), b.m_pchData, b.GetLength());
}
CTextString CTextString::ConcatStringText(const CTextString& a, const char* b) {
    return Concat(a.m_pchData, a.GetLength(), b, Strlen(b));
}
CTextString CTextString::ConcatTextString(const char* a, const CTextString& b) {
    return Concat(a, Strlen(a), b.m_pchData, b.GetLength());
}
CTextString CTextString::ConcatStringChar(const CTextString& a, char b) {
    return Concat(a.m_pchData, a.GetLength(), &b, 1);
}
CTextString CTextString::ConcatCharString(char a, const CTextString& b) {
    return Concat(&a, 1, b.m_pchData, b.GetLength());
}

CTextString& CTextString::AppendBuffer(int count, const char* bytes) {
    if (count <= 0 || bytes == nullptr) return *this;
    CTextStringData* pData = GetData();
    int length = pData->m_nLength;
    // With 6 of 8 bytes used, 2 more fit in place; 3 more make 9 and move the text to a buffer of
    // capacity 16.
    if (IsUnshared() && pData->m_nCapacity - length >= count) {
        std::memmove(m_pchData + length, bytes, static_cast<size_t>(count));
        pData->m_nLength = length + count;
        m_pchData[length + count] = '\0';
        return *this;
    }
    // Exactly the new length: growth goes no further than the capacity class.
    char* pOld = m_pchData;
    AllocateBuffer(length + count);
    // Both copies come before the release, because bytes may point into the old buffer.
    std::memcpy(m_pchData, pOld, static_cast<size_t>(length));
    std::memcpy(m_pchData + length, bytes, static_cast<size_t>(count));
    std::swap(pOld, m_pchData);
    ReleaseData();
    m_pchData = pOld;
    return *this;
}

CTextString& CTextString::AppendString(const CTextString& other) { return AppendBuffer(other.GetLength(), other.m_pchData); }
CTextString& CTextString::AppendChar(char ch) { return AppendBuffer(1, &ch); }
CTextString& CTextString::AppendText(const char* text) { return AppendBuffer(Strlen(text), text); }

// ---- direct writing ----

char* CTextString::GetBuffer(int minLength) {
    CTextStringData* pData = GetData();
    if (IsUnshared() && pData->m_nCapacity >= minLength) return m_pchData;
    int length = pData->m_nLength;
    if (minLength <= 0 && length == 0) {
        // Nothing to hold: the shared empty buffer serves (its terminator is the only byte).
        ReleaseData();
        m_pchData = EmptyChars();
        return m_pchData;
    }
    char* pOld = m_pchData;
    // Takes at least the current length, so a small minLength cannot cut the text.
    AllocateBuffer(minLength > length ? minLength : length);
    std::memcpy(m_pchData, pOld, static_cast<size_t>(length));
    // AllocateBuffer set the length to the size asked for, so the real one is put back. "ab" with
    // minLength 10 ends with capacity 16 and length 2.
    GetData()->m_nLength = length;
    m_pchData[length] = '\0';
    std::swap(pOld, m_pchData);
    ReleaseData();
    m_pchData = pOld;
    return m_pchData;
}

// When the text grows, the bytes between the old length and the new one are undefined until the
// caller writes them.
char* CTextString::ResizeBuffer(int length) {
    if (length < 0) length = 0;
    char* p = GetBuffer(length);
    // The shared empty buffer comes back only for length 0, which it already has; writing to it
    // would touch every string that points there.
    if (!IsSharedEmpty(GetData())) {
        GetData()->m_nLength = length;
        p[length] = '\0';
    }
    return p;
}

int CTextString::CommitBuffer(int length) {
    MakeUnique();
    CTextStringData* pData = GetData();
    if (IsSharedEmpty(pData)) return 0;
    // Read after MakeUnique, whose copy may have a smaller capacity than the buffer it replaces.
    int capacity = pData->m_nCapacity;
    // The search stops at the capacity, so a text that fills the buffer without a terminator still
    // gets a length.
    if (length < 0) length = static_cast<int>(strnlen(m_pchData, static_cast<size_t>(capacity)));
    if (length > capacity) length = capacity;
    pData->m_nLength = length;
    m_pchData[length] = '\0';
    return length;
}

void CTextString::MakeUnique() {
    CTextStringData* pData = GetData();
    // Below 2 is either a sole owner or the shared empty buffer at -1. The latter stays in place,
    // so callers may write only below the length.
    if (Refs(pData).load(std::memory_order_acquire) < 2) return;
    char* pOld = m_pchData;
    int length = pData->m_nLength;
    AllocateBuffer(length);
    std::memcpy(m_pchData, pOld, static_cast<size_t>(length));
    std::swap(pOld, m_pchData);
    ReleaseData();
    m_pchData = pOld;
}

void CTextString::SetAt(int index, char ch) {
    assert(index >= 0 && index < GetLength());
    MakeUnique();
    m_pchData[index] = ch;
}

void CTextString::Empty() {
    // A string of length 0 keeps a buffer it has reserved. Longer text gives its buffer up,
    // whereas assigning "" reuses an unshared one.
    if (GetLength() == 0) return;
    ReleaseData();
    m_pchData = EmptyChars();
}

// ---- substrings ----

CTextString CTextString::Left(int count) const {
    if (count < 0) count = 0;
    // The whole text comes back as a copy that shares the buffer.
    if (count >= GetLength()) return *this;
    return CTextString(m_pchData, count);
}

CTextString CTextString::Right(int count) const {
    if (count < 0) count = 0;
    int length = GetLength();
    if (count >= length) return *this;
    return CTextString(m_pchData + length - count, count);
}

// Out-of-range arguments are clamped: on "abcdef", Mid(4, 10) gives "ef" and Mid(9, 1) gives an
// empty string. A negative first becomes 0 without shortening count, so Mid(-2, 3) gives "abc".
CTextString CTextString::Mid(int first, int count) const {
    int length = GetLength();
    if (first < 0) first = 0;
    if (count < 0) count = 0;
    if (first > length) {
        first = length;
        count = 0;
    }
    if (count > length - first) count = length - first;
    if (first == 0 && count == length) return *this;
    return CTextString(m_pchData + first, count);
}

CTextString CTextString::MidFrom(int first) const {
    // Clamped here so that the subtraction cannot exceed the length. A first beyond the end makes
    // the count negative, which Mid turns into 0.
    if (first < 0) first = 0;
    return Mid(first, GetLength() - first);
}

CTextString CTextString::LeadingSpanNotIn(const char* set) const {
    return Left(static_cast<int>(std::strcspn(m_pchData, set == nullptr ? "" : set)));
}

CTextString CTextString::LeadingSpanIn(const char* set) const {
    return Left(static_cast<int>(std::strspn(m_pchData, set == nullptr ? "" : set)));
}

// ---- search ----

int CTextString::FindChar(char ch) const { return FindCharFrom(ch, 0); }

int CTextString::FindCharFrom(char ch, int start) const {
    int length = GetLength();
    if (start < 0) start = 0;
    if (start >= length) return -1;
    // Searches by length, so looking for '\0' finds only a zero byte inside the text and not the
    // terminator.
    const void* p = std::memchr(m_pchData + start, static_cast<unsigned char>(ch), static_cast<size_t>(length - start));
    return p == nullptr ? -1 : static_cast<int>(static_cast<const char*>(p) - m_pchData);
}

int CTextString::FindLastChar(char ch) const {
    const void* p = memrchr(m_pchData, static_cast<unsigned char>(ch), static_cast<size_t>(GetLength()));
    return p == nullptr ? -1 : static_cast<int>(static_cast<const char*>(p) - m_pchData);
}

int CTextString::FindAnyOf(const char* set) const {
    if (set == nullptr) return -1;
    // Stops at the first zero byte, unlike the single-character searches above.
    const char* p = std::strpbrk(m_pchData, set);
    return p == nullptr ? -1 : static_cast<int>(p - m_pchData);
}

int CTextString::FindText(const char* text) const { return FindTextFrom(text, 0); }

int CTextString::FindTextFrom(const char* text, int start) const {
    if (start < 0) start = 0;
    // A start equal to the length is allowed, because an empty text is found there.
    if (start > GetLength()) return -1;
    const char* p = std::strstr(m_pchData + start, text == nullptr ? "" : text);
    return p == nullptr ? -1 : static_cast<int>(p - m_pchData);
}

// ---- changing in place ----

int CTextString::Delete(int index, int count) {
    int length = GetLength();
    if (count <= 0) return length;
    if (index < 0) index = 0;
    if (index >= length) return length;
    if (count > length - index) count = length - index;
    // Comes after the range checks, so a call that removes nothing leaves a shared buffer shared.
    MakeUnique();
    int tail = length - index - count;
    // The extra byte is the terminator. Deleting 2 bytes at index 1 of "abcdef" leaves a tail of 3
    // and moves "def" down to give "adef".
    std::memmove(m_pchData + index, m_pchData + index + count, static_cast<size_t>(tail) + 1);
    GetData()->m_nLength = length - count;
    return length - count;
}

int CTextString::ReplaceChar(char oldChar, char newChar) {
    if (oldChar == newChar) return 0;
    MakeUnique();
    int replaced = 0;
    int length = GetLength();
    for (int i = 0; i < length; ++i) {
        if (m_pchData[i] == oldChar) {
            m_pchData[i] = newChar;
            ++replaced;
        }
    }
    return replaced;
}

int CTextString::ReplaceText(const char* oldText, const char* newText) {
    int oldLength = Strlen(oldText);
    // An empty oldText would match again and again without the search advancing.
    if (oldLength == 0) return 0;
    int length = GetLength();
    // Arguments taken from this string itself are copied before the buffer changes.
    CTextString oldCopy, newCopy;
    if (PointsInto(oldText, m_pchData, length)) oldText = (oldCopy = CTextString(oldText)).c_str();
    if (PointsInto(newText, m_pchData, length)) newText = (newCopy = CTextString(newText)).c_str();
    if (newText == nullptr) newText = "";
    int newLength = Strlen(newText);

    int count = 0;
    // Matches do not overlap: "aa" is counted once in "aaa".
    for (const char* p = m_pchData; (p = std::strstr(p, oldText)) != nullptr; p += oldLength) ++count;
    if (count == 0) return 0;

    // The final size decides the route: turning "-" into "--" in "a-b-c" needs 5 + 1 * 2 = 7
    // bytes, which fits an unshared buffer of capacity 8.
    int64_t resultLength = length + static_cast<int64_t>(newLength - oldLength) * count;
    CTextStringData* pData = GetData();
    if (!IsUnshared() || pData->m_nCapacity < resultLength) {
        CTextString result;
        char* pOut = result.ResizeBuffer(static_cast<int>(resultLength));
        const char* pIn = m_pchData;
        const char* pEnd = m_pchData + length;
        for (const char* p; (p = std::strstr(pIn, oldText)) != nullptr; pIn = p + oldLength) {
            std::memcpy(pOut, pIn, static_cast<size_t>(p - pIn));
            pOut += p - pIn;
            std::memcpy(pOut, newText, static_cast<size_t>(newLength));
            pOut += newLength;
        }
        std::memcpy(pOut, pIn, static_cast<size_t>(pEnd - pIn));
        *this = std::move(result);
        return count;
    }
    // In place: each search continues behind the inserted text, over what is left of the old text.
    char* p = m_pchData;
    while ((p = std::strstr(p, oldText)) != nullptr) {
        // Uses the length as earlier rounds left it. In "a-b-c" with "--" for "-", the first match
        // at 1 has tail 3; the second, now at 4, has tail 6 - 4 - 1 = 1.
        int tail = length - static_cast<int>(p - m_pchData) - oldLength;
        std::memmove(p + newLength, p + oldLength, static_cast<size_t>(tail) + 1);
        std::memcpy(p, newText, static_cast<size_t>(newLength));
        p += newLength;
        length += newLength - oldLength;
    }
    pData->m_nLength = length;
    return count;
}

void CTextString::MakeLower() {
    MakeUnique();
    for (char *p = m_pchData, *pEnd = p + GetLength(); p != pEnd; ++p) {
        if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
    }
}

void CTextString::MakeUpper() {
    MakeUnique();
    for (char *p = m_pchData, *pEnd = p + GetLength(); p != pEnd; ++p) {
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
    }
}

void CTextString::MakeUpperUtf8() {
    if (GetLength() == 0) return;
    MakeUnique();
    Utf8ToUpperInPlace(m_pchData);
    // Some upper-case forms are shorter (the dotless i becomes I).
    GetData()->m_nLength = static_cast<int>(std::strlen(m_pchData));
}

void CTextString::TrimLeft() {
    MakeUnique();
    int length = GetLength();
    int skip = 0;
    while (skip < length && IsWhiteSpace(m_pchData[skip])) ++skip;
    if (skip == 0) return;
    // The regions can overlap, hence memmove; the extra byte brings the terminator along.
    std::memmove(m_pchData, m_pchData + skip, static_cast<size_t>(length - skip) + 1);
    GetData()->m_nLength = length - skip;
}

namespace {
// The length left once the trailing bytes that inRun accepts are dropped: "ab  " gives 2 for white
// space, and a text of nothing else gives 0.
template <typename TPredicate>
int TrailingRunStart(const char* text, int length, TPredicate inRun) {
    while (length > 0 && inRun(text[length - 1])) --length;
    return length;
}
}  // namespace

void CTextString::TrimRight() {
    MakeUnique();
    int keep = TrailingRunStart(m_pchData, GetLength(), IsWhiteSpace);
    // Also the way out for an empty text, whose shared buffer must not be written.
    if (keep == GetLength()) return;
    GetData()->m_nLength = keep;
    m_pchData[keep] = '\0';
}

void CTextString::TrimRightChar(char ch) {
    MakeUnique();
    int keep = TrailingRunStart(m_pchData, GetLength(), [ch](char c) { return c == ch; });
    if (keep == GetLength()) return;
    GetData()->m_nLength = keep;
    m_pchData[keep] = '\0';
}

void CTextString::TrimRightChars(const char* set) {
    if (set == nullptr) return;
    MakeUnique();
    // strchr also matches the terminator of set, so without the '\0' test a zero byte at the end
    // would be trimmed.
    int keep = TrailingRunStart(m_pchData, GetLength(), [set](char c) { return c != '\0' && std::strchr(set, c) != nullptr; });
    if (keep == GetLength()) return;
    GetData()->m_nLength = keep;
    m_pchData[keep] = '\0';
}

CTextString ToText(std::string_view s) { return CTextString(s.data(), static_cast<int>(s.size())); }

// ---- comparison ----

bool operator==(const CTextString& a, const CTextString& b) {
    int length = a.GetLength();
    // Strings that share a buffer need no byte comparison. For the rest the lengths must match
    // first, and zero bytes count as text.
    return a.m_pchData == b.m_pchData ||
           (length == b.GetLength() && std::memcmp(a.m_pchData, b.m_pchData, static_cast<size_t>(length)) == 0);
}

bool operator==(const CTextString& a, const char* b) {
    // Compares up to the first zero byte, unlike the comparison of two strings above.
    return std::strcmp(a.m_pchData, b == nullptr ? "" : b) == 0;
}
