#pragma once

// The keyboard's modifier state as the platform's input layer holds it now.
// A system key (the Windows or Command key) is held down.
bool PlatformSystemKeyHeld();
