/*
 * Carries out the renderer's drawing, texture and state requests with OpenGL, either through
 * shader programs or through the fixed pipeline; Init picks one and the device calls branch on it.
 * Init loads the entry points, reads the driver's version and extensions, makes the scratch
 * textures and programs, and points OpenGL at the shared vertex array. After that the Device
 * functions translate batch state into OpenGL calls, with the program chosen before its uniforms
 * are written. Textures are kept by slot, an optional second texture supplying alpha on unit 1.
 * Release undoes this and must run while the context still exists.
 */
#include "media/video/gl_backend.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/types/format_scratch.h"
#include "core/settings/options_store.h"
#include "core/types/text_string.h"
#include "core/files/user_folders.h"
#include "resources/image/dxt_decode.h"
#include "media/video/gl_entry_points.h"
#include "media/video/render.h"
#include "resources/objects/resource.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/names/resource_name.h"
#include "resources/objects/resource_types.h"

using namespace render;

namespace {

constexpr int kShaderResourceType = 1029;

// Desktop compilers get the precision words defined away, while GL_ES gets a default float
// precision. As this text comes first in each shader, a shader resource cannot carry its own
// #version line, which must precede other code.
constexpr char kPrologue[] =
    "#if !defined(GL_ES)\n#define highp\n#define mediump\n#define lowp\n#else\nprecision highp float;\n#endif\n\n";
static_assert(sizeof(kPrologue) - 1 == 100);

// A name's position is the index under which FillProgram stores its location, and the device calls
// read locations back with the matching constants. Reordering one without the other would write
// values into the wrong uniforms.
constexpr const char* kUniformNames[CGLBackend::kUniformCount] = {
    "uST", "uTcScale", "uTex", "uTex2", "uColorTone", "uZoomStrength", "uTcClamp", "uScreenHeight",
    "uSpriteBlurAmount", "uBrightness", "uGamma", "uSelectionColor"};

// DeviceBlendFunc indexes this directly with the renderer's blend constants and does no range
// check, so the order must follow those constants.
constexpr GLenum kBlendFactors[10] = {GL_ZERO,           GL_ONE,       GL_DST_COLOR,           GL_SRC_COLOR,
                                      GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA,
                                      GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};

constexpr GLenum kPrimitives[4] = {GL_POINTS, GL_LINES, GL_TRIANGLES, GL_TRIANGLE_STRIP};

// Returns the value itself when it is already a power of two: 100 gives 128 and 64 gives 64. Zero
// and one both give 1.
int NextPowerOfTwo(int v) {
    int p = 1;
    while (p < v) p <<= 1;
    return p;
}

// The shader text of a resource of the catalog; false when there is none.
bool LoadShaderSource(const char* name, CTextString& out) {
    CResource* resource = dimmFindResource(CResourceName(name), kShaderResourceType, false);
    // Finding the resource is not enough; Demand must succeed before its data is read.
    if (!resource || !resource->Demand()) {
        SDL_Log("OpenGL: shader resource %s.glsl is missing", name);
        return false;
    }
    if (auto* text = dynamic_cast<CResourceText*>(resource)) out = text->GetText();
    else out = CTextString(reinterpret_cast<const char*>(resource->m_pData), resource->m_nSize);
    return true;
}

// No dialog can block a run without a display.
void ShowErrorBox(const char* text, SDL_Window* window) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) return;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, GetTitleText().c_str(), text, window);
}

}  // namespace

SGLVersion GLParseVersion(const char* version) {
    SGLVersion v;
    // Reads one digit on each side of the dot, so "2.1 ..." gives major 2 and minor 1. A null or
    // shorter string leaves the default values of SGLVersion.
    if (version && std::strlen(version) >= 3) {
        v.major = version[0] - '0';
        v.minor = version[2] - '0';
    }
    return v;
}

bool GLHasExtension(const char* extensions, const char* name) {
    if (!extensions) return false;
    std::string_view rest(extensions);
    while (!rest.empty()) {
        const size_t space = rest.find(' ');
        // Whole names are compared, because a plain substring search would find "GL_EXT_texture"
        // inside "GL_EXT_texture3D". For the last name there is no space, and substr then takes
        // the rest of the text.
        if (rest.substr(0, space) == name) return true;
        if (space == std::string_view::npos) break;
        rest.remove_prefix(space + 1);
    }
    return false;
}

