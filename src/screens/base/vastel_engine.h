#pragma once

#include <cstdint>

#include "core/app/warp.h"

class CTextString;

inline constexpr int kDefaultKeyBindings = 104;
inline constexpr int kBasicKeyBindings = 5;

// The game's screen base: the party's selected and picked portrait places, the transfer of state
// between screens on a switch, the menus' share of input and drawing, and the half-rate game tick.
class CVastelEngine : public CWarp {
public:
    CVastelEngine();
    ~CVastelEngine() override;

    void PauseGame() override;
    void SelectEngine(CWarp* engine) override;
    bool OnEvent(const SDL_Event& event) override;
    void UpdateTimers() override;
    void UpdateMenus() override;

    virtual int GetSelectedCharacter();
    virtual int GetPickedCharacter();
    virtual void SetSelectedCharacter(int index) { m_nSelectedCharacter = index; }
    virtual void SetPickedCharacter(int index) { m_nPickedCharacter = index; }
    virtual void OnPortraitLClick(int index) { SetSelectedCharacter(index); }
    virtual void OnPortraitRClick(int index) {}
    virtual void OnPortraitDblClick(int index, int flags) {}
    // The side screens' rest button: the refusal's reason in "POPUP_INFO", or (with "Over Confirm
    // Everything") a confirmation whose accept rests, else the rest at once.
    virtual void OnRestButtonClick();
    // The arrow keys' repeat: the application's default, or every frame.
    virtual void ResetArrowKeyRepeat() {}
    virtual void SetFastArrowKeyRepeat() {}
    virtual void ResetKeypadRepeat() {}
    virtual void SetFastKeypadRepeat() {}
    virtual void UpdateCursor(int kind);
    virtual void UpdatePortraits(int argument);
    virtual void UpdatePortrait(int argument, int place, bool present) {}
    virtual void OnLeaveEngine() {}
    virtual void OnCharacterChanged(int32_t objectId);
    // An item was given into the creature's backpack; no screen acts on it.
    virtual void OnInventoryChanged(int32_t objectId) {}
    virtual void GetTransferState(CTextString& text, int& value);
    virtual void SetTransferState(const CTextString& text, int value) {}

    // What the left-button hooks of most screens do: the cursor shows its pressed form while the
    // button is down.
    static void SetCursorPressed(bool pressed);
    // The front-end screens' keys: Print Screen among the first count keys of the buffer requests
    // a screenshot; no other key is taken.
    void OnScreenshotKeyDown(int count);

    // The in-game left panel: 0 world, 1 map, 2 journal, 3 inventory, 4 character record,
    // 5 wizard spells, 6 priest spells, 7 options, 8 lobby.
    void OnLeftPanelButtonClick(int button);
    // The left-panel button of key ids 1 to 8 (inventory, record, world, journal, map, the two
    // books, options); -1 for other ids.
    static int PanelButtonOfKeyId(int id);
    // The key id (slot + 1) of the first binding slot holding the key with that modifier; 0 none.
    static int FindBoundKeyId(int key, uint8_t modifier);
    // The keys of the side screens: Print Screen, Escape back to the world, the left-panel keys
    // (ownKey, the key id of the screen's own button, goes back to the world), the multiplayer key
    // in a session, the rest key and the portrait keys; a bound key counts only when its modifier
    // equals ctrl, so no panel key works with Ctrl held.
    void OnSideScreenKeyDown(int count, uint8_t ctrl, int ownKey);
    // What a bound key id does on a side screen (the part of the above after the look-up).
    void OnSideScreenKeyId(int id, int ownKey);
    // The frame of the journal and the options menu: the world goes on behind them.
    void UpdateSideScreenFrame();

    int m_nSelectedCharacter = 0;
    int m_nPickedCharacter = -1;
};

// A screen with a key table of N entries.
template <int N>
class CKeyedEngine : public CVastelEngine {
public:
    uint16_t GetNumVirtualKeys() override { return N; }
    CKeyBinding* GetVirtualKeys() override { return m_keyTable.m_keys; }
    int* GetVirtualKeyBuffer() override { return m_keyTable.m_buffer; }

protected:
    CKeyTable<N> m_keyTable;
};

// The standard key table of the in-game screens.
void InitDefaultKeyBindings(CKeyBinding* table);
// The five keys of the front-end screens: Escape, Enter, Print Screen, '8' and Tab.
void InitBasicKeyBindings(CKeyBinding* table);
