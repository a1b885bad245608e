#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "support/temp_dir.h"

struct lua_State;

namespace test {

// A real installation folder as the current directory, a fresh script state and the catalog's
// roots set; everything is forgotten again afterwards (the home folder emptied too).
class CatalogTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file under the install or home root (created with its folders).
    void Install(const std::string& relative, const std::string& bytes);
    void Home(const std::string& relative, const std::string& bytes);
    // The sample installation's identifier lists (sample/override/*.IDS) under override/, each
    // named by its stem and the extension given, so that scripts compile as a modder writes them.
    void InstallSampleIdentifierLists(const std::string& extension = ".IDS");
    std::string InstallPath(const std::string& relative) const { return m_install.path() + "/" + relative; }
    std::string HomePath(const std::string& relative) const { return m_home + "/" + relative; }

    // The bytes the catalog loads for a resource (not parsed), or "<none>".
    static std::string Loaded(const char* name, int type);
    // Runs a script text in the script state; fails the test on an error.
    void Script(const char* text);

    TempDir m_install;
    std::string m_home;
    lua_State* L = nullptr;

private:
    std::string m_oldDirectory;
};

// The built sample installation as the current directory, a fresh script state and the catalog
// started over it; everything is forgotten again afterwards (the home folder emptied too).
class SampleInstallationTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    lua_State* L = nullptr;
    std::string m_home;

private:
    std::string m_oldDirectory;
};

// Archive index and archive bytes made by the engine's writers.
struct SKeyFixture {
    struct SEntry {
        std::string name;
        int type;
        std::string bytes;
        int archive = 0;
    };
    // Writes one archive per name in archives (under the install root) holding the entries given
    // for it, and the index naming them all.
    static void Write(const std::string& installRoot, const std::vector<std::string>& archives,
                      const std::vector<SEntry>& entries, const std::string& keyName = "hollin.key");
};

std::vector<uint8_t> Bytes(const std::string& text);
std::string Text(std::span<const uint8_t> bytes);

}  // namespace test
