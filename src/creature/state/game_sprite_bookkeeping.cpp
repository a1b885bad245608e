// Bookkeeping other subsystems ask of a creature: a paladin's or ranger's fall from grace, a new
// visual range, and the castable marks character creation sets.
#include "core/app/vastel_hollin.h"
#include "creature/actions/sprite_action_services.h"
#include "creature/casting/creature_spells.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "messages/session/multiplayer_messages.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "world/area/game_area.h"

namespace {

constexpr uint32_t kRecordFlagCanFall = 0x800;
constexpr uint32_t kRecordFlagsFallen = 0x600;
constexpr uint32_t kFallenPaladin = 0x200;
constexpr uint32_t kFallenRanger = 0x400;
constexpr int kClassPaladin = 6;
constexpr int kClassRanger = 12;
constexpr int32_t kOwnReputation = 0xFFFF;
constexpr int32_t kFallsBelow = 70;
constexpr int kStatReputation = 48;
constexpr int kFeedbackFallen = 16;
constexpr int kClassLevelStats[] = {34, 68, 69};
constexpr int kClassSorcerer = 19;
constexpr int kClassShaman = 21;
constexpr int kPartySlots = 6;

// Every entry of a level whose record exists is marked when marksAll, else the level's slot count
// of them; an entry that is missing ends the level and cuts its memorized count to the entries
// found (its slots stay).
void MarkLevel(CPointerList& list, CCreatureSpellSlots* slots, bool marksAll) {
    if (slots == nullptr) return;
    const int wanted = marksAll ? list.GetCount() : int(slots->m_maxSlots);
    CPointerList::Position p = list.GetHeadPosition();
    for (int i = 0; i < wanted; ++i) {
        if (p == nullptr) {
            slots->m_memorizedCount = uint32_t(i);
            return;
        }
        static_cast<CCreatureMemorizedSpell*>(list.GetNext(p))->m_flags |= CCreatureMemorizedSpell::kReady;
    }
}

}  // namespace

void CGameSprite::CheckFallenStatus(int32_t reputation) {
    const uint32_t flags = GetStoredFlags();
    if ((flags & kRecordFlagCanFall) == 0 || (flags & kRecordFlagsFallen) != 0) return;
    CVelGame* game = Game();
    const CRuleBook* rules = sprite_actions::GameRuleBook();
    if (rules == nullptr) return;
    const int32_t r = reputation == kOwnReputation ? GetActiveStats().GetStat(kStatReputation) : reputation;
    const int classId = m_objectSpecifier.GetClass();
    const uint32_t kit = GetKit();
    uint32_t fallenBit = 0;
    if (classId == kClassPaladin) fallenBit = kFallenPaladin;
    else if (classId == kClassRanger) fallenBit = kFallenRanger;
    if (fallenBit == 0 || r >= kFallsBelow || !rules->CanClassFall(classId, kit)) return;

    const int32_t title = rules->GetClassTitleRef(classId, kit, flags);
    CCreatureStats copy;
    copy.Assign(*m_derivedStats);
    for (const int stat : kClassLevelStats) copy.SetStat(stat, 0);
    RemoveClassAbilities(copy);
    SetStoredFlags(GetStoredFlags() | fallenBit);
    AddClassAbilities(copy, 1);
    ShowFeedback(kFeedbackFallen, title, 0, 0, 0, 0, CTextString());
    m_bEffectsChanged = 1;

    uint8_t saves[5] = {};
    rules->GetSavingThrows(m_objectSpecifier, *m_derivedStats, m_derivedStats->GetStat(41), saves);
    m_storedStats.m_nSaveVsDeath = saves[0];
    m_storedStats.m_nSaveVsWands = saves[1];
    m_storedStats.m_nSaveVsPolymorph = saves[2];
    m_storedStats.m_nSaveVsBreath = saves[3];
    m_storedStats.m_nSaveVsSpell = saves[4];
    RefreshState(1);

    const int slot = game != nullptr ? game->GetPortraitSlotOfId(m_id) : -1;
    if (slot == -1) return;
    game->RefreshPortraitOnScreens(slot);
    if (!sprite_actions::SessionActive() || g_pVastelHollin == nullptr) return;
    for (int s = 0; s < kPartySlots; ++s)
        if (game->m_aPartyIds[s] == m_id) g_pVastelHollin->GetMultiplayerMessages().SendPartyCharacters(false, s, false);
}

uint8_t CGameSprite::SetSightRangeFactor(uint8_t factor) {
    const uint8_t old = m_visualRangeFactor;
    const CVelGame* game = Game();
    const bool member = game != nullptr && game->GetPortraitSlotOfId(m_id) != -1;
    if (!member || m_pArea == nullptr) {
        m_visualRangeFactor = factor;
        m_bRefreshSight = 1;
        return old;
    }
    m_pArea->m_cSightMap.RemoveViewer(m_pos, m_id, old, true);
    m_visualRangeFactor = factor;
    m_pArea->m_cSightMap.AddViewer(m_pos, m_id, m_sightTerrain, factor);
    m_viewerPos[0] = m_pos.x;
    m_viewerPos[1] = m_pos.y;
    return old;
}

void CGameSprite::MarkInnateSpellsCastable() {
    for (CPointerList::Position p = m_memorizedInnateSpells[0].GetHeadPosition(); p;)
        static_cast<CCreatureMemorizedSpell*>(m_memorizedInnateSpells[0].GetNext(p))->m_flags |=
            CCreatureMemorizedSpell::kReady;
}

void CGameSprite::MarkWizardSpellsCastable() {
    const bool all = m_storedSpecifier.GetClass() == kClassSorcerer;
    for (int level = 0; level < kWizardLevels; ++level)
        MarkLevel(m_memorizedWizardSpells[level], GetMemorizationRecord(kPriestLevels + level), all);
}

void CGameSprite::MarkPriestSpellsCastable() {
    const bool all = m_storedSpecifier.GetClass() == kClassShaman;
    for (int level = 0; level < kPriestLevels; ++level)
        MarkLevel(m_memorizedPriestSpells[level], GetMemorizationRecord(level), all);
}
