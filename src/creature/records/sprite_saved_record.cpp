// The creature's side of a saved game's character record.
#include <cstring>

#include "animation/creature_animation.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/saves/game_file_layout.h"
#include "game/vel_game.h"
#include "rules/rule_book.h"
#include "script/compiled_script.h"
#include "world/area/game_area.h"

using gamefile::SCharacterRecord;

namespace {

constexpr const char* kNoArea = "NO_AREA";

// Every negative value is stored as 0xFFFF and comes back as -1, so -5 does not survive the round
// trip. Only 0 to 65534 and -1 return unchanged; larger values lose their high bits.
uint16_t Coordinate(int32_t v) { return uint16_t(v < 0 ? 0xFFFF : v); }
int32_t Coordinate(uint16_t v) { return v == 0xFFFF ? -1 : int32_t(v); }

// Copies up to the shorter of the two arrays, with the destination shifted by at; entries past the
// copy keep what they held.
template <size_t N, size_t M>
void CopyArray(uint16_t (&to)[N], const uint16_t (&from)[M], size_t at = 0) {
    for (size_t i = 0; i < M && at + i < N; ++i) to[at + i] = from[i];
}

}  // namespace

// Gathers the live creature into a record and a creature image. It is not a pure read: the quick
// buttons are first stored into m_savedFields, which the record is then filled from.
void CGameSprite::FillSavedCharacterRecord(SCharacterRecord& r, int, std::vector<uint8_t>& image) {
    // Starts from defaults, so a field not set below, such as the view position of a creature in
    // no area, never keeps a value from an earlier use of the record.
    r = SCharacterRecord();
    int16_t facing = 0;
    WriteCreatureFile(image, facing, 1);
    r.m_wFlags = uint16_t((m_bSelected ? gamefile::kCharacterSelected : 0) |
                          (m_pArea == nullptr ? gamefile::kCharacterInNoArea : 0));
    // The image goes with the record, so the name says it is embedded.
    char name[CResourceName::kLength] = {};
    std::memcpy(name, m_resRef.Bytes(), CResourceName::kLength);
    name[0] = '*';
    // The buffer has no room reserved for a terminator, so the length is bounded by its size. A
    // creature named GUARD is recorded as *UARD, and the lost G travels in m_nResRefLetter.
    r.SetCreatureResRef(std::string_view(name, strnlen(name, sizeof name)));
    r.m_nResRefLetter = m_resRefLetter;
    // Goes through 16 bits unsigned so that a negative facing is not sign-extended over the upper
    // half; loading takes back the low 16 bits.
    r.m_nFacing = uint32_t(uint16_t(m_nFacing));
    if (m_pArea != nullptr) {
        r.m_area = m_pArea->m_resName;
        const CPosition view = m_pArea->m_cViewport.GetViewPosition();
        r.m_nViewX = Coordinate(view.x);
        r.m_nViewY = Coordinate(view.y);
    } else {
        // Outside an area the remembered area name is kept if there is one, and the marker name is
        // used otherwise.
        r.m_area = m_globalAreaName.IsSet() ? m_globalAreaName : CResourceName(kNoArea);
    }
    r.m_nX = Coordinate(m_pos.x);
    r.m_nY = Coordinate(m_pos.y);
    // Must run before the saved fields are copied below, or the record would carry the buttons as
    // they were last stored.
    StoreQuickButtons();
    const CSavedCharacterFields& f = m_savedFields;
    r.m_nModalState = f.m_nModalState;
    r.m_nHappiness = f.m_nHappiness;
    // The record's counters are the ones the creature's scripts set and test.
    static_assert(sizeof r.m_aCounters == sizeof m_scriptCounters);
    std::memcpy(r.m_aCounters, m_scriptCounters, sizeof r.m_aCounters);
    for (int i = 0; i < 3; ++i) {
        r.m_aQuickItemSlots[i] = f.m_aQuickItemSlots[i];
        r.m_aQuickItemAbilities[i] = f.m_aQuickItemAbilities[i];
        r.m_aQuickSpells[i] = f.m_aQuickSpells[i];
    }
    // The record splits the five quick items into three and two; places 3 and 4 go to the second
    // pair of arrays.
    for (int i = 0; i < 2; ++i) {
        r.m_aQuickItemSlots45[i] = f.m_aQuickItemSlots[3 + i];
        r.m_aQuickItemAbilities45[i] = f.m_aQuickItemAbilities[3 + i];
    }
    CopyArray(r.m_aQuickWeaponSlots, f.m_aQuickWeaponSlots);
    CopyArray(r.m_aQuickWeaponAbilities, f.m_aQuickWeaponAbilities);
    r.m_soundSet = f.m_soundSet;
    // The own name only stands in for a missing name reference.
    if (m_storedStats.m_nNameStrRef == 0xFFFFFFFF) r.SetName(m_name.c_str());
    r.m_nTalkCount = uint32_t(m_talkCount);
    r.m_statistics = m_partyStatistics;
}

