/*
 * Fills the key table with the default bindings as it is constructed.
 */
#include "screens/screen_connection.h"

CScreenConnection::CScreenConnection() { InitDefaultKeyBindings(m_keyTable.m_keys); }

CScreenConnection::~CScreenConnection() = default;
