#pragma once

#include <cstdint>
#include <memory>

#include "resources/names/resource_name.h"

class CCellImage;
class CGameSprite;
class CTextString;
struct CPosition;
struct CRectangle;
struct CUsableAbility;
struct CUsableAbilityList;

// One of the bar's twelve buttons as the last refill left it.
struct SActionBarButton {
    int32_t m_bPresent = 0;
    int32_t m_bOwnIcon = 0;
    int32_t m_bArt = 0;
    // Frames of the action art; -1 none.
    int32_t m_nNormalFrame = -1;
    int32_t m_nActiveFrame = -1;
    // The icon's cell resource, and the one drawn around it.
    CResourceName m_icon;
    CResourceName m_frame;
    int32_t m_bKindFlag = 0;
    int32_t m_bActive = 0;
    int32_t m_bHighlight = 0;
    int32_t m_nCount = 0;
    int32_t m_nSecondValue = 0;
    int32_t m_bDisabled = 0;
};

// The in-game action bar: twelve buttons whose set follows a numbered state and the first
// selected creature.
class CVelButtonArray {
public:
    static constexpr int kButtons = 12;
    static constexpr int32_t kEmptyKind = 100;
    // A state without a layout of its own: the end of a targeting puts the bar in it, which keeps
    // the buttons as they are.
    static constexpr int32_t kDefaultState = 100;
    // FindButtonOfKind's answer when no button fits.
    static constexpr int kNoButton = 255;
    // GetSlotRecord's and SetSlotRecord's kinds of slot.
    static constexpr int kSlotWeapon = 1;
    static constexpr int kSlotSpell = 2;
    static constexpr int kSlotItem = 3;

    CVelButtonArray();
    ~CVelButtonArray();
    CVelButtonArray(const CVelButtonArray&) = delete;
    CVelButtonArray& operator=(const CVelButtonArray&) = delete;

    // The state's layout (states without one keep their kinds), then the buttons refilled.
    void SetState(int32_t state);
    // The current state applied again; the previous one is kept.
    void RefreshState();
    // Back to the previous state (the current one when there is none), redrawn.
    void RestorePreviousState();
    // The twelve records refilled from the kinds and the first selected creature.
    void UpdateButtons();
    // Whether the button (0 to 11) may be pressed.
    bool IsButtonEnabled(int button) const {
        return button >= 0 && button < kButtons && m_buttons[button].m_bDisabled == 0;
    }

    // The clicks of the twelve buttons; false for an index beyond them.
    bool OnLButtonPressed(int button);
    bool OnRButtonPressed(int button);
    // The keyboard's toggles of kinds 4, 11 and 12; refresh 0 or more refills the buttons.
    bool ToggleModeByKey(int32_t kind, int32_t refresh);

    // The button's frames drawn for a menu item at the point, cut by the clip; false when nothing
    // was drawn.
    bool DrawButton(const CPosition& point, const CRectangle& clip, bool pressed, int button);
    // The button's icon, its frame and counts over it.
    void DrawSpellButton(const CPosition& point, const CRectangle& clip, bool pressed, int button);

    // The text of button index's tooltip in the script table "actionBarTooltip": the key prefix
    // and the string, empty in state 0 or for reference -1.
    void SetTooltip(const CTextString& number, uint32_t reference, int32_t firstKey, int32_t fallbackKey, int button);
    // The first enabled button of the kind, else kNoButton.
    int FindButtonOfKind(int32_t kind) const;
    // One past the last present button that has a kind.
    int GetNumberOccupiedSlots() const;
    // The record's present flag; false outside 0 to 11.
    bool GetButtonEnabled(int button) const {
        return button >= 0 && button < kButtons && m_buttons[button].m_bPresent != 0;
    }
    int32_t GetLastButtonId() const { return m_nLastButton; }
    // False when the first selected creature has the kind's button disabled.
    bool IsButtonKindEnabled(int32_t kind) const;
    // The creature's casting block for the spell's type: priest, wizard or innate; 0 otherwise.
    static int32_t IsSpellTypeBlocked(const CResourceName& spell, const CGameSprite& creature);
    // The first selected creature's record of a weapon, quick-spell or quick-item slot.
    void GetSlotRecord(int slot, CUsableAbility& out, int kind) const;
    void SetSlotRecord(const CUsableAbility& record, int slot, int kind);
    // The first selected creature uses its weapon slot, quick spell or quick item.
    void UseQuickSlot(int slot, int kind);
    // The first selected creature uses the record: an ability (item false) or an item's ability.
    bool UseButtonRecord(const CUsableAbility& record, bool item);
    void FreePopupList();

    // The first selected creature, when it can be looked up.
    static CGameSprite* GetFirstSelected();

    // ---- fields, in the order of the design ----
    SActionBarButton m_buttons[kButtons];
    int32_t m_kinds[kButtons];
    int32_t m_nUnused = -1;
    int32_t m_nCurrentState = 0;
    int32_t m_nPreviousState = 0;
    int32_t m_nUnusedB = 0;
    // The slot frames ("GUIWDBUT") and the frames of art-drawn buttons ("GUIBTACT").
    std::unique_ptr<CCellImage> m_barArt;
    std::unique_ptr<CCellImage> m_actionArt;
    // The quick slot whose pop-up list is open, the first list entry shown and the one state 113
    // keeps.
    int32_t m_nPopupSlot = 0;
    int32_t m_nListOffset = 0;
    // The kind of the button shown as active; 100 none.
    int32_t m_nActiveKind = kEmptyKind;
    int32_t m_nSavedListOffset = 0;
    // Which of kinds 67 and 69 the second button of state 113 shows.
    int32_t m_nSpellListToggle = 1;
    // The last pressed button.
    int32_t m_nLastButton = 0;
    // Set when the buttons are to be drawn anew; the refills counted.
    int32_t m_bRedraw = 0;
    uint32_t m_nButtonUpdates = 0;

    // The pop-up list of the current state; freed at every state change.
    static std::unique_ptr<CUsableAbilityList> s_pPopupList;

private:
    void ApplyState(int32_t state, bool refresh);
    void LayOutPopup(int32_t state, CGameSprite* creature, bool refresh);
    void FillButton(int button, CGameSprite* creature);
    void FillListEntries();
    int FirstListButton() const;
    // The list's record a list-entry button shows; null for other buttons and past the list.
    const CUsableAbility* ListEntryOf(int button) const;
    // The left click of the standard layouts (and of state 109's shared kinds).
    void PressStandardKind(int32_t kind, CGameSprite& creature);
    void PressListKind(int button, int32_t kind, int step);
    void ShowDescription(int button);
    void StartTargeting(int32_t kind, uint8_t mode);
    void ToggleModal(CGameSprite& creature, uint8_t modal);
};
