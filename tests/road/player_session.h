#pragma once

// A road as a person plays it: the real executable in a window of an X server (Xvfb), played with
// the X server's own pointer and keyboard through xdotool. The road's harness script only watches:
// it asks for what the player does next ("PLAYER: do N verb ..."), the session carries it out and
// answers through ack.lua beside the script.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>

#include "core/process_runner.h"
#include "support/temp_dir.h"

namespace test {

// A picture of the X screen as RGB bytes, through ImageMagick.
struct SScreen {
    int width = 0, height = 0;
    std::string rgb;
    bool Take(const std::string& display, const std::string& png);
    // The bytes of a rectangle around a point, clipped to the screen.
    std::string Around(int x, int y, int half) const;
    // How many distinct colours a sample of the pixels holds (a blank screen has one).
    size_t Colours() const;
    // How many pixels of exactly that colour lie in the rectangle around a point.
    int CountColour(int x, int y, int half, uint8_t r, uint8_t g, uint8_t b) const;
};

// The rest of the line after the first occurrence of the prefix, or empty.
std::string LineAfter(const std::string& out, const std::string& prefix);

class PlayerSession : public testing::Test {
protected:
    // The sample installation copied, the road's script (a file of tests/road) as the harness with
    // the shared steps beside it.
    void SetUp() override;
    void SetUpRoad(const char* script);
    // The X server and the executable in its window, then every request until the harness stops
    // asking; the executable's wait status.
    int Play();
    // Play, then the run ended on its own with status 0 and the road's script said it was done
    // without giving up. The output is m_child.Output().
    void PlayToTheEnd();

    void Xdotool(const std::string& words);
    // Window pixels to the X screen: the window's place there.
    void Locate();
    std::string ScreenPoint(int x, int y) const;
    // Each named picture of the X screen was taken, shows something, and differs from the one
    // named before it.
    void ExpectShotsInOrder(std::initializer_list<const char*> order);
    // A taken picture copied into the build folder's road_shots/<suite>.<test>/, numbered in the
    // order taken; the first names the folder on the output.
    void KeepShot(const std::filesystem::path& png, const char* what);

    static constexpr const char* kTitle = "Velmora Sample - v3.1.3.0";
    TempDir m_install, m_home, m_harness;
    ChildProcess m_server, m_child;
    std::string m_display;
    int m_windowX = 0, m_windowY = 0;
    std::map<std::string, SScreen> m_shots;
    std::string m_shotFolder;
    int m_keptShots = 0;
};

}  // namespace test
