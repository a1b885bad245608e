#pragma once

class CTextString;

// The first "<parent>/<n>-<name>" with first <= n < end that names no file or folder yet; false
// when every number is taken. Dropped saved games are unpacked into such a folder.
bool FindFreeNumberedFolder(const char* parent, int first, int end, const char* name, CTextString& folder);
