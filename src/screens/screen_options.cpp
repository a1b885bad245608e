/*
 * Prepares the screen's key table with the default bindings at construction.
 */
#include "screens/screen_options.h"

CScreenOptions::CScreenOptions() { InitDefaultKeyBindings(m_keyTable.m_keys); }

CScreenOptions::~CScreenOptions() = default;