// Three conditions have to hold: the option is on, the entry points were found, and the driver
// either reports version 2 or later or lists the shader extension.
bool GLShaderPathOn(int shadersOption, bool haveShaderEntryPoints, SGLVersion version, const char* extensions) {
    return shadersOption != 0 && haveShaderEntryPoints &&
           (version.major >= 2 || GLHasExtension(extensions, "GL_ARB_shader_objects"));
}

int GLClampMode(SGLVersion version) {
    // Clamping to the edge became part of OpenGL in 1.2. Versions 1.0 and 1.1 fall back to
    // GL_CLAMP, which may mix the border colour into the outermost texels.
    return (version.major <= 1 && version.minor < 2) ? GL_CLAMP : GL_CLAMP_TO_EDGE;
}

CGLBackend::CGLBackend() : m_pGL(new SGLEntryPoints()) {}

CGLBackend::~CGLBackend() = default;

CGLBackend& GetGLBackend() {
    // Built on first use and then shared, so each caller works on the same slots and programs.
    static CGLBackend backend;
    return backend;
}

CRenderBackend& BuiltInRenderBackend() { return GetGLBackend(); }

// Needs a current OpenGL context, since both loading the entry points and the queries below depend
// on it. A second call releases the earlier state first. Returning false leaves the backend not
// started.
bool CGLBackend::Init(SDL_Window* window) {
    if (m_bStarted) Release();
    m_pWindow = window;
    SGLEntryPoints& gl = *m_pGL;
    if (!GLLoadEntryPoints(gl)) return false;

    const char* version = reinterpret_cast<const char*>(gl.glGetString(GL_VERSION));
    const char* extensions = reinterpret_cast<const char*>(gl.glGetString(GL_EXTENSIONS));
    if (!version || std::strlen(version) < 3) {
        SDL_Log("OpenGL: no version string");
        return false;
    }
    m_version = GLParseVersion(version);
    SetOption("Graphics", "version", FormatToScratch("OpenGL version %s - build XXXX", version));
    const char* renderer = reinterpret_cast<const char*>(gl.glGetString(GL_RENDERER));
    const char* vendor = reinterpret_cast<const char*>(gl.glGetString(GL_VENDOR));
    SetOption("Graphics", "renderer", renderer ? renderer : "");
    SetOption("Graphics", "vendor", vendor ? vendor : "");

    // This must be settled before textures, programs and vertex arrays are made, as each of those
    // steps takes a different path depending on it.
    m_bShaders = GLShaderPathOn(GetOptionInt("Graphics", "Shaders", 1), GLHasShaderEntryPoints(gl), m_version, extensions);
    // Compressed upload exists from OpenGL 1.3 on; the DXT formats need the extension as well.
    m_bHasS3TC = gl.glCompressedTexImage2D != nullptr && GLHasExtension(extensions, "GL_EXT_texture_compression_s3tc");
    const bool bgra = RenderGetBgra();
    m_nUploadFormat = bgra ? GL_BGRA : GL_RGBA;
    // The packed pixel type arrived with OpenGL 1.2, so 1.1 drivers get plain bytes even when the
    // order is BGRA.
    m_nUploadType = (bgra && (m_version.major > 1 || m_version.minor > 1)) ? GL_UNSIGNED_INT_8_8_8_8_REV : GL_UNSIGNED_BYTE;

    // Set before the remaining steps because Release does nothing on a backend that has not
    // started; a failure below could otherwise not be cleaned up.
    m_bStarted = true;
    ClearSlots();
    if (!CreateScratchTextures()) {
        SDL_Log("OpenGL: the scratch textures cannot be made");
        Release();
        return false;
    }
    // Old program records are cleared first, so a number that is not built keeps no object and
    // DeviceProgram can tell that it is absent.
    for (SProgram& p : m_programs) p = SProgram();
    if (m_bShaders && !BuildPrograms()) FailShaders();

    gl.glEnable(GL_TEXTURE_2D);
    gl.glCullFace(GL_BACK);
    gl.glEnable(GL_DEPTH_TEST);
    // The depth test lets everything through, so drawing order decides what is visible, while
    // depth values are still written.
    gl.glDepthFunc(GL_ALWAYS);
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.glDepthMask(GL_TRUE);
    gl.glStencilMask(~0u);
    gl.glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    // Rows of one-channel images are tightly packed whatever their width.
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    SetupVertexArrays();

    ResetFrameState();
    m_fDepth = 0.0f;
    // No real viewport has a width of -1, so the first SetViewportRect after a start is certain to
    // reach OpenGL.
    m_lastViewport[0] = m_lastViewport[1] = m_lastViewport[2] = m_lastViewport[3] = -1;
    SDL_Log("gl.useShaders: %d\ngl.has_s3tc: %d\ngl.has_pvrtc: %d\ngl.has_atc: %d\ngl.postprocessing: %d\n"
            "gl.uploadFormat: 0x%X\ngl.uploadType: 0x%X\n",
            int(m_bShaders), int(m_bHasS3TC), 0, 0, 0, m_nUploadFormat, m_nUploadType);
    return true;
}

