/*
 * Puts the default key bindings in place when the screen is constructed.
 */
#include "screens/screen_movies.h"

CScreenMovies::CScreenMovies() { InitDefaultKeyBindings(m_keyTable.m_keys); }

CScreenMovies::~CScreenMovies() = default;
