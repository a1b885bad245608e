#include "ui/menus/utf8_range.h"

#include <cstring>

namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The end of the code point that starts at p: past its own continuation bytes only, so a lead
// byte that promises more than follows stops at the next start or the terminator.
const char* CodePointEnd(const char* p) {
    if (*p != '\0') ++p;
    while (*p != '\0' && IsContinuation(static_cast<unsigned char>(*p))) ++p;
    return p;
}

// The first start at or after p (skipping stray continuation bytes).
const char* FirstStart(const char* p) {
    while (*p != '\0' && IsContinuation(static_cast<unsigned char>(*p))) ++p;
    return p;
}

// Appends [from, to) when the whole of it fits below the capacity's terminator.
class CBoundedCopy {
public:
    CBoundedCopy(char* destination, size_t capacity) : m_pOut(destination), m_nRoom(capacity > 0 ? capacity - 1 : 0) {
        if (capacity > 0) *m_pOut = '\0';
        m_bUsable = capacity > 0 && destination != nullptr;
    }
    // False once a piece did not fit: nothing after it is copied either.
    bool Append(const char* from, const char* to) {
        if (!m_bUsable) return false;
        const size_t length = size_t(to - from);
        if (length > m_nRoom - m_nUsed) {
            m_bUsable = false;
            return false;
        }
        std::memcpy(m_pOut + m_nUsed, from, length);
        m_nUsed += length;
        m_pOut[m_nUsed] = '\0';
        return true;
    }

private:
    char* m_pOut;
    size_t m_nRoom;
    size_t m_nUsed = 0;
    bool m_bUsable = true;
};

}  // namespace

int32_t UIUtf8Length(const char* text) {
    if (text == nullptr) return 0;
    int32_t count = 0;
    for (const char* p = text; *p != '\0'; ++p)
        if (!IsContinuation(static_cast<unsigned char>(*p))) ++count;
    return count;
}

void UIUtf8Substring(char* destination, size_t capacity, const char* text, int32_t first, int32_t count) {
    CBoundedCopy out(destination, capacity);
    if (text == nullptr || first < 0) return;
    const char* p = FirstStart(text);
    if (first == 0 && !out.Append(text, p)) return;
    for (int32_t index = 0; *p != '\0'; ++index) {
        const char* end = CodePointEnd(p);
        if (count >= 0 && index >= int64_t(first) + count) break;
        if (index >= first && !out.Append(p, end)) break;
        p = end;
    }
}

void UIUtf8DeleteRange(char* destination, size_t capacity, const char* text, int32_t first, int32_t count) {
    CBoundedCopy out(destination, capacity);
    if (text == nullptr) return;
    const char* p = FirstStart(text);
    if (!out.Append(text, p)) return;
    const int64_t last = int64_t(first) + (count > 0 ? count : 0);
    for (int32_t index = 0; *p != '\0'; ++index) {
        const char* end = CodePointEnd(p);
        const bool removed = index >= first && index < last;
        if (!removed && !out.Append(p, end)) break;
        p = end;
    }
}
