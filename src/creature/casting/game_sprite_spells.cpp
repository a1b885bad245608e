// The creature's spell lists: forgetting a spell with its memorised copies.
#include <algorithm>
#include <string>

#include "creature/casting/creature_spells.h"
#include "creature/game_sprite.h"
#include "platform/engine_log.h"
#include "rules/spell_file.h"

namespace {

// The first known record of the name goes; only one.
void RemoveKnown(CPointerList& list, const CResourceName& name) {
    for (CPointerList::Position p = list.GetHeadPosition(); p;) {
        const CPointerList::Position at = p;
        auto* spell = static_cast<CCreatureSpell*>(list.GetNext(p));
        if (spell->m_resRef != name) continue;
        list.RemoveAt(at);
        delete spell;
        return;
    }
}

// Every copy of the name goes; answers how many went and how many of them were castable.
void RemoveCopies(CPointerList& list, const CResourceName& name, int& removed, int& castable) {
    removed = castable = 0;
    for (CPointerList::Position p = list.GetHeadPosition(); p;) {
        const CPointerList::Position at = p;
        auto* copy = static_cast<CCreatureMemorizedSpell*>(list.GetNext(p));
        if (copy->m_resRef != name) continue;
        ++removed;
        if (copy->m_flags & CCreatureMemorizedSpell::kReady) ++castable;
        list.RemoveAt(at);
        delete copy;
    }
}

void LowerMemorizedCount(CCreatureSpellSlots* record, int by) {
    if (record != nullptr) record->m_memorizedCount -= std::min<uint32_t>(record->m_memorizedCount, uint32_t(by));
}

}  // namespace

CCreatureSpellSlots* CGameSprite::SetInnateSpellSlots(uint16_t count) {
    std::unique_ptr<CCreatureSpellSlots>& record = m_memorizationInfo[kMemorizationRecords - 1];
    if (!record) record = std::make_unique<CCreatureSpellSlots>();
    record->m_maxSlots = record->m_slots = count;
    record->m_level = 0;
    record->m_kind = CCreatureSpellSlots::kInnate;
    return record.get();
}

void CGameSprite::RemoveSpell(const CResourceName& name) {
    const CSpellFileRef spell(name);
    if (!spell.IsValid()) return;
    const uint16_t type = spell.GetSpellType();
    const int level = spell.GetSpellLevel();
    int removed = 0, castable = 0;
    if (type == kSpellTypePriest || type == kSpellTypeWizard) {
        // Lists are numbered from 1 here; a spell of level 0 has none.
        if (level < 1) {
            EngineLog("spell %s has level 0; it has no list to leave", std::string(name.View()).c_str());
            return;
        }
        const int index = type == kSpellTypePriest ? std::min(level, kPriestLevels) - 1
                                                   : kPriestLevels + std::min(level, kWizardLevels) - 1;
        RemoveKnown(GetKnownList(index), name);
        RemoveCopies(GetMemorizedList(index), name, removed, castable);
        LowerMemorizedCount(m_memorizationInfo[size_t(index)].get(), castable);
        return;
    }
    const int innate = kMemorizationRecords - 1;
    RemoveKnown(GetKnownList(innate), name);
    RemoveCopies(GetMemorizedList(innate), name, removed, castable);
    for (int i = 0; i < removed; ++i) {
        const CCreatureSpellSlots* record = m_memorizationInfo[size_t(innate)].get();
        // The maximum is held at 0 rather than wrapping.
        SetInnateSpellSlots(record != nullptr ? uint16_t(std::max(0, int(record->m_maxSlots) - 1)) : 1);
    }
    LowerMemorizedCount(m_memorizationInfo[size_t(innate)].get(), castable);
}
