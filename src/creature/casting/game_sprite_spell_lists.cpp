// The creature's spell lists by their rules: memorizing, removing, spending, restoring, counting
// and sorting copies. Lists of 0-based levels are indexed as they stand; a spell's own level is
// 1-based and clamped to the last list, and one below 1 has no list at all.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/app/vastel_hollin.h"
#include "creature/casting/creature_spells.h"
#include "creature/casting/usable_ability.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "rules/creature_stats.h"
#include "core/types/byte_reader.h"
#include "game/object_id_table.h"
#include "platform/engine_log.h"
#include "resources/text/string_table.h"
#include "rules/spell_file.h"

namespace {

// Keeps the known and memorized spell lists and the slot records that go with them. Lists and
// records share one numbering: priest levels first, then wizard levels, then the single innate
// list as the last index. Memorizing adds an unready copy, restoring sets its ready flag and
// spending clears it, so a copy stays in its list until it is removed. The lists hold raw
// pointers, and the code that takes an entry out for good also deletes it. Rest casting draws on
// the same lists: it looks for healing spells of a caster, lands their effects on this creature
// and spends the copies.
constexpr uint8_t kClassPriestBook = 21;
constexpr uint8_t kClassWizardBook = 19;

bool Castable(const CCreatureMemorizedSpell& copy) { return (copy.m_flags & CCreatureMemorizedSpell::kReady) != 0; }

// The 0-based list of a 1-based spell level, -1 below 1.
int ListOfLevel(int level, int lists) { return level < 1 ? -1 : std::min(level, lists) - 1; }

// The entry is deleted while its position is still valid, then the position is dropped. The
// record's count stops at 0, and a missing record is allowed.
void RemoveCopyAt(CPointerList& list, CPointerList::Position at, CCreatureSpellSlots* record) {
    delete static_cast<CCreatureMemorizedSpell*>(list.GetAt(at));
    list.RemoveAt(at);
    if (record != nullptr && record->m_memorizedCount > 0) --record->m_memorizedCount;
}

// Gives the text that sorting goes by; a spell that does not load, or a missing application
// object, leaves the default text.
CTextString ShownName(const CResourceName& spell) {
    const CSpellFileRef file(spell);
    CStringFetchResult fetched;
    if (file.IsValid() && g_pVastelHollin != nullptr) g_pVastelHollin->GetStringTable().Fetch(file.GetNameStrref(), fetched);
    return fetched.m_text;
}

std::string_view View(const CTextString& text) { return std::string_view(text.c_str(), size_t(text.GetLength())); }

}  // namespace

void CGameSprite::AdjustSpellButtons(const CResourceName& spell, int delta) {
    CUsableAbilityRef button;
    button.m_kind = CUsableAbilityRef::kKindSpell;
    button.m_spellResRef = spell;
    AdjustQuickButtonCount(button, delta, 0, 0);
}

// Answers 1 only when a copy was added. The new entry gets the name of the known spell at
// knownIndex, and the memorized list owns it from then on.
int CGameSprite::MemorizeFromList(int knownIndex, int* outIndex, CPointerList& known, CPointerList& memorized,
                                  CCreatureSpellSlots* record, const CCreatureSpellSlots* derived) {
    if (record == nullptr || derived == nullptr) return 0;
    // Room is judged by the length of the list, not by the record's count. With 3 slots, a list of
    // 2 passes since 3 < 3 is false, and a list of 3 is refused since 3 < 4. Innate spells have no
    // such limit.
    if (derived->m_kind != CCreatureSpellSlots::kInnate && int(derived->m_slots) < memorized.GetCount() + 1) return 0;
    // A negative index is turned into a null position here, so FindIndex never gets one.
    const CPointerList::Position p = knownIndex >= 0 ? known.FindIndex(knownIndex) : nullptr;
    if (p == nullptr) return 0;
    auto* copy = new CCreatureMemorizedSpell();
    copy->m_resRef = static_cast<const CCreatureSpell*>(known.GetAt(p))->m_resRef;
    // The copy starts without the ready flag, so it cannot be cast until something restores it.
    copy->m_flags = 0;
    memorized.AddTail(copy);
    // AddTail has put the copy last, so its index is the new count less one. A later sort or
    // removal can make this index stale.
    if (outIndex != nullptr) *outIndex = memorized.GetCount() - 1;
    ++record->m_memorizedCount;
    return 1;
}

