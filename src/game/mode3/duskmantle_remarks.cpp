// The companions' remarks and the two debugging keys of the world screen.
#include <cstdio>

#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "animation/creature_animation.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/sound/sound_sample.h"
#include "messages/creature/message_action_queue.h"
#include "messages/message_router.h"
#include "resources/objects/resource.h"
#include "resources/names/variable_hash.h"
#include "rules/duskmantle.h"
#include "script/script_action.h"
#include "world/area/game_area.h"

namespace {

constexpr int kRemarkChannel = 0;
constexpr int16_t kJoinPartyAction = 19;

CResourceName RemarkName(const char* text) { return text != nullptr ? CResourceName(text) : CResourceName(); }

}  // namespace

int32_t CDuskmantle::GetFirstRingRemark(const CGameSprite& creature) const {
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (GetCompanionIndex(creature.m_scriptName.c_str()) != 3 || game == nullptr || game->m_globalVariables == nullptr)
        return 0;
    CVariableHash& globals = *game->m_globalVariables;
    // Writing 2 makes this a one-time remark: later calls find the variable set and return 0. A
    // variable set elsewhere silences it as well.
    if (globals.GetInt(kStoryNames.m_pszRingVariable, 0) != 0) return 0;
    globals.SetInt(kStoryNames.m_pszRingVariable, 2);
    return (EngineRand() & 1) != 0 ? 0xF0070C : 0xF0070B;
}

// With one remark the index stays 0 and no random number is drawn; two are chosen by a single bit,
// more by RandomBelow.
CResourceName CDuskmantle::PickInventoryRemark(int index) {
    if (index < 0 || index >= SStoryNames::kRemarkCompanions) return CResourceName();
    const int count = kStoryNames.m_anInventoryRemarks[index];
    int n = 0;
    if (count == 2) n = EngineRand() & 1;
    else if (count > 2) n = RandomBelow(count);
    return RemarkName(kStoryNames.m_apszInventoryRemarks[index][n]);
}

CResourceName CDuskmantle::PickCompanionBanter(int index) {
    if (index < 0 || index >= SStoryNames::kRemarkCompanions) return CResourceName();
    return RemarkName(kStoryNames.m_apszBanter[index][RandomBelow(kStoryNames.m_anBanter[index])]);
}

// Companion 6 alone makes these remarks. The returned name is the sound that was started, or empty
// when nothing was played.
CResourceName CDuskmantle::PlayItemRemark(int slot, const CResourceName& item) const {
    const CRuleBookGame* game = Game();
    const CGameSprite* member = game != nullptr ? FindCreatureById(game->GetPartyId(slot)) : nullptr;
    if (member == nullptr || GetCompanionIndex(member->m_scriptName.c_str()) != 6) return CResourceName();
    CResourceName sound;
    // The two listed items bring one of four remarks each time, without the chance test used for
    // other items.
    if (item == RemarkName(kStoryNames.m_apszRemarkItems[0]) || item == RemarkName(kStoryNames.m_apszRemarkItems[1])) {
        sound = RemarkName(kStoryNames.m_apszItemRemarks[EngineRand() & 3]);
    } else {
        const bool first = IsCompanionInParty(1), third = IsCompanionInParty(3);
        // Other items need companion 1 or 3 in the party and then a chance of 6554 in 32768, about
        // one in five.
        if (!(first || third) || (EngineRand() & 0x7FFF) > 6553) return CResourceName();
        // Index 0 belongs to companion 1 and index 1 to companion 3; with both present a random
        // bit decides.
        const int which = first && third ? (EngineRand() & 1) : third ? 1 : 0;
        sound = RemarkName(kStoryNames.m_apszCompanionItemRemarks[which]);
    }
    CSoundSample once;
    once.SetResource(sound);
    once.SetChannel(kRemarkChannel, nullptr);
    // The sample is a local object that ends with this method, so fire-and-forget has to be set
    // before Play.
    once.SetFireAndForget(true);
    once.Play(true);
    return sound;
}

