/*
 * Starts the screen with the default bindings in its key table.
 */
#include "screens/screen_multi_player.h"

CScreenMultiPlayer::CScreenMultiPlayer() { InitDefaultKeyBindings(m_keyTable.m_keys); }

CScreenMultiPlayer::~CScreenMultiPlayer() = default;
