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
    // The lines added since the last call, each in its sender's slot colour ("sender:^- text"),
    // into the world message box and the session's chat (CScreenWorld::AppendChatText).
    void ShowNewLines();

    CTextStringList m_senders;
    CTextStringList m_messages;
    // Every line added, and how many of them were shown.
    int m_nLinesAdded = 0;
    int m_nLinesShown = 0;
};
