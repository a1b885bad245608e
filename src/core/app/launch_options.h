#pragma once

#include "core/types/text_string.h"

// The fields the launch-option switches fill ("+host", "+connect" and the rest); the connection
// screens read them.
struct SLaunchOptions {
    int m_bHost = 0;
    int m_bConnect = 0;
    CTextString m_sAddress;
    CTextString m_sPort;
    CTextString m_sPlayerName;
    CTextString m_sPassword;
    int m_bNewGame = 0;
    int m_bLoadGame = 0;
    CTextString m_sHostName;
    uint8_t m_bLocation = 0;
    CTextString m_sLocation;
    int m_bExpansion = 0;
    int m_nMaxPlayers = 6;
};

// Parses the launch-option text word by word into options (which keep what earlier switches set)
// and returns the words it did not recognise, each preceded by a space. A switch's value is a
// double-quoted text or the next word; a switch whose value is missing or whose quote is not
// closed is dropped.
CTextString ParseLaunchOptions(const char* text, SLaunchOptions& options);

// The words of a command line as one launch-option text: words holding white space are quoted.
CTextString JoinLaunchWords(int count, const char* const* words);
