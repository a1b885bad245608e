// Protection-list entries of 130-239: each apply files one entry in the derived block on every
// pass, which the landing checks, the rolls and the item checks read; and the removals by school
// or secondary type (220, 221, 229, 230).
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "creature/state/creature_inventory.h"
#include "effects/effect_block.h"
#include "effects/effect_list.h"
#include "effects/effect_services.h"
#include "effects/opcodes/effect_protection_lists.h"
#include "messages/display/message_display.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "rules/stat_lists.h"
#include "rules/table_values.h"
#include "script/object_specifier.h"

namespace {

// Numbers passed to GetStateIconCell. Level deflection shares 67 with the reflections and with
// turning by school or type; 65 is for level turning alone.
constexpr int32_t kIconTurning = 65;
constexpr int32_t kIconProtected = 67;
constexpr int32_t kIconDeflecting = 73;
constexpr uint32_t kRemovalLineColour = 0xBED7D7;
constexpr int32_t kProtectionValue = 2;

// The empty specifier (matching every object) with one identity byte set by the kind.
CObjectSpecifier KindSpecifier(int32_t value, int32_t kind) {
    CObjectSpecifier s;
    // Only the low byte is kept, so 258 is stored as 2. A kind outside 2-8 sets no byte and leaves
    // the specifier empty.
    const uint8_t byte = uint8_t(value);
    switch (kind) {
    case 2: s.m_EA = byte; break;
    case 3: s.m_general = byte; break;
    case 4: s.m_race = byte; break;
    case 5: s.m_class = byte; break;
    case 6: s.m_specific = byte; break;
    case 7: s.m_gender = byte; break;
    case 8: s.m_alignment = byte; break;
    default: break;
    }
    return s;
}

void AddKindEntry(CStatSpecifierList<CSpecifierValueRecord>& list, const CEffectBody& b, int32_t value) {
    // The record is handed to the list by pointer and is not freed here.
    auto* entry = new CSpecifierValueRecord;
    entry->m_specifier = KindSpecifier(b.m_nParam1, b.m_nParam2);
    entry->m_nValue = value;
    list.Add(entry);
}

// 178 and 179: a zero third parameter takes special first, and keeps it.
using CKindList = CStatSpecifierList<CSpecifierValueRecord>;
// The list is chosen by a pointer to member, so the to-hit and damage bonuses share this body and
// differ only in the list they fill.
int AddBonusEntry(CActiveEffect& effect, CGameSprite* target, CKindList CCreatureStats::*list) {
    if (target == nullptr) return 1;
    CEffectBody& b = effect.m_body;
    // With special 4 and a third parameter of 0, the first pass stores and files 4; the next finds
    // 4 already there and files it unchanged.
    if (b.m_nSpecial != 0 && b.m_nParam3 == 0) b.m_nParam3 = b.m_nSpecial;
    AddKindEntry((*target->m_derivedStats).*list, b, b.m_nParam3);
    return 1;
}

// An effect pattern for a match list: the opcode with one field, every other field 0.
CActiveEffect* MakePattern(uint16_t opcode, int32_t param1, int32_t param2, const CResourceName& resource) {
    // The fields alone do not say which one counts: the caller raises the matching m_nMatch flag
    // before filing the pattern, after testing the pointer for null.
    CEffectBlock record;
    InitEffectRecord(record, opcode);
    record.m_nParam1 = param1;
    record.m_nParam2 = param2;
    record.m_resource = resource;
    return CActiveEffect::Create(record, CActiveEffect::kNoPoint, -1, CActiveEffect::kNoPoint, -1);
}

void AddResourceEntry(CStatRecordList<CResourceValueRecord>& list, const CResourceName& name, int32_t value,
                      int32_t flag) {
    auto* entry = new CResourceValueRecord;
    entry->m_resource = name;
    entry->m_nValue = value;
    entry->m_nFlag = flag;
    list.Add(entry);
}

// 200, 201 and 259 share one shape: a used-up pool ends the effect, a level past 9 files nothing.
int FileLevelPool(CActiveEffect& effect, CGameSprite* target, int32_t (CCreatureStats::*pool)[20], int32_t icon) {
    const CEffectBody& b = effect.m_body;
    // The first parameter is the amount left. Below 1 the effect is marked done, even when there
    // is no target or the level is out of range.
    if (b.m_nParam1 < 1) {
        effect.m_bDone = 1;
        return 1;
    }
    // The unsigned cast turns a negative level into a huge number, so one comparison refuses both
    // -1 and 10 and keeps the index inside the 20 elements.
    if (target == nullptr || uint32_t(b.m_nParam2) >= 10) return 1;
    int32_t* pairs = (*target->m_derivedStats).*pool;
    // Level n owns elements 2n and 2n + 1: level 3 with 5 left writes 1 to element 6 and 5 to
    // element 7. A second effect of the same level overwrites both instead of adding up.
    pairs[size_t(b.m_nParam2) * 2] = 1;
    pairs[size_t(b.m_nParam2) * 2 + 1] = b.m_nParam1;
    target->GetStateIconCell(icon);
    return 1;
}

// 223 and 226-228: {key, amount} while the amount lasts.
int FilePoolEntry(CActiveEffect& effect, CGameSprite* target, int list, int32_t icon) {
    const CEffectBody& b = effect.m_body;
    if (b.m_nParam1 <= 0) {
        effect.m_bDone = 1;
        return 1;
    }
    if (target == nullptr) return 1;
    auto* entry = new CStatPair;
    // The key is stored as data and never used as an index, so it needs no range check. Each
    // effect files its own pair, even for a key already present.
    entry->m_nFirst = b.m_nParam2;
    entry->m_nSecond = b.m_nParam1;
    target->m_derivedStats->m_pairLists[list].Add(entry);
    target->GetStateIconCell(icon);
    return 1;
}

// The list comes from a function because a pointer to member cannot name a single element of an
// array such as m_lists13.
int FileValue(CGameSprite* target, CPointerList& (*list)(CCreatureStats&), int32_t value, int32_t icon) {
    if (target == nullptr) return 1;
    AddValue(list(*target->m_derivedStats), value);
    // A negative icon number means that no state icon is asked for.
    if (icon >= 0) target->GetStateIconCell(icon);
    return 1;
}

// Each N yields a separate function of the type FileValue takes: 0 and 1 serve the reflections by
// school and secondary type, 2 and 3 the immunities to them.
template <int N>
CPointerList& SchoolList(CCreatureStats& s) {
    return s.m_lists13[N];
}
CPointerList& ProjectileList(CCreatureStats& s) { return s.m_list9; }

// The table's number of the key: the first column of its row as a decimal, the default for a row
// that is not there.
int32_t RemovalLine(const CTextTable& table, int32_t key) {
    if (key < 0 || key >= table.GetRowCount() || table.GetColumnCount() < 1) return TextToInt(table.GetDefault());
    // The key is used directly as the row index, and the column is the first argument.
    return TextToInt(table.GetAtIndex(0, key));
}

// Selects which pair of list calls RemoveByKey makes, and whether it may stay silent about a
// removal.
enum class ERemoval { kUpToPower, kStrongest };

// Shared by the four removal effects. Both effect lists are worked through first, and what they
// report decides the equipment repair and the message that follow. The second parameter is the
// school or secondary type, the first the power handed to the lists.
int RemoveByKey(CActiveEffect& effect, CGameSprite* target, bool secondary, ERemoval how) {
    // Both marks are set before the target check, so the effect is done even without a creature to
    // work on.
    effect.m_bRerun = 1;
    effect.m_bDone = 1;
    if (target == nullptr) return 1;
    const int32_t key = effect.m_body.m_nParam2;
    const int32_t power = effect.m_body.m_nParam1;
    bool removed = false;
    // Gathered with |=, which does not short-circuit, so the second list is still worked through
    // after a hit in the first.
    bool dispelled112 = false;
    for (CEffectList* list : {&target->m_timedEffects, &target->m_equippedEffects}) {
        // A position belongs to its own list, so each one supplies its own exception, read before
        // the call changes that list.
        const CEffectList::Position except = list->m_posCurrent;
        if (how == ERemoval::kUpToPower)
            dispelled112 |= secondary ? list->RemoveBySecondaryType(target, key, except, power, removed)
                                      : list->RemoveBySchool(target, key, except, power, removed);
        else
            dispelled112 |= secondary ? list->RemoveStrongestBySecondaryType(target, key, except, power, removed)
                                      : list->RemoveStrongestBySchool(target, key, except, power, removed);
    }
    const CRuleBook* rules = GetActiveRuleBook();
    if (dispelled112) {
        // A removed item drop: the items' effects come back and the weapons it put in hand go.
        target->UnequipAllItems(true);
        // Without a rule book the slot numbers cannot be looked up, so this step is skipped while
        // the appearance update still runs.
        if (rules != nullptr)
            for (int i = 0; i < rules->GetItemSlotCount(CCreatureInventory::kGroupOverrideWeapons); ++i)
                target->DestroyItemInSlot(rules->GetItemSlot(CCreatureInventory::kGroupOverrideWeapons, i), true);
        // Comes last, after the override weapons have been destroyed.
        target->UpdateEquippedAppearance(true);
    }
    // At most one message is sent, however many effects went. Its text number comes from the rule
    // book's tables, so without a rule book there is none.
    if (removed && rules != nullptr) {
        const int32_t line = RemovalLine(secondary ? rules->m_tabMSECTYPE : rules->m_tabMSCHOOL, key);
        // Only the removal by secondary type up to a power treats -1 as no message; the other
        // three send the line whatever its number.
        const bool silent = secondary && how == ERemoval::kUpToPower && line == -1;
        if (!silent)
            EffectSendMessage(new CMessageDisplayStringRef(target->GetNameStrRef(), line, target->GetNameColour(),
                                                           kRemovalLineColour, -1, target->m_id, target->m_id));
    }
    // Set whenever there is a target, even if nothing was removed.
    target->m_bPartsChanged = 1;
    target->m_bColorsChanged = 1;
    target->m_bAppearanceChanged = 1;
    return 1;
}

}  // namespace

