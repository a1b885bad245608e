// The status triggers: the terms of a script condition that ask the object's present state
// rather than match an event.
#include <algorithm>
#include <cctype>
#include <string>

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "game/object_id_table.h"
#include "resources/names/variable_hash.h"
#include "rules/rule_book.h"
#include "rules/creature_stats.h"
#include "script/compiled_script.h"
#include "script/object_specifier.h"
#include "world/area/game_area.h"
#include "world/objects/scripted/game_scripted_object.h"
#include "world/scripting/status_trigger_terms.h"
#include "world/scripting/status_triggers.h"

namespace {

using namespace status_triggers;

// Both bounds are inclusive. A new id outside them needs its bound moved as well as a case in the
// switch, because EvaluateStatusTrigger tests the range before it looks at any row.
constexpr int16_t kFirstStatusTriggerId = 0x400A;
constexpr int16_t kLastStatusTriggerId = 0x4110;
// ---- distances, ranges ----

bool WithinCellsOfObject(const CStatusTriggerTerms& terms, const CGameEntity& other, int32_t cells) {
    return WithinCells(other.m_pos, terms.Object().m_pos, cells);
}

// The object must share the runner's area, but no line of sight is asked. The area is tested for
// null first, otherwise two objects outside every area would compare equal and count as being
// together. The radius is P1 + 1: with P1 = 5 a squared cell distance of 36 still passes and 37
// fails.
bool NearObjectInArea(const CStatusTriggerTerms& terms) {
    CGameEntity* o = terms.MatchedObject();
    return o != nullptr && terms.Area() != nullptr && o->m_pArea == terms.Area() &&
           WithinCellsOfObject(terms, *o, WrappingIncrement(terms.Trigger().m_parameter1));
}

// Unlike NearObjectInArea, this compares no area pointers. Instead the line of sight is tested in
// the runner's own area, with the runner's terrain table and visual range. The distance comes
// first, so the sight test runs only for objects already close enough.
bool NearObjectInSight(const CStatusTriggerTerms& terms) {
    CGameScriptedObject& self = terms.Object();
    CGameEntity* o = terms.MatchedObject();
    if (o == nullptr || terms.Area() == nullptr) return false;
    return WithinCellsOfObject(terms, *o, WrappingIncrement(terms.Trigger().m_parameter1)) &&
           terms.Area()->HasLineOfSight(o->m_pos, self.m_pos, self.GetSightTerrainTable(),
                                        self.GetDefaultVisualRange());
}

// Area and game script runners have no place of their own: an open pattern is searched around
// the point itself.
bool NearPoint(const CStatusTriggerTerms& terms) {
    CGameScriptedObject& self = terms.Object();
    const CScriptTrigger& t = terms.Trigger();
    const CPosition point{t.m_parameter1, t.m_parameter2};
    const uint8_t type = self.GetObjectType();
    const CObjectSpecifier resolved = terms.Resolved();
    CGameEntity* o = nullptr;
    // Only an open pattern takes this branch. A specifier resolved to one instance id goes through
    // MatchedObject even for a script runner, since the place to search from doesn't matter when
    // the object is already named.
    if ((type == ObjectKind::kAreaScriptRunner || type == ObjectKind::kGameScriptRunner) &&
        resolved.m_instanceID == -1) {
        if (terms.Area() == nullptr) return false;
        const int32_t id = terms.Area()->GetNearestObjects(point, resolved, self.GetDefaultVisualRange(),
                                                           self.GetSightTerrainTable(), true, self.GetSearchFlag(), 0);
        // The search hands back an id, not a pointer, and -1 means nothing matched. The id must
        // also still be found in the object table, which fills in o.
        if (id == -1 || GetObjectIdTable().Lookup(id, o) != CObjectIdTable::kFound) return false;
    } else {
        o = terms.MatchedObject();
    }
    // Both coordinates must be above 0, so a point on the zero edge never matches. The radius is
    // P3 + 1: P3 = 0 accepts the point's own cell and its four side neighbours (squared distance
    // 1), but not the diagonal ones (2).
    return o != nullptr && point.x > 0 && point.y > 0 && WithinCells(o->m_pos, point, WrappingIncrement(t.m_parameter3));
}

// The point is a variable holding x in its high and y in its low 16 bits.
bool NearVariablePoint(const CStatusTriggerTerms& terms) {
    const CScriptTrigger& t = terms.Trigger();
    // T1 is one packed key, upper-cased and then cut after six characters: "LOCALSdoor" gives
    // scope "LOCALS" and name "DOOR". Both views point into this string, so it must outlive the
    // GetVariable call.
    std::string key(static_cast<const char*>(t.m_text1));
    for (char& ch : key) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    const std::string_view scope = std::string_view(key).substr(0, 6);
    // The length test matters because substr throws when it starts past the end. A key of six
    // characters or fewer is all scope and has an empty name.
    const std::string_view name = key.size() > 6 ? std::string_view(key).substr(6) : std::string_view();
    CGameEntity* o = terms.MatchedObject();
    if (o == nullptr) return false;
    const CVariableRecord* variable = terms.Object().GetVariable(scope, name);
    // Without the variable a creature's remembered point stands in.
    CPosition point;
    // Only a variable that doesn't exist leads to the remembered point. One that exists with the
    // value 0 gives the point (0, 0), which the last line turns down.
    if (variable != nullptr) {
        // The value is shifted unsigned, so a set top bit gives a large x and not a negative one.
        // 0x00640032 unpacks to x = 100 and y = 50.
        const uint32_t value = uint32_t(variable->m_nValue);
        point = CPosition{int32_t(value >> 16), int32_t(value & 0xFFFF)};
    } else {
        const CGameSprite* creature = CGameScriptedObject::AsCreature(o);
        if (creature == nullptr) return false;
        point = creature->m_rememberedPoint;
    }
    // Here P1 is the radius as it stands, without the extra cell the other distance rows add: P1 =
    // 0 asks for the very same cell.
    return point.x > 0 && point.y > 0 && WithinCells(o->m_pos, point, t.m_parameter1);
}

// ---- creature values ----

// Signed 16-bit stored hit points.
int32_t HitPointsOf(const CGameSprite& c) { return c.GetStoredHitPoints(); }

// A maximum of 0 or less divides by 1 rather than faulting.
int32_t HitPointPercentageOf(const CGameSprite& c) {
    // Stat 1 serves as the maximum. The division drops the fraction: 7 of 30 points gives 700 / 30
    // = 23, and a negative count gives a negative percentage.
    const int32_t maximum = c.GetActiveStats().GetStat(1);
    return HitPointsOf(c) * 100 / (maximum > 0 ? maximum : 1);
}

// Without a creature all three comparisons answer false. "Not greater" therefore doesn't imply
// "equal or less", and a script can't take a false row as proof of the opposite one.
bool CompareHitPoints(const CStatusTriggerTerms& terms, ECompare how) {
    const CGameSprite* c = terms.TriggerCreature();
    return c != nullptr && Compare(HitPointsOf(*c), how, terms.Trigger().m_parameter1);
}

bool CompareHitPointPercentage(const CStatusTriggerTerms& terms, ECompare how) {
    const CGameSprite* c = terms.TriggerCreature();
    // The percentage is already a whole number here, so the equal row covers a span of hit points:
    // 100 and 101 of 200 both count as 50.
    return c != nullptr && Compare(HitPointPercentageOf(*c), how, terms.Trigger().m_parameter1);
}

// The experience that counts: a dual class sums what each component counts (the former class
// the experience of the level it stopped at); a protagonist also counts the two experience values
// kept beside the main one.
uint32_t ExperienceOf(const CGameSprite& c) {
    const CCreatureStats& stats = c.GetActiveStats();
    const int classId = c.m_objectSpecifier.m_class;
    int first = 0, second = 0;
    c.m_objectSpecifier.GetClassComponents(first, second);
    // Two different components mark a dual class. Each one is asked for its own share, and this
    // branch returns before the protagonist test, so a dual-classed protagonist doesn't get the
    // two extra values added.
    if (first != second)
        return stats.GetClassExperience(classId, first, first, first) +
               stats.GetClassExperience(classId, second, first, second);
    if (c.HasProtagonistFlags()) return stats.m_nExperience + stats.m_nClass4Experience + stats.m_nClass1Experience;
    return stats.m_nExperience;
}

// A cap of -1 is no cap: the minimum is taken unsigned.
uint32_t CappedExperienceOf(const CGameSprite& c) {
    const CRuleBook* rules = GetActiveRuleBook();
    // With no rule book the cap also becomes -1, which reads as 4294967295 unsigned and leaves the
    // experience as it is. With a cap of 1000, an experience of 1500 counts as 1000.
    const int32_t cap = rules != nullptr ? rules->GetExperienceCap(c.m_objectSpecifier) : -1;
    return std::min(uint32_t(cap), ExperienceOf(c));
}

bool CompareExperience(const CStatusTriggerTerms& terms, ECompare how) {
    const CGameSprite* c = terms.TriggerCreature();
    if (c == nullptr) return false;
    // Compare is not used because it takes signed numbers, and an experience above 2147483647
    // would turn negative there. P1 is read unsigned too, so -1 stands for the largest value.
    const uint32_t xp = CappedExperienceOf(*c), p1 = uint32_t(terms.Trigger().m_parameter1);
    switch (how) {
        case ECompare::kEqual: return xp == p1;
        case ECompare::kGreater: return xp > p1;
        case ECompare::kLess: return xp < p1;
    }
    return false;
}

// A party member answers with the party's reputation, any other creature with its own.
int32_t ReputationOf(const CGameSprite& c) {
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    // A portrait slot of -1 means the creature is not in the party. The stored value also answers
    // when there is no application object or no game yet.
    if (game != nullptr && game->GetPortraitSlotOfId(c.m_id) != -1) return game->GetScaledValue();
    return c.GetStoredReputation();
}

bool CompareReputation(const CStatusTriggerTerms& terms, ECompare how) {
    const CGameSprite* c = terms.TriggerCreature();
    return c != nullptr && Compare(ReputationOf(*c), how, terms.Trigger().m_parameter1);
}

// ---- stored statistics ----

bool CompareMorale(const CStatusTriggerTerms& terms, ECompare how) {
    // Only the low byte of P1 counts, for greater and less as well: P1 = 256 compares as 0, so the
    // greater row then holds for every morale but 0.
    const CGameSprite* c = terms.TriggerCreature();
    return c != nullptr && CompareByte(c->GetStoredMorale(), how, terms.Trigger().m_parameter1);
}

// P1 keeps all its 32 bits here, unlike in the morale rows, so a parameter of 0x10A is not taken
// as 10.
bool CompareStoredStatByte(const CStatusTriggerTerms& terms, ECompare how) {
    const CGameSprite* c = terms.TriggerCreature();
    return c != nullptr && Compare(c->GetStoredStatByte(), how, terms.Trigger().m_parameter1);
}

// O must itself be a creature: a nearer object of another kind makes the row false.
const CGameSprite* MatchedCreature(const CStatusTriggerTerms& terms) {
    return CGameScriptedObject::AsCreature(terms.MatchedObject());
}

bool FactionIs(const CStatusTriggerTerms& terms) {
    const CGameSprite* o = MatchedCreature(terms);
    return o != nullptr && CompareByte(o->GetStoredFaction(), ECompare::kEqual, terms.Trigger().m_parameter1);
}

bool TeamIs(const CStatusTriggerTerms& terms) {
    const CGameSprite* o = MatchedCreature(terms);
    return o != nullptr && CompareByte(o->GetStoredTeam(), ECompare::kEqual, terms.Trigger().m_parameter1);
}

// This row compares the full 32 bits, while the faction and team rows look only at the low byte of
// P1. A P1 of -1 matches a stored 0xFFFFFFFF.
bool StoredValue32Is(const CStatusTriggerTerms& terms) {
    const CGameSprite* o = MatchedCreature(terms);
    return o != nullptr && o->GetStoredValue32() == uint32_t(terms.Trigger().m_parameter1);
}

}  // namespace

