#pragma once

#include <cstdint>
#include <memory>

#include "core/types/text_string.h"
#include "resources/names/resource_name.h"
#include "screens/base/vastel_engine.h"

class CFont;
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

    // The pending-picks question of the record's activation.
    static constexpr int32_t kSpellPicksQuestion = 0xF003A2;
    static constexpr int32_t kRestQuestion = 0xF0039F;
    // Texts over a member whose item had to leave its slot: into the backpack, onto the ground.
    static constexpr int32_t kItemToBackpackText = 65514;
    static constexpr int32_t kItemToGroundText = 65515;

    CScreenCharacter();
    ~CScreenCharacter() override;

    void EngineActivated() override;
    void EngineDeactivated() override;
    void OnGameStarted() override;
    void OnGameEnded() override;
    void OnCtrl(int down) override { m_nCtrl = uint8_t(down); }
    int GetCtrl() override { return m_nCtrl; }
    void OnKeyDown(int count) override;
    void OnFrameUpdate() override;
    void OnFrameRender() override;
    void OnPortraitLClick(int index) override;
    void OnRestButtonClick() override;
    void OnCharacterChanged(int32_t objectId) override;

    // The member at the selected portrait place; null beyond the party or when its id is stale.
    CGameSprite* GetSelectedMember() const;
    // The script global "currentID" becomes the selected member's id (-1 none); a member's
    // characters table is built again and the script's "updateAttrTable()" runs.
    void RefreshAttributes(int flag);
    // Every item slot of the selected member checked again after its class or alignment changed,
    // group by group: an item the member may no longer hold goes to the backpack or the ground.
    void CheckAllItemSlots();
    void CheckItemSlot(CGameSprite& member, int slot);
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
    // The first spell level's pending picks handed to character generation; none left: all cleared.
    void ContinueSpellPicks();
    static bool HasPendingSpellPicks(const CGameSprite& member);
    // The script panel's entries: the member's choices of the game's AI scripts, with the three
    // fixed entries when the game offers "none".
    void BuildScriptList();
    // The export entry chosen; one other than -1 is put into the name field.
    void SetExportCharacter(int32_t index);
    void OnScriptItemSelect(int32_t index);
    void OnSoundItemSelect(int32_t index);

    // The compiled AI script of that resource name read from the catalog as the member's script
    // slot 4; one the reader refuses leaves the slot as it was.
    static bool ReadAiScript(CGameSprite& member, const CTextString& name);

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
    uint8_t m_bPausedOnEntry = 0;
    // Set while the member is away on character generation: its return leaves the pause alone.
    uint8_t m_bReturning = 0;
    uint8_t m_nCtrl = 0;
    // The fixed entries of the script panel, as the list holds them ("none" first).
    CTextString m_sScriptNoneText;
    CTextString m_sSmartScriptText;
    CTextString m_sBlankScriptText;
    // The record's three fonts, loaded as it opens.
    static constexpr int kFontCount = 3;
    std::unique_ptr<CFont> m_fonts[kFontCount];

private:
    // The record's two-button question: answer 0 and 1 come back through OnErrorButtonClick.
    static void AskTwoButtons(int32_t question, const char* yes, const char* no);
    // The name the member is exported under: done, the list forgotten, the panel closed.
    void ExportUnder(CGameSprite& member, const CTextString& name);
    void PlayVoiceSample(CGameSprite& member);
};
