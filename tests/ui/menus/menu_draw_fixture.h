#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/gl_fixture.h"
#include "ui/menus/menu_parse.h"

struct CUIMenu;
struct CUIMenuItem;

namespace test {

// The fixture pictures below, put into the catalog (after it started).
void PutMenuDrawPictures();
uint32_t MenuFrameColour(int frame);
// Reads the text into the menu table as the loader does.
void LoadMenuText(UIMenuTextStore& store, const std::string& text);
// What drawing and the menus leave in the process's globals, cleared.
void ResetMenuGlobals();

// Menus read from menu text through the loader and drawn on the offscreen driver over a 64 x 64
// logical screen, with fixture pictures in the catalog:
// - "CELLS": one cycle of six 16 x 8 frames, frame i solid in FrameColour(i), centre 0, 0;
// - "TINTS": one 16 x 8 frame in white;
// - "WHITE": one 8 x 8 frame in white;
// - "TESTFONT": the tests' box-letter font (a letter is a 6 x 11 box at size 12).
class MenuDrawTest : public GLTest {
protected:
    static uint32_t FrameColour(int frame);

    void SetUp() override;
    void TearDown() override;

    // Reads the text into the menu table as the loader does.
    void Load(const std::string& text);
    CUIMenu& Find(const char* name);
    CUIMenuItem& ItemNamed(const char* name);
    // Fills the screen, draws the stack and reads the frame back.
    std::vector<uint32_t> DrawStack(uint32_t background);
    void Run(const std::string& text);

    UIMenuTextStore m_store;
};

}  // namespace test