// Restores the state that FillSavedCharacterRecord gathers. With place false it stops after the
// creature's own fields; with place true it also loads the dream script and, unless the record
// says the creature was in no area, puts it into that area.
void CGameSprite::ApplySavedCharacterRecord(const SCharacterRecord& r, bool place, bool) {
    m_nFacing = int16_t(r.m_nFacing & 0xFFFF);
    // Both facings are set alike, so the restored creature has no turn left to make.
    m_nWantedFacing = m_nFacing;
    // A record without a letter keeps the one already taken from the resource name.
    if (r.m_nResRefLetter != 0) m_resRefLetter = r.m_nResRefLetter;
    CSavedCharacterFields& f = m_savedFields;
    f.m_nModalState = uint8_t(r.m_nModalState);
    f.m_nHappiness = r.m_nHappiness;
    std::memcpy(m_scriptCounters, r.m_aCounters, sizeof m_scriptCounters);
    for (int i = 0; i < 3; ++i) {
        f.m_aQuickItemSlots[i] = r.m_aQuickItemSlots[i];
        f.m_aQuickItemAbilities[i] = r.m_aQuickItemAbilities[i];
        f.m_aQuickSpells[i] = r.m_aQuickSpells[i];
    }
    for (int i = 0; i < 2; ++i) {
        f.m_aQuickItemSlots[3 + i] = r.m_aQuickItemSlots45[i];
        f.m_aQuickItemAbilities[3 + i] = r.m_aQuickItemAbilities45[i];
    }
    CopyArray(f.m_aQuickWeaponSlots, r.m_aQuickWeaponSlots);
    CopyArray(f.m_aQuickWeaponAbilities, r.m_aQuickWeaponAbilities);
    f.m_soundSet = r.m_soundSet;
    // Runs once the saved fields are complete, because the buttons are built from them. It looks
    // item abilities up by slot, so the inventory must be loaded by now.
    RebuildQuickButtons();
    // Taken from a record, the creature already holds its place in the name table.
    m_bGlobal = 1;
    if (!r.GetName().empty()) m_name = CTextString(std::string(r.GetName()).c_str());
    m_talkCount = int32_t(r.m_nTalkCount);
    m_partyStatistics = r.m_statistics;
    // A foe of 0 is no foe.
    if (m_partyStatistics.m_nStrongestFoe == 0) m_partyStatistics.m_nStrongestFoe = -1;
    const CPosition point{Coordinate(r.m_nX), Coordinate(r.m_nY)};
    const bool inNoArea = (r.m_wFlags & gamefile::kCharacterInNoArea) != 0;
    // For a creature in no area the record's name may be just the marker, so the current name is
    // left alone.
    if (!inNoArea) m_globalAreaName = r.m_area;
    m_pos = point;
    PreferExistingPortrait(m_storedStats.m_resLargePortrait);
    if (place) {
        // The dream script the rules give the script name, or none; the old one goes either way.
        CVelGame* game = Game();
        const CTextString dream = game != nullptr ? game->GetRuleBook().GetDreamScriptFile(m_scriptName) : CTextString();
        m_dreamScript = dream.IsEmpty() ? nullptr : CCompiledScript::CCompiledScriptFromResource(CResourceName(dream));
    }
    // The dream script above is set even for a creature in no area; only the placement is skipped.
    if (!place || inNoArea) return;
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    CGameArea* area = game != nullptr ? game->LoadArea(r.m_area, 255) : nullptr;
    if (area == nullptr) return;
    // Without an animation to ask, the creature goes on list 1.
    const uint8_t layer = m_animation.m_pAnimation != nullptr ? uint8_t(m_animation.m_pAnimation->GetListType()) : 1;
    AddToArea(area, point, 0, layer);
    area->m_cViewport.m_ptViewPosition = CPosition{Coordinate(r.m_nViewX), Coordinate(r.m_nViewY)};
    if ((r.m_wFlags & gamefile::kCharacterSelected) != 0 && game != nullptr) {
        m_bSelected = 1;
        // Selecting twice must not list the creature twice in the group.
        if (!game->m_selectedGroup.Contains(m_id)) {
            // The list holds creature ids widened to pointer size, not pointers; its entries must
            // be turned back into ids and never dereferenced.
            game->m_selectedGroup.m_lstMembers.AddTail(reinterpret_cast<void*>(intptr_t(m_id)));
            game->m_selectedGroup.m_bChanged = 1;
        }
    }
}

