#pragma once

#include <cstdint>

#include "resources/names/resource_name.h"
#include "screens/base/vastel_engine.h"

class CGameSprite;

// What both spell books share: the party member they show, the pause they make, the keys of the
// side screens and the removal of one memorised copy.
class CSpellBookEngine : public CKeyedEngine<kDefaultKeyBindings> {
public:
    CSpellBookEngine();
    ~CSpellBookEngine() override;

    void OnCtrl(int down) override { m_bCtrl = uint8_t(down); }
    int GetCtrl() override { return m_bCtrl; }
    int WantsCtrl() override { return 1; }
    void OnKeyDown(int count) override;

    // The party member at the portrait slot; null past the party or for a stale id.
    CGameSprite* GetPortraitMember() const;
    // A session runs and another player controls the creature.
    static bool IsOthersCharacter(const CGameSprite& creature);
    // Class 1, 19 or 5.
    static bool IsMageCaster(const CGameSprite& creature);
    // Class 3, 11, 21 or 12, or 6 while kit bit 0x10 is clear; never with creature flag 0x200 or
    // 0x400.
    static bool IsPriestCaster(const CGameSprite& creature);

    void OnGameStarted() override;
    void OnFrameUpdate() override;
    void OnFrameRender() override;
    void OnCharacterChanged(int32_t objectId) override;

    // The book's creature, its access flag, and its page for the UI script.
    virtual CGameSprite* GetBookCharacter() const { return GetPortraitMember(); }
    virtual void UpdateBookAccess() = 0;
    virtual void UpdateBook() = 0;
    // The levels the book shows: 9 for the mage book.
    virtual int LevelCount() const = 0;
    // Accepted levels become the spell level and update the book; others are ignored.
    void SetSpellLevel(int level);
    int32_t GetSpellLevel() const { return m_nSpellLevel; }

    uint16_t m_nPortraitSlot = 0;
    int32_t m_nSpellLevel = 0;
    uint8_t m_bCtrl = 0;
    int32_t m_bBookAccess = 1;
    uint8_t m_bWasPaused = 0;

protected:
    // The access flag by the creature's orders and the session's owner and permission 6; true
    // when the character is this player's own (or no session runs).
    bool ComputeAccess(const CGameSprite* creature);
    // The single player pause of activation, lifted at deactivation only when this book made it.
    void PauseOnActivation();
    void UnpauseOnDeactivation();
    // The removal of one memorised copy at (level, index): the first not-ready copy of its name,
    // else the last ready one; the quick buttons lose a use only when the copy removed is ready.
    bool UnmemorizeCopy(CGameSprite& creature, bool priest, int level, int index, const char* scriptCall);
    // The update's first steps: "id", the creature's tables and the token "LEVEL".
    void PushBookCharacter(CGameSprite& creature);
    // The portrait click's common part: the slot, the access, the cursor and the page; false for
    // a slot past the party.
    bool SelectPortrait(int index);
    // The hand-over to the other book, only from the open book.
    bool IsOpenBook() const;
    // The sparkle items' template of the book: "destroyMemorizationSparkle" answering true for
    // i = 1..10 releases the template's item i.
    virtual const char* SparkleTemplate() const = 0;
};

// The wizard spell book, which also fills contingencies and spell sequencers.
class CScreenWizSpell : public CSpellBookEngine {
public:
    static constexpr uint16_t kModeSequencer = 2;
    static constexpr uint16_t kOpcodeContingency = 232;
    static constexpr uint16_t kOpcodeSequencer = 256;
    static constexpr uint16_t kOpcodeInnate = 171;
    static constexpr int kMaxLevel = 8;

    CScreenWizSpell();
    ~CScreenWizSpell() override;

    void EngineActivated() override;
    void EngineDeactivated() override;
    void OnPortraitLClick(int index) override;

    // The portrait member, or the creature its active statistics control when it can be found.
    CGameSprite* GetBookCharacter() const override;
    void UpdateBookAccess() override;
    void UpdateBook() override;
    int LevelCount() const override { return kMaxLevel + 1; }
    bool MemorizeSpell(int level, int index);
    bool UnmemorizeSpell(int level, int index);
    void EraseKnownSpell(const CResourceName& spell);

    // ---- contingencies and sequencers ----
    void StartSequencer(int level, int count, int mode, const CResourceName& name);
    // A spent memorised copy (restore false) or a restored one.
    void SpendOrRestoreSpell(const CResourceName& name, bool restore);
    bool SequenceSpell(const CResourceName& name);
    bool UnSequenceSpell(const CResourceName& name);
    void CancelSequencingSpells();
    void DoneSequencingSpells();
    bool SpellAllowedForContingency(int column, const char* name) const;
    void OnDispellButtonClick(int n);
    // The effects' side of opening the book for a caster: nothing in the cutscene states, only the
    // caster's effects marked changed while the book is up, else the caster (or the creature it is
    // linked to) selected and the sequencer started. False while the calling effect must stay.
    bool OpenForCaster(CGameSprite& caster, int level, int count, int mode, const CResourceName& name);

    uint8_t m_bOwnCharacter = 0;
    uint8_t m_nMaxSpellLevel = 9;
    uint8_t m_nMaxSpellCount = 3;
    uint16_t m_nSequencerMode = 0;
    CResourceName m_sequencerResRef;
    int32_t m_bSequencerOpen = 0;

private:
    const char* SparkleTemplate() const override { return "TEMPLATE_mageMemorizationSparkle"; }
    void PushContingencyTables() const;
};
