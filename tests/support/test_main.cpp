// Every test executable runs with HOME pointing at a folder of its own, so that nothing a test does
// reaches the real user's documents.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "media/media_resource_types.h"
#include "resources/objects/resource_factory.h"
#include "support/temp_dir.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    test::TempDir home;
    setenv("HOME", home.path().c_str(), 1);
    unsetenv("XDG_DOCUMENTS_DIR");
    setenv("LANG", "en_US.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    // The tools the tests run are the system's (packages.txt: Debian's python3 with networkx,
    // scipy and PIL, ImageMagick, sox ...), found ahead of whatever stands in front of them on the
    // PATH: a version manager's python3 shim alone starts some forty shell processes a call.
    const char* path = std::getenv("PATH");
    setenv("PATH", ("/usr/bin:/bin" + (path != nullptr && *path != '\0' ? ":" + std::string(path) : "")).c_str(), 1);
    // No sound device unless a test asks for one (wave_capture.h): tests never reach the machine's
    // speakers and run the same with or without them.
    const std::string openal = home / "alsoft-none.conf";
    test::WriteFile(openal, "[general]\ndrivers=none\n");
    setenv("ALSOFT_CONF", openal.c_str(), 1);
    // Mesa's llvmpipe starts rasteriser threads with every context and ends them with it.
    // LeakSanitizer stops the world at exit and its tracer can crash on threads that come and go
    // meanwhile; drawing in the calling thread leaves none. Set before SDL or Mesa start, and
    // passed on to the programs the tests run.
    setenv("LP_NUM_THREADS", "0", 1);
    // The shader disk cache writes from a thread of its own that ends at exit, under the tracer.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    // As the application does at start-up: tests that load pictures, fonts or movies through the
    // catalog without an application get their classes from the built-in factory.
    RegisterMediaResourceTypes(ResourceFactory());
    return RUN_ALL_TESTS();
}
