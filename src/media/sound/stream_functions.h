#pragma once

// The seven file functions the streaming voices read their data through, descriptor style: open
// answers a handle or -1, seek answers the new position. The defaults are the C library's own; the
// audio-stream layer registers its streams in their place when it starts.
struct SStreamFunctions {
    int (*open)(const char* name, int flags) = nullptr;
    int (*close)(int handle) = nullptr;
    int (*read)(int handle, void* buffer, int count) = nullptr;
    int (*unused)(int handle, const void* buffer, int count) = nullptr;
    int (*seek)(int handle, int offset, int origin) = nullptr;
    int (*tell)(int handle) = nullptr;
    int (*length)(int handle) = nullptr;
};

// Replaces the defaults a new voice copies; a null argument keeps the function in place.
void StreamRegisterFunctions(int (*open)(const char*, int), int (*close)(int), int (*read)(int, void*, int),
                             int (*unused)(int, const void*, int), int (*seek)(int, int, int), int (*tell)(int),
                             int (*length)(int));
const SStreamFunctions& StreamDefaultFunctions();
