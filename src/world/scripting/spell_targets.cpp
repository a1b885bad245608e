// The targets of spells: effects handed to the party or to the creatures of an area, and whether
// a spell may be cast at a target.
#include <memory>
#include <span>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/byte_reader.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/creature/message_add_effect.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"
#include "rules/spell_file.h"
#include "script/object_specifier.h"
#include "world/area/game_area.h"
#include "world/objects/scripted/game_scripted_object.h"

namespace {

constexpr uint8_t kTargetLiving = 1;

// Every target gets a copy of its own, so the caller's effect stays unchanged and can be sent
// again.
void SendCopy(const CActiveEffect& effect, int32_t sourceId, int32_t targetId) {
    CActiveEffect* copy = effect.Copy();
    // Effects that make no copy are not handed on.
    if (copy == nullptr) return;
    SendToRouter(new CMessageAddEffect(copy, sourceId, targetId));
}

}  // namespace

// The sender is this object, whatever source the effect itself names.
void CGameScriptedObject::ApplyEffectToParty(const CActiveEffect& effect) const {
    const CVelGame* game = Game();
    if (game == nullptr) return;
    for (int i = 0; i < game->GetPartyCount(); ++i) {
        const int32_t id = game->GetCharacterListId(i);
        if (id != -1) SendCopy(effect, m_id, id);
    }
}

// Unlike the party version, this sends under the effect's own source id. Only creatures in layer 0
// are reached, and excludedId is left out whatever the other settings.
void CGameArea::ApplyEffectToCreatures(const CActiveEffect& effect, int spareParty, int filter, uint8_t specific,
                                       int32_t excludedId) {
    const CVelGame* game = Game();
    for (CPointerList::Position p = m_lLayer[0].GetHeadPosition(); p;) {
        // GetNext moves p on before the tests, so the continue statements below cannot stall the
        // loop.
        const int32_t id = LayerId(m_lLayer[0].GetNext(p));
        CGameEntity* object = FindObjectById(id);
        if (object == nullptr || object->GetObjectType() != CGameEntity::kTypeCreature || id == excludedId) continue;
        // Without a game nobody counts as a party member, so spareParty then spares no one.
        if (spareParty && game != nullptr && game->GetPortraitSlotOfId(id) != -1) continue;
        if (filter && object->GetObjectSpecifier().m_specific != specific) continue;
        SendCopy(effect, effect.m_nSourceId, id);
    }
}

// Returns 1 when the cast may go ahead. The target is tested first, so a null or non-creature
// target gives 1 even with an invalid spell; for a creature, a spell that cannot be read gives 0.
int CGameScriptedObject::CanCastSpellAt(const CSpellFileRef& spell, CGameEntity* target, const CResourceName& name) {
    if (target == nullptr || target->GetObjectType() != CGameEntity::kTypeCreature) return 1;
    if (!spell.IsValid() || spell.GetAbilityCount() < 1) return 0;
    // Only the first ability decides, whatever others the spell has.
    const uint8_t* bytes = spell.GetAbility(0);
    if (bytes == nullptr) return 0;
    CSpellAbility ability;
    CByteReader reader(std::span<const uint8_t>(bytes, CSpellAbility::kSize));
    if (!ability.Read(reader)) return 0;
    if (ability.m_nTargetType != kTargetLiving) return 1;
    const auto* creature = static_cast<const CGameSprite*>(target);
    // In mode 3 two named spells may be cast at a dead creature, and the dead flag is read from
    // m_derivedStats instead of the active stats.
    if (g_nEngineMode == 3) {
        if (name == CResourceName("SPPR502") || name == CResourceName("SPIN108")) return 1;
        return (creature->m_derivedStats->m_dwStateFlags & CGameSprite::kStateDead) != 0 ? 0 : 1;
    }
    return (creature->GetActiveStats().m_dwStateFlags & CGameSprite::kStateDead) != 0 ? 0 : 1;
}
