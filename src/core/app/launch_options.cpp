/*
 * Reads launch switches from one text and builds such a text from separate command-line words.
 * ParseLaunchOptions moves a single cursor forward: NextWord takes a switch, NextValue takes its
 * value from the same cursor, and an empty word ends the loop. JoinLaunchWords quotes words with
 * blanks so that NextValue reads them back as one value.
 */
#include "core/app/launch_options.h"

#include <cstdlib>
#include <cstring>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

const char* SkipBlanks(const char* p) {
    while (*p != '\0' && IsBlank(*p)) ++p;
    return p;
}

// The next word (up to the next blank); p moves past it.
CTextString NextWord(const char*& p) {
    p = SkipBlanks(p);
    const char* start = p;
    while (*p != '\0' && !IsBlank(*p)) ++p;
    return CTextString::ConstructFromBuffer(start, int(p - start));
}

// A switch's value: a quoted text or the next word. False when there is none or the quote is open.
bool NextValue(const char*& p, CTextString& value) {
    p = SkipBlanks(p);
    if (*p == '"') {
        const char* start = p + 1;
        const char* end = std::strchr(start, '"');
        if (end == nullptr) {
            // Skips the rest of the text, so the caller's next word is empty and parsing ends at
            // the open quote.
            p += std::strlen(p);
            return false;
        }
        value = CTextString::ConstructFromBuffer(start, int(end - start));
        p = end + 1;
        return true;
    }
    value = NextWord(p);
    return !value.IsEmpty();
}

}  // namespace

CTextString ParseLaunchOptions(const char* text, SLaunchOptions& o) {
    CTextString leftover;
    if (text == nullptr) return leftover;
    const char* p = text;
    for (;;) {
        const CTextString word = NextWord(p);
        if (word.IsEmpty()) break;
        CTextString value;
        if (word == "+host") {
            // The value is read before the flag is tested, so a +host refused after +connect still
            // uses up its value instead of leaving it among the leftovers.
            if (NextValue(p, value) && !o.m_bConnect) {
                o.m_bHost = 1;
                o.m_sPort = value;
            }
        } else if (word == "+connect") {
            if (NextValue(p, value) && !o.m_bHost) {
                o.m_bConnect = 1;
                const int colon = value.FindChar(':');
                // For "host:2300" the colon is at 4, giving address "host" and port "2300";
                // without a colon the port keeps its earlier value.
                if (colon < 0) {
                    o.m_sAddress = value;
                } else {
                    o.m_sAddress = value.Left(colon);
                    o.m_sPort = value.MidFrom(colon + 1);
                }
            }
        } else if (word == "+name") {
            if (NextValue(p, value)) o.m_sPlayerName = value;
        } else if (word == "+password") {
            if (NextValue(p, value)) o.m_sPassword = value;
        } else if (word == "+newgame") {
            if (!o.m_bLoadGame) o.m_bNewGame = 1;
        } else if (word == "+loadgame") {
            if (!o.m_bNewGame) o.m_bLoadGame = 1;
        } else if (word == "+hostname") {
            if (NextValue(p, value) && o.m_bHost) o.m_sHostName = value;
        } else if (word == "+location") {
            if (NextValue(p, value)) {
                o.m_bLocation = 1;
                o.m_sLocation = value;
            }
        } else if (word == "+maxplayers") {
            if (NextValue(p, value)) {
                char digits[129];
                std::strncpy(digits, value.c_str(), sizeof digits - 1);
                // strncpy adds no terminator when the value has 128 characters or more.
                digits[sizeof digits - 1] = '\0';
                o.m_nMaxPlayers = std::atoi(digits);
            }
        } else if (word == "+zul") {
            o.m_bExpansion = 1;
        } else {
            leftover += ' ';
            leftover += word;
        }
    }
    return leftover;
}

CTextString JoinLaunchWords(int count, const char* const* words) {
    CTextString text;
    for (int i = 0; i < count; ++i) {
        const char* w = words[i] != nullptr ? words[i] : "";
        if (i > 0) text += ' ';
        // An empty word counts as blank, so it becomes a pair of quotes rather than vanishing.
        bool blank = *w == '\0';
        for (const char* c = w; *c != '\0'; ++c) blank = blank || IsBlank(*c);
        // A word that already holds a quote stays bare, since NextValue would end at that inner
        // quote.
        if (blank && std::strchr(w, '"') == nullptr) {
            text += '"';
            text += w;
            text += '"';
        } else {
            text += w;
        }
    }
    return text;
}
