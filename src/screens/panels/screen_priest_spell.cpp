#include "screens/panels/screen_priest_spell.h"

CScreenPriestSpell::CScreenPriestSpell() { InitDefaultKeyBindings(m_keyTable.m_keys); }

CScreenPriestSpell::~CScreenPriestSpell() = default;
