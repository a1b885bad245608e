#pragma once

class CResourceBitmap;

// The bitmaps the engine hands to the UI scripts as light user values (the save list's
// screenshots). A value that comes back from a script is drawn only when it names a holder
// registered here and not yet released: any other address draws nothing.
void UIRegisterBitmapHolder(CResourceBitmap* bitmap);
void UIReleaseBitmapHolder(const CResourceBitmap* bitmap);
// The registered holder at the address, or null.
CResourceBitmap* UIFindBitmapHolder(const void* address);
