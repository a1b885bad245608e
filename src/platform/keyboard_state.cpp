/*
 * Tests SDL's modifier state for either the left or right key.
 */
#include "platform/keyboard_state.h"

#include <SDL_keyboard.h>

bool PlatformSystemKeyHeld() { return (SDL_GetModState() & KMOD_GUI) != 0; }
