/*
 * Gives the shared spell book engine its priest side. The overrides supply access, contents and
 * level count for the portrait member, while memorizing and unmemorizing change that member and
 * then refresh the book.
 */
#pragma once

#include "screens/panels/screen_wiz_spell.h"

// The priest spell book.
class CScreenPriestSpell : public CSpellBookEngine {
public:
    CScreenPriestSpell();
    ~CScreenPriestSpell() override;

    void EngineActivated() override;
    void EngineDeactivated() override;
    void OnPortraitLClick(int index) override;

    void UpdateBookAccess() override;
    void UpdateBook() override;
    // 6 levels in engine mode 3, else 7.
    int LevelCount() const override;
    bool MemorizeSpell(int level, int index);
    bool UnmemorizeSpell(int level, int index);

private:
    const char* SparkleTemplate() const override { return "TEMPLATE_priestMemorizationSparkle"; }
};
