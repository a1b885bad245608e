#include "screens/panels/screen_options.h"

CScreenOptions::CScreenOptions() { InitDefaultKeyBindings(m_keyTable.m_keys); }

CScreenOptions::~CScreenOptions() = default;
