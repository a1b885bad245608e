#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "screens/base/vastel_engine.h"
#include "core/app/vastel_hollin.h"
#include "support/temp_dir.h"

struct lua_State;

namespace test {

// A screen that records what the main loop hands it, with a key table and wants of the test's
// choosing.
class CRecordingEngine : public CVastelEngine {
public:
    std::vector<std::string> m_calls;
    std::vector<CKeyBinding> m_keys;
    std::vector<int> m_buffer;
    int m_nWants = 0;  // bits: 1 mouse move, 2 left, 4 middle, 8 right, 16 wheel, 32 ctrl, 64 caps
    CTextString m_sTransferText;
    int m_nTransferValue = 0;
    CWarp* m_pSwitchOnKey = nullptr;  // selected from inside OnKeyDown
    bool m_bRecordFrames = false;      // also record the per-frame calls

    void SetKeys(std::vector<CKeyBinding> keys);
    void Record(const std::string& call) { m_calls.push_back(call); }
    void RecordFrame(const std::string& call) {
        if (m_bRecordFrames) Record(call);
    }
    // The calls recorded since the last Take, and forget them.
    std::vector<std::string> Take();

    int WantsMouseMove() override { return m_nWants & 1; }
    int WantsLButton() override { return m_nWants & 2; }
    int WantsMButton() override { return m_nWants & 4; }
    int WantsRButton() override { return m_nWants & 8; }
    int WantsMouseWheel() override { return m_nWants & 16; }
    int WantsCtrl() override { return m_nWants & 32; }
    int WantsCapsLock() override { return m_nWants & 64; }
    void OnCtrl(int down) override { Record("ctrl " + std::to_string(down)); }
    void OnCapsLock(int state) override { Record("caps " + std::to_string(state)); }
    void OnMouseMove(int x, int y) override { Record(At("move", x, y)); }
    void OnLButtonDown(int x, int y) override { Record(At("ldown", x, y)); }
    void OnLButtonUp(int x, int y) override { Record(At("lup", x, y)); }
    void OnLButtonDblClk(int x, int y) override { Record(At("ldbl", x, y)); }
    void OnMButtonDown(int x, int y) override { Record(At("mdown", x, y)); }
    void OnMButtonDblClk(int x, int y) override { Record(At("mdbl", x, y)); }
    void OnRButtonDown(int x, int y) override { Record(At("rdown", x, y)); }
    void OnRButtonUp(int x, int y) override { Record(At("rup", x, y)); }
    void OnRButtonDblClk(int x, int y) override { Record(At("rdbl", x, y)); }
    void OnMouseWheel(int up, int lines, int step, int flags) override;
    uint16_t GetNumVirtualKeys() override { return uint16_t(m_keys.size()); }
    CKeyBinding* GetVirtualKeys() override { return m_keys.empty() ? nullptr : m_keys.data(); }
    int* GetVirtualKeyBuffer() override { return m_buffer.empty() ? nullptr : m_buffer.data(); }
    void OnKeyDown(int count) override;
    void OnKeyUp(int count) override;
    void OnTextInput(const char* text) override { Record(std::string("text ") + text); }
    void OnWindowExposed() override { RecordFrame("exposed"); }
    void OnFrameUpdate() override { RecordFrame("update"); }
    void OnFrameRender() override { RecordFrame("render"); }
    void UpdateMenus() override { RecordFrame("menus"); }
    void EngineActivated() override { Record("activated"); }
    void EngineDeactivated() override { Record("deactivated"); }
    void OnExit() override { Record("exit"); }
    void OnLeaveEngine() override { Record("leave"); }
    void GetTransferState(CTextString& text, int& value) override;
    void SetTransferState(const CTextString& text, int value) override;

private:
    static std::string At(const char* what, int x, int y);
};

// The application object in an installation folder of its own, under the offscreen video driver,
// with a home folder of its own. The process-end handler records the status instead of ending.
class AppTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the application with these command-line words, initialises it and runs the main
    // loop's set-up, then drains the events that set-up queued.
    void Start(const std::vector<std::string>& words = {});
    // Makes the recording engine the active one.
    void Activate(CRecordingEngine& engine);

    void PushKey(Uint32 type, SDL_Keycode key, Uint16 mod = 0, Uint8 repeat = 0);
    void PushButton(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0);
    void PushMotion(int x, int y, Uint32 which = 0);
    void PushWindowEvent(Uint8 event, int data1 = 0, int data2 = 0);
    void PushType(Uint32 type);
    void Pump() { m_app->PumpEvents(); }
    // Frame updates without the frame tick's sleep.
    void Frames(int count);
    // The settings file of the home folder.
    std::string SettingsFile() const;
    void RunLua(const char* text);

    TempDir m_home;
    TempDir m_install;
    lua_State* L = nullptr;
    std::unique_ptr<CVastelHollin> m_app;
    std::string m_homeFolder;

    static int s_nEnds;
    static int s_nEndStatus;

private:
    std::string m_oldDirectory;
};

}  // namespace test
