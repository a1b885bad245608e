/*
 * Constructs the screen with its key table set to the default bindings.
 */
#include "screens/screen_save.h"

CScreenSave::CScreenSave() { InitDefaultKeyBindings(m_keyTable.m_keys); }

CScreenSave::~CScreenSave() = default;