// OpenGL is given addresses inside m_pVertices, not a copy. If that array were ever reallocated,
// this function would have to run again before the next draw.
void CGLBackend::SetupVertexArrays() {
    SGLEntryPoints& gl = *m_pGL;
    const char* base = reinterpret_cast<const char*>(m_pVertices.get());
    constexpr GLsizei stride = sizeof(SRenderVertex);
    if (m_bShaders) {
        gl.glEnableVertexAttribArray(2);
        gl.glEnableVertexAttribArray(1);
        gl.glEnableVertexAttribArray(0);
        // Attributes 0, 1 and 2 are position, texel coordinates and colour, the same numbers
        // BuildProgram binds by name. Texel coordinates stay unnormalised shorts and are scaled
        // later, while colour bytes are mapped to 0 to 1.
        gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, base + offsetof(SRenderVertex, x));
        gl.glVertexAttribPointer(1, 2, GL_SHORT, GL_FALSE, stride, base + offsetof(SRenderVertex, u));
        gl.glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, base + offsetof(SRenderVertex, color));
        return;
    }
    gl.glEnableClientState(GL_COLOR_ARRAY);
    gl.glColorPointer(4, GL_UNSIGNED_BYTE, stride, base + offsetof(SRenderVertex, color));
    // Both units read the same coordinates, so the picture and its alpha texture line up. Unit 0
    // comes last so that it remains the active one.
    for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE0}) {
        gl.glClientActiveTexture(unit);
        gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        gl.glTexCoordPointer(2, GL_SHORT, stride, base + offsetof(SRenderVertex, u));
    }
    gl.glEnableClientState(GL_VERTEX_ARRAY);
    gl.glVertexPointer(2, GL_FLOAT, stride, base + offsetof(SRenderVertex, x));
}

// Ends the process, so Init has no path on which it continues without its programs.
void CGLBackend::FailShaders() {
    SDL_Log("Could not compile OpenGL shaders.");
    ShowErrorBox("Could not compile OpenGL shaders.\n", m_pWindow);
    std::exit(1);
}

void CGLBackend::Release() {
    if (!m_bStarted) return;
    SGLEntryPoints& gl = *m_pGL;
    // Queued batches still refer to the slots and programs that are about to be deleted, so they
    // are drawn first.
    Flush();
    ReleaseAllSlots();
    if (m_bShaders) {
        // OpenGL only marks a program for deletion while it is in use; unbinding it lets the
        // deletes below take effect at once.
        gl.glUseProgram(0);
        for (SProgram* set : {m_programs, m_gammaPrograms})
            for (int i = 0; i < kProgramCount; ++i)
                if (set[i].object) gl.glDeleteProgram(set[i].object);
        for (GLuint a : {0u, 1u, 2u}) gl.glDisableVertexAttribArray(a);
    } else {
        gl.glDisableClientState(GL_COLOR_ARRAY);
        gl.glDisableClientState(GL_VERTEX_ARRAY);
        for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE0}) {
            gl.glClientActiveTexture(unit);
            gl.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
    }
    for (int i = 0; i < kProgramCount; ++i) {
        m_programs[i] = m_gammaPrograms[i] = SProgram();
        m_gammaBuilt[i] = false;
        // With the source names cleared, GammaProgram cannot build a variant from an earlier
        // start.
        m_programSources[i][0] = m_programSources[i][1] = nullptr;
    }
    // The pointer may have been left on a gamma variant; it goes back to the first plain record so
    // that it matches the number set next to it.
    m_pCurrentProgram = &m_programs[0];
    m_nCurrentProgram = 0;
    ResetFrameState();
    m_bStarted = false;
    m_pWindow = nullptr;
}

// ---- programs ----

