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
#include "projectiles/special/missile_beams.h"
#include "projectiles/special/missile_bounce_bolt.h"
#include "projectiles/special/missile_charged_missiles.h"
#include "projectiles/special/missile_comet.h"
#include "projectiles/special/missile_dim_door.h"
#include "projectiles/special/missile_in_place_visuals.h"
#include "rules/rule_book.h"
#include "rules/spell_file.h"
#include "script/id_table.h"

namespace {

constexpr uint16_t kOpcodeSpellLevelCap = 383;
constexpr uint32_t kExtShowString = 0x100000;
constexpr uint32_t kStringTextColour = 0xBED7D7;
// Serves both as the highest m_EA that counts as the party's side and as the value the burst then
// includes.
constexpr uint8_t kTravelSide = 30;

using MakeMissile = CMissile* (*)(CGameEntity* source, uint16_t value);

// Number 226: the instant projectile carrying one effect that names the source's current spell.
CMissile* MakeSpellLevelCarrier(CGameEntity* source, uint16_t value) {
    // The projectile is returned even when the effect cannot be created; it then carries nothing.
    auto* missile = new CMissileInstant();
    CEffectBlock record;
    InitEffectRecord(record, kOpcodeSpellLevelCap);
    // A value of 5 is stored as 7.
    record.m_nParam1 = int32_t(value) + 2;
    record.m_nProbability1 = 100;
    const int32_t sourceId = source != nullptr ? source->m_id : -1;
    CActiveEffect* effect = CActiveEffect::Create(record, CActiveEffect::kNoPoint, sourceId, CActiveEffect::kNoPoint, -1);
    if (effect != nullptr) {
        // A source that is no creature, or that is casting nothing, leaves the effect's source
        // resource as Create set it.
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
    // A source with an m_EA of 2 narrows the burst to 30; one above 30, or no source, leaves the
    // include specifier as the constructor made it.
    if (source != nullptr && source->GetObjectSpecifier().m_EA <= kTravelSide) missile->m_includeSpec.m_EA = kTravelSide;
    return missile;
}

// Number 247: an unseen burst over the source's enemies within 400, carrying three effects that
// name the spell they come from.
CMissile* MakeEnemyBurst(CGameEntity* source, uint16_t) {
    auto* missile = new CMissileArea(CResourceName());
    missile->m_bDrawImage = 0;
    missile->m_nExplosionRadius = 400;
    // Without a source the include specifier keeps its constructed value, so the burst is then not
    // narrowed to enemies here.
    if (source != nullptr) missile->m_includeSpec = source->GetObjectSpecifier().GetEnemySpecifier();
    const int32_t sourceId = source != nullptr ? source->m_id : -1;
    // Each pass builds its own record and effect. An effect that cannot be created is skipped, so
    // the burst may carry fewer than three.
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

// ---- the visuals shown in place ----

// An element burst or area flash over the target: blend 8, parameter 0, no sounds (the visuals
// shown in place keep only the sounds their rows give them).
template <const char* kVisual, const char* kPalette = nullptr>
CMissile* MakeTargetVisual(CGameEntity*, uint16_t) {
    // A row that names no palette passes an empty resource name. Number 131, for example, is
    // MakeTargetVisual<kAir, kAir4> and shows SHAir with SHAir4 as its palette.
    return new CMissileTargetVisual(CResourceName(kVisual), CResourceName(),
                                    kPalette != nullptr ? CResourceName(kPalette) : CResourceName(), 8, 0);
}

// These names are arrays and not literals in the rows because a string literal cannot be a
// template argument, while a constexpr array at namespace scope can.
constexpr char kAir[] = "SHAir", kEarth[] = "SHEarth", kWater[] = "SHWater", kArea[] = "SHAREA";
// Numbers 122 to 142 run through air, earth and water in threes, and the palette digit is (number
// - 122) / 3 + 1. For 131 that is 9 / 3 + 1 = 4, with a remainder of 0 for air.
constexpr char kAir1[] = "SHAir1", kAir2[] = "SHAir2", kAir3[] = "SHAir3", kAir4[] = "SHAir4", kAir5[] = "SHAir5",
               kAir6[] = "SHAir6", kAir7[] = "SHAir7";
constexpr char kEarth1[] = "SHEarth1", kEarth2[] = "SHEarth2", kEarth3[] = "SHEarth3", kEarth4[] = "SHEarth4",
               kEarth5[] = "SHEarth5", kEarth6[] = "SHEarth6", kEarth7[] = "SHEarth7";
constexpr char kWater1[] = "SHWater1", kWater2[] = "SHWater2", kWater3[] = "SHWater3", kWater4[] = "SHWater4",
               kWater5[] = "SHWater5", kWater6[] = "SHWater6", kWater7[] = "SHWater7";
// These digits do not follow the order of the numbers: 199 to 202 take 3 to 6, 203 takes 2, and
// 196 and 198 take no palette.
constexpr char kArea1[] = "SHAREA1", kArea2[] = "SHAREA2", kArea3[] = "SHAREA3", kArea4[] = "SHAREA4",
               kArea5[] = "SHAREA5", kArea6[] = "SHAREA6";

// A flame or holy column: the visual, its tint (0 none), its sound, brightened or not, its ticks.
CMissile* MakeFlameStrike(const char* visual, bool brighten, int16_t ticks, const char* sound = nullptr,
                          uint32_t tint = 0) {
    // Number 195 passes HLYMITE, brightened, 30 ticks, a sound and the tint 0x0000FF, while 66
    // gives the first three alone and keeps the image's untouched tint and the column's
    // constructed sound.
    auto* column = new CMissileFlameStrike(CResourceName(visual), CResourceName(), CMissileFlameStrike::kNoColour,
                                           brighten ? 1 : 0, ticks);
    // Because 0 means no tint, a black tint cannot be asked for through this helper.
    if (tint != 0) column->m_image.SetTintColor(tint);
    if (sound != nullptr) column->m_travelSound = CResourceName(sound);
    return column;
}

// The rows differ in the gradient given to colour range 0: 67 for number 143, 65 for 144 and 69
// for 145.
CMissile* MakeBoom(int gradient) {
    auto* boom = new CMissileSpBoom();
    boom->SetColorRange(0, gradient);
    return boom;
}

// ---- the beams, the comet, the bolts and the door ----

CMissile* MakeRay(CGameEntity*, uint16_t) {
    // The sound and the caster's height are set after construction, so they replace whatever the
    // constructor chose.
    auto* ray = new CMissileRay(CResourceName("spscoric"));
    ray->m_travelSound = CResourceName("TRA_08");
    ray->m_bFromCasterHeight = 1;
    return ray;
}

CMissile* MakeComet(CGameEntity*, uint16_t) {
    auto* comet = new CMissileComet(CResourceName("ACOWG1"));
    comet->m_nDirectionCount = 1;
    // One resource serves both the flight and the arrival; changing either alone means splitting
    // this assignment.
    comet->m_travelSound = comet->m_arrivalSound = CResourceName("AMB_E42A");
    // The doubling starts from the speed the constructor set, so a change there carries over here
    // twofold. The cast is needed because the product is an int.
    comet->m_nSpeed = int16_t(comet->m_nSpeed * 2);
    comet->m_bFromCasterHeight = 1;
    comet->m_bSlanted = 0;
    comet->m_nSlantStep = 10;
    return comet;
}

// Numbers 81 to 91: one to eleven bolts leaping between the caster's foes.
template <int16_t kCount>
CMissile* MakeBounceBolt(CGameEntity* source, uint16_t) {
    // The count comes from the template argument, so each of the eleven rows gets its own function
    // with the plain MakeMissile signature and needs no captured value.
    constexpr uint16_t kBoltNumber = 22;
    constexpr uint16_t kPause = 90;
    // This specifier goes to the constructor whoever the source is; the one that depends on the
    // source's side is set further down.
    CObjectSpecifier notGood;
    notGood.m_EA = CObjectSpecifier::kEANotGood;
    auto* bolts = new CMissileBounceBolt(kBoltNumber, CResourceName("SPMAGMIS"), kCount, kPause, 1, notGood);
    // The spot's size and intensity matter to the BAM drawing only while this flag is on, since
    // RenderWith reads them on its light spot path alone.
    bolts->m_bLightSpot = 1;
    bolts->m_nSpotWidth = 10;
    bolts->m_nSpotHeight = 7;
    bolts->m_nSpotIntensity = 128;
    // With the glow off, the light spot by itself still makes ComputeDrawLayout take the area's
    // light colour as the tint.
    bolts->m_bGlowTint = 0;
    bolts->m_bFollowGround = 0;
    bolts->m_nDirectionCount = 1;
    bolts->m_bHasShadow = 0;
    bolts->m_travelSound = CResourceName();
    bolts->m_bNeedSight = 1;
    // Without a source SetTargetSpecifier is not called, and the bolts keep the targets their
    // constructor gave them.
    if (source != nullptr) {
        CObjectSpecifier foes;
        // The comparison is strict: a source above kEANotEvil gets kEANotEvil as its foes, while
        // one exactly at kEANotEvil or below gets kEAEvilCutoff.
        foes.m_EA = source->GetObjectSpecifier().m_EA > CObjectSpecifier::kEANotEvil ? CObjectSpecifier::kEANotEvil
                                                                                   : CObjectSpecifier::kEAEvilCutoff;
        bolts->SetTargetSpecifier(foes);
    }
    return bolts;
}

CMissile* MakeDimDoor(CGameEntity*, uint16_t) {
    auto* door = new CMissileDimDoor(CTextString("SPDimDr"), CResourceName(), CResourceName(), 0, 0);
    door->m_travelSound = CResourceName("EFF_M09");
    // Clearing the arrival sound leaves the door with its travel sound, whatever the constructor
    // put here.
    door->m_arrivalSound = CResourceName();
    return door;
}

// One row of the table. The maker must be a plain function or a lambda without captures, as
// nothing else converts to the function pointer.
struct SHardCodedMissile {
    uint16_t m_nNumber;
    // A lambda that returns a new object directly needs its CMissile* return type written out,
    // since the deduced derived pointer would give a signature that does not convert. Lambdas that
    // call a helper already returning CMissile* can leave it out.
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
    {45, [](CGameEntity*, uint16_t) -> CMissile* {
         // The blend and parameter equal those of MakeTargetVisual, but the class is another one,
         // so the template cannot build this row.
         return new CMissileTargetVisualSound(CResourceName("Spsmkjet"), CResourceName(), CResourceName(), 8, 0);
     }},
    {66, [](CGameEntity*, uint16_t) { return MakeFlameStrike("HLYMITE", true, 30); }},
    {147, [](CGameEntity*, uint16_t) { return MakeFlameStrike("HLYMITE", true, 30); }},
    {67, [](CGameEntity*, uint16_t) { return MakeFlameStrike("FlmStrk", false, 30); }},
    {146, [](CGameEntity*, uint16_t) { return MakeFlameStrike("FlmStrk", false, 30); }},
    {195, [](CGameEntity*, uint16_t) { return MakeFlameStrike("HLYMITE", true, 30, "EFF_M10", 0x0000FF); }},
    {242, [](CGameEntity*, uint16_t) { return MakeFlameStrike("SPHOLYMT", true, 30, "EFF_P78"); }},
    {255, [](CGameEntity*, uint16_t) { return MakeFlameStrike("SPgenHLa", true, 29); }},
    {119, MakeTargetVisual<kAir>},
    {120, MakeTargetVisual<kEarth>},
    {121, MakeTargetVisual<kWater>},
    {122, MakeTargetVisual<kAir, kAir1>},
    {123, MakeTargetVisual<kEarth, kEarth1>},
    {124, MakeTargetVisual<kWater, kWater1>},
    {125, MakeTargetVisual<kAir, kAir2>},
    {126, MakeTargetVisual<kEarth, kEarth2>},
    {127, MakeTargetVisual<kWater, kWater2>},
    {128, MakeTargetVisual<kAir, kAir3>},
    {129, MakeTargetVisual<kEarth, kEarth3>},
    {130, MakeTargetVisual<kWater, kWater3>},
    {131, MakeTargetVisual<kAir, kAir4>},
    {132, MakeTargetVisual<kEarth, kEarth4>},
    {133, MakeTargetVisual<kWater, kWater4>},
    {134, MakeTargetVisual<kAir, kAir5>},
    {135, MakeTargetVisual<kEarth, kEarth5>},
    {136, MakeTargetVisual<kWater, kWater5>},
    {137, MakeTargetVisual<kAir, kAir6>},
    {138, MakeTargetVisual<kEarth, kEarth6>},
    {139, MakeTargetVisual<kWater, kWater6>},
    {140, MakeTargetVisual<kAir, kAir7>},
    {141, MakeTargetVisual<kEarth, kEarth7>},
    {142, MakeTargetVisual<kWater, kWater7>},
    {148, MakeTargetVisual<kAir, kAir7>},
    {143, [](CGameEntity*, uint16_t) { return MakeBoom(67); }},
    {144, [](CGameEntity*, uint16_t) { return MakeBoom(65); }},
    {145, [](CGameEntity*, uint16_t) { return MakeBoom(69); }},
    {196, MakeTargetVisual<kArea>},
    {197, MakeTargetVisual<kArea, kArea1>},
    {198, MakeTargetVisual<kArea>},
    {199, MakeTargetVisual<kArea, kArea3>},
    {200, MakeTargetVisual<kArea, kArea4>},
    {201, MakeTargetVisual<kArea, kArea5>},
    {202, MakeTargetVisual<kArea, kArea6>},
    {203, MakeTargetVisual<kArea, kArea2>},
    // special/missile_cone_sprays.h: 22, 25, 26, 79, 97, 243
    {79, [](CGameEntity*, uint16_t) -> CMissile* { return new CMissileBam(CResourceName("SPFIREBL")); }},
    // special/missile_curving.h: 39, 68-78, 205, 224, 225
    // special/missile_beams.h: 191
    {191, MakeRay},
    // special/missile_comet.h: 189
    {189, MakeComet},
    // special/missile_bounce_bolt.h: 81-91
    {81, MakeBounceBolt<1>},
    {82, MakeBounceBolt<2>},
    {83, MakeBounceBolt<3>},
    {84, MakeBounceBolt<4>},
    {85, MakeBounceBolt<5>},
    {86, MakeBounceBolt<6>},
    {87, MakeBounceBolt<7>},
    {88, MakeBounceBolt<8>},
    {89, MakeBounceBolt<9>},
    {90, MakeBounceBolt<10>},
    {91, MakeBounceBolt<11>},
    // special/missile_orb_and_raising.h: 24, 268, 279
    // special/missile_cinematic_strikes.h: 241, 253, 260, 261
    // special/missile_area_images.h: 235-237, 240, 259, 264, 269, 278
    // special/missile_dim_door.h: 110
    {110, MakeDimDoor},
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

// Compares each pair of rows once, during compilation. Without the check a repeated number would
// go unnoticed, because the search in MakeHardCoded stops at the first match and the later row
// would be dead.
constexpr bool NumbersUnique() {
    for (size_t a = 0; a < kHardCoded.size(); ++a)
        for (size_t b = a + 1; b < kHardCoded.size(); ++b)
            if (kHardCoded[a].m_nNumber == kHardCoded[b].m_nNumber) return false;
    return true;
}
static_assert(NumbersUnique(), "a hard-coded projectile number has two rows");

// Create builds this number as the carrier for a named visual and writes to the result without a
// null test, so row 79 must stay in the table.
constexpr uint16_t kVisualFireball = 79;
// A row numbered above this limit would not be found until the limit is raised, since
// MakeHardCoded refuses such numbers before searching.
constexpr uint16_t kLastHardCoded = 301;

// Null means that the table has nothing for this number, and Create then turns to the rule book's
// lists.
CMissile* MakeHardCoded(uint16_t n, CGameEntity* source, uint16_t value) {
    if (n < 1 || n > kLastHardCoded) return nullptr;
    // The search is linear because the rows stand by family and not in numeric order; a binary
    // search would need them sorted.
    const auto* row = std::find_if(kHardCoded.begin(), kHardCoded.end(),
                                   [n](const SHardCodedMissile& r) { return r.m_nNumber == n; });
    return row != kHardCoded.end() ? row->m_make(source, value) : nullptr;
}

// A BAM resource's class is chosen by the first of its extended flags 0x80 (BAM column,
// special/missile_in_place_visuals.h), 0x400 (curving volley, special/missile_curving.h), 0x4000
// (beam, special/missile_beams.h) and 0x20 (curving missile, special/missile_curving.h). The
// curving classes are not built yet: their records fly as the BAM projectile meanwhile.
CMissile* MakeBamFromRecord(const CProjectileFile& record) {
    constexpr uint32_t kExtColumn = 0x80, kExtVolley = 0x400, kExtBeam = 0x4000;
    const uint32_t ext = record.m_nExtFlags;
    // The order of these tests decides between flags set together: 0x4080 makes a column, not a
    // beam.
    if (ext & kExtColumn) return new CMissileBamColumn(record);
    if (ext & kExtVolley) return new CMissileBam(record);
    if (ext & kExtBeam) return new CMissileBeam(record);
    return new CMissileBam(record);
}

// The class a projectile resource's type word chooses; null for an unknown type.
CMissile* MakeFromRecord(const CProjectileFile& record, CGameEntity* source, const CResourceName& name) {
    // The area class also receives the source and the resource's name; the other classes are built
    // from the record alone.
    switch (record.m_nType) {
    case CProjectileFile::kTypePlain: return new CMissile(record);
    case CProjectileFile::kTypeBam: return MakeBamFromRecord(record);
    case CProjectileFile::kTypeArea: return new CMissileArea(record, source, name);
    default: return nullptr;
    }
}

// The string a resource shows over the creature that makes it.
void ShowCreationString(const CProjectileFile& record, CGameEntity* source) {
    // Nothing is shown unless the record has the flag and the source is a creature, whose name and
    // name colour go with the string.
    if ((record.m_nExtFlags & kExtShowString) == 0) return;
    const CGameSprite* creature = CreatureOf(source);
    if (creature == nullptr) return;
    SendToRouter(new CMessageDisplayStringRef(creature->GetNameStrRef(), record.m_nStringRef,
                                              creature->GetNameColour(), kStringTextColour, -1, creature->m_id,
                                              creature->m_id));
}

}  // namespace

// Tries the built-in table, then the VEFProj list, then the Projectl list, and settles on a plain
// instant projectile, so the result is not null whatever the number. The two lists need the
// running game; the table does not.
CMissile* CMissile::Create(uint16_t id, CGameEntity* source, uint16_t value) {
    // Number 14 is treated as 4 from here on, including in the stored id, which becomes 3.
    const uint16_t n = id == 14 ? 4 : id;
    CMissile* missile = MakeHardCoded(n, source, value);
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (missile == nullptr && game != nullptr) {
        const CRuleBook& rules = game->GetRuleBook();
        // The lists count from 0 and the numbers from 1, so number 150, which has no row, is
        // looked up as 149. A match here keeps the Projectl list from being consulted.
        if (const CIdTableEntry* visual = rules.m_idsVEFProj.FindById(int32_t(n) - 1)) {
            missile = MakeHardCoded(kVisualFireball, source, value);
            // The visual's name is the sole difference from an ordinary number 79.
            missile->m_sVisual = visual->m_name;
        } else if (const CIdTableEntry* entry = rules.m_idsProjectl.FindById(int32_t(n) - 1)) {
            CProjectileFile record;
            const CResourceName name(static_cast<const char*>(entry->m_name));
            // A resource that cannot be read leaves the projectile null, and the fallback below
            // takes over.
            if (ReadProjectileResource(name, record)) {
                // The string goes out before the class is chosen, so it appears even when the type
                // is unknown and an instant projectile results.
                ShowCreationString(record, source);
                missile = MakeFromRecord(record, source, name);
            }
        }
    }
    if (missile == nullptr) missile = new CMissileInstant();
    // The id is stored counting from 0, whichever way the projectile was made. Number 0 wraps
    // round to 65535.
    missile->m_nProjectileId = uint16_t(n - 1);
    return missile;
}
