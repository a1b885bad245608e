// The status triggers of sight and place: seeing, regions, an object between two others, nearness
// by size, counts in range and the view.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "animation/creature_animation.h"
#include "core/app/vastel_hollin.h"
#include "core/types/rectangle.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "resources/names/resource_name.h"
#include "rules/creature_stats.h"
#include "script/object_specifier.h"
#include "world/area/game_area.h"
#include "world/objects/scripted/game_scripted_object.h"
#include "world/objects/game_trigger.h"
#include "world/scripting/status_trigger_terms.h"
#include "world/scripting/status_triggers.h"

namespace status_triggers {
namespace {

// The remembered-object slots the sight rows fill: what was seen, and what entered a region.
constexpr int kSlotSeen = 8;
constexpr int kSlotInRegion = 7;
// A creature in this state is seen by 0x401C only from an object whose search flag allows it.
constexpr uint32_t kStateSightHidden = 0x10;
// Base-block states in which a party member does not count as near for 0x40A8.
constexpr uint32_t kStatesNotNearParty = 0x80101FEF;
// What seeing a party member renews the object's countdown to.
constexpr int16_t kSeenPartyCountdown = 32;
// 0x4107 searches this far for a creature of the named dialogue.
constexpr int32_t kDialogueSearchRange = 700;

CVelGame* SightGame() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr; }

bool SightIsPartyMember(int32_t id) {
    const CVelGame* game = SightGame();
    return game != nullptr && game->GetPortraitSlotOfId(id) != -1;
}

CObjectSpecifier SightAnyWithId(int32_t id) {
    CObjectSpecifier s = g_anySpecifier;
    s.m_instanceID = id;
    return s;
}

CObjectSpecifier SightOwnSpecifier(CGameEntity& object) {
    CObjectSpecifier s = object.GetObjectSpecifier();
    s.m_instanceID = object.m_id;
    return s;
}

// The range the sight rows count cells by: the default visual range taken as a signed 16-bit
// number of cells.
int32_t SightRangeCells(const CGameScriptedObject& self) { return int16_t(self.GetDefaultVisualRange()); }

bool SightActivityFlagsSet(const CGameSprite& creature) {
    return creature.m_bActiveBySchedule != 0 && creature.m_bActiveInArea != 0 && creature.HasActiveFlags();
}

void MarkSeenIfPartyMember(CGameScriptedObject& self, int32_t seenId) {
    if (SightIsPartyMember(seenId)) self.m_nKindTimer = kSeenPartyCountdown;
}

// The nearest object of an open pattern in sight of the object: walked out from its node on the
// main layer, around its position from any other layer.
int32_t SightSearch(CGameScriptedObject& self, CGameArea& area, const CObjectSpecifier& pattern, int searchFlag) {
    const int32_t range = self.GetDefaultVisualRange();
    const uint8_t* terrain = self.GetSightTerrainTable();
    if (self.m_nDrawLayer == 0) return area.GetNearestObject(self.m_id, pattern, range, terrain, true, searchFlag, 0);
    return area.GetNearestObjects(self.m_pos, pattern, range, terrain, true, searchFlag, 0);
}

// An object named by its id is seen when it stands in the object's area within its range of
// cells and in a line of sight; a creature also needs its activity flags, and an invisible one a
// searcher that finds the invisible.
bool IsSeenById(CGameScriptedObject& self, CGameArea& area, CGameEntity& found, bool checkInvisible) {
    if (found.m_pArea != &area || !WithinCells(found.m_pos, self.m_pos, SightRangeCells(self))) return false;
    if (!area.HasLineOfSight(self.m_pos, found.m_pos, self.GetSightTerrainTable(), self.GetDefaultVisualRange()))
        return false;
    const CGameSprite* creature = CGameScriptedObject::AsCreature(&found);
    if (creature == nullptr) return true;
    if (!SightActivityFlagsSet(*creature)) return false;
    return !checkInvisible || (creature->GetActiveStats().m_dwStateFlags & kStateSightHidden) == 0 ||
           self.GetSearchFlag() != 0;
}

// 0x401C and 0x4074 (forceSearchFlag): an open pattern is searched in sight and remembered by id;
// a named object is tested and remembered whole.
bool SeesObject(const CStatusTriggerTerms& terms, bool forceSearchFlag) {
    CGameScriptedObject& self = terms.Object();
    CGameArea* area = terms.Area();
    if (area == nullptr) return false;
    const CObjectSpecifier resolved = terms.Resolved();
    CObjectSpecifier& slot = self.m_rememberedObjects[kSlotSeen];
    if (resolved.m_instanceID == -1) {
        const int32_t id = SightSearch(self, *area, resolved, forceSearchFlag ? 1 : self.GetSearchFlag());
        if (id == -1) return false;
        MarkSeenIfPartyMember(self, id);
        if (slot.m_instanceID != id) slot = SightAnyWithId(id);
        return true;
    }
    CGameEntity* found = resolved.FindNearestMatch(self, false, false);
    if (found == nullptr || !IsSeenById(self, *area, *found, !forceSearchFlag)) return false;
    const CObjectSpecifier own = SightOwnSpecifier(*found);
    if (!slot.EqualsTypeAndId(own)) {
        slot = own;
        MarkSeenIfPartyMember(self, found->m_id);
    }
    return true;
}

// 0x407D: a region asks whether the object stands inside it, and remembers it.
bool RegionContainsObject(const CStatusTriggerTerms& terms) {
    CGameScriptedObject& self = terms.Object();
    CGameArea* area = terms.Area();
    const auto* region = dynamic_cast<const CGameTrigger*>(&self);
    if (self.GetObjectType() != ObjectKind::kTrigger || region == nullptr || area == nullptr) return false;
    const CObjectSpecifier resolved = terms.Resolved();
    CGameEntity* found = nullptr;
    if (resolved.m_instanceID == -1) {
        const int32_t id = SightSearch(self, *area, resolved, 1);
        if (id == -1) return false;
        found = FindObjectById(id);
    } else {
        found = resolved.FindNearestMatch(self, false, false);
    }
    if (found == nullptr || found->m_pArea != area) return false;
    if (!region->ContainsPoint(found->m_pos)) return false;
    const CObjectSpecifier own = SightOwnSpecifier(*found);
    if (!self.m_rememberedObjects[kSlotInRegion].EqualsTypeAndId(own)) self.m_rememberedObjects[kSlotInRegion] = own;
    return true;
}

int64_t SightSquaredPixels(const CPosition& a, const CPosition& b) {
    const int64_t dx = int64_t(a.x) - b.x, dy = int64_t(a.y) - b.y;
    return dx * dx + dy * dy;
}

// 0x4092: A (the specifier) lies between the object and B (named T1): no farther than B, no
// farther from B than the object is, and almost on the line to B. The angle is scaled by 360 x 0.5
// x pi, not by 180 / pi, so below 30 means within about 3 degrees; scripts are written for that.
bool IsBetween(const CStatusTriggerTerms& terms) {
    CGameScriptedObject& self = terms.Object();
    CGameEntity* a = terms.Resolved().FindNearestMatch(self, false, false);
    CObjectSpecifier named = g_anySpecifier;
    named.m_name = terms.Trigger().m_text1;
    named.Resolve(self);
    CGameEntity* b = named.FindNearestMatch(self, false, false);
    if (a == nullptr || b == nullptr) return false;
    const int64_t d1 = SightSquaredPixels(self.m_pos, a->m_pos), d2 = SightSquaredPixels(self.m_pos, b->m_pos),
                  d3 = SightSquaredPixels(a->m_pos, b->m_pos);
    if (d1 > d2 || d3 > d2) return false;
    // A or B on the object's own point leaves no angle to measure.
    if (d1 == 0 || d2 == 0) return false;
    const double a1 = std::sqrt(double(d1)), a2 = std::sqrt(double(d2)), a3 = std::sqrt(double(d3));
    // Rounding can carry the quotient just past 1 for objects on one line.
    const double cosine = std::clamp((a1 * a1 + a2 * a2 - a3 * a3) / (2.0 * a1 * a2), -1.0, 1.0);
    return std::acos(cosine) * 360.0 * 0.5 * 3.1415926535 < 30.0;
}

// Half of a creature's personal space less one, by an arithmetic shift; 0 for other objects.
int32_t SightHalfSize(CGameEntity& object) {
    const CGameSprite* creature = CGameScriptedObject::AsCreature(&object);
    if (creature == nullptr) return 0;
    return (int32_t(CCreatureAnimation::GetAnimationSizeValue(creature->m_animation)) - 1) >> 1;
}

// 0x40B3: nearness in cells along the longer axis, widened by both objects' sizes.
bool IsNearBySize(const CStatusTriggerTerms& terms) {
    CGameScriptedObject& self = terms.Object();
    CGameEntity* o = terms.MatchedObject();
    if (o == nullptr) return false;
    uint8_t s = uint8_t(SightHalfSize(*o) + SightHalfSize(self));
    if (s != 0) s = uint8_t(s - 1);
    return ChebyshevDistance(CellOf(o->m_pos), CellOf(self.m_pos)) <= int32_t(s) + terms.Trigger().m_parameter1;
}

// 0x4107: a creature of the dialogue named T1 stands near.
bool HasDialogueNear(const CStatusTriggerTerms& terms) {
    CGameArea* area = terms.Area();
    if (area == nullptr) return false;
    return area->GetNearestObjectByResourceName(terms.Object(), CResourceName(terms.Trigger().m_text1),
                                                kDialogueSearchRange) != -1;
}

// 0x40A8: C is a party member near the object, in its area and in none of the states that take
// a creature out of play (read from the first block, whichever block is active).
bool IsPartyMemberNear(const CStatusTriggerTerms& terms) {
    CGameScriptedObject& self = terms.Object();
    const CGameSprite* c = terms.TriggerCreature();
    if (c == nullptr || terms.Area() == nullptr || c->m_pArea != terms.Area() || c->m_derivedStats == nullptr)
        return false;
    if ((c->m_derivedStats->m_dwStateFlags & kStatesNotNearParty) != 0) return false;
    return WithinCells(c->m_pos, self.m_pos, SightRangeCells(self)) && SightIsPartyMember(c->m_id);
}

// The objects of the main layer in sight of the object within its range that fit the specifier.
int32_t CountInSight(const CStatusTriggerTerms& terms) {
    CGameScriptedObject& self = terms.Object();
    std::vector<int32_t> ids;
    terms.Area()->GetObjectsInRange(self.m_pos, terms.Resolved(), self.GetDefaultVisualRange(),
                                    self.GetSightTerrainTable(), ids, true, false);
    return int32_t(ids.size());
}

bool CompareCountInSight(const CStatusTriggerTerms& terms, ECompare how) {
    return terms.Area() != nullptr && Compare(CountInSight(terms), how, terms.Trigger().m_parameter1);
}

// The count beyond the party's own characters.
bool CompareCountBeyondParty(const CStatusTriggerTerms& terms, ECompare how) {
    const CVelGame* game = SightGame();
    if (terms.Area() == nullptr) return false;
    const int32_t characters = game != nullptr ? game->m_nCharacterCount : 0;
    return Compare(CountInSight(terms) - characters, how, terms.Trigger().m_parameter1);
}

// 0x409F: the nearest match is on screen: in the visible area, inside the viewport rectangle
// moved by the view position.
bool IsOnScreen(const CStatusTriggerTerms& terms) {
    const CVelGame* game = SightGame();
    CGameArea* visible = game != nullptr ? game->GetVisibleArea() : nullptr;
    CGameEntity* found = terms.Resolved().FindNearestMatch(terms.Object(), false, false);
    if (visible == nullptr || found == nullptr || found->m_pArea != visible) return false;
    const CVelmora& view = visible->m_cViewport;
    const CPosition origin = view.GetViewPosition();
    const CRectangle rect{view.m_rView.left + origin.x, view.m_rView.top + origin.y, view.m_rView.right + origin.x,
                          view.m_rView.bottom + origin.y};
    return rect.PtInRect(found->m_pos.x, found->m_pos.y);
}

bool IsInVisibleArea(const CStatusTriggerTerms& terms) {
    const CVelGame* game = SightGame();
    const CGameEntity* o = terms.MatchedObject();
    return game != nullptr && o != nullptr && o->m_pArea != nullptr && o->m_pArea == game->GetVisibleArea();
}

bool IsInObjectArea(const CStatusTriggerTerms& terms) {
    const CGameEntity* o = terms.MatchedObject();
    return o != nullptr && terms.Area() != nullptr && o->m_pArea == terms.Area();
}

}  // namespace

bool EvaluateSightTrigger(const CStatusTriggerTerms& terms, int16_t id) {
    switch (id) {
        case 0x401C: return SeesObject(terms, false);
        case 0x4074: return SeesObject(terms, true);
        case 0x407D: return RegionContainsObject(terms);
        case 0x4092: return IsBetween(terms);
        case 0x40B3: return IsNearBySize(terms);
        case 0x4107: return HasDialogueNear(terms);
        case 0x40A8: return IsPartyMemberNear(terms);
        case 0x4028: return CompareCountInSight(terms, ECompare::kEqual);
        case 0x402A: return CompareCountInSight(terms, ECompare::kGreater);
        case 0x4029: return CompareCountInSight(terms, ECompare::kLess);
        case 0x4080: return CompareCountBeyondParty(terms, ECompare::kEqual);
        case 0x4081: return CompareCountBeyondParty(terms, ECompare::kLess);
        case 0x4082: return CompareCountBeyondParty(terms, ECompare::kGreater);
        case 0x409F: return IsOnScreen(terms);
        case 0x40A0: return IsInVisibleArea(terms);
        case 0x40CB: return IsInObjectArea(terms);
        default: return false;
    }
}

}  // namespace status_triggers