// The derived statistics keep no slot records of their own: the creature's record, whose count
// the effects change, stands for the derived one.
bool CGameSprite::MemorizeWizardSpell(int level, int knownIndex, int* outIndex) {
    if (level < 0 || level >= kWizardLevels) return false;
    CCreatureSpellSlots* record = m_memorizationInfo[size_t(kPriestLevels + level)].get();
    return MemorizeFromList(knownIndex, outIndex, m_knownWizardSpells[level], m_memorizedWizardSpells[level], record,
                            record) != 0;
}

bool CGameSprite::MemorizePriestSpell(int level, int knownIndex, int* outIndex) {
    if (level < 0 || level >= kPriestLevels) return false;
    CCreatureSpellSlots* record = m_memorizationInfo[size_t(level)].get();
    return MemorizeFromList(knownIndex, outIndex, m_knownPriestSpells[level], m_memorizedPriestSpells[level], record,
                            record) != 0;
}

bool CGameSprite::RemoveSpellFromList(const CResourceName& name, CPointerList& list) {
    const CResourceName wanted(name.GetText());
    for (CPointerList::Position p = list.GetHeadPosition(); p;) {
        const CPointerList::Position at = p;
        auto* spell = static_cast<CCreatureSpell*>(list.GetNext(p));
        if (spell->m_resRef != wanted) continue;
        // The loop has already moved p past this entry, and the entry is unlinked before it is
        // deleted. Only the first match goes.
        list.RemoveAt(at);
        delete spell;
        return true;
    }
    return false;
}

bool CGameSprite::RemoveKnownPriestSpell(const CResourceName& name, int level) {
    return level >= 0 && level < kPriestLevels && RemoveSpellFromList(name, m_knownPriestSpells[level]);
}

bool CGameSprite::RemoveKnownWizardSpell(const CResourceName& name, int level) {
    return level >= 0 && level < kWizardLevels && RemoveSpellFromList(name, m_knownWizardSpells[level]);
}

bool CGameSprite::RemoveKnownInnateSpell(const CResourceName& name, int list) {
    return list == 0 && RemoveSpellFromList(name, m_knownInnateSpells[0]);
}

namespace {

// Creates the record on first use and sets the maximum and the current slots to the same count.
// The memorized count of an existing record is left as it was, even when the slots drop below it.
CCreatureSpellSlots* SetSlots(std::unique_ptr<CCreatureSpellSlots>& record, int level, uint16_t count, uint16_t kind) {
    if (!record) record = std::make_unique<CCreatureSpellSlots>();
    record->m_maxSlots = record->m_slots = count;
    record->m_level = uint16_t(level);
    record->m_kind = kind;
    return record.get();
}

}  // namespace

CCreatureSpellSlots* CGameSprite::SetPriestSpellSlots(int level, uint16_t count) {
    if (level < 0 || level >= kPriestLevels) return nullptr;
    return SetSlots(m_memorizationInfo[size_t(level)], level, count, CCreatureSpellSlots::kPriest);
}

CCreatureSpellSlots* CGameSprite::SetWizardSpellSlots(int level, uint16_t count) {
    if (level < 0 || level >= kWizardLevels) return nullptr;
    return SetSlots(m_memorizationInfo[size_t(kPriestLevels + level)], level, count, CCreatureSpellSlots::kWizard);
}

CCreatureSpellSlots* CGameSprite::SetInnateSpellSlots(uint16_t count) {
    return SetSlots(m_memorizationInfo[kMemorizationRecords - 1], 0, count, CCreatureSpellSlots::kInnate);
}

