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
#include "projectiles/special/missile_charged_missiles.h"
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

// The numbers built in the program, by family: each family's rows under its line (the spell
// visuals' families are the files of projectiles/special/, docs/architecture.md), in any order. A
// number of the hard-coded range without a row has no class of its own yet and goes on to the
// lists, as a failed construction does.
constexpr auto kHardCoded = std::to_array<SHardCodedMissile>({
    // missile_instant.h, missile_strength.h: 1, 204, 223, 226, 228, 263, 287-289
    {1, [](CGameEntity*, uint16_t) -> CMissile* { return new CMissileInstant(); }},
    {204, [](CGameEntity*, uint16_t) -> CMissile* { return new CMissileTaunt(); }},
    {223, [](CGameEntity*, uint16_t value) -> CMissile* { return new CMissileStrengthBoost(value); }},
    {226, MakeSpellLevelCarrier},
    {228, [](CGameEntity*, uint16_t value) -> CMissile* { return new CMissileStrengthRaise(value); }},
    {263, [](CGameEntity*, uint16_t) -> CMissile* { return new CMissileRolledStrike(); }},
    {287, [](CGameEntity*, uint16_t value) -> CMissile* { return new CMissileStrengthDrain(value); }},
    {288, [](CGameEntity*, uint16_t) -> CMissile* { return new CMissileRolledTouch(); }},
    {289, [](CGameEntity*, uint16_t) -> CMissile* { return new CMissileCreatureTouch(); }},
    // missile_area.h, built from a name: 247, 256, 257
    {247, MakeEnemyBurst},
    {256, MakeTravelBurst},
    {257, MakeTravelBurst},
    // special/missile_in_place_visuals.h: 45, 66, 67, 119-148, 195-203, 242, 255
    // special/missile_cone_sprays.h: 22, 25, 26, 79, 97, 243
    {79, [](CGameEntity*, uint16_t) -> CMissile* { return new CMissileBam(CResourceName("SPFIREBL")); }},
    // special/missile_curving.h: 39, 68-78, 205, 224, 225
    // special/missile_beams.h: 191
    // special/missile_comet.h: 189
    // special/missile_bounce_bolt.h: 81-91
    // special/missile_orb_and_raising.h: 24, 268, 279
    // special/missile_cinematic_strikes.h: 241, 253, 260, 261
    // special/missile_area_images.h: 235-237, 240, 259, 264, 269, 278
    // special/missile_dim_door.h: 110
    // special/missile_abyss.h: 234
    // special/missile_cinematic_spells.h: 244, 301
    // special/missile_gate.h: 254
    // special/missile_blade_ring_and_chain.h: 232, 246
    // special/missile_storm_cloud.h: 230
    // special/missile_fire_ring.h: 270
    // special/missile_bolt_storm.h: 250
    // special/missile_bombardments.h: 233, 239, 280
    // special/missile_spell_scenes.h: 231, 248, 251, 252, 265
    // special/missile_meteor_storm_and_rune.h: 249, 300
    // special/missile_charged_missiles.h: 221, 227, 281
    {221, [](CGameEntity*, uint16_t) -> CMissile* { return new CMissileIceKnife(CResourceName("S025PROJ")); }},
    {227, [](CGameEntity*, uint16_t) -> CMissile* { return new CMissileVisualShot(CResourceName("S045FMSL")); }},
    {281, [](CGameEntity*, uint16_t) -> CMissile* { return new CMissileVisualShot(CResourceName("FRBLGREN")); }},
    // special/missile_fire_ice_ball.h: 245
    // special/missile_conjured_weapon.h: 238
    // special/missile_orbit_sphere_and_globe.h: 229, 266
    // special/missile_swarms_and_area_hold.h: 216-219, 222
});

constexpr bool NumbersUnique() {
    for (size_t a = 0; a < kHardCoded.size(); ++a)
        for (size_t b = a + 1; b < kHardCoded.size(); ++b)
            if (kHardCoded[a].m_nNumber == kHardCoded[b].m_nNumber) return false;
    return true;
}
static_assert(NumbersUnique(), "a hard-coded projectile number has two rows");

constexpr uint16_t kVisualFireball = 79;
constexpr uint16_t kLastHardCoded = 301;

CMissile* MakeHardCoded(uint16_t n, CGameEntity* source, uint16_t value) {
    if (n < 1 || n > kLastHardCoded) return nullptr;
    const auto* row = std::find_if(kHardCoded.begin(), kHardCoded.end(),
                                   [n](const SHardCodedMissile& r) { return r.m_nNumber == n; });
    return row != kHardCoded.end() ? row->m_make(source, value) : nullptr;
}

// A BAM resource's class is chosen by the first of its extended flags 0x80 (BAM column,
// special/missile_in_place_visuals.h), 0x400 (curving volley, special/missile_curving.h), 0x4000
// (beam, special/missile_beams.h) and 0x20 (curving missile, special/missile_curving.h); none of
// those classes exists yet, so each flies as the BAM projectile of the record meanwhile.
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
