#pragma once

#include <cstdint>
#include <memory>

#include "core/types/text_string.h"
#include "resources/resource_name.h"
#include "screens/base/vastel_engine.h"

class CGameSprite;
class CTextStringList;

// The character record: the selected party member's record and the panels that change it
// (customisation, export, voice, script, biography), which the UI scripts open by
// `currentPanelID`. So far the state and operations its script class needs.
class CScreenCharacter : public CKeyedEngine<kDefaultKeyBindings> {
public:
    // The panels the record's operations know, as the scripts number them.
    static constexpr int kPanelNone = 0;
    static constexpr int kPanelScript = 11;
    static constexpr int kPanelPlain = 12;
    static constexpr int kPanelExport = 13;
    static constexpr int kPanelCustomize = 17;
    static constexpr int kPanelPortraits = 18;
    static constexpr int kPanelVoice = 20;
    static constexpr int kPanelBiography = 23;
    static constexpr int kPanelPlainToo = 24;
    // The questions of the record's two-button popup.
    static constexpr int kErrorNone = 0;
    static constexpr int kErrorRest = 1;
    static constexpr int kErrorLevelUp = 2;
    static constexpr int kErrorDualClass = 4;
    static constexpr int kErrorOverwrite = 6;
    static constexpr int kErrorSpellPicks = 7;
    static constexpr int kErrorLevelUpToo = 8;
    static constexpr int kErrorDualClassToo = 9;
    static constexpr int32_t kOverwriteQuestion = 0xF0039B;
    // Creature flag: the character may leave the game as a character file, and change its looks.
    static constexpr uint32_t kExportableFlag = 0x800;
    // The party-AI choices the script panel shows, 1 to 11.
    static constexpr int kAiOptions = 11;
    // The voice previews run through the letters a to w.
    static constexpr char kFirstSoundLetter = 'a';
    static constexpr char kLastSoundLetter = 'w';
    static constexpr int kSoundLetters = kLastSoundLetter - kFirstSoundLetter + 1;
    static constexpr const char* kDefaultVoice = "DEFAULT";
    // The sound-set entry that holds the biography's reference.
    static constexpr int kBiographyEntry = 74;

    CScreenCharacter();
    ~CScreenCharacter() override;

    void OnGameStarted() override;
    void OnPortraitLClick(int index) override;

    // The member at the selected portrait place; null beyond the party or when its id is stale.
    CGameSprite* GetSelectedMember() const;
    // The script global "currentID" becomes the selected member's id (-1 none); a member's
    // characters table is built again and the script's "updateAttrTable()" runs.
    void RefreshAttributes(int flag);
    // Every item slot of the selected member checked again after its class or alignment changed;
    // the slots' re-check comes with the record's item handling.
    void CheckAllItemSlots() {}
    // The may-change and may-take-orders flags of the member.
    void UpdateModifiable();

    // ---- the bound operations ----
    void OnCustomizeButtonClick();
    void OnExportButtonClick();
    void OnReformPartyButtonClick();
    void OnDualClassButtonClick();
    void OnLevelUpButtonClick();
    bool IsReformPartyButtonClickable() const;
    bool IsDoneButtonClickable(int32_t id) const;
    bool IsLevelUpButtonClickable() const;
    bool IsDualClassButtonClickable() const;
    bool IsAppearanceButtonClickable() const;
    void OnAppearanceButtonClick();
    void OnSoundsButtonClick();
    void OnHairSkinButtonClick();
    void OnScriptButtonClick();
    void OnCusomizeBiographyButtonClick();
    void OnCancelButtonClick();
    void OnDoneButtonClick();
    void OnPlayButtonClick();
    void OnErrorButtonClick(int32_t button);
    bool IsInGame() const;
    // Indexes outside 1 to 11 write nothing and read false: the table has no room for them.
    void SetTempSmartScriptLocal(int32_t index, bool value);
    bool GetTempSmartScriptLocal(int32_t index) const;

    // ---- what the global script functions run ----
    bool CanLevelUp(const CGameSprite& member) const;
    // The export entry chosen; one other than -1 is put into the name field.
    void SetExportCharacter(int32_t index);
    void OnScriptItemSelect(int32_t index);
    void OnSoundItemSelect(int32_t index);

    // The typed name as a character file may be named: trimmed, 8 characters, the reserved
    // characters "_" and the device names with "_" after them.
    static CTextString MakeExportName(const CTextString& typed);

    // ---- fields ----
    uint8_t m_bCanModify = 0;
    uint8_t m_bCanTakeOrders = 0;
    int32_t m_nErrorState = kErrorNone;
    std::unique_ptr<CTextStringList> m_pScriptList;
    int32_t m_nScriptChoice = -1;
    CTextString m_sPendingScript;
    std::unique_ptr<CTextStringList> m_pExportList;
    int32_t m_nExportChoice = -1;
    CTextString m_sExportName;
    std::unique_ptr<CTextStringList> m_pSoundList;
    int32_t m_nSoundChoice = -1;
    char m_nSoundLetter = kFirstSoundLetter;
    // What the customise panel's Cancel puts back.
    CResourceName m_savedLargePortrait;
    CResourceName m_savedSmallPortrait;
    CResourceName m_savedSoundSet;
    uint8_t m_aSavedColors[7] = {};
    CTextString m_sSavedScript;
    // Index 0 unused, so the table reads as the scripts count.
    int32_t m_abAiOptions[kAiOptions + 1] = {};

private:
    // The name the member is exported under: done, the list forgotten, the panel closed.
    void ExportUnder(CGameSprite& member, const CTextString& name);
    void PlayVoiceSample(CGameSprite& member);
};
