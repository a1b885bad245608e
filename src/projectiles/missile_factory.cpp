// The one way projectiles are made from their numbers.
#include <algorithm>
#include <array>

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "game/vel_game.h"
#include "messages/display/message_display.h"
#include "messages/message_router.h"
#include "projectiles/missile.h"
#include "projectiles/missile_area.h"
#include "projectiles/missile_bam.h"
#include "projectiles/missile_instant.h"
#include "projectiles/missile_launch.h"
#include "projectiles/missile_strength.h"
#include "projectiles/projectile_file.h"
#include "projectiles/special/missile_ice_knife.h"
#include "projectiles/special/missile_visual_shot.h"
#include "rules/rule_book.h"
#include "rules/spell_file.h"
#include "script/id_table.h"

namespace {

constexpr uint16_t kOpcodeSpellLevelCap = 383;
constexpr uint32_t kExtShowString = 0x100000;
constexpr uint32_t kStringTextColour = 0xBED7D7;
constexpr uint8_t kTravelSide = 30;

using MakeMissile = CMissile* (*)(CGameEntity* source, uint16_t value);

// Number 226: the instant projectile carrying one effect that names the source's current spell.
CMissile* MakeSpellLevelCarrier(CGameEntity* source, uint16_t value) {
    auto* missile = new CMissileInstant();
    CEffectBlock record;
    InitEffectRecord(record, kOpcodeSpellLevelCap);
    record.m_nParam1 = int32_t(value) + 2;
    record.m_nProbability1 = 100;
    const int32_t sourceId = source != nullptr ? source->m_id : -1;
    CActiveEffect* effect = CActiveEffect::Create(record, CActiveEffect::kNoPoint, sourceId, CActiveEffect::kNoPoint, -1);
    if (effect != nullptr) {
        if (CGameSprite* creature = CreatureOf(source); creature != nullptr && creature->m_pCastingSpell)
            effect->m_body.m_sourceResource = creature->m_pCastingSpell->GetName();
        missile->AddEffect(effect);
    }
    return missile;
}

// Numbers 256 and 257: the travel burst over everybody within 600, the party's side when the source
// stands on it.
CMissile* MakeTravelBurst(CGameEntity* source, uint16_t) {
    auto* missile = new CMissileArea(CResourceName("TRAVEL"));
    missile->m_nExplosionRadius = 600;
    if (source != nullptr && source->GetObjectSpecifier().m_EA <= kTravelSide) missile->m_includeSpec.m_EA = kTravelSide;
    return missile;
}

// Number 247: an unseen burst over the source's enemies within 400, carrying three effects that
// name the spell they come from.
CMissile* MakeEnemyBurst(CGameEntity* source, uint16_t) {
    auto* missile = new CMissileArea(CResourceName());
    missile->m_bDrawImage = 0;
    missile->m_nExplosionRadius = 400;
    if (source != nullptr) missile->m_includeSpec = source->GetObjectSpecifier().GetEnemySpecifier();
    const int32_t sourceId = source != nullptr ? source->m_id : -1;
    for (int i = 0; i < 3; ++i) {
        CEffectBlock record;
        InitEffectRecord(record, 0);
        CActiveEffect* effect =
            CActiveEffect::Create(record, CActiveEffect::kNoPoint, sourceId, CActiveEffect::kNoPoint, -1);
        if (effect == nullptr) continue;
        effect->m_body.m_sourceResource = CResourceName("SPWI701");
        missile->AddEffect(effect);
    }
    return missile;
}

struct SHardCodedMissile {
    uint16_t m_nNumber;
    MakeMissile m_make;
};

// The numbers built in the program, ascending. A number of the hard-coded range without a row here
// has no class of its own yet and goes on to the lists, as a failed construction does.
constexpr auto kHardCoded = std::to_array<SHardCodedMissile>({
    {1, [](CGameEntity*, uint16_t) -> CMissile* { return new CMissileInstant(); }},
    {79, [](CGameEntity*, uint16_t) -> CMissile* { return new CMissileBam(CResourceName("SPFIREBL")); }},
    {204, [](CGameEntity*, uint16_t) -> CMissile* { return new CMissileTaunt(); }},
    {221, [](CGameEntity*, uint16_t) -> CMissile* { return new CMissileIceKnife(CResourceName("S025PROJ")); }},
    {223, [](CGameEntity*, uint16_t value) -> CMissile* { return new CMissileStrengthBoost(value); }},
    {226, MakeSpellLevelCarrier},
    {227, [](CGameEntity*, uint16_t) -> CMissile* { return new CMissileVisualShot(CResourceName("S045FMSL")); }},
    {228, [](CGameEntity*, uint16_t value) -> CMissile* { return new CMissileStrengthRaise(value); }},
    {247, MakeEnemyBurst},
    {256, MakeTravelBurst},
    {257, MakeTravelBurst},
    {263, [](CGameEntity*, uint16_t) -> CMissile* { return new CMissileRolledStrike(); }},
    {281, [](CGameEntity*, uint16_t) -> CMissile* { return new CMissileVisualShot(CResourceName("FRBLGREN")); }},
    {287, [](CGameEntity*, uint16_t value) -> CMissile* { return new CMissileStrengthDrain(value); }},
    {288, [](CGameEntity*, uint16_t) -> CMissile* { return new CMissileRolledTouch(); }},
    {289, [](CGameEntity*, uint16_t) -> CMissile* { return new CMissileCreatureTouch(); }},
});
static_assert(std::is_sorted(kHardCoded.begin(), kHardCoded.end(),
                             [](const SHardCodedMissile& a, const SHardCodedMissile& b) {
                                 return a.m_nNumber < b.m_nNumber;
                             }));

constexpr uint16_t kVisualFireball = 79;
constexpr uint16_t kLastHardCoded = 301;

CMissile* MakeHardCoded(uint16_t n, CGameEntity* source, uint16_t value) {
    if (n < 1 || n > kLastHardCoded) return nullptr;
    const auto* row = std::lower_bound(kHardCoded.begin(), kHardCoded.end(), n,
                                       [](const SHardCodedMissile& r, uint16_t number) { return r.m_nNumber < number; });
    return row != kHardCoded.end() && row->m_nNumber == n ? row->m_make(source, value) : nullptr;
}

// A BAM resource's class is chosen by the first of its extended flags 0x80 (BAM column), 0x400
// (curving volley), 0x4000 (beam) and 0x20 (curving missile); none of those classes exists yet, so
// each flies as the BAM projectile of the record meanwhile.
CMissile* MakeBamFromRecord(const CProjectileFile& record) { return new CMissileBam(record); }

// The class a projectile resource's type word chooses; null for an unknown type.
CMissile* MakeFromRecord(const CProjectileFile& record, CGameEntity* source, const CResourceName& name) {
    switch (record.m_nType) {
    case CProjectileFile::kTypePlain: return new CMissile(record);
    case CProjectileFile::kTypeBam: return MakeBamFromRecord(record);
    case CProjectileFile::kTypeArea: return new CMissileArea(record, source, name);
    default: return nullptr;
    }
}

// The string a resource shows over the creature that makes it.
void ShowCreationString(const CProjectileFile& record, CGameEntity* source) {
    if ((record.m_nExtFlags & kExtShowString) == 0) return;
    const CGameSprite* creature = CreatureOf(source);
    if (creature == nullptr) return;
    SendToRouter(new CMessageDisplayStringRef(creature->GetNameStrRef(), record.m_nStringRef,
                                              creature->GetNameColour(), kStringTextColour, -1, creature->m_id,
                                              creature->m_id));
}

}  // namespace

CMissile* CMissile::Create(uint16_t id, CGameEntity* source, uint16_t value) {
    const uint16_t n = id == 14 ? 4 : id;
    CMissile* missile = MakeHardCoded(n, source, value);
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (missile == nullptr && game != nullptr) {
        const CRuleBook& rules = game->GetRuleBook();
        if (const CIdTableEntry* visual = rules.m_idsVEFProj.FindById(int32_t(n) - 1)) {
            missile = MakeHardCoded(kVisualFireball, source, value);
            missile->m_sVisual = visual->m_name;
        } else if (const CIdTableEntry* entry = rules.m_idsProjectl.FindById(int32_t(n) - 1)) {
            CProjectileFile record;
            const CResourceName name(static_cast<const char*>(entry->m_name));
            if (ReadProjectileResource(name, record)) {
                ShowCreationString(record, source);
                missile = MakeFromRecord(record, source, name);
            }
        }
    }
    if (missile == nullptr) missile = new CMissileInstant();
    missile->m_nProjectileId = uint16_t(n - 1);
    return missile;
}
