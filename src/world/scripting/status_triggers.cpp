// The status triggers: the terms of a script condition that ask the object's present state
// rather than match an event.
#include <algorithm>
#include <cctype>
#include <string>

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "game/object_id_table.h"
#include "resources/variable_hash.h"
#include "rules/rule_book.h"
#include "rules/creature_stats.h"
#include "script/compiled_script.h"
#include "script/object_specifier.h"
#include "world/area/game_area.h"
#include "world/objects/game_scripted_object.h"
#include "world/scripting/status_triggers.h"

namespace {

constexpr int16_t kFirstStatusTriggerId = 0x400A;
constexpr int16_t kLastStatusTriggerId = 0x4110;
constexpr uint8_t kScriptedOfAnyType = 1;

// r + 1 and r² wrap in 32 bits as the comparisons were written for, instead of overflowing.
int32_t WrappingSquare(int32_t v) { return int32_t(uint32_t(v) * uint32_t(v)); }
int32_t WrappingIncrement(int32_t v) { return int32_t(uint32_t(v) + 1u); }

// The terms the rows of the switch are written in, for one object and one copy of its trigger.
class CStatusTriggerTerms {
public:
    CStatusTriggerTerms(CGameScriptedObject& object, const CScriptTrigger& trigger)
        : m_object(object), m_trigger(trigger) {}

    // The trigger's specifier resolved for the object (the copy: the script keeps its own).
    CObjectSpecifier Resolved() const {
        CObjectSpecifier pattern = m_trigger.m_specifier;
        pattern.Resolve(m_object);
        return pattern;
    }
    // C: the nearest creature the specifier designates.
    CGameSprite* TriggerCreature() const {
        CGameSprite* creature = nullptr;
        m_object.GetTriggerCreature(m_trigger, creature);
        return creature;
    }
    // O: the nearest scripted object of any kind the specifier designates.
    CGameEntity* MatchedObject() const { return Resolved().FindNearestMatchOfType(m_object, kScriptedOfAnyType, false); }
    // O where the row asks for the nearest creature: nearer objects of other kinds are skipped.
    CGameSprite* NearestCreature() const {
        return CGameScriptedObject::AsCreature(Resolved().FindNearestMatchOfType(m_object, ObjectKind::kCreature, false));
    }
    CGameEntity* TargetCreature() const { return m_object.ResolveActionTarget(Resolved(), ObjectKind::kCreature); }
    CGameArea* Area() const { return m_object.m_pArea; }

    const CScriptTrigger& Trigger() const { return m_trigger; }
    CGameScriptedObject& Object() const { return m_object; }

private:
    CGameScriptedObject& m_object;
    const CScriptTrigger m_trigger;
};

// ---- distances, ranges ----

bool WithinCellsOfObject(const CStatusTriggerTerms& terms, const CGameEntity& other, int32_t cells) {
    return WithinCells(other.m_pos, terms.Object().m_pos, cells);
}

bool NearObjectInArea(const CStatusTriggerTerms& terms) {
    CGameEntity* o = terms.MatchedObject();
    return o != nullptr && terms.Area() != nullptr && o->m_pArea == terms.Area() &&
           WithinCellsOfObject(terms, *o, WrappingIncrement(terms.Trigger().m_parameter1));
}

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
    if ((type == ObjectKind::kAreaScriptRunner || type == ObjectKind::kGameScriptRunner) &&
        resolved.m_instanceID == -1) {
        if (terms.Area() == nullptr) return false;
        const int32_t id = terms.Area()->GetNearestObjects(point, resolved, self.GetDefaultVisualRange(),
                                                           self.GetSightTerrainTable(), true, self.GetSearchFlag(), 0);
        if (id == -1 || GetObjectIdTable().Lookup(id, o) != CObjectIdTable::kFound) return false;
    } else {
        o = terms.MatchedObject();
    }
    return o != nullptr && point.x > 0 && point.y > 0 && WithinCells(o->m_pos, point, WrappingIncrement(t.m_parameter3));
}

// The point is a variable holding x in its high and y in its low 16 bits.
bool NearVariablePoint(const CStatusTriggerTerms& terms) {
    const CScriptTrigger& t = terms.Trigger();
    std::string key(static_cast<const char*>(t.m_text1));
    for (char& ch : key) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    const std::string_view scope = std::string_view(key).substr(0, 6);
    const std::string_view name = key.size() > 6 ? std::string_view(key).substr(6) : std::string_view();
    CGameEntity* o = terms.MatchedObject();
    if (o == nullptr) return false;
    const CVariableRecord* variable = terms.Object().GetVariable(scope, name);
    // Without the variable the creature's remembered point would stand in; nothing records one
    // yet, so that case stays false.
    if (variable == nullptr) return false;
    const uint32_t value = uint32_t(variable->m_nValue);
    const CPosition point{int32_t(value >> 16), int32_t(value & 0xFFFF)};
    return point.x > 0 && point.y > 0 && WithinCells(o->m_pos, point, t.m_parameter1);
}