void CGameSprite::SpendOrRestoreMemorizedSpell(const CSpellFileRef& spell, bool restore) {
    if (!spell.IsValid()) return;
    const uint16_t type = spell.GetSpellType();
    const int level = spell.GetSpellLevel();
    const CResourceName name = spell.GetName();
    const uint8_t classId = m_objectSpecifier.GetClass();
    const bool priest = type == kSpellTypePriest, wizard = type == kSpellTypeWizard;
    if ((priest && classId == kClassPriestBook) || (wizard && classId == kClassWizardBook)) {
        // For these classes a cast draws on the whole level: the call passes a default name with
        // otherNames set, so one copy of each differing name in that level changes, not just the
        // spell that was cast.
        const CResourceName none;
        if (priest) restore ? RestoreMemorizedPriestSpell(level, none, true) : SpendMemorizedPriestSpell(level, none, true);
        else restore ? RestoreMemorizedWizardSpell(level, none, true) : SpendMemorizedWizardSpell(level, none, true);
        RefreshActionBar(255);
        return;
    }
    // Here priest level 1 is index 0 and wizard level 1 is index kPriestLevels; any other spell
    // type goes to the last index whatever its level, as long as that is at least 1.
    const int index = priest ? ListOfLevel(level, kPriestLevels)
                      : wizard ? (level < 1 ? -1 : kPriestLevels + ListOfLevel(level, kWizardLevels))
                               : (level < 1 ? -1 : kMemorizationRecords - 1);
    if (index < 0) {
        EngineLog("%s: spell %s has level %d, no list to spend it from", m_scriptName.c_str(),
                  std::string(name.View()).c_str(), level);
        return;
    }
    CPointerList& list = GetMemorizedList(index);
    // The walk runs from the tail and stops after one copy, so of several equal copies the last
    // one in a fitting state changes.
    for (CPointerList::Position p = list.GetTailPosition(); p;) {
        auto* copy = static_cast<CCreatureMemorizedSpell*>(list.GetPrev(p));
        // Castable equal to restore means that the copy is already in the wanted state: ready when
        // restoring, spent when spending.
        if (copy->m_resRef != name || Castable(*copy) == restore) continue;
        if (restore) copy->m_flags |= CCreatureMemorizedSpell::kReady;
        else copy->m_flags &= ~CCreatureMemorizedSpell::kReady;
        break;
    }
    AdjustSpellButtons(name, -1);
    RefreshActionBar(255);
}

namespace {

// One copy of each name that qualifies changes; the names handled are remembered for the call.
template <typename TAdjust>
bool ChangeLevelCopies(CPointerList& list, const CResourceName& name, bool otherNames, bool restore, TAdjust adjust) {
    // A name is remembered only once a copy of it has changed. Spending over A spent, A ready, A
    // ready, B ready skips the first A, changes the second, skips the third as handled and then
    // changes B.
    std::vector<CResourceName> handled;
    bool changed = false;
    for (CPointerList::Position p = list.GetHeadPosition(); p;) {
        auto* copy = static_cast<CCreatureMemorizedSpell*>(list.GetNext(p));
        if (std::find(handled.begin(), handled.end(), copy->m_resRef) != handled.end()) continue;
        // With otherNames the given name is the one left out. Without it a set name is the only
        // one taken, and an unset name lets all of them through.
        if (otherNames ? copy->m_resRef == name : (name.IsSet() && copy->m_resRef != name)) continue;
        if (Castable(*copy) == restore) continue;
        handled.push_back(copy->m_resRef);
        if (restore) copy->m_flags |= CCreatureMemorizedSpell::kReady;
        else copy->m_flags &= ~CCreatureMemorizedSpell::kReady;
        adjust(copy->m_resRef, restore ? 1 : -1);
        changed = true;
    }
    return changed;
}

}  // namespace

// Writes one member function for each pairing of spell type and direction. The level is 1-based
// and clamped by ListOfLevel, and offset moves the index to where that type's lists begin. The
// action bar is refreshed whenever the list has entries, even if no copy changed; the answer tells
// whether one did.
#define VELMORA_LEVEL_COPIES(Function, kind, lists, offset, restore)                                                 \
    bool CGameSprite::Function(int level, const CResourceName& name, bool otherNames) {                              \
        const int index = ListOfLevel(level, lists);                                                                 \
        if (index < 0) return false;                                                                                 \
        CPointerList& list = GetMemorizedList(offset + index);                                                       \
        const bool changed = ChangeLevelCopies(list, name, otherNames, restore,                                      \
                                               [this](const CResourceName& n, int d) { AdjustSpellButtons(n, d); }); \
        if (!list.IsEmpty()) RefreshActionBar(255);                                                                  \
        return changed;                                                                                              \
    }
// Priest lists start at offset 0 and wizard lists at kPriestLevels. The last argument is the state
// to bring copies to: false spends, true restores.
VELMORA_LEVEL_COPIES(SpendMemorizedPriestSpell, priest, kPriestLevels, 0, false)
VELMORA_LEVEL_COPIES(SpendMemorizedWizardSpell, wizard, kWizardLevels, kPriestLevels, false)
VELMORA_LEVEL_COPIES(RestoreMemorizedPriestSpell, priest, kPriestLevels, 0, true)
VELMORA_LEVEL_COPIES(RestoreMemorizedWizardSpell, wizard, kWizardLevels, kPriestLevels, true)
#undef VELMORA_LEVEL_COPIES

