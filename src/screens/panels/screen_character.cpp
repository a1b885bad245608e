#include "screens/panels/screen_character.h"

CScreenCharacter::CScreenCharacter() { InitDefaultKeyBindings(m_keyTable.m_keys); }

CScreenCharacter::~CScreenCharacter() = default;
