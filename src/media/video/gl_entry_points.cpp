/*
 * Resolves the OpenGL function table by name, expanding the header's lists so that a name added
 * there is loaded here without further edits.
 */
#include "media/video/gl_entry_points.h"

#include <SDL_log.h>
#include <SDL_video.h>

namespace {

template <typename T>
void Load(T& slot, const char* name) {
    slot = reinterpret_cast<T>(SDL_GL_GetProcAddress(name));
}

}  // namespace

bool GLLoadEntryPoints(SGLEntryPoints& gl) {
    gl = SGLEntryPoints();
// The variadic tail swallows the pointer type, so one macro serves both the name-only core list
// and the typed shader list.
#define ENGINE_GL_LOAD(name, ...) Load(gl.name, #name);
#define ENGINE_GL_LOAD_PAIR(name, type, fallback) \
    Load(gl.name, #name);                         \
    if (!gl.name) Load(gl.name, fallback);
    ENGINE_GL_CORE(ENGINE_GL_LOAD)
    ENGINE_GL_PAIRS(ENGINE_GL_LOAD_PAIR)
    ENGINE_GL_SHADER(ENGINE_GL_LOAD)
#undef ENGINE_GL_LOAD
#undef ENGINE_GL_LOAD_PAIR

#define ENGINE_GL_REQUIRE(name)                                  \
    if (!gl.name) {                                              \
        SDL_Log("OpenGL entry point %s is missing", #name);      \
        return false;                                            \
    }
    ENGINE_GL_CORE(ENGINE_GL_REQUIRE)
    ENGINE_GL_REQUIRE(glActiveTexture)
    ENGINE_GL_REQUIRE(glClientActiveTexture)
#undef ENGINE_GL_REQUIRE
    return true;
}

bool GLHasShaderEntryPoints(const SGLEntryPoints& gl) {
#define ENGINE_GL_PRESENT(name, type) &&gl.name != nullptr
    // Expands to true && gl.glCreateProgram != nullptr && and so on, so a single null pointer
    // gives false.
    return true ENGINE_GL_SHADER(ENGINE_GL_PRESENT);
#undef ENGINE_GL_PRESENT
}
