// What the damage, death and hit-point effects ask of a creature.
#include "creature/game_sprite.h"

#include <string>

#include "core/app/vastel_hollin.h"
#include "effects/effect_list.h"
#include "game/vel_game.h"
#include "resources/names/variable_hash.h"

namespace {

constexpr int kOpcodeMarker382 = 382;
constexpr uint16_t kAnimation50 = 50;
constexpr uint32_t kDeathVariablesRaised = 0x40000000;

}  // namespace

bool CGameSprite::HasOpcode382AndAnimation50() const {
    // Both must hold, and the mask drops the bits above the low twelve: animation 0x1032 gives
    // 0x032, which is 50, and matches.
    return m_timedEffects.ContainsOpcode(kOpcodeMarker382) && (GetAnimationId() & 0xFFF) == kAnimation50;
}

// Keeps the kind alone; the other two arguments are ignored.
void CGameSprite::PlayBloodEffect(int32_t, int16_t, int32_t kind) { m_nLastBloodKind = kind; }

void CGameSprite::PlayDamageVisual(int32_t kind, int32_t value, int32_t) {
    m_nLastDamageVisual = kind;
    m_nLastDamageVisualValue = value;
}

void CGameSprite::IncrementDeathVariables() {
    uint32_t& flags = m_storedStats.m_nExtraFlags;
    // The stored bit makes a second call do nothing, so one death is not counted twice.
    if (flags & kDeathVariablesRaised) return;
    flags |= kDeathVariablesRaised;
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    CVariableHash* globals = game != nullptr ? game->m_globalVariables.get() : nullptr;
    if (globals == nullptr) return;
    const auto raise = [globals](const std::string& name, int32_t by) {
        // A variable not yet set counts as 0: GOOD at 3 with an increment of 2 becomes 5, and from
        // nothing it becomes 2.
        globals->SetInt(name, globals->GetInt(name, 0) + by);
    };
    // Each bit is tested by itself, so one death can raise several variables.
    if (flags & 0x10) raise(std::string(m_scriptName.c_str()) + "_Dead_Kaputz", 1);
    // The faction and team kill counts (0x80, 0x100) name their identifier lists' symbols, which
    // come with those lists.
    if (flags & 0x400) raise("GOOD", m_storedStats.m_nGoodIncrement);
    if (flags & 0x800) raise("LAW", m_storedStats.m_nLawIncrement);
    if (flags & 0x1000) raise("LADY", m_storedStats.m_nLadyIncrement);
    if (flags & 0x2000) raise("MURDER", m_storedStats.m_nMurderIncrement);
}