uint32_t CGLBackend::CompileShader(uint32_t kind, const char* name, bool gammaCorrected) {
    SGLEntryPoints& gl = *m_pGL;
    CTextString text;
    if (!LoadShaderSource(name, text)) return 0;
    std::string source = kPrologue;
    if (gammaCorrected) source += "#define GAMMA_CORRECTION\n";
    source += "\n// ";
    source += name;
    source += ".glsl\n";
    source.append(text.c_str(), size_t(text.GetLength()));
    const GLuint shader = gl.glCreateShader(kind);
    if (shader == 0) return 0;
    const GLchar* sources[1] = {source.c_str()};
    gl.glShaderSource(shader, 1, sources, nullptr);
    gl.glCompileShader(shader);
    GLint ok = GL_FALSE;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[2048] = {};
        gl.glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        SDL_Log("OpenGL: shader %s.glsl does not compile:\n%s", name, log);
        gl.glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Returns a linked program or 0, and deletes whatever it had created on each failing path. The
// caller owns the result.
uint32_t CGLBackend::BuildProgram(const char* vertexName, const char* fragmentName, bool gammaCorrected) {
    SGLEntryPoints& gl = *m_pGL;
    const GLuint vertex = CompileShader(GL_VERTEX_SHADER, vertexName, gammaCorrected);
    if (vertex == 0) return 0;
    const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, fragmentName, gammaCorrected);
    if (fragment == 0) {
        gl.glDeleteShader(vertex);
        return 0;
    }
    const GLuint program = gl.glCreateProgram();
    if (program == 0) {
        gl.glDeleteShader(vertex);
        gl.glDeleteShader(fragment);
        return 0;
    }
    gl.glAttachShader(program, vertex);
    gl.glAttachShader(program, fragment);
    // Attribute numbers only take effect when the program is linked, so they must be bound before
    // glLinkProgram. They have to match the arrays set up in SetupVertexArrays.
    gl.glBindAttribLocation(program, 1, "aTc");
    gl.glBindAttribLocation(program, 2, "aColor");
    gl.glBindAttribLocation(program, 0, "aPos");
    gl.glLinkProgram(program);
    // The shaders are still attached, so this only marks them; they disappear together with the
    // program and need no later cleanup.
    gl.glDeleteShader(vertex);
    gl.glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[2048] = {};
        gl.glGetProgramInfoLog(program, sizeof log, nullptr, log);
        SDL_Log("OpenGL: shaders %s.glsl and %s.glsl do not link:\n%s", vertexName, fragmentName, log);
        gl.glDeleteProgram(program);
        return 0;
    }
    return program;
}

bool CGLBackend::FillProgram(SProgram& p, uint32_t object) {
    SGLEntryPoints& gl = *m_pGL;
    if (object == 0) return false;
    p.object = object;
    // A uniform that the program does not use gets location -1, which is why each later write
    // checks for a value of 0 or more.
    for (int u = 0; u < kUniformCount; ++u) p.uniforms[u] = gl.glGetUniformLocation(object, kUniformNames[u]);
    // Uniform writes go to the program in use, so it is bound before the samplers are set. Sampler
    // values stay with the program, hence once is enough: uTex reads unit 0 and uTex2 unit 1. The
    // program is left bound.
    gl.glUseProgram(object);
    if (p.uniforms[kTex] >= 0) gl.glUniform1i(p.uniforms[kTex], 0);
    if (p.uniforms[kTex2] >= 0) gl.glUniform1i(p.uniforms[kTex2], 1);
    return true;
}

bool CGLBackend::LoadProgram(int number, const char* vertexName, const char* fragmentName) {
    if (!FillProgram(m_programs[number], BuildProgram(vertexName, fragmentName))) return false;
    // Only the pointers are kept, for GammaProgram to use later, so the names must outlive the
    // backend's use of them; the string literals in BuildPrograms do.
    m_programSources[number][0] = vertexName;
    m_programSources[number][1] = fragmentName;
    return true;
}

// Builds the gamma variant on first request, from the pair of shaders that worked for the plain
// program. Null tells the caller to stay with the plain one.
const CGLBackend::SProgram* CGLBackend::GammaProgram(int number) {
    SProgram& p = m_gammaPrograms[number];
    if (!m_gammaBuilt[number]) {
        // Marked before the attempt, so a variant that fails is not compiled again for every later
        // batch.
        m_gammaBuilt[number] = true;
        const char* const* names = m_programSources[number];
        if (names[0] != nullptr && !FillProgram(p, BuildProgram(names[0], names[1], true))) p = SProgram();
    }
    return p.object != 0 ? &p : nullptr;
}

