#pragma once

// printf-style formatting (as CTextString::Format) into a 32,767-byte ring of scratch text, for
// short-lived paths and messages. A text is written at the ring's current position when it fits
// into the rest of the ring, else at its start; the pointer stays valid until the ring wraps over
// it. A text too long for the whole ring gives null; a null format returns the current position.
// Main thread only.
const char* FormatToScratch(const char* format, ...);
