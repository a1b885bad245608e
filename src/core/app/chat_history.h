#pragma once

#include "core/types/text_string_list.h"

// The multiplayer chat: sender and message texts in pairs, the newest 30 kept.
class CChatHistory {
public:
    static constexpr int kMaxLines = 30;

    CChatHistory();
    ~CChatHistory();
    CChatHistory(const CChatHistory&) = delete;
    CChatHistory& operator=(const CChatHistory&) = delete;

    void AddLine(const char* sender, const char* message);
    void Clear();
    int GetCount() const { return m_messages.GetCount(); }

    CTextStringList m_senders;
    CTextStringList m_messages;
    int m_nCounter1 = 0;
    int m_nCounter2 = 0;
};