bool CGLBackend::BuildPrograms() {
    struct SEntry {
        int number;
        const char* vertex;
        const char* fragment;
        const char* fallbackVertex;
        const char* fallbackFragment;
    };
    static constexpr SEntry kPrograms[] = {
        {0, "vpDraw", "fpDraw", nullptr, nullptr},   {1, "vpDraw", "fpTone", nullptr, nullptr},
        {3, "vpYUV", "fpYUV", "vpDraw", "fpYUV"},    {4, "vpYUV", "fpYUVGRY", "vpYUV", "fpYUV"},
        {5, "vpDraw", "fpSprite", nullptr, nullptr}, {6, "vpDraw", "fpFONT", nullptr, nullptr},
        {7, "vpDraw", "fpSELECT", nullptr, nullptr}, {8, "vpDraw", "fpSEAM", nullptr, nullptr},
    };
    for (const SEntry& e : kPrograms) {
        if (LoadProgram(e.number, e.vertex, e.fragment)) continue;
        // A fallback pair takes the same number, so callers need not know which was loaded.
        // Program 3 can drop to the plain vertex shader, and program 4 to the pair that 3 tries
        // first. One number with no working pair makes the whole build fail.
        if (e.fallbackVertex && LoadProgram(e.number, e.fallbackVertex, e.fallbackFragment)) continue;
        return false;
    }
    m_pGL->glUseProgram(0);
    return true;
}

// ---- frame ----

void CGLBackend::Resize(int width, int height, bool fullScreen) {
    m_nScreenHeight = height;
    m_nForced |= kProgramMask;  // the screen height is a value of each program
}

// The order matters: queued batches are drawn into the frame before it is shown, and pending slots
// are released last, once the flush no longer needs them.
void CGLBackend::Present() {
    if (!m_bStarted) return;
    Flush();
    SDL_GL_SwapWindow(m_pWindow);
    ReleasePendingSlots();
}

// The out buffer must hold width * height * 4 bytes. Coordinates follow OpenGL, with y counted
// from the bottom of the window and the lowest row stored first. The buffers are cleared after
// reading, so the frame has to be drawn again before it is presented.
bool CGLBackend::ReadPixels(int x, int y, int width, int height, uint8_t* out) {
    if (!m_bStarted || width <= 0 || height <= 0 || !out) return false;
    SGLEntryPoints& gl = *m_pGL;
    Flush();
    gl.glFinish();
    // Errors left by earlier calls must not be taken for the read's.
    for (int i = 0; i < 32 && gl.glGetError() != GL_NO_ERROR; ++i) {
    }
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
    const bool read = gl.glGetError() == GL_NO_ERROR;
    gl.glClearDepth(1.0);
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    return read;
}

void CGLBackend::SetScissorRect(int x, int y, int width, int height) {
    if (m_bStarted) m_pGL->glScissor(x, y, width, height);
}

void CGLBackend::SetViewportRect(int x, int y, int width, int height) {
    if (!m_bStarted) return;
    // An unchanged viewport skips the OpenGL call. For this to stay correct, viewport changes must
    // go through this function.
    if (m_lastViewport[0] == x && m_lastViewport[1] == y && m_lastViewport[2] == width && m_lastViewport[3] == height)
        return;
    m_pGL->glViewport(x, y, width, height);
    m_lastViewport[0] = x;
    m_lastViewport[1] = y;
    m_lastViewport[2] = width;
    m_lastViewport[3] = height;
}

// Framebuffer use is tied to the shader path, so the fixed pipeline reports none even where the
// driver has the entry point.
bool CGLBackend::HasFramebuffer() const { return m_bShaders && m_pGL->glBindFramebuffer != nullptr; }

// ---- flush device calls ----

void CGLBackend::DeviceScissorEnable(bool on) {
    if (on) m_pGL->glEnable(GL_SCISSOR_TEST);
    else m_pGL->glDisable(GL_SCISSOR_TEST);
}

void CGLBackend::DeviceBlendEnable(bool on) {
    if (on) m_pGL->glEnable(GL_BLEND);
    else m_pGL->glDisable(GL_BLEND);
}

void CGLBackend::DeviceBlendFunc(int source, int destination) {
    m_pGL->glBlendFunc(kBlendFactors[source], kBlendFactors[destination]);
}

