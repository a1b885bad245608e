#include "support/mesa_modules.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <fstream>
#include <string>

// Mesa's driver allocates for the life of the process; these are its modules and nothing else.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\nleak:libEGL_mesa.so\nleak:libGLX_mesa.so\n";
}

namespace test {

namespace {

// The dispatch libraries in front of the driver too: they keep thread-local state, and once one is
// unloaded the sanitizer's exit-time scan of thread-local blocks reads freed slots and crashes.
constexpr const char* kModules[] = {MESA_LIB_DIR "/dri/swrast_dri.so", MESA_LIB_DIR "/libEGL_mesa.so.0",
                                    MESA_LIB_DIR "/libGLX_mesa.so.0",  MESA_LIB_DIR "/libGLdispatch.so.0",
                                    MESA_LIB_DIR "/libGLX.so.0",       MESA_LIB_DIR "/libGL.so.1",
                                    MESA_LIB_DIR "/libEGL.so.1"};

// The AddressSanitizer runtime mapped into this process, empty when there is none.
std::string SanitizerRuntime() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const size_t slash = line.find('/');
        if (slash != std::string::npos && line.find("/libasan.so", slash) != std::string::npos) return line.substr(slash);
    }
    return std::string();
}

}  // namespace

void KeepMesaLoaded() {
    static bool done = false;
    if (done) return;
    done = true;
    for (const char* path : kModules) {
        if (!dlopen(path, RTLD_NOW | RTLD_NODELETE)) ADD_FAILURE() << "cannot keep " << path << ": " << dlerror();
    }
}

std::string MesaPreload() {
    std::string list = SanitizerRuntime();
    for (const char* module : kModules) {
        if (!list.empty()) list += ' ';
        list += module;
    }
    return list;
}

}  // namespace test
