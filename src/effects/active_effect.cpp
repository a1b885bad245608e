#include "effects/active_effect.h"

CActiveEffect::CActiveEffect() { m_body.Reset(); }
CActiveEffect::~CActiveEffect() = default;
void CActiveEffect::OnRemove(CGameSprite*) {}