// ---- creature values ----

// Signed 16-bit stored hit points.
int32_t HitPointsOf(const CGameSprite& c) { return c.GetStoredHitPoints(); }

// A maximum of 0 or less divides by 1 rather than faulting.
int32_t HitPointPercentageOf(const CGameSprite& c) {
    const int32_t maximum = c.GetActiveStats().GetStat(1);
    return HitPointsOf(c) * 100 / (maximum > 0 ? maximum : 1);
}

// The three rows of one creature value, in the order =, then first, then second.
enum class ECompare { kEqual, kGreater, kLess };

bool Compare(int32_t value, ECompare how, int32_t parameter) {
    switch (how) {
        case ECompare::kEqual: return value == parameter;
        case ECompare::kGreater: return value > parameter;
        case ECompare::kLess: return value < parameter;
    }
    return false;
}

bool CompareHitPoints(const CStatusTriggerTerms& terms, ECompare how) {
    const CGameSprite* c = terms.TriggerCreature();
    return c != nullptr && Compare(HitPointsOf(*c), how, terms.Trigger().m_parameter1);
}

bool CompareHitPointPercentage(const CStatusTriggerTerms& terms, ECompare how) {
    const CGameSprite* c = terms.TriggerCreature();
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
    if (first != second)
        return stats.GetClassExperience(classId, first, first, first) +
               stats.GetClassExperience(classId, second, first, second);
    if (c.HasProtagonistFlags()) return stats.m_nExperience + stats.m_nClass4Experience + stats.m_nClass1Experience;
    return stats.m_nExperience;
}

// A cap of -1 is no cap: the minimum is taken unsigned.
uint32_t CappedExperienceOf(const CGameSprite& c) {
    const CRuleBook* rules = GetActiveRuleBook();
    const int32_t cap = rules != nullptr ? rules->GetExperienceCap(c.m_objectSpecifier) : -1;
    return std::min(uint32_t(cap), ExperienceOf(c));
}

bool CompareExperience(const CStatusTriggerTerms& terms, ECompare how) {
    const CGameSprite* c = terms.TriggerCreature();
    if (c == nullptr) return false;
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
    if (game != nullptr && game->GetPortraitSlotOfId(c.m_id) != -1) return game->GetScaledValue();
    return c.GetStoredReputation();
}

bool CompareReputation(const CStatusTriggerTerms& terms, ECompare how) {
    const CGameSprite* c = terms.TriggerCreature();
    return c != nullptr && Compare(ReputationOf(*c), how, terms.Trigger().m_parameter1);
}

// ---- stored statistics ----

// The byte rows compare as bytes: only the low byte of P1 takes part, so 0x10A matches 10.
bool CompareByte(uint8_t value, ECompare how, int32_t parameter) {
    return Compare(value, how, uint8_t(parameter));
}

bool CompareMorale(const CStatusTriggerTerms& terms, ECompare how) {
    const CGameSprite* c = terms.TriggerCreature();
    return c != nullptr && CompareByte(c->GetStoredMorale(), how, terms.Trigger().m_parameter1);
}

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

bool StoredValue32Is(const CStatusTriggerTerms& terms) {
    const CGameSprite* o = MatchedCreature(terms);
    return o != nullptr && o->GetStoredValue32() == uint32_t(terms.Trigger().m_parameter1);
}

}  // namespace

CPosition CellOf(const CPosition& point) { return CPosition{point.x / 16, point.y / 12}; }

int32_t SquaredDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const uint32_t dx = uint32_t(x1) - uint32_t(x2);
    const uint32_t dy = uint32_t(y1) - uint32_t(y2);
    return int32_t(dx * dx + dy * dy);
}

int32_t SquaredCellDistance(const CPosition& a, const CPosition& b) {
    const CPosition ca = CellOf(a), cb = CellOf(b);
    return SquaredDistance(ca.x, ca.y, cb.x, cb.y);
}

bool WithinCells(const CPosition& a, const CPosition& b, int32_t cells) {
    return SquaredCellDistance(a, b) <= WrappingSquare(cells);
}

bool CGameScriptedObject::EvaluateStatusTrigger(const CScriptTrigger& trigger) {
    const CStatusTriggerTerms terms(*this, trigger);
    const int16_t id = trigger.m_triggerID;
    if (id < kFirstStatusTriggerId || id > kLastStatusTriggerId) return false;
    switch (id) {
        case kTriggerTrue: return true;
        case 0x4010: return CompareHitPoints(terms, ECompare::kEqual);
        case 0x4011: return CompareHitPoints(terms, ECompare::kGreater);
        case 0x4012: return CompareHitPoints(terms, ECompare::kLess);
        case 0x402C: return CompareHitPointPercentage(terms, ECompare::kEqual);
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
        default: return false;
    }
}