namespace {

uint8_t CountCastable(const CPointerList& list, const CResourceName& name) {
    uint8_t count = 0;
    for (CPointerList::Position p = list.GetHeadPosition(); p;) {
        const auto* copy = static_cast<const CCreatureMemorizedSpell*>(list.GetNext(p));
        // An unset name counts the ready copies of all spells in the list.
        if (Castable(*copy) && (!name.IsSet() || copy->m_resRef == name)) ++count;
    }
    return count;
}

}  // namespace

uint8_t CGameSprite::CountCastablePriestSpells(int level, const CResourceName& name) {
    const int index = ListOfLevel(level, kPriestLevels);
    return index < 0 ? 0 : CountCastable(m_memorizedPriestSpells[index], name);
}

uint8_t CGameSprite::CountCastableWizardSpells(int level, const CResourceName& name) {
    const int index = ListOfLevel(level, kWizardLevels);
    return index < 0 ? 0 : CountCastable(m_memorizedWizardSpells[index], name);
}

namespace {

// Answers false and changes nothing when n is negative or past the end, so callers need to check
// only the level.
bool RemoveNth(CPointerList& list, int n, CCreatureSpellSlots* record) {
    const CPointerList::Position at = n >= 0 ? list.FindIndex(n) : nullptr;
    if (at == nullptr) return false;
    RemoveCopyAt(list, at, record);
    return true;
}

void RemoveNamed(CPointerList& list, const CResourceName& name, CCreatureSpellSlots* record) {
    for (CPointerList::Position p = list.GetHeadPosition(); p;) {
        // GetNext moves p on before the entry can be removed, so the walk survives the deletion
        // and takes out all matching copies.
        const CPointerList::Position at = p;
        if (static_cast<const CCreatureMemorizedSpell*>(list.GetNext(p))->m_resRef == name) RemoveCopyAt(list, at, record);
    }
}

}  // namespace

bool CGameSprite::RemoveMemorizedPriestSpell(int level, int n) {
    return level >= 0 && level < kPriestLevels &&
           RemoveNth(m_memorizedPriestSpells[level], n, m_memorizationInfo[size_t(level)].get());
}

bool CGameSprite::RemoveMemorizedWizardSpell(int level, int n) {
    return level >= 0 && level < kWizardLevels &&
           RemoveNth(m_memorizedWizardSpells[level], n, m_memorizationInfo[size_t(kPriestLevels + level)].get());
}

bool CGameSprite::RemoveMemorizedInnateSpell(int list, int n) {
    return list == 0 && RemoveNth(m_memorizedInnateSpells[0], n, m_memorizationInfo[kMemorizationRecords - 1].get());
}

void CGameSprite::RemoveMemorizedPriestCopies(int level, const CResourceName& name) {
    if (level >= 0 && level < kPriestLevels)
        RemoveNamed(m_memorizedPriestSpells[level], name, m_memorizationInfo[size_t(level)].get());
}

void CGameSprite::RemoveMemorizedWizardCopies(int level, const CResourceName& name) {
    if (level >= 0 && level < kWizardLevels)
        RemoveNamed(m_memorizedWizardSpells[level], name, m_memorizationInfo[size_t(kPriestLevels + level)].get());
}

void CGameSprite::RemoveMemorizedInnateCopies(int list, const CResourceName& name) {
    if (list == 0) RemoveNamed(m_memorizedInnateSpells[0], name, m_memorizationInfo[kMemorizationRecords - 1].get());
}

