/*
 * Gives the screen its basic key bindings at construction time.
 */
#include "screens/screen_create_party.h"

CScreenCreateParty::CScreenCreateParty() { InitBasicKeyBindings(m_keyTable.m_keys); }

CScreenCreateParty::~CScreenCreateParty() = default;
