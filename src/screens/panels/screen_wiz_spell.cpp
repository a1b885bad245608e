#include "screens/panels/screen_wiz_spell.h"

CScreenWizSpell::CScreenWizSpell() { InitDefaultKeyBindings(m_keyTable.m_keys); }

CScreenWizSpell::~CScreenWizSpell() = default;
