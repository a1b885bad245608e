// The spell holder's accessors and the effects that spell abilities make.
#include <span>

#include "core/types/byte_reader.h"
#include "core/types/rectangle.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "resources/objects/resource_types.h"
#include "rules/rule_book.h"
#include "rules/spell_file.h"
#include "world/objects/game_entity.h"

// Central gate for the accessors: null unless the name is set, a resource is attached and its data
// is ready. With demand true it calls Demand and requires success; with false it only accepts data
// that is already parsed.
const CResourceSpell* CSpellFileRef::Spell(bool demand) const {
    if (!GetName().IsSet() || !m_pResource) return nullptr;
    if (demand ? !m_pResource->Demand() : !m_pResource->m_bParsed) return nullptr;
    return static_cast<const CResourceSpell*>(m_pResource);
}

// Parses the header afresh from the raw data on each call and caches nothing. Code that needs
// several fields should call it once and keep the struct, as CreateAbilityEffect does.
bool CSpellFileRef::Header(CSpellFileHeader& header) const {
    const CResourceSpell* spell = Spell(true);
    if (!spell) return false;
    CByteReader reader(std::span<const uint8_t>(spell->m_pData, size_t(spell->m_nSize)));
    return header.Read(reader);
}

// Also demands the data, so a later GetAbility can find it parsed.
bool CSpellFileRef::IsValid() const {
    if (!GetName().IsSet() || !m_pResource) return false;
    m_pResource->Demand();
    return true;
}

const uint8_t* CSpellFileRef::GetAbility(int n) const {
    const CResourceSpell* spell = Spell(false);
    return spell ? spell->GetAbility(n) : nullptr;
}

// Goes through GetAbility and so needs the resource parsed beforehand; out stays untouched when
// there is no record.
bool CSpellFileRef::GetAbilityRecord(int n, CSpellAbility& out) const {
    const uint8_t* bytes = GetAbility(n);
    if (bytes == nullptr) return false;
    // The span covers exactly one record, which keeps the reader from running into the next
    // ability.
    CByteReader reader(std::span<const uint8_t>(bytes, CSpellAbility::kSize));
    return out.Read(reader);
}

int CSpellFileRef::GetHeaderEffectCount() const {
    const CResourceSpell* spell = Spell(true);
    return spell ? spell->GetHeaderEffectCount() : 0;
}

// Each use defines one accessor that parses the whole header, then evaluates the expression with
// the local h in scope, or returns the empty value if parsing fails.
#define SPELL_FIELD(type, name, expression, empty) \
    type CSpellFileRef::name() const {              \
        CSpellFileHeader h;                         \
        if (!Header(h)) return empty;               \
        return expression;                          \
    }

// The two text references answer -1 on failure, the same value a fresh header holds. The level
// keeps only its low 16 bits: 0x00010005 gives 5.
SPELL_FIELD(int, GetAbilityCount, h.m_nAbilityCount, 0)
SPELL_FIELD(uint16_t, GetSpellType, h.m_nSpellType, 0)
SPELL_FIELD(uint16_t, GetCastingGraphics, h.m_nCastingGraphics, 0)
SPELL_FIELD(CResourceName, GetCompletionSound, h.m_completionSound, CResourceName())
SPELL_FIELD(int32_t, GetDescriptionStrref, h.m_nDescription, -1)
SPELL_FIELD(int32_t, GetNameStrref, h.m_nName, -1)
SPELL_FIELD(uint32_t, GetFlags, h.m_dwFlags, 0)
SPELL_FIELD(uint16_t, GetSpellLevel, uint16_t(h.m_nLevel), 0)
SPELL_FIELD(uint32_t, GetExclusionFlags, h.m_dwExclusion, 0)
SPELL_FIELD(uint8_t, GetSchool, h.m_nSchool, 0)
#undef SPELL_FIELD

bool CSpellFileRef::GetIconResRef(CResourceName& out) const {
    CSpellFileHeader h;
    if (!Header(h)) return false;
    out = h.m_icon;
    return true;
}

// Builds the effect from its block, then stamps it with data from the spell header. The index i
// counts within ability a, from 0 to its effect count less one.
CActiveEffect* CSpellFileRef::CreateAbilityEffect(int a, int i, const CGameEntity* caster) const {
    const CResourceSpell* spell = Spell(true);
    CSpellFileHeader h;
    if (!spell || !Header(h) || i < 0 || i >= spell->GetAbilityEffectCount(a)) return nullptr;
    const uint8_t* bytes = spell->GetAbilityEffect(a, i);
    if (!bytes) return nullptr;
    CActiveEffect* effect =
        CActiveEffect::Create(CEffectBlock::FromBytes(bytes), CActiveEffect::kNoPoint, -1, CActiveEffect::kNoPoint, -1);
    if (!effect) return nullptr;
    CEffectBody& b = effect->m_body;
    // Header values replace whatever the effect block supplied for these fields.
    b.m_nSchool = h.m_nSchool;
    b.m_nSecondaryType = h.m_nSecondaryType;
    b.m_nSourceType = 1;
    b.m_sourceResource = GetName();
    b.m_nSourceFlags = int32_t(h.m_dwFlags);
    if (caster) {
        if (caster->GetObjectType() == CGameEntity::kTypeCreature) {
            const auto* creature = static_cast<const CGameSprite*>(caster);
            // Compares against the school stamped above, so it must follow that assignment. A save
            // bonus of 3 becomes 1.
            if (CRuleBook::GetKitSchool(creature->GetKit()) == b.m_nSchool) b.m_nSaveBonus -= 2;
            b.m_nCasterLevel = int16_t(creature->GetCasterLevel(*this));
        } else {
            // Casters that are not creatures count as level 1; with no caster at all, the level
            // from Create is left alone.
            b.m_nCasterLevel = 1;
        }
    }
    return effect;
}

// Unlike ability effects, these receive no school, source, flags or caster level from the spell;
// the effect is returned just as Create made it.
CActiveEffect* CSpellFileRef::CreateHeaderEffect(int index) const {
    const CResourceSpell* spell = Spell(true);
    if (!spell || index < 0 || index >= spell->GetHeaderEffectCount()) return nullptr;
    const uint8_t* bytes = spell->GetHeaderEffect(index);
    if (!bytes) return nullptr;
    return CActiveEffect::Create(CEffectBlock::FromBytes(bytes), CActiveEffect::kNoPoint, -1,
                                 CActiveEffect::kNoPoint, -1);
}
