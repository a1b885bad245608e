#pragma once

#include <cstdint>
#include <string>

// The session list in the script table `mp_sessions` (and its companion `mp_sessions_jid`) as the
// network layer reads and writes it, so that src/net needs no script headers. Entries are tables
// indexed by number; a missing table, entry or field reads as absent.

// length(mp_sessions); 0 when it is no table.
int UIGetSessionCount();
// mp_sessions[index] = {} (mp_sessions is made when it is missing).
void UINewSessionEntry(int index);
// A text (or number) field of mp_sessions[index]; false when absent.
bool UIGetSessionText(int index, const char* field, std::string& out);
// A number field of mp_sessions[index], truncated to an int; false when absent.
bool UIGetSessionNumber(int index, const char* field, int32_t& out);
// Set a field of an existing entry; nothing when mp_sessions[index] is no table.
void UISetSessionText(int index, const char* field, const std::string& text);
void UISetSessionNumber(int index, const char* field, int32_t value);
// mp_sessions and mp_sessions_jid become new empty tables.
void UIResetSessionTables();
