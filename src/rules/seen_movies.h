#pragma once

class CTextStringList;

// The movies the player has watched, kept in the settings' MOVIES section.
void MarkMovieSeen(const char* movieName);
// The movies marked seen that still exist; the caller owns the list.
CTextStringList* GetSeenMovies();