void CGameSprite::SetResRef(const CResourceName& name) {
    m_resRef = name;
    // A leading * marks an embedded image and replaces the real first letter, so the letter
    // remembered earlier is kept: after GUARD, setting *UARD still leaves G.
    if (name.IsSet() && name.Bytes()[0] != '*') m_resRefLetter = uint8_t(name.Bytes()[0]);
}

namespace {

// An unset index of -1 becomes 0xFFFF, which RebuildQuickButtons takes as an empty button.
uint16_t StoredIndex(int16_t value) { return uint16_t(value); }

}  // namespace

// Copies the live buttons into the saved fields. The button counts must not exceed the arrays
// there: four weapons, five items and three spells.
void CGameSprite::StoreQuickButtons() {
    CSavedCharacterFields& f = m_savedFields;
    for (int i = 0; i < CQuickButtons::kWeapons; ++i) {
        f.m_aQuickWeaponSlots[i] = StoredIndex(m_quickButtons.m_weapons[i].m_ref.m_slot);
        f.m_aQuickWeaponAbilities[i] = StoredIndex(m_quickButtons.m_weapons[i].m_ref.m_abilityIndex);
    }
    for (int i = 0; i < CQuickButtons::kItems; ++i) {
        f.m_aQuickItemSlots[i] = StoredIndex(m_quickButtons.m_items[i].m_ref.m_slot);
        f.m_aQuickItemAbilities[i] = StoredIndex(m_quickButtons.m_items[i].m_ref.m_abilityIndex);
    }
    for (int i = 0; i < CQuickButtons::kSpells; ++i) f.m_aQuickSpells[i] = m_quickButtons.m_spells[i].m_ref.m_spellResRef;
}

void CGameSprite::RebuildQuickButtons() {
    const CSavedCharacterFields& f = m_savedFields;
    // The first button the item's ability gives, or an empty one for a slot of 0xFFFF.
    const auto fill = [&](CUsableAbility& button, uint16_t slot, uint16_t ability, int location) {
        // Cleared first, so an unset index, a missing list or an empty one all leave the button
        // empty instead of showing its old ability.
        button = CUsableAbility();
        if (slot == 0xFFFF || ability == 0xFFFF) return;
        // The list is owned here and freed when the lambda returns, so the button takes its
        // ability through Assign before then.
        std::unique_ptr<CUsableAbilityList> list = GetItemAbilityList(slot, location, ability);
        if (list && !list->IsEmpty()) button.Assign(*list->GetAt(0));
    };
    for (int i = 0; i < CQuickButtons::kWeapons; ++i)
        fill(m_quickButtons.m_weapons[i], f.m_aQuickWeaponSlots[i], f.m_aQuickWeaponAbilities[i], 1);
    for (int i = 0; i < CQuickButtons::kItems; ++i)
        fill(m_quickButtons.m_items[i], f.m_aQuickItemSlots[i], f.m_aQuickItemAbilities[i], 3);
    for (int i = 0; i < CQuickButtons::kSpells; ++i) {
        m_quickButtons.m_spells[i] = CUsableAbility();
        // An unset spell name leaves the button empty.
        if (f.m_aQuickSpells[i].IsSet()) FillSpellButton(f.m_aQuickSpells[i], m_quickButtons.m_spells[i]);
    }
}