int CEffectImmunityToIcon::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    // The pattern has opcode 142 and is compared by its second parameter, which carries this
    // effect's own icon number.
    if (CActiveEffect* pattern = MakePattern(142, 0, m_body.m_nParam2, CResourceName())) {
        pattern->m_nMatchParam2 = 1;
        target->m_derivedStats->m_effects2.Add(pattern);
    }
    return 1;
}

int CEffectSpecialTargetBonus::ApplyEffect(CGameSprite* target) {
    return AddBonusEntry(*this, target, &CCreatureStats::m_toHitBonuses);
}

int CEffectSpecialDamageBonus::ApplyEffect(CGameSprite* target) {
    return AddBonusEntry(*this, target, &CCreatureStats::m_damageBonuses);
}

int CEffectItemRestriction::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    CCreatureStats& d = *target->m_derivedStats;
    // A second parameter of 0 files the record in m_resourceEffects7, any other value in
    // m_resourceEffects14.
    auto* entry = new CResourceEffectRecord;
    entry->m_resource = m_body.m_resource;
    entry->m_nValue = m_body.m_nParam1;
    (m_body.m_nParam2 == 0 ? d.m_resourceEffects7 : d.m_resourceEffects14).Add(entry);
    return 1;
}

int CEffectItemTypeRestriction::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    CCreatureStats& d = *target->m_derivedStats;
    auto* entry = new CKeyedEffectRecord;
    // Here the first parameter is the key and special the value, whereas the restriction by
    // resource takes its value from the first parameter.
    entry->m_nKey = m_body.m_nParam1;
    entry->m_nValue = m_body.m_nSpecial;
    (m_body.m_nParam2 == 0 ? d.m_keyedEffects8 : d.m_keyedEffects15).Add(entry);
    return 1;
}

