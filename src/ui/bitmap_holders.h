#pragma once

// The registry of bitmap holders the engine has handed to the scripts as light user values. A
// value a script hands back names a holder only while it is registered, so a stale or made-up
// pointer is never drawn.
void UIRegisterBitmapHolder(const void* holder);
void UIForgetBitmapHolder(const void* holder);
bool UIIsLiveBitmapHolder(const void* holder);
