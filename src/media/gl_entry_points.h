#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <SDL_opengl.h>

// The OpenGL entry points the back end uses, all taken from the current context through
// SDL_GL_GetProcAddress: the engine links no OpenGL library. The prototypes only give the types.

#define ENGINE_GL_CORE(X)                                                                          \
    X(glGetString) X(glGetError) X(glGetIntegerv) X(glEnable) X(glDisable) X(glBlendFunc) X(glClear) \
    X(glClearColor) X(glClearDepth) X(glClearStencil) X(glDepthFunc) X(glCullFace) X(glColorMask)  \
    X(glDepthMask) X(glStencilMask) X(glPixelStorei) X(glViewport) X(glScissor) X(glDrawArrays)    \
    X(glGenTextures) X(glDeleteTextures) X(glBindTexture) X(glTexImage2D) X(glTexSubImage2D)       \
    X(glTexParameteri) X(glTexEnvi) X(glReadPixels) X(glFinish) X(glMatrixMode) X(glLoadMatrixf)   \
    X(glLoadIdentity) X(glEnableClientState) X(glDisableClientState) X(glVertexPointer)            \
    X(glColorPointer) X(glTexCoordPointer)

// Core names first; the extension name only when the core one is missing.
#define ENGINE_GL_PAIRS(X)                                                                         \
    X(glCompressedTexImage2D, "glCompressedTexImage2DARB")                                         \
    X(glActiveTexture, "glActiveTextureARB")                                                       \
    X(glClientActiveTexture, "glClientActiveTextureARB")                                           \
    X(glGenFramebuffers, "glGenFramebuffersEXT")                                                   \
    X(glDeleteFramebuffers, "glDeleteFramebuffersEXT")                                             \
    X(glBindFramebuffer, "glBindFramebufferEXT")                                                   \
    X(glFramebufferTexture2D, "glFramebufferTexture2DEXT")

#define ENGINE_GL_SHADER(X)                                                                        \
    X(glCreateProgram) X(glDeleteProgram) X(glCreateShader) X(glShaderSource) X(glDeleteShader)    \
    X(glAttachShader) X(glLinkProgram) X(glUseProgram) X(glCompileShader) X(glGetShaderiv)         \
    X(glGetShaderInfoLog) X(glGetProgramiv) X(glGetProgramInfoLog) X(glGetUniformLocation)         \
    X(glGetAttribLocation) X(glBindAttribLocation) X(glUniform1i) X(glUniform1iv)                  \
    X(glUniformMatrix2fv) X(glUniform1f) X(glUniform2fv) X(glUniform4fv)                           \
    X(glEnableVertexAttribArray) X(glDisableVertexAttribArray) X(glVertexAttribPointer)            \
    X(glVertexAttrib2fv) X(glVertexAttrib4fv)

struct SGLEntryPoints {
#define ENGINE_GL_MEMBER(name) decltype(&::name) name = nullptr;
#define ENGINE_GL_PAIR_MEMBER(name, fallback) decltype(&::name) name = nullptr;
    ENGINE_GL_CORE(ENGINE_GL_MEMBER)
    ENGINE_GL_PAIRS(ENGINE_GL_PAIR_MEMBER)
    ENGINE_GL_SHADER(ENGINE_GL_MEMBER)
#undef ENGINE_GL_MEMBER
#undef ENGINE_GL_PAIR_MEMBER
};

// Fills the table from the current context. False, naming the first one in the log, when an
// OpenGL 1.1 entry point or one of the texture-unit pair is missing; the others may be null.
bool GLLoadEntryPoints(SGLEntryPoints& gl);
// Every shader entry point is there.
bool GLHasShaderEntryPoints(const SGLEntryPoints& gl);
