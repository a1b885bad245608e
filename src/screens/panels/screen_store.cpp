#include "screens/panels/screen_store.h"

CScreenStore::CScreenStore() { InitDefaultKeyBindings(m_keyTable.m_keys); }

CScreenStore::~CScreenStore() = default;
