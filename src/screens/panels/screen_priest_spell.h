#pragma once

#include "screens/panels/screen_wiz_spell.h"

// The priest spell book.
class CScreenPriestSpell : public CSpellBookEngine {
public:
    CScreenPriestSpell();
    ~CScreenPriestSpell() override;

    void EngineActivated() override;
    void EngineDeactivated() override;
    void OnGameStarted() override;
    void OnFrameUpdate() override;
    void OnFrameRender() override;
    void OnPortraitLClick(int index) override;
    void OnCharacterChanged(int32_t objectId) override;

    void UpdateBookAccess();
    void UpdateBook();
    bool MemorizeSpell(int level, int index);
    bool UnmemorizeSpell(int level, int index);
    void SetSpellLevel(int level);
    // 6 levels in engine mode 3, else 7.
    static int LevelCount();
};
