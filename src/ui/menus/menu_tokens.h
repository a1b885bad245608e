#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

struct UIColumn;

// One token of the menu text. The records of a loaded text stay alive as long as its menus: chunk
// names are made from their addresses.
struct UIMenuToken {
    int32_t m_nCode = 0;
    // The token's first character in the menu text, and its length.
    const char* m_pStart = nullptr;
    int32_t m_nLength = 0;
    // A number's value, filled (and negated by each minus sign) as the number is reduced.
    int32_t m_nValue = 0;
};

// What one reading of a menu text keeps: the text itself (menus and items point into it), the
// token records and the List columns.
struct UIMenuTextStore {
    std::deque<std::string> m_texts;
    std::deque<UIMenuToken> m_tokens;
    std::deque<std::unique_ptr<UIColumn>> m_columns;
    UIMenuTextStore();
    ~UIMenuTextStore();
};

// The parser's argument: where the text starts and how many line feeds the tokenizer has passed.
// Without m_bRunChunks every chunk is compiled but none runs (for checking a text).
struct UIMenuParseArg {
    const char* m_pTextStart = nullptr;
    int32_t m_nLineCount = 0;
    bool m_bRunChunks = true;
    UIMenuTextStore* m_pStore = nullptr;
    // Syntax errors reported while reading the text, and the first one's message.
    int32_t m_nErrors = 0;
    std::string m_firstError;
    // When set, receives every chunk text formatted for a property.
    std::vector<std::string>* m_pChunkTexts = nullptr;
};

// The longest word the tokenizer reads; longer runs of letters and digits go on as further words.
constexpr int32_t kUIMenuMaxWord = 63;

// Sorts the keyword table without regard to letter case; done before every load.
void UISortMenuKeywords();
// The code of a keyword (letter case ignored), 0 for any other word.
int32_t UIFindMenuKeyword(const char* word, int32_t length);

// Reads the piece of text at `text` (its end at `end`): the token's code, or 0 when the piece read
// yields none (white space at the end, a comment, an inline chunk, a skipped character). `start`
// and `length` give the token's characters, `consumed` how far to advance; line feeds passed are
// added to `lineCount`. A backquoted inline chunk is compiled as "menu" and, with runChunks, run.
int32_t UINextMenuToken(const char* text, const char* end, const char*& start, int32_t& length, int32_t& consumed,
                        int32_t& lineCount, bool runChunks);