// Works on the creature under the pointer in the visible area, not on the selection. Class, kit
// and slots are set before any spell is learnt and memorised.
void CDuskmantle::GrantAllSpells() const {
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    const CGameArea* area = game != nullptr ? game->GetVisibleArea() : nullptr;
    CGameSprite* creature = area != nullptr ? FindCreatureById(area->m_iHoverObject) : nullptr;
    if (creature == nullptr) return;
    constexpr uint8_t kAllClasses = 18;
    // The class goes into both the current and the stored specifier, so the two agree when the
    // state is refreshed.
    creature->m_objectSpecifier.m_class = kAllClasses;
    creature->m_storedSpecifier.m_class = kAllClasses;
    creature->SetKit(0x4000);
    creature->RefreshState(1);
    constexpr uint16_t kSlots = 10000;
    constexpr int kWizardLevels = 9, kPriestLevels = 6, kCopies = 10;
    for (int level = 0; level < kWizardLevels; ++level) creature->SetWizardSpellSlots(level, kSlots);
    for (int level = 0; level < kPriestLevels; ++level) creature->SetPriestSpellSlots(level, kSlots);
    for (int level = 1; level <= kWizardLevels; ++level)
        for (int n = 1; n <= 99; ++n) {
            char name[16];
            for (const bool wizard : {true, false}) {
                // Level and number form the name: level 3, number 7 gives SPWI307 and SPPR307. The
                // longest result has seven characters, well within the buffer.
                std::snprintf(name, sizeof name, wizard ? "SPWI%d" : "SPPR%d", 100 * level + n);
                // A spell that does not open is not learnt, and so not found.
                const CResourceName spell(name);
                // Spell levels count from 1 but the books from 0.
                const int book = level - 1;
                if (wizard) creature->AddKnownWizardSpell(spell, book);
                else creature->AddKnownPriestSpell(spell, book);
                const int known = wizard ? creature->FindKnownWizardSpell(spell, book) : creature->FindKnownPriestSpell(spell, book);
                if (known < 0) continue;
                for (int copy = 0; copy < kCopies; ++copy)
                    if (wizard) creature->MemorizeWizardSpell(book, known);
                    else creature->MemorizePriestSpell(book, known);
            }
        }
}

void CDuskmantle::SummonCompanions() const {
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    // Something must be selected, although the companions are placed by the leader and not by the
    // selection.
    if (game == nullptr || game->m_selectedGroup.GetCount() == 0) return;
    const CGameSprite* leader = FindCreatureById(game->GetLeaderId());
    CGameArea* area = leader != nullptr ? leader->m_pArea : nullptr;
    if (area == nullptr) return;
    for (const char* name : kStoryNames.m_apszCompanionCreatures) {
        const CResourceName resource(name);
        CCreatureFileRef file;
        file.SetName(resource);
        const uint8_t* bytes = file.GetData();
        // A creature file without data is skipped, so the remaining companions are still tried.
        if (bytes == nullptr) continue;
        CGameSprite* companion =
            CGameSprite::Create(std::span<const uint8_t>(bytes, size_t(file.GetDataSize())), 0, CGameSprite::kNeverRemoved,
                                0, 0, 0xFFFFFF, -1, -1, 0, 1, resource.GetText().c_str());
        if (companion == nullptr) continue;
        companion->SetResRef(resource);
        CCreatureAnimation* animation = companion->m_animation.m_pAnimation.get();
        // The search map works in cells of 16 by 12. A leader at 330, 250 is in cell 20, 20, which
        // converts back to 320, 240 for placing.
        const CPosition start{leader->m_pos.x / 16, leader->m_pos.y / 12};
        CPosition cell;
        area->m_cSearchMap.GetNearestOpenCell(cell, start, companion->GetTerrainTable(),
                                              animation != nullptr ? animation->GetPersonalSpace() : 3, -1);
        // A companion that cannot enter the area is deleted here, as nothing else would hold it,
        // and must not be used afterwards.
        if (!companion->AddToArea(area, CPosition{cell.x * 16, cell.y * 12}, 0, 1)) {
            companion->RemoveAndDelete();
            continue;
        }
        // Joining is queued as the companion's own action, and is sent after it has been placed in
        // the area.
        SendToRouter(new CMessageInsertAction(CScriptAction(kJoinPartyAction), companion->m_id, companion->m_id));
    }
}
