/*
 * Gives each catalog test its own surroundings and the helpers to fill them. SetUp enters the
 * installation folder, creates the script state and sets the roots, in that order; TearDown shuts
 * the catalog down, closes the state and removes the home folder. CatalogTest starts from an empty
 * folder and leaves dimmInit to the test, while SampleInstallationTest runs it at once over the
 * built sample. SKeyFixture::Write produces matching archives and index for tests that need a main
 * key.
 */
#include "resources/catalog_fixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/types/byte_writer.h"
#include "core/settings/script_state.h"
#include "resources/catalog/archive_index.h"
#include "resources/catalog/dlc_registry.h"
#include "resources/objects/resource.h"
#include "resources/catalog/resource_catalog.h"
#include "support/test_paths.h"

namespace test {

void CatalogTest::SetUp() {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    m_oldDirectory = cwd;
    ASSERT_EQ(chdir(m_install.path().c_str()), 0);
    L = CreateScriptState();
    ASSERT_NE(L, nullptr);
    dimmInitRoots();
    m_home = dimmGetHomeRoot();
    // With an empty home, HomePath("x") would give "/x", at the root of the file system.
    ASSERT_FALSE(m_home.empty());
}

void CatalogTest::TearDown() {
    dimmShutdown();
    DlcRegistry().Clear();
    // TearDown also runs after a failed assertion in SetUp, when the state may not exist yet. The
    // global is reset because lua_close frees what it may point to.
    if (L) lua_close(L);
    g_pScriptState = nullptr;
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::filesystem::remove_all(m_home, ignored);
    (void)chdir(m_oldDirectory.c_str());
}

void SampleInstallationTest::SetUp() {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    m_oldDirectory = cwd;
    // This folder is shared and is not removed afterwards, so whatever a test writes here stays
    // for later ones.
    ASSERT_EQ(chdir(test::BinaryPath("/sample").c_str()), 0);
    L = CreateScriptState();
    ASSERT_NE(L, nullptr);
    dimmInitRoots();
    m_home = dimmGetHomeRoot();
    dimmInit();
}

void SampleInstallationTest::TearDown() {
    dimmShutdown();
    DlcRegistry().Clear();
    if (L) lua_close(L);
    g_pScriptState = nullptr;
    std::error_code ignored;
    std::filesystem::remove_all(m_home, ignored);
    (void)chdir(m_oldDirectory.c_str());
}

void CatalogTest::Install(const std::string& relative, const std::string& bytes) {
    ASSERT_TRUE(WriteFile(InstallPath(relative), bytes)) << relative;
}

void CatalogTest::InstallSampleIdentifierLists(const std::string& extension) {
    for (const auto& entry : std::filesystem::directory_iterator(test::SourcePath("/sample/override"))) {
        // The comparison is case-sensitive: a file ending in .ids is passed over.
        if (entry.path().extension() != ".IDS") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        Install("override/" + entry.path().stem().string() + extension,
                std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    }
}

void CatalogTest::Home(const std::string& relative, const std::string& bytes) {
    ASSERT_TRUE(WriteFile(HomePath(relative), bytes)) << relative;
}

std::string CatalogTest::Loaded(const char* name, int type) {
    CResource* r = dimmFindResource(CResourceName(name), type, false);
    const uint8_t* data = r ? dimmLoadRaw(r) : nullptr;
    // A resource that is not found and one that fails to load give the same answer.
    if (!data) return "<none>";
    return std::string(reinterpret_cast<const char*>(data), size_t(r->m_nSize));
}

void CatalogTest::Script(const char* text) {
    if (luaL_dostring(L, text) != LUA_OK) {
        // The failure is not fatal, so the test goes on; popping the message keeps the Lua stack
        // balanced.
        ADD_FAILURE() << lua_tostring(L, -1);
        lua_pop(L, 1);
    }
}

void SKeyFixture::Write(const std::string& installRoot, const std::vector<std::string>& archives,
                        const std::vector<SEntry>& entries, const std::string& keyName) {
    CArchiveIndex index;
    std::vector<CArchiveWriter> writers(archives.size());
    for (const SEntry& e : entries) {
        // AddFile numbers files within one archive, so the index needs a locator rebuilt with the
        // archive's position: file 1 of archives[2] becomes MakeLocator(2, 0, 1). e.archive must
        // be a valid position in archives, as it is not checked.
        const uint32_t locator = writers[size_t(e.archive)].AddFile(Bytes(e.bytes), uint16_t(e.type));
        index.m_resources.push_back({CResourceName(e.name.c_str()), uint16_t(e.type),
                                     MakeLocator(uint32_t(e.archive), 0, LocatorFile(locator))});
    }
    // Archives without entries are written and listed too, which keeps positions and locators in
    // step.
    for (size_t i = 0; i < archives.size(); ++i) {
        index.m_archives.push_back({0, archives[i], 0});
        const std::vector<uint8_t> bytes = writers[i].Write();
        ASSERT_TRUE(WriteFile(installRoot + "/" + archives[i], Text(bytes)));
    }
    CByteWriter out;
    index.Write(out);
    ASSERT_TRUE(WriteFile(installRoot + "/" + keyName, Text(out.Data())));
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::string Text(std::span<const uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace test
