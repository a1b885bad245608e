/*
 * Loads the basic key bindings into the table during construction.
 */
#include "screens/screen_load.h"

CScreenLoad::CScreenLoad() { InitBasicKeyBindings(m_keyTable.m_keys); }

CScreenLoad::~CScreenLoad() = default;
