// The attack-bonus lines of one hand, shown inside the roll breakdowns: where the hand's to-hit
// and damage bonuses come from, one line for each source even when it adds nothing.
#include <algorithm>
#include <cstdio>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/combat/attack_rules.h"
#include "creature/state/creature_inventory.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "world/velmora_game.h"
#include "resources/text/text_table.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/table_values.h"

namespace {


// Lines are kept on one row of the message box, a space apart.
void Line(CTextString& text, const char* format, int value) {
    // snprintf cuts the text at 63 characters, and the format passed in must hold exactly one %d.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    // The space goes in front of later entries only, so the row has no leading or trailing blank.
    if (!text.IsEmpty()) text += " ";
    text += buffer;
}

int Cell(const CTextTable& table, int column, int row) { return TextToInt(table.GetAtIndex(column, row)); }

}  // namespace

// Both texts are cleared and rebuilt on each call. The plus in the labels is literal and a
// negative value keeps its own sign, so a dexterity cell of -2 reads "+Dex -2".
void CGameSprite::DescribeAttackBonusLines(int offhand, CTextString& thac0, CTextString& damage) const {
    thac0 = CTextString();
    damage = CTextString();
    const CVelGame* game = Game();
    const CCreatureStats& s = GetActiveStats();
    const CItemInstance* item = nullptr;
    int abilityIndex = 0;
    if (offhand) {
        // The off hand takes the first item of its group and stays with ability 0; the selected
        // ability belongs to the main hand.
        item = attack::FirstItemOfGroup(*this, CCreatureInventory::kGroupOtherHand, nullptr);
    } else {
        const int slot = m_inventory.m_selectedWeaponSlot;
        if (m_inventory.IsSlot(slot)) item = m_inventory[slot].get();
        abilityIndex = m_inventory.m_selectedAbility;
        // An empty or invalid slot falls back to the fists. The index returns to 0 because the
        // selected ability refers to the slot, not to the fists.
        if (item == nullptr) {
            item = attack::FirstItemOfGroup(*this, CCreatureInventory::kGroupFists, nullptr);
            abilityIndex = 0;
        }
    }
    bool found = false;
    const CItemAbility ability = attack::AbilityOf(item, abilityIndex, &found);
    // Without an item, its ability or a running game, the two effect lines at the end are the
    // whole result.
    if (item != nullptr && found && game != nullptr) {
        const CRuleBook& rules = game->GetRuleBook();
        Line(thac0, "+Weapon Bonus %d", ability.m_nToHitBonus);
        int launcherSlot = -1;
        const CItemInstance* launcher =
            GetLauncher(&ability, launcherSlot);
        bool launcherFound = false;
        const CItemAbility launcherAbility = attack::AbilityOf(launcher, 0, &launcherFound);
        if (launcher != nullptr && launcherFound) Line(thac0, "+Launcher %d", launcherAbility.m_nToHitBonus);
        int p = GetItemProficiencyLevel(*item);
        // The better of the two proficiencies counts: level 1 with the weapon and 3 with the
        // launcher gives 3.
        if (launcher != nullptr) p = std::max<int>(p, GetItemProficiencyLevel(*launcher));
        int damageFromProficiency = 0;
        // A negative level is kept away from the table and shown with its sign turned, -2 as 2.
        if (p < 0) {
            Line(thac0, "+Proficiency %d", -p);
        } else if (p == 0 && game->GetPortraitSlotOfId(m_id) != -1) {
            // At level 0 this class and kit value is for creatures with a portrait slot; others
            // read row 0 of the table below.
            Line(thac0, "+Proficiency %d", -rules.GetZeroSkillThac0(m_objectSpecifier.GetClass(), GetKit()));
        } else {
            const int h = Cell(rules.m_tabWSPECIAL, 0, p);
            damageFromProficiency = Cell(rules.m_tabWSPECIAL, 1, p);
            Line(damage, "+Proficiency %d", damageFromProficiency);
            Line(thac0, "+Proficiency %d", h);
        }
        const bool ranged = ability.m_nType == attack::kRanged || ability.m_nType == attack::kLauncher;
        if (ranged) {
            Line(thac0, "+Dex %d", Cell(rules.m_tabDEXMOD, 1, s.GetStat(40)));
            Line(thac0, "+Missile %d", s.GetStat(72));
            Line(damage, "+Missile %d", s.GetStat(168));
        }
        // Either record can ask for the strength lines; the launcher's flags count only once its
        // ability was found.
        if ((ability.m_dwFlags & 0x9) != 0 || (launcherFound && (launcherAbility.m_dwFlags & 0x9) != 0)) {
            Line(thac0, "+STR %d", Cell(rules.m_tabSTRMOD, 0, s.GetStat(36)));
            Line(thac0, "+STREX %d", Cell(rules.m_tabSTRMODEX, 0, s.GetStat(37)));
        }
        if (!ranged) {
            Line(thac0, "+Melee bonus %d", s.GetStat(166));
            Line(damage, "+Melee bonus %d", s.GetStat(167));
        }
        if (g_nEngineMode != 3 && attack::SlotInGroup(m_inventory.m_selectedWeaponSlot, CCreatureInventory::kGroupFists)) {
            Line(thac0, "+Fist bonus %d", s.GetStat(170));
            Line(damage, "+Fist bonus %d", s.GetStat(171));
        }
        // With a launcher in use, its proficiency type and not the item's decides the racial
        // bonus.
        const CItemInstance* typed = launcher != nullptr ? launcher : item;
        Line(thac0, "+Racial %d", rules.GetRaceThac0Bonus(typed->GetProficiency(), m_objectSpecifier.m_race));
    }
    // These come from the stats alone, so they are written even when no weapon was found.
    Line(thac0, "+Effects %d", s.GetStat(offhand ? 85 : 84));
    Line(damage, "+Effects %d", s.GetStat(offhand ? 87 : 86));
}

CTextString CGameSprite::DescribeToHitSources(int offhand) const {
    CTextString thac0, damage;
    DescribeAttackBonusLines(offhand, thac0, damage);
    return thac0;
}

CTextString CGameSprite::DescribeDamageSources(int offhand) const {
    CTextString thac0, damage;
    DescribeAttackBonusLines(offhand, thac0, damage);
    return damage;
}