// Must run before the other calls that write uniforms, because those go to the program made
// current here. Uniform values belong to each program, so height, blur, brightness and gamma are
// sent again on every switch. On the fixed path nothing happens.
void CGLBackend::DeviceProgram(int program, uint32_t second) {
    if (!m_bShaders) return;
    SGLEntryPoints& gl = *m_pGL;
    // Program 2 (post-processing) is never built: its batches draw plainly.
    m_nCurrentProgram = (program < kProgramCount && m_programs[program].object) ? program : 0;
    m_pCurrentProgram = &m_programs[m_nCurrentProgram];
    // Only a gamma other than exactly 1 asks for the corrected variant, so its compile cost is not
    // paid otherwise. If it cannot be built, the plain program chosen above stays.
    if (m_fGamma != 1.0f)
        if (const SProgram* corrected = GammaProgram(m_nCurrentProgram)) m_pCurrentProgram = corrected;
    const SProgram& p = Current();
    gl.glUseProgram(p.object);
    if (p.uniforms[kScreenHeight] >= 0) gl.glUniform1f(p.uniforms[kScreenHeight], float(m_nScreenHeight));
    if (p.uniforms[kSpriteBlurAmount] >= 0) gl.glUniform1f(p.uniforms[kSpriteBlurAmount], m_fSpriteBlur);
    if (p.uniforms[kBrightness] >= 0) gl.glUniform1f(p.uniforms[kBrightness], float(m_nBrightnessCorrection) / 255.0f);
    if (p.uniforms[kGamma] >= 0) gl.glUniform1f(p.uniforms[kGamma], m_fGamma);
    DeviceSelectionColor(second);
}

void CGLBackend::DeviceSelectionColor(uint32_t second) {
    if (!m_bShaders) return;
    const SProgram& p = Current();
    if (p.uniforms[kSelectionColor] < 0) return;
    // The mask keeps just the selection bits of the value as the table index.
    const STone& c = kSelectionColors[second & kSelectionMask];
    const float v[4] = {c.r, c.g, c.b, c.a};
    m_pGL->glUniform4fv(p.uniforms[kSelectionColor], 1, v);
}

void CGLBackend::DeviceTone(int tone) {
    if (!m_bShaders) return;
    const SProgram& p = Current();
    if (p.uniforms[kColorTone] < 0) return;
    // Only the low three bits count, so tone 9 picks entry 1.
    const STone& t = kColorTones[tone & 7];
    const float v[4] = {t.r, t.g, t.b, t.a};
    m_pGL->glUniform4fv(p.uniforms[kColorTone], 1, v);
}

// Position is scaled and then shifted. With scaleX 0.0025 and offsetX -1, x 0 maps to -1, 400 to 0
// and 800 to 1.
void CGLBackend::DeviceProjection(const SRenderProjection& projection) {
    SGLEntryPoints& gl = *m_pGL;
    if (m_bShaders) {
        const SProgram& p = Current();
        const float v[4] = {projection.scaleX, projection.scaleY, projection.offsetX, projection.offsetY};
        if (p.uniforms[kST] >= 0) gl.glUniform4fv(p.uniforms[kST], 1, v);
        return;
    }
    // OpenGL stores matrices by column, so the offsets belong in elements 12 and 13.
    const float m[16] = {projection.scaleX, 0, 0, 0, 0, projection.scaleY, 0, 0, 0, 0, 1, 0,
                         projection.offsetX, projection.offsetY, 0, 1};
    gl.glMatrixMode(GL_PROJECTION);
    gl.glLoadMatrixf(m);
}

void CGLBackend::DeviceTexture(int slot, int filterOverride, bool setTexelScale) {
    SGLEntryPoints& gl = *m_pGL;
    const SRenderSlot& s = Slot(slot);
    if (setTexelScale) {
        // Vertices carry whole texels, and this factor turns them into the 0 to 1 range: in a
        // texture 256 wide, texel 64 becomes 0.25. An empty slot gets 0, avoiding a division by
        // zero.
        const float sx = s.width > 0 ? 1.0f / float(s.width) : 0.0f;
        const float sy = s.height > 0 ? 1.0f / float(s.height) : 0.0f;
        if (m_bShaders) {
            const SProgram& p = Current();
            const float v[2] = {sx, sy};
            if (p.uniforms[kTcScale] >= 0) gl.glUniform2fv(p.uniforms[kTcScale], 1, v);
        } else {
            const float m[16] = {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE0}) {
                gl.glActiveTexture(unit);
                gl.glMatrixMode(GL_TEXTURE);
                gl.glLoadMatrixf(m);
            }
        }
    }
    // Parameters are applied late, on first use. The call binds textures on whichever unit is
    // active, so it has to come before the bindings below.
    if (s.used && !s.paramsApplied) ApplyTextureParams(slot);
    const GLuint alpha = m_alphaTextures[slot];
    gl.glActiveTexture(GL_TEXTURE1);
    if (alpha) {
        gl.glBindTexture(GL_TEXTURE_2D, alpha);
        SetFilter(filterOverride, slot);
        // Without a program, unit 1 is set up to pass the colour of unit 0 through unchanged and
        // to take only its alpha from the second texture.
        if (!m_bShaders) {
            gl.glEnable(GL_TEXTURE_2D);
            gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
            gl.glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
            gl.glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PREVIOUS);
            gl.glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
            gl.glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
            gl.glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_TEXTURE);
            gl.glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
        }
    } else if (m_bShaders) {
        // An empty unit reads as opaque, so programs may take the alpha of unit 1 always.
        gl.glBindTexture(GL_TEXTURE_2D, 0);
    } else {
        gl.glDisable(GL_TEXTURE_2D);
    }
    // Unit 0 is handled last and so stays active, as the upload code also leaves it.
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, m_textures[slot]);
    SetFilter(filterOverride, slot);
    // With an alpha texture the picture replaces the vertex colour on the fixed path; without one
    // it is multiplied by it.
    if (!m_bShaders) gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, alpha ? GL_REPLACE : GL_MODULATE);
}