int CEffectValueList197::ApplyEffect(CGameSprite* target) {
    return FileValue(target, ProjectileList, m_body.m_nParam2, -1);
}

int CEffectReflectOpcode::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    // Only the low 16 bits name the opcode, so 0x10011 gives 17. The match is on the opcode
    // itself, which is why the other fields stay 0.
    if (CActiveEffect* pattern = MakePattern(uint16_t(uint32_t(m_body.m_nParam2) & 0xFFFF), 0, 0, CResourceName())) {
        pattern->m_nMatchOpcode = 1;
        target->m_derivedStats->m_effects10.Add(pattern);
    }
    target->GetStateIconCell(kIconProtected);
    return 1;
}

int CEffectReflectLevel::ApplyEffect(CGameSprite* target) {
    // The level sits in the first parameter here; the turning and deflection pools take it from
    // the second.
    const int32_t level = m_body.m_nParam1;
    // A negative level is no level of the table either: nothing is written outside it.
    if (target == nullptr || level < 0 || level >= 10) return 1;
    // A plain mark, not a pool: a second effect on the same level changes nothing, and no amount
    // is kept.
    target->m_derivedStats->m_nRecord10b[level] = 1;
    target->GetStateIconCell(kIconProtected);
    return 1;
}

int CEffectLevelTurning::ApplyEffect(CGameSprite* target) {
    return FileLevelPool(*this, target, &CCreatureStats::m_nRecord20a, kIconTurning);
}

