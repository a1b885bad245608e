/*
 * Keeps senders and messages in two parallel lists, adding to and trimming both together so that
 * equal positions belong to the same line.
 */
#include "core/app/chat_history.h"

CChatHistory::CChatHistory() = default;
CChatHistory::~CChatHistory() = default;

void CChatHistory::AddLine(const char* sender, const char* message) {
    m_senders.AddTailText(sender != nullptr ? sender : "");
    m_messages.AddTailText(message != nullptr ? message : "");
    // Trimming does not lower this: after 31 additions it is 31 while GetCount gives 30.
    ++m_nLinesAdded;
    while (m_messages.GetCount() > kMaxLines) {
        m_senders.RemoveAt(m_senders.GetHeadPosition());
        m_messages.RemoveAt(m_messages.GetHeadPosition());
    }
}

void CChatHistory::Clear() {
    m_senders.RemoveAll();
    m_messages.RemoveAll();
    m_nLinesAdded = 0;
    m_nLinesShown = 0;
}