// Acts on the texture bound to the active unit, so bind first. An override replaces both filters
// for this draw but leaves the slot's own values alone; the next call without one sets those
// again.
void CGLBackend::SetFilter(int filterOverride, int slot) {
    const SRenderSlot& s = Slot(slot);
    GLint minFilter = s.minFilter, magFilter = s.magFilter;
    if (filterOverride == kFilterLinear) minFilter = magFilter = GL_LINEAR;
    else if (filterOverride == kFilterNearest) minFilter = magFilter = GL_NEAREST;
    if (minFilter == 0) return;  // slot 0: nothing bound
    m_pGL->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    m_pGL->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
}

void CGLBackend::ApplyTextureParams(int slot) {
    SGLEntryPoints& gl = *m_pGL;
    SRenderSlot& s = SlotRecord(slot);
    // Both textures of a slot get the same settings, so colour and alpha are sampled alike at the
    // edges. The main texture is bound last, and callers bind what they need afterwards.
    for (GLuint texture : {m_alphaTextures[slot], m_textures[slot]}) {
        if (!texture) continue;
        gl.glBindTexture(GL_TEXTURE_2D, texture);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, s.magFilter);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, s.minFilter);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, m_wrap[slot]);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, m_wrap[slot]);
    }
    s.paramsApplied = true;
}

void CGLBackend::DeviceDraw(int primitive, int first, int count) {
    // The first and count arguments are in vertices of the array registered by SetupVertexArrays.
    // The mask keeps the index within the four primitives.
    m_pGL->glDrawArrays(kPrimitives[primitive & 3], first, count);
}

void CGLBackend::DeviceClear() {
    m_pGL->glClearDepth(1.0);
    // Clearing obeys the scissor rectangle, so with the scissor test on only that part of the
    // window is cleared.
    m_pGL->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// ---- textures ----

void CGLBackend::DeviceCreateTexture(int slot) {
    SGLEntryPoints& gl = *m_pGL;
    const SRenderSlot& s = Slot(slot);
    gl.glGenTextures(1, &m_textures[slot]);
    m_alphaTextures[slot] = 0;
    if (s.hasAlphaTexture) gl.glGenTextures(1, &m_alphaTextures[slot]);
    if (s.wrap == kRenderRepeat) m_wrap[slot] = GL_REPEAT;
    else m_wrap[slot] = GLClampMode(m_version);
}

void CGLBackend::DeviceDeleteTexture(int slot) {
    SGLEntryPoints& gl = *m_pGL;
    if (m_textures[slot]) gl.glDeleteTextures(1, &m_textures[slot]);
    if (m_alphaTextures[slot]) gl.glDeleteTextures(1, &m_alphaTextures[slot]);
    // With the names back at zero, a second call for the slot deletes nothing.
    m_textures[slot] = m_alphaTextures[slot] = 0;
    m_wrap[slot] = 0;
}

// One-channel slots hold luminance for the programs; the fixed path keeps the channel as alpha so
// that modulating by the vertex colour draws coverage (glyphs) rather than dark boxes. An alpha
// texture always takes four-channel pixels (a movie's converted alpha plane).
uint32_t CGLBackend::PixelFormat(int slot, bool toAlpha) const {
    if (Slot(slot).oneChannel && !toAlpha) return m_bShaders ? GL_LUMINANCE : GL_ALPHA;
    return GL_RGBA;
}

// Leaves unit 1 active after choosing an alpha texture, so each caller that passes toAlpha must
// return to unit 0 when its upload is done.
void CGLBackend::BindForUpload(int slot, bool toAlpha) {
    SGLEntryPoints& gl = *m_pGL;
    if (!Slot(slot).paramsApplied) ApplyTextureParams(slot);
    if (toAlpha) {
        gl.glActiveTexture(GL_TEXTURE1);
        gl.glBindTexture(GL_TEXTURE_2D, m_alphaTextures[slot]);
    } else {
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glBindTexture(GL_TEXTURE_2D, m_textures[slot]);
    }
}

void CGLBackend::DeviceUploadImage(int slot, int width, int height, const void* pixels, bool toAlpha) {
    SGLEntryPoints& gl = *m_pGL;
    SRenderSlot& s = SlotRecord(slot);
    int storedWidth = width, storedHeight = height;
    // The fixed path pads to powers of two, which older OpenGL requires. A 100 x 60 image gets 128
    // x 64 storage.
    if (!m_bShaders) {
        storedWidth = NextPowerOfTwo(width);
        storedHeight = NextPowerOfTwo(height);
    }
    // The slot records the stored size, not the image size, because DeviceTexture derives the
    // texel scale from it. Texel 100 of 128 then still falls on the image's right edge.
    s.width = storedWidth;
    s.height = storedHeight;
    BindForUpload(slot, toAlpha);
    const GLenum internal = PixelFormat(slot, toAlpha);
    const bool oneChannel = internal != GL_RGBA;
    const GLenum format = oneChannel ? internal : m_nUploadFormat;
    const GLenum type = oneChannel ? GL_UNSIGNED_BYTE : m_nUploadType;
    if (storedWidth == width && storedHeight == height) {
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), width, height, 0, format, type, pixels);
    } else {
        // The image goes into the top-left corner of the larger storage.
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), storedWidth, storedHeight, 0, format, type, nullptr);
        if (pixels) gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, type, pixels);
    }
    if (toAlpha) gl.glActiveTexture(GL_TEXTURE0);
}

