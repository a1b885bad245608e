/*
 * Applies small state changes to the creature that m_targetId names: update mask, state markers,
 * colours, sight, specifiers and map activity. Each handler looks the creature up first and does
 * nothing when the lookup gives null. The handlers do not call one another; what they share is the
 * creature they write to.
 */
#include "messages/creature/message_sprite_state.h"

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "rules/creature_stats.h"
#include "world/area/game_area.h"

void CMessageSetUpdateMask::Run() {
    if (CGameSprite* creature = FindCreatureById(m_targetId)) creature->m_updateMask = m_nMask;
}

void CMessageSpriteStateChange::Run() {
    CGameSprite* creature = FindCreatureById(m_targetId);
    // The kind indexes m_aStateMarkers, so one at or past kStateMarkerKinds is dropped before the
    // write.
    if (creature == nullptr || m_nKind >= CGameSprite::kStateMarkerKinds) return;
    creature->m_aStateMarkers[m_nKind] = m_nValue;
    if (uint8_t* overlay = creature->OverlayVisualOfKind(m_nKind)) *overlay = m_nValue != 0 ? 1 : 0;
    // Kinds 2 and 9 are mirrored in the active stats as well: kind 9 with value 5 sets 0x400000,
    // with value 0 clears it. Other kinds end here.
    const uint32_t bit = m_nKind == 2 ? 0x10 : m_nKind == 9 ? 0x400000 : 0;
    if (bit == 0) return;
    uint32_t& flags = creature->GetActiveStats().m_dwStateFlags;
    flags = m_nValue != 0 ? flags | bit : flags & ~bit;
}

void CMessageRefreshColors::Run() {
    CGameSprite* creature = FindCreatureById(m_targetId);
    CCreatureAnimation* animation = creature != nullptr ? creature->m_animation.m_pAnimation.get() : nullptr;
    if (animation == nullptr) return;
    for (uint8_t range = 0; range < CGameSprite::kColorCount; ++range)
        animation->SetColorRange(range, creature->m_colors[range]);
    animation->ClearAllColorEffects();
}

void CMessageSetSightViewer::Run() {
    CGameSprite* creature = FindCreatureById(m_targetId);
    CGameArea* area = creature != nullptr ? creature->m_pArea : nullptr;
    if (area == nullptr) return;
    CSightMap& sight = area->m_cSightMap;
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    const bool member = game != nullptr && game->GetPortraitSlotOfId(creature->m_id) != -1;
    const bool viewer = sight.IsViewer(creature->m_id);
    const int32_t radius = creature->GetDefaultVisualRange() / 32;
    if (m_nValue != 0) {
        // A repeated message must neither count the character twice nor add a second viewer.
        if (viewer) return;
        // 255 is a special value and not a count: the first arrival turns it into 1, the next
        // makes 2.
        if (g_nEngineMode != 3 && member) area->m_nCharactersPresent = area->m_nCharactersPresent == 255 ? 1 : uint8_t(area->m_nCharactersPresent + 1);
        sight.AddViewer(creature->m_pos, creature->m_id, creature->m_sightTerrain, radius);
    } else {
        if (!viewer) return;
        // 0 and 255 stay as they are, so a departure cannot wrap the count below zero.
        if (g_nEngineMode != 3 && member && area->m_nCharactersPresent != 0 && area->m_nCharactersPresent != 255)
            --area->m_nCharactersPresent;
        sight.RemoveViewer(creature->m_pos, creature->m_id, radius, true);
    }
}

void CMessageSpriteSpecifierList::Run() {
    CGameSprite* creature = FindCreatureById(m_targetId);
    if (creature == nullptr) return;
    CObjectSpecifierList& list = creature->GetActiveStats().m_specifiers;
    // Emptying first makes the result exactly the message's list, in copies of its own.
    list.DeleteAll();
    for (const CObjectSpecifier& specifier : m_specifiers) list.Add(new CObjectSpecifier(specifier));
}

void CMessageSetActiveOnMap::Run() {
    if (CGameSprite* creature = FindCreatureById(m_targetId)) creature->SetActiveOnMap(m_nValue);
}
