#include "screens/screen_start.h"

CScreenStart::CScreenStart() { InitBasicKeyBindings(m_keyTable.m_keys); }

CScreenStart::~CScreenStart() = default;
