/*
 * Fills this screen's key table with the basic bindings on construction.
 */
#include "screens/screen_chapter.h"

CScreenChapter::CScreenChapter() { InitBasicKeyBindings(m_keyTable.m_keys); }

CScreenChapter::~CScreenChapter() = default;
