// Every test executable runs with HOME pointing at a folder of its own, so that nothing a test does
// reaches the real user's documents.
#include <gtest/gtest.h>

#include <cstdlib>

#include "temp_dir.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    test::TempDir home;
    setenv("HOME", home.path().c_str(), 1);
    unsetenv("XDG_DOCUMENTS_DIR");
    setenv("LANG", "en_US.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    return RUN_ALL_TESTS();
}
