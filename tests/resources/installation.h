#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "support/temp_dir.h"

struct lua_State;

namespace test {

// An installation folder as the current directory with a fresh script state; the catalog is
// started by Start() once the files are in place, and forgotten again afterwards.
class InstallationTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file under the installation folder, creating its folders.
    void Install(const std::string& relative, const std::string& bytes);
    void Install(const std::string& relative, std::span<const uint8_t> bytes);
    void Start();

    TempDir m_install;
    lua_State* L = nullptr;

private:
    std::string m_oldDirectory;
    std::string m_home;
};

}  // namespace test
