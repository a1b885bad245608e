// Whether a creature may use an item: the limits the item's own header sets on its user.
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"

namespace {

constexpr int32_t kItemUnusable = 0xF00029;

}  // namespace

bool CVelGame::IsItemUsableBy(const CItemInstance& item, const CGameSprite& creature, int32_t& out) const {
    out = -1;
    const CCreatureStats& stats = creature.GetActiveStats();
    const uint8_t minimums[] = {item.GetMinStrength(),  item.GetMinStrengthBonus(), item.GetMinIntelligence(),
                                item.GetMinWisdom(),    item.GetMinDexterity(),     item.GetMinConstitution(),
                                item.GetMinCharisma()};
    // Strength, exceptional strength, intelligence, wisdom, dexterity, constitution, charisma.
    constexpr int32_t kScoreStats[] = {36, 37, 38, 39, 40, 41, 42};
    bool usable = CRuleBook::IsAlignmentUsable(item.GetUsabilityFlags(), creature.GetAlignment()) &&
                  (item.GetKitUsability() & creature.GetKitUsabilityMask()) == 0 &&
                  stats.GetAverageLevel(creature.m_objectSpecifier.GetClass()) >= item.GetMinLevel();
    for (int i = 0; usable && i < 7; ++i) usable = stats.GetStat(kScoreStats[i]) >= minimums[i];
    if (!usable) out = kItemUnusable;
    return usable;
}
