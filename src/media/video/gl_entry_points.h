#pragma once

#include <SDL_opengl.h>

// The OpenGL entry points the back end uses, all taken from the current context through
// SDL_GL_GetProcAddress: the engine links no OpenGL library. OpenGL 1.1 takes its types from
// the prototypes, the rest from the extension header's pointer types.

#define ENGINE_GL_CORE(X)                                                                          \
    X(glGetString) X(glGetError) X(glGetIntegerv) X(glEnable) X(glDisable) X(glBlendFunc) X(glClear) \
    X(glClearColor) X(glClearDepth) X(glClearStencil) X(glDepthFunc) X(glCullFace) X(glColorMask)  \
    X(glDepthMask) X(glStencilMask) X(glPixelStorei) X(glViewport) X(glScissor) X(glDrawArrays)    \
    X(glGenTextures) X(glDeleteTextures) X(glBindTexture) X(glTexImage2D) X(glTexSubImage2D)       \
    X(glTexParameteri) X(glTexEnvi) X(glReadPixels) X(glFinish) X(glMatrixMode) X(glLoadMatrixf)   \
    X(glLoadIdentity) X(glEnableClientState) X(glDisableClientState) X(glVertexPointer)            \
    X(glColorPointer) X(glTexCoordPointer)

// Core names first; the extension name only when the core one is missing.
#define ENGINE_GL_PAIRS(X)                                                                \
    X(glCompressedTexImage2D, PFNGLCOMPRESSEDTEXIMAGE2DPROC, "glCompressedTexImage2DARB") \
    X(glActiveTexture, PFNGLACTIVETEXTUREPROC, "glActiveTextureARB")                      \
    X(glClientActiveTexture, PFNGLCLIENTACTIVETEXTUREARBPROC, "glClientActiveTextureARB") \
    X(glGenFramebuffers, PFNGLGENFRAMEBUFFERSPROC, "glGenFramebuffersEXT")                \
    X(glDeleteFramebuffers, PFNGLDELETEFRAMEBUFFERSPROC, "glDeleteFramebuffersEXT")       \
    X(glBindFramebuffer, PFNGLBINDFRAMEBUFFERPROC, "glBindFramebufferEXT")                \
    X(glFramebufferTexture2D, PFNGLFRAMEBUFFERTEXTURE2DPROC, "glFramebufferTexture2DEXT")

#define ENGINE_GL_SHADER(X)                                                                       \
    X(glCreateProgram, PFNGLCREATEPROGRAMPROC) X(glDeleteProgram, PFNGLDELETEPROGRAMPROC)         \
    X(glCreateShader, PFNGLCREATESHADERPROC) X(glShaderSource, PFNGLSHADERSOURCEPROC)             \
    X(glDeleteShader, PFNGLDELETESHADERPROC) X(glAttachShader, PFNGLATTACHSHADERPROC)             \
    X(glLinkProgram, PFNGLLINKPROGRAMPROC) X(glUseProgram, PFNGLUSEPROGRAMPROC)                   \
    X(glCompileShader, PFNGLCOMPILESHADERPROC) X(glGetShaderiv, PFNGLGETSHADERIVPROC)             \
    X(glGetShaderInfoLog, PFNGLGETSHADERINFOLOGPROC) X(glGetProgramiv, PFNGLGETPROGRAMIVPROC)     \
    X(glGetProgramInfoLog, PFNGLGETPROGRAMINFOLOGPROC)                                            \
    X(glGetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC)                                          \
    X(glGetAttribLocation, PFNGLGETATTRIBLOCATIONPROC)                                            \
    X(glBindAttribLocation, PFNGLBINDATTRIBLOCATIONPROC) X(glUniform1i, PFNGLUNIFORM1IPROC)       \
    X(glUniform1iv, PFNGLUNIFORM1IVPROC) X(glUniformMatrix2fv, PFNGLUNIFORMMATRIX2FVPROC)         \
    X(glUniform1f, PFNGLUNIFORM1FPROC) X(glUniform2fv, PFNGLUNIFORM2FVPROC)                       \
    X(glUniform4fv, PFNGLUNIFORM4FVPROC)                                                          \
    X(glEnableVertexAttribArray, PFNGLENABLEVERTEXATTRIBARRAYPROC)                                \
    X(glDisableVertexAttribArray, PFNGLDISABLEVERTEXATTRIBARRAYPROC)                              \
    X(glVertexAttribPointer, PFNGLVERTEXATTRIBPOINTERPROC)                                        \
    X(glVertexAttrib2fv, PFNGLVERTEXATTRIB2FVPROC) X(glVertexAttrib4fv, PFNGLVERTEXATTRIB4FVPROC)

struct SGLEntryPoints {
#define ENGINE_GL_MEMBER(name) decltype(&::name) name = nullptr;
#define ENGINE_GL_TYPED_MEMBER(name, type, ...) type name = nullptr;
    ENGINE_GL_CORE(ENGINE_GL_MEMBER)
    ENGINE_GL_PAIRS(ENGINE_GL_TYPED_MEMBER)
    ENGINE_GL_SHADER(ENGINE_GL_TYPED_MEMBER)
#undef ENGINE_GL_MEMBER
#undef ENGINE_GL_TYPED_MEMBER
};

// Fills the table from the current context. False, naming the first one in the log, when an
// OpenGL 1.1 entry point or one of the texture-unit pair is missing; the others may be null.
bool GLLoadEntryPoints(SGLEntryPoints& gl);
// Every shader entry point is there.
bool GLHasShaderEntryPoints(const SGLEntryPoints& gl);