int CEffectLevelDeflection::ApplyEffect(CGameSprite* target) {
    return FileLevelPool(*this, target, &CCreatureStats::m_nRecord20b, kIconProtected);
}

int CEffectReflectSchool::ApplyEffect(CGameSprite* target) {
    return FileValue(target, SchoolList<0>, m_body.m_nParam2, kIconProtected);
}
int CEffectReflectSecondaryType::ApplyEffect(CGameSprite* target) {
    return FileValue(target, SchoolList<1>, m_body.m_nParam2, kIconProtected);
}
// The two immunities pass -1 and ask for no icon, unlike the two reflections.
int CEffectImmunitySchool::ApplyEffect(CGameSprite* target) {
    return FileValue(target, SchoolList<2>, m_body.m_nParam2, -1);
}
int CEffectImmunitySecondaryType::ApplyEffect(CGameSprite* target) {
    return FileValue(target, SchoolList<3>, m_body.m_nParam2, -1);
}

int CEffectImmunitySpell::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    // A first parameter of 0 is filed as -1, the value that CEffectReflectSpell uses throughout;
    // any other number is filed as it stands.
    const int32_t text = m_body.m_nParam1 == 0 ? -1 : m_body.m_nParam1;
    AddResourceEntry(target->m_derivedStats->m_resourceLists[0], m_body.m_resource, text, 0);
    return 1;
}

int CEffectReflectSpell::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    AddResourceEntry(target->m_derivedStats->m_resourceLists[1], m_body.m_resource, -1, 0);
    return 1;
}

int CEffectProtectionFromKind::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    // First parameter 3 with second 4 files race 3. The value is the constant 2, where the bonus
    // entries file the effect's third parameter.
    AddKindEntry(target->m_derivedStats->m_toHitProtections, m_body, kProtectionValue);
    return 1;
}

// The index picks the pair list: 0 and 1 hold deflection by school and type, 2 and 3 turning by
// school and type.
int CEffectSchoolDeflection::ApplyEffect(CGameSprite* target) {
    return FilePoolEntry(*this, target, 0, kIconDeflecting);
}
int CEffectTypeDeflection::ApplyEffect(CGameSprite* target) { return FilePoolEntry(*this, target, 1, kIconDeflecting); }
int CEffectSchoolTurning::ApplyEffect(CGameSprite* target) { return FilePoolEntry(*this, target, 2, kIconProtected); }
int CEffectTypeTurning::ApplyEffect(CGameSprite* target) { return FilePoolEntry(*this, target, 3, kIconProtected); }

// The four removals differ only in two arguments: whether the key is a secondary type, and which
// pair of list calls is made.
int CEffectRemoveSchoolUpToPower::ApplyEffect(CGameSprite* target) {
    return RemoveByKey(*this, target, false, ERemoval::kUpToPower);
}
int CEffectRemoveTypeUpToPower::ApplyEffect(CGameSprite* target) {
    return RemoveByKey(*this, target, true, ERemoval::kUpToPower);
}
// The first parameter is still passed to the lists as the power in this mode.
int CEffectRemoveStrongestOfSchool::ApplyEffect(CGameSprite* target) {
    return RemoveByKey(*this, target, false, ERemoval::kStrongest);
}
int CEffectRemoveStrongestOfType::ApplyEffect(CGameSprite* target) {
    return RemoveByKey(*this, target, true, ERemoval::kStrongest);
}
