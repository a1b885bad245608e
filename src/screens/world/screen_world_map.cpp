#include "screens/world/screen_world_map.h"

CScreenWorldMap::CScreenWorldMap() { InitDefaultKeyBindings(m_keyTable.m_keys); }

CScreenWorldMap::~CScreenWorldMap() = default;

void CScreenWorldMap::DrawMapInRect(const CRectangle& rect) {}
