/*
 * Gives each test a temporary installation folder as its current directory, along with a fresh
 * script state, and undoes both afterwards. SetUp prepares the roots, the test installs its files,
 * and only then should Start() run dimmInit.
 */
#include "installation.h"

#include <unistd.h>

#include <filesystem>

#include <lua.hpp>

#include "core/script_state.h"
#include "resources/resource_catalog.h"

namespace test {

void InstallationTest::SetUp() {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    m_oldDirectory = cwd;
    ASSERT_EQ(chdir(m_install.path().c_str()), 0);
    L = CreateScriptState();
    ASSERT_NE(L, nullptr);
    dimmInitRoots();
    m_home = dimmGetHomeRoot();
}

// Also runs when SetUp stopped at a failed assertion, hence the checks on L and m_home.
void InstallationTest::TearDown() {
    dimmShutdown();
    if (L) lua_close(L);
    g_pScriptState = nullptr;
    std::error_code ignored;
    if (!m_home.empty()) std::filesystem::remove_all(m_home, ignored);
    ASSERT_EQ(chdir(m_oldDirectory.c_str()), 0);
}

void InstallationTest::Install(const std::string& relative, const std::string& bytes) {
    ASSERT_TRUE(WriteFile(m_install / relative, bytes)) << relative;
}

void InstallationTest::Install(const std::string& relative, std::span<const uint8_t> bytes) {
    Install(relative, std::string(bytes.begin(), bytes.end()));
}

void InstallationTest::Start() { dimmInit(); }

}  // namespace test
