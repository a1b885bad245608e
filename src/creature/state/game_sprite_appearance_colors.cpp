// The appearance colours chosen for a character from the colour lists.
#include <algorithm>
#include <span>

#include "animation/animation_color_lists.h"
#include "animation/creature_animation.h"
#include "creature/game_sprite.h"
#include "creature/state/color_choices.h"
#include "messages/creature/message_creature_appearance.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"

void CGameSprite::SetAppearanceColor(int kind, int index) {
    const std::span<const int32_t> table = GetColorRangeTable(kind);
    if (table.empty() || kind >= kColorCount) return;
    const uint8_t color = uint8_t(table[size_t(std::clamp(index, 0, int(table.size()) - 1))]);
    m_storedStats.m_colors[kind] = color;
    // The message does not run on the machine that sends it: the owner takes the colour itself.
    m_colors[kind] = color;
    const bool apply = GetActiveStats().FindColorOverride(uint8_t(kind)) == 255;
    CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    if (apply && animation != nullptr) animation->SetColorRange(uint8_t(kind), color);
    SendToRouter(new CMessageSetColors(m_storedStats.m_colors, apply, m_id, m_id));
    BuildCharacterTable();
}

void CGameSprite::SendColorListsWhenChanged() {
    // The block just rebuilt: while the refresh runs, the active one is still the previous.
    const CCreatureStats& stats = *m_derivedStats;
    const size_t overrides = size_t(stats.m_colorOverrides.GetCount());
    const size_t effects = size_t(stats.m_colorEffects.GetCount());
    if (overrides == m_nSentColorOverrides && effects == m_nSentColorEffects) return;
    m_nSentColorOverrides = overrides;
    m_nSentColorEffects = effects;
    // The message does not run on the machine that sends it: the owner applies the lists itself.
    if (CCreatureAnimation* animation = m_animation.m_pAnimation.get()) {
        ApplyColorRangeList(*animation, m_storedStats.m_colors, stats.m_colorOverrides);
        ApplyColorEffectList(*animation, stats.m_colorEffects);
    }
    SendToRouter(new CMessageColorOverrides(this, m_id, m_id));
}
