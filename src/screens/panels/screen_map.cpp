#include "screens/panels/screen_map.h"

CScreenMap::CScreenMap() { InitDefaultKeyBindings(m_keyTable.m_keys); }

CScreenMap::~CScreenMap() = default;

void CScreenMap::DrawAreaMap(const CRectangle& rect) {}