// Replaces part of storage made earlier by DeviceUploadImage. Format and type are chosen the same
// way as there, so both calls read a caller's pixels alike.
void CGLBackend::DeviceUploadSubImage(int slot, int x, int y, int width, int height, const void* pixels,
                                      bool toAlpha) {
    SGLEntryPoints& gl = *m_pGL;
    BindForUpload(slot, toAlpha);
    const GLenum internal = PixelFormat(slot, toAlpha);
    const bool oneChannel = internal != GL_RGBA;
    const GLenum format = oneChannel ? internal : m_nUploadFormat;
    const GLenum type = oneChannel ? GL_UNSIGNED_BYTE : m_nUploadType;
    gl.glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, format, type, pixels);
    if (toAlpha) gl.glActiveTexture(GL_TEXTURE0);
}

void CGLBackend::SetTextureImage(int width, int height, int kind, int byteSize, const void* data) {
    const int slot = BoundSlot();
    // Slot 0 stands for no texture, so nothing may be uploaded into it.
    if (!m_bStarted || slot == 0 || !Slot(slot).used || !data) return;
    GLenum format = 0;
    switch (kind) {
    case kTextureDxt1: format = GL_COMPRESSED_RGBA_S3TC_DXT1_EXT; break;
    case kTextureDxt3: format = GL_COMPRESSED_RGBA_S3TC_DXT3_EXT; break;
    case kTextureDxt5: format = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT; break;
    default: SDL_Log("OpenGL: compressed images of kind %d are not supported", kind); return;
    }
    const size_t need = DxtImageSize(kind, width, height);
    // The negative check comes before the cast, which would turn -1 into a huge size and let it
    // pass. For DXT1, 64 x 64 pixels take 2048 bytes; DXT3 and DXT5 take 4096.
    if (need == 0 || byteSize < 0 || size_t(byteSize) < need) {
        SDL_Log("OpenGL: a %d x %d compressed image of kind %d needs %zu bytes, %d given", width, height, kind, need,
                byteSize);
        return;
    }
    SGLEntryPoints& gl = *m_pGL;
    // The upload changes the texture binding behind the batch state, so it is noted before
    // binding.
    NoteUploadBinding(slot);
    BindForUpload(slot, false);
    SRenderSlot& s = SlotRecord(slot);
    s.width = width;
    s.height = height;
    if (m_bHasS3TC) {
        // Passes the computed size rather than byteSize, so surplus bytes after the image are
        // ignored.
        gl.glCompressedTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, GLsizei(need), data);
        return;
    }
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    if (!DecodeDxtImage(kind, width, height, std::span(static_cast<const uint8_t*>(data), need), rgba.data())) return;
    // Without the extension the image is decoded in memory first. The decoder's output goes up as
    // RGBA bytes, not in m_nUploadFormat, which may be BGRA.
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
}
