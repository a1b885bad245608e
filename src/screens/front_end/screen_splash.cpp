/*
 * Sets up the splash engine with the basic key bindings.
 */
#include "screens/front_end/screen_splash.h"

CScreenSplash::CScreenSplash() { InitBasicKeyBindings(m_keyTable.m_keys); }

CScreenSplash::~CScreenSplash() = default;