// The point (100, 50) lies in cell (6, 4).
CPosition CellOf(const CPosition& point) { return CPosition{point.x / 16, point.y / 12}; }

// The differences are taken unsigned so that wrapping is well defined. The sign doesn't matter
// after squaring: 3 - 5 wraps to 0xFFFFFFFE, whose square in 32 bits is 4.
int32_t SquaredDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const uint32_t dx = uint32_t(x1) - uint32_t(x2);
    const uint32_t dy = uint32_t(y1) - uint32_t(y2);
    return int32_t(dx * dx + dy * dy);
}

// Both points are turned into cells before they are subtracted, so the result depends on cell
// borders and not on pixels: x = 0 and x = 15 are 0 apart, while 15 and 16 are 1 apart.
int32_t SquaredCellDistance(const CPosition& a, const CPosition& b) {
    const CPosition ca = CellOf(a), cb = CellOf(b);
    return SquaredDistance(ca.x, ca.y, cb.x, cb.y);
}

// The border itself counts as within. Squaring loses the sign of the radius, so -3 reaches as far
// as 3.
bool WithinCells(const CPosition& a, const CPosition& b, int32_t cells) {
    return SquaredCellDistance(a, b) <= WrappingSquare(cells);
}

// Rows that need few terms are answered by the helpers above, the others by their family's
// function. The result is a number because identity and party rows can answer masked bits, so
// callers should test it for nonzero and not compare it with 1. The terms object keeps its own
// copy of the trigger and resolves the specifier anew on each request, so nothing carries over
// from one evaluation to the next.
int32_t CGameScriptedObject::EvaluateStatusTrigger(const CScriptTrigger& trigger) {
    const CStatusTriggerTerms terms(*this, trigger);
    const int16_t id = trigger.m_triggerID;
    if (id < kFirstStatusTriggerId || id > kLastStatusTriggerId) return false;
    switch (id) {
        case kTriggerTrue: return true;
        case 0x4010: return CompareHitPoints(terms, ECompare::kEqual);
        case 0x4011: return CompareHitPoints(terms, ECompare::kGreater);
        case 0x4012: return CompareHitPoints(terms, ECompare::kLess);
        case 0x402C: return CompareHitPointPercentage(terms, ECompare::kEqual);
        // The percentage rows run equal, less, greater, while the hit point, morale, experience
        // and reputation rows run equal, greater, less. Keep this in mind when copying a triple.
        case 0x402D: return CompareHitPointPercentage(terms, ECompare::kLess);
        case 0x402E: return CompareHitPointPercentage(terms, ECompare::kGreater);
        case 0x4014: return CompareMorale(terms, ECompare::kEqual);
        case 0x4015: return CompareMorale(terms, ECompare::kGreater);
        case 0x4016: return CompareMorale(terms, ECompare::kLess);
        case 0x410D: return CompareStoredStatByte(terms, ECompare::kEqual);
        case 0x410E: return CompareStoredStatByte(terms, ECompare::kGreater);
        case 0x410F: return CompareStoredStatByte(terms, ECompare::kLess);
        case 0x40EE: return FactionIs(terms);
        case 0x40EF: return TeamIs(terms);
        case 0x40BB: return StoredValue32Is(terms);
        case 0x40C3: return CompareExperience(terms, ECompare::kEqual);
        case 0x40C4: return CompareExperience(terms, ECompare::kGreater);
        case 0x40C5: return CompareExperience(terms, ECompare::kLess);
        case 0x4019: return CompareReputation(terms, ECompare::kEqual);
        case 0x401A: return CompareReputation(terms, ECompare::kGreater);
        case 0x401B: return CompareReputation(terms, ECompare::kLess);
        case 0x4013: return NearObjectInSight(terms);
        case 0x4018: return NearObjectInArea(terms);
        case 0x40E3: return NearPoint(terms);
        case 0x40E4: return NearVariablePoint(terms);
        // seeing, regions, pixel distances, counts in range, the view
        case 0x401C: case 0x4028: case 0x4029: case 0x402A: case 0x4074: case 0x407D:
        case 0x4080: case 0x4081: case 0x4082: case 0x4092: case 0x409F: case 0x40A0:
        case 0x40A8: case 0x40B3: case 0x40CB: case 0x4107:
            // Each family has a switch of its own that answers 0 for ids it doesn't know. A new
            // row must therefore be added both here and there: missing here it is never reached,
            // missing there it is always false.
            return EvaluateSightTrigger(terms, id);
        // items, doors and containers
        case 0x4061: case 0x4064: case 0x4075: case 0x4076: case 0x4077: case 0x4078:
        case 0x4079: case 0x407F: case 0x40B2: case 0x40C1: case 0x40C2: case 0x40E6:
        case 0x40E8: case 0x40F0: case 0x4100: case 0x4103: case 0x4104:
            return EvaluateItemTrigger(terms, id);
        // specifiers, identity, party membership, names, states and classes
        case 0x400A: case 0x400B: case 0x400C: case 0x400D: case 0x400E: case 0x4017:
        case 0x401D: case 0x402B: case 0x4037: case 0x4038: case 0x4043: case 0x404D:
        case 0x4090: case 0x409E: case 0x40A5: case 0x40B0: case 0x40B1: case 0x40B4:
        case 0x40BD: case 0x40BE: case 0x40BF: case 0x40C0: case 0x40D3: case 0x40D4:
        case 0x40DF: case 0x40E1: case 0x40E2: case 0x40EA: case 0x40F9: case 0x4110:
            return EvaluateIdentityTrigger(terms, id);
        // statistics, proficiencies, levels, reaction, happiness, the modal state
        case 0x403C: case 0x403D: case 0x403E: case 0x4044: case 0x4045: case 0x4046:
        case 0x4065: case 0x4066: case 0x4067: case 0x4094: case 0x4095: case 0x4096:
        case 0x40F1: case 0x40FD: case 0x40FE: case 0x40FF: case 0x410A: case 0x410B:
        case 0x410C:
            // Evaluating a row of this family can have a visible effect: the reaction rows make
            // the creature show feedback whatever they answer.
            return EvaluateCreatureValueTrigger(terms, id);
        // variables and timer variables
        case 0x400F: case 0x4034: case 0x4035: case 0x403F: case 0x4040: case 0x4041:
        case 0x4051: case 0x4071: case 0x4072: case 0x4073: case 0x4098: case 0x4099:
        case 0x409A: case 0x409B: case 0x409C: case 0x409D: case 0x40B5: case 0x40B6:
        case 0x40B7: case 0x40C6: case 0x40C7: case 0x40C8: case 0x40E5: case 0x40ED:
        case 0x40F7: case 0x4109:
            return EvaluateVariableTrigger(terms, id);
        // the clock, script passes, random values and the game options
        case 0x401E: case 0x401F: case 0x4027: case 0x4047: case 0x4048: case 0x4049:
        case 0x4068: case 0x4069: case 0x40A2: case 0x40A3: case 0x40A4: case 0x40D0:
        case 0x40D1: case 0x40D2: case 0x40DD: case 0x40DE: case 0x40E9: case 0x40FA:
        case 0x4105:
            return EvaluateTimeTrigger(terms, id);
        // the party, the area and the world
        case 0x4042: case 0x404E: case 0x404F: case 0x4050: case 0x406A: case 0x406B:
        case 0x406C: case 0x407A: case 0x407B: case 0x407C: case 0x407E: case 0x4083:
        case 0x4084: case 0x4085: case 0x4086: case 0x40A9: case 0x40B8: case 0x40B9:
        case 0x40BA: case 0x40BC: case 0x40D5: case 0x40D7: case 0x40D8: case 0x40D9:
        case 0x40DA: case 0x40DB: case 0x40DC: case 0x40F3: case 0x40F4: case 0x40F5:
        case 0x40FB: case 0x40FC:
            return EvaluatePartyTrigger(terms, id);
        // An id inside the range but without a row is simply false, the same answer as an id
        // outside the range.
        default: return false;
    }
}