// Empties each list into a vector by insertion sort and fills it again in order. The order is that
// of the shown names compared byte by byte, so it is case-sensitive, and different spells with the
// same shown name count as equal.
void CGameSprite::SortMemorizedSpells() {
    for (int index = 0; index < kMemorizationRecords; ++index) {
        CPointerList& list = GetMemorizedList(index);
        struct SSorted {
            CCreatureMemorizedSpell* copy;
            CTextString shown;
        };
        std::vector<SSorted> sorted;
        while (!list.IsEmpty()) {
            // Taking the head out leaves this loop as the copy's only holder: it must either be
            // deleted here or go back through the vector.
            auto* copy = static_cast<CCreatureMemorizedSpell*>(list.RemoveHead());
            if (!copy->m_resRef.IsSet()) {
                delete copy;
                continue;
            }
            SSorted entry{copy, ShownName(copy->m_resRef)};
            // From the last copy back to the first one this copy goes after.
            auto at = sorted.end();
            while (at != sorted.begin()) {
                const SSorted& before = *(at - 1);
                const int order = View(before.shown).compare(View(entry.shown));
                // Among equal names, ready copies come before spent ones and otherwise keep their
                // order. Placing a ready A into A ready, A spent steps back over the spent one and
                // stops after the ready one, giving ready, ready, spent.
                if (order < 0 || (order == 0 && (!Castable(*copy) || Castable(*before.copy)))) break;
                --at;
            }
            sorted.insert(at, entry);
        }
        for (const SSorted& entry : sorted) list.AddTail(entry.copy);
    }
}

void CGameSprite::RestoreMemorizedSpells() {
    // Covers the priest and wizard lists; the innate list is handled after the loop. A level
    // without a slot record is passed on with 0 slots.
    for (int index = 0; index < kPriestLevels + kWizardLevels; ++index) {
        const CCreatureSpellSlots* slots = GetMemorizationRecord(index);
        RestoreMemorizedLevel(GetMemorizedList(index), slots != nullptr ? slots->m_slots : 0);
    }
    // The innate list gets -1 in place of a slot count, in keeping with MemorizeFromList, which
    // sets it no slot limit either.
    RestoreMemorizedLevel(m_memorizedInnateSpells[0], -1);
}

// ---- rest casting ----

namespace {

constexpr int32_t kOpcodeHeal = 17;
constexpr int32_t kStatWizardFailure = 51;
constexpr int32_t kStatPriestFailure = 52;

// The spell's qualifying healing effects for the caster's level, made for the caster; empty when
// the spell does not load, has no ability for that level or heals nobody here.
std::vector<std::unique_ptr<CActiveEffect>> HealingEffects(const CResourceName& name, const CGameSprite& caster,
                                                           const CGameSprite& target) {
    std::vector<std::unique_ptr<CActiveEffect>> out;
    const CSpellFileRef spell(name);
    if (!spell.IsValid()) return out;
    const int ability = CGameSprite::FindSpellAbility(spell, caster.GetCasterLevel(spell));
    const uint8_t* bytes = ability >= 0 ? spell.GetAbility(ability) : nullptr;
    CSpellAbility record;
    // When there is no ability the reader gets an empty span, and the test below returns before
    // anything is read from it.
    CByteReader reader(std::span<const uint8_t>(bytes, bytes != nullptr ? CSpellAbility::kSize : 0));
    if (bytes == nullptr || !record.Read(reader)) return out;
    for (int i = 0; i < record.m_nEffectCount; ++i) {
        std::unique_ptr<CActiveEffect> effect(spell.CreateAbilityEffect(ability, i, &caster));
        if (!effect) continue;
        const CEffectBody& b = effect->m_body;
        // Target type 2 fits any target, while type 1 counts only when the caster is healing
        // itself.
        const bool aimed = b.m_nTargetType == 2 || (b.m_nTargetType == 1 && &caster == &target);
        if (b.m_nOpcode == kOpcodeHeal && b.m_nTiming != 0 && aimed) out.push_back(std::move(effect));
    }
    return out;
}

// The healing expected from the rest is counted in: with 20 hit points of 30, a restHealing of 10
// is enough, and no further spell is needed.
bool HealedUp(const CGameSprite& target, int32_t restHealing) {
    return target.GetStoredHitPoints() + restHealing >= target.GetStoredMaxHitPoints();
}

}  // namespace

