#include "screens/panels/screen_journal.h"

CScreenJournal::CScreenJournal() { InitDefaultKeyBindings(m_keyTable.m_keys); }

CScreenJournal::~CScreenJournal() = default;
