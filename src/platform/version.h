#pragma once

class CTextString;

// The program version, also fixed in the crash files' names.
inline constexpr int kVersionNumbers[4] = {3, 1, 3, 0};

// "v3.1.3.0": the version string of the window title, the script global `versionString` and the log.
CTextString GetVersionString();
// "v3.1.3": what a multiplayer greeting carries.
CTextString FormatShortVersion();
