/*
 * Sets up the default key bindings when the screen is constructed.
 */
#include "screens/screen_create_char.h"

CScreenCreateChar::CScreenCreateChar() { InitDefaultKeyBindings(m_keyTable.m_keys); }

CScreenCreateChar::~CScreenCreateChar() = default;