// Runs on the creature to be healed and takes the caster by id. It answers 0 at once when the
// caster is not found or cannot take orders, otherwise 1 when an effect landed or the target
// counted as healed up after an attempt. Innate spells are tried first, then wizard levels, then
// priest levels.
int CGameSprite::CastRestSpellsOn(int32_t casterId, int32_t restHealing, int anySpell) {
    CGameSprite* caster = FindCreatureById(casterId);
    if (caster == nullptr || !caster->CanReceiveOrders(false)) return 0;
    bool spentAny = false, healed = false;
    // Lands the copy's effects (or, when the target resists this kind of magic, only spends it).
    const auto cast = [&](CCreatureMemorizedSpell& copy, const CResourceName& spell, int32_t failureStat) {
        std::vector<std::unique_ptr<CActiveEffect>> effects = HealingEffects(spell, *caster, *this);
        // Returning before anything is marked leaves a copy without a healing effect ready and
        // uncounted.
        if (effects.empty()) return;
        // The statistic is read from the creature being healed, not from the caster. A value of 99
        // still lets the effects land and 100 stops them; the copy is spent in both cases. A
        // failureStat of -1 skips the test.
        const bool fails = failureStat >= 0 && GetActiveStats().GetStat(failureStat) > 99;
        for (std::unique_ptr<CActiveEffect>& effect : effects) {
            if (fails) continue;
            CEffectBody& b = effect->m_body;
            b.m_nSourceX = caster->m_pos.x;
            b.m_nSourceY = caster->m_pos.y;
            b.m_nTargetX = m_pos.x;
            b.m_nTargetY = m_pos.y;
            effect->m_nSourceId = caster->m_id;
            // The pointer is released from the vector's ownership as it is handed over, so the
            // fields written through b must be set before this line.
            AddEffect(effect.release(), 1, 1, 1);
            healed = true;
        }
        caster->m_partyStatistics.CountSpellUse(spell);
        copy.m_flags &= ~CCreatureMemorizedSpell::kReady;
        caster->AdjustSpellButtons(copy.m_resRef, 1);
        spentAny = true;
    };
    // Every way out after casting has begun goes through here, so the caster's action bar is
    // refreshed once, and only if a copy was spent.
    const auto finish = [&](int result) {
        if (spentAny) caster->RefreshActionBar(255);
        return result;
    };

    for (CPointerList::Position p = caster->m_memorizedInnateSpells[0].GetHeadPosition(); p;) {
        auto* copy = static_cast<CCreatureMemorizedSpell*>(caster->m_memorizedInnateSpells[0].GetNext(p));
        // This trial set of effects is thrown away; cast builds its own set again for the target.
        if (HealingEffects(copy->m_resRef, *caster, *this).empty()) continue;
        if (!Castable(*copy)) continue;
        // Innate copies have no failure statistic, hence the -1.
        cast(*copy, copy->m_resRef, -1);
        if (HealedUp(*this, restHealing)) return finish(1);
    }

    // Wizard levels from the highest, then priest levels; a level casts only when a spell it knows
    // heals.
    for (int n = 0; n < kWizardLevels + kPriestLevels; ++n) {
        const bool wizard = n < kWizardLevels;
        // n from 0 counts wizard levels down from the top to 0; n equal to kWizardLevels starts
        // again at the highest priest level.
        const int level = wizard ? kWizardLevels - 1 - n : kPriestLevels - 1 - (n - kWizardLevels);
        const int index = wizard ? kPriestLevels + level : level;
        CPointerList& memorized = caster->GetMemorizedList(index);
        if (memorized.IsEmpty()) continue;
        CResourceName healing;
        const CPointerList& known = caster->GetKnownList(index);
        // The walk stops at the first known spell that heals, and that one stands for the whole
        // level.
        for (CPointerList::Position p = known.GetHeadPosition(); p && !healing.IsSet();) {
            const auto* spell = static_cast<const CCreatureSpell*>(known.GetNext(p));
            if (!HealingEffects(spell->m_resRef, *caster, *this).empty()) healing = spell->m_resRef;
        }
        if (!healing.IsSet()) continue;
        for (CPointerList::Position p = memorized.GetHeadPosition(); p;) {
            auto* copy = static_cast<CCreatureMemorizedSpell*>(memorized.GetNext(p));
            if (!Castable(*copy)) continue;
            // With anySpell at 0, any ready copy of the level is spent to cast the healing spell
            // found above, whatever the copy's own name. Otherwise each copy casts its own spell,
            // and one that does not heal stays ready.
            cast(*copy, anySpell != 0 ? copy->m_resRef : healing, wizard ? kStatWizardFailure : kStatPriestFailure);
            // Checked after each attempt, so no more copies are spent once the target has enough.
            if (HealedUp(*this, restHealing)) return finish(1);
        }
    }
    // Reached when the copies ran out before the target was healed up; partial healing still
    // answers 1.
    return finish(healed ? 1 : 0);
}
