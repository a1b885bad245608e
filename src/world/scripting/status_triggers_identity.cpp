// The status triggers that ask who an object is: the type values a script names, identity and
// party membership, existence and names, states, protections and classes, and idleness.
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "rules/creature_stats.h"
#include "rules/duskmantle.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"
#include "world/objects/game_trigger.h"
#include "world/scripting/status_trigger_terms.h"

namespace status_triggers {
namespace {

// The result may be null, before the application object exists or while it has no game. Callers
// that read from the game test it first.
CVelGame* IdentityGame() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr; }

// Display names may be in any language: letter case is folded through the UTF-8 table.
bool IdentityTextsEqualIgnoringCase(CTextString a, CTextString b) {
    // The texts come in by value because the folding works in place, so the names held by the
    // objects and the trigger stay as they are.
    a.MakeUpperUtf8();
    b.MakeUpperUtf8();
    return a == b;
}

// All four flags must be set; a single cleared one makes the creature inactive.
bool IdentityAllFourActivityFlags(const CGameSprite& c) {
    return c.m_bActiveBySchedule && c.m_bActive && c.m_bActiveInArea && c.m_bActive3;
}

// Only the dead bits are looked at, in the active statistics. A creature under any other state
// still counts as living.
bool IdentityLacksDeadState(const CGameSprite& c) {
    return (c.GetActiveStats().m_dwStateFlags & CGameScriptedObject::kStateDead) == 0;
}

// ---- the trigger's own type values ----

// A(field = v): the any specifier with one type value set, to match as a pattern.
CObjectSpecifier AnyPatternWithTypeValue(uint8_t CObjectSpecifier::*field, int32_t value) {
    CObjectSpecifier pattern = g_anySpecifier;
    // The value is cut to a byte, so a parameter of 0x102 sets 2. The member pointer lets one
    // function serve the alignment, allegiance, general, gender, specific and class rows.
    pattern.*field = uint8_t(value);
    return pattern;
}

// No object is searched: the resolved values themselves must fit, so a group value may stand on
// either side.
bool ResolvedTypeValueFits(const CStatusTriggerTerms& terms, uint8_t CObjectSpecifier::*field) {
    return terms.Resolved().MatchesObjectType(AnyPatternWithTypeValue(field, terms.Trigger().m_parameter1));
}

// Races have no groups. A specifier that names nobody has no race, though its values read 255.
bool ResolvedRaceIs(const CStatusTriggerTerms& terms) {
    const CObjectSpecifier resolved = terms.Resolved();
    // The test against the nothing specifier comes first, otherwise P1 = 255 would match a
    // specifier that names nobody. P1 is compared whole, so 257 is not taken as race 1.
    return !resolved.EqualsTypeAndId(g_nothingSpecifier) && resolved.m_race == terms.Trigger().m_parameter1;
}

// ---- identity and party membership ----

// A dual class that does not count as a mage counts as the class it has now.
uint8_t ClassCountedForClassIs(const CGameSprite& c) {
    const CObjectSpecifier& own = c.m_objectSpecifier;
    int first = 0, second = 0;
    own.GetClassComponents(first, second);
    // The first component is the class the creature has now and the second its former one, as in
    // NearestCreatureDualClassedFrom. A creature with equal components falls through to its plain
    // class value.
    if (first != second && !own.HasClass(1)) return uint8_t(first);
    return own.m_class;
}

bool TriggerCreatureClassIs(const CStatusTriggerTerms& terms) {
    const CGameSprite* c = terms.TriggerCreature();
    // Both sides are any-patterns with only the class set, so nothing but the class can decide,
    // and either side may hold a group value.
    return c != nullptr && AnyPatternWithTypeValue(&CObjectSpecifier::m_class, ClassCountedForClassIs(*c))
                               .MatchesObjectType(AnyPatternWithTypeValue(&CObjectSpecifier::m_class, terms.Trigger().m_parameter1));
}

// This is plain equality with the running object's own value. No group matching takes place and P1
// is not read.
bool SpecificSharedWithObject(const CStatusTriggerTerms& terms) {
    const CGameSprite* c = terms.TriggerCreature();
    return c != nullptr && c->m_objectSpecifier.m_specific == terms.Object().m_objectSpecifier.m_specific;
}

constexpr int kRememberedForIdentity = 9;

// Type values and id must both equal what the running object remembers in the slot, so another
// creature of the same type doesn't match.
bool IsRememberedInSlot9(const CStatusTriggerTerms& terms) {
    const CGameSprite* c = terms.TriggerCreature();
    return c != nullptr && c->m_objectSpecifier.EqualsTypeAndId(terms.Object().m_rememberedObjects[kRememberedForIdentity]);
}

// The whole resolved specifier is handed on, and no creature is looked up here.
bool LivingPartyMemberMatches(const CStatusTriggerTerms& terms) {
    return CDuskmantle::MatchesLivingPartyMember(IdentityGame(), terms.Resolved());
}

// A named creature must stand in slot P1; an open pattern must fit whoever stands there.
bool LivingMemberInPartySlot(const CStatusTriggerTerms& terms) {
    const CVelGame* game = IdentityGame();
    if (game == nullptr) return false;
    const CObjectSpecifier resolved = terms.Resolved();
    const int32_t slot = terms.Trigger().m_parameter1;
    // An instance id means the specifier already names one creature. Its type values are then not
    // tested again, only its slot and whether it lives.
    if (resolved.m_instanceID != -1) {
        const CGameSprite* named = FindCreatureById(resolved.m_instanceID);
        return named != nullptr && game->GetCharacterSlotOfId(named->m_id) == slot && IdentityLacksDeadState(*named);
    }
    // For an open pattern the order is reversed: the slot gives the creature first, and the
    // pattern is matched against it. A slot whose id finds no creature answers false.
    const CGameSprite* member = FindCreatureById(game->GetPartyMemberId(slot));
    return member != nullptr && member->m_objectSpecifier.MatchesObjectType(resolved) && IdentityLacksDeadState(*member);
}

// ---- existence and names ----

bool MatchedObjectExists(const CStatusTriggerTerms& terms) { return terms.MatchedObject() != nullptr; }

// This reads the name kept in the specifier and accepts an object of any kind, whereas
// CreatureDisplayNameIs reads the name from GetName and considers creatures only.
bool OwnSpecifierNameIs(const CStatusTriggerTerms& terms) {
    CGameEntity* o = terms.MatchedObject();
    return o != nullptr && IdentityTextsEqualIgnoringCase(o->m_objectSpecifier.m_name, terms.Trigger().m_text1);
}

bool CreatureDisplayNameIs(const CStatusTriggerTerms& terms) {
    CGameSprite* o = terms.NearestCreature();
    return o != nullptr && IdentityTextsEqualIgnoringCase(o->GetName(), terms.Trigger().m_text1);
}

// Only creatures and triggers are asked about their activity. Objects of every other kind count as
// active simply by being found.
bool ObjectCountsAsActive(CGameEntity& o) {
    switch (o.GetObjectType()) {
        case ObjectKind::kCreature: return IdentityAllFourActivityFlags(static_cast<const CGameSprite&>(o));
        case ObjectKind::kTrigger: return static_cast<const CGameTrigger&>(o).IsActive();
        default: return true;
    }
}

// False can mean either that the object is inactive or that nothing matched; MatchedObjectExists
// tells the two apart.
bool MatchedObjectIsActive(const CStatusTriggerTerms& terms) {
    CGameEntity* o = terms.MatchedObject();
    return o != nullptr && ObjectCountsAsActive(*o);
}

constexpr uint32_t kIdentityCreFlag8000 = 0x8000;

// A name in T1 stands for the whole specifier.
bool NamedCreatureHasFlag8000(const CStatusTriggerTerms& terms) {
    const CScriptTrigger& t = terms.Trigger();
    CGameSprite* o = nullptr;
    if (t.m_text1.IsEmpty()) {
        o = terms.NearestCreature();
    } else {
        // The search works on a copy whose specifier is "any" plus the name, so the type values
        // and id written in the trigger play no part. A second terms object over the same running
        // object then does the usual nearest-creature search.
        CScriptTrigger named = t;
        named.m_specifier = g_anySpecifier;
        named.m_specifier.m_name = t.m_text1;
        o = CStatusTriggerTerms(terms.Object(), named).NearestCreature();
    }
    return o != nullptr && (o->GetStoredFlags() & kIdentityCreFlag8000) != 0;
}

// A creature outside every area keeps the name of the area it was last placed in.
bool CreatureAreaNameIs(const CStatusTriggerTerms& terms) {
    const CTextString& wanted = terms.Trigger().m_text1;
    // An empty wanted name is refused at once, before any object is searched.
    if (wanted.IsEmpty()) return false;
    const CGameSprite* o = terms.NearestCreature();
    if (o == nullptr) return false;
    const CResourceName& area = o->m_pArea != nullptr ? o->m_pArea->m_resName : o->m_globalAreaName;
    // A creature with neither a current area nor a remembered area name has nothing to compare and
    // answers false.
    return area.IsSet() && IdentityTextsEqualIgnoringCase(area.GetText(), wanted);
}

// ---- states, protections and classes ----

int32_t TriggerCreatureStateMasked(const CStatusTriggerTerms& terms) {
    // With state flags 0x12 and P1 = 0x0A the answer is 0x02. If bit 31 is among the masked bits
    // the number is negative, so it must be tested for nonzero and not for greater than 0.
    const CGameSprite* c = terms.TriggerCreature();
    return c != nullptr ? int32_t(c->GetActiveStats().m_dwStateFlags & uint32_t(terms.Trigger().m_parameter1)) : 0;
}

// This is not the exact opposite of the row above, because without a creature both answer 0. With
// a creature found, P1 = 0 is always true here.
bool TriggerCreatureStateHasNoneOf(const CStatusTriggerTerms& terms) {
    const CGameSprite* c = terms.TriggerCreature();
    return c != nullptr && (c->GetActiveStats().m_dwStateFlags & uint32_t(terms.Trigger().m_parameter1)) == 0;
}

// The nearest object of any kind is taken first and must then be a creature. NearestCreature, by
// contrast, passes over nearer objects of other kinds.
const CGameSprite* IdentityMatchedCreature(const CStatusTriggerTerms& terms) {
    return CGameScriptedObject::AsCreature(terms.MatchedObject());
}

// P1 is a mask over the packed form of the states, not over the raw state flags that the two rows
// before use, so masks can't be exchanged between them.
bool PackedStateHasAnyOf(const CStatusTriggerTerms& terms) {
    const CGameSprite* o = IdentityMatchedCreature(terms);
    return o != nullptr && (o->GetActiveStats().PackStateBits() & uint32_t(terms.Trigger().m_parameter1)) != 0;
}

bool MatchedCreatureStateBitIsSet(const CStatusTriggerTerms& terms) {
    const CGameSprite* o = IdentityMatchedCreature(terms);
    return o != nullptr && o->GetActiveStats().TestStateBit(terms.Trigger().m_parameter1);
}

bool TriggerCreatureHasRebound(const CStatusTriggerTerms& terms) {
    const CGameSprite* c = terms.TriggerCreature();
    return c != nullptr && c->GetActiveStats().HasAnyRebound();
}

bool TriggerCreatureHasImmunity(const CStatusTriggerTerms& terms) {
    const CGameSprite* c = terms.TriggerCreature();
    return c != nullptr && c->GetActiveStats().HasAnyImmunity();
}

// The creature comes from the action-target lookup and not from the trigger-creature or
// nearest-match search used by the other rows here. P1 is the spell level looked up in its
// immunities.
bool TargetImmuneToSpellLevel(const CStatusTriggerTerms& terms) {
    const CGameSprite* c = CGameScriptedObject::AsCreature(terms.TargetCreature());
    return c != nullptr && HasPerLevelEntry(c->GetActiveStats().GetSpellLevelImmunity(), terms.Trigger().m_parameter1);
}

bool NearestCreatureOfClassWithFlag(const CStatusTriggerTerms& terms, int classId, uint32_t flag) {
    const CGameSprite* o = terms.NearestCreature();
    if (o == nullptr) return false;
    int first = 0, second = 0;
    o->m_objectSpecifier.GetClassComponents(first, second);
    // The class counts if it is the creature's class value itself or either of its components, so
    // a creature with two classes qualifies through one of them. The flag is still required.
    const bool isClass = o->m_objectSpecifier.m_class == classId || first == classId || second == classId;
    return isClass && (o->GetStoredFlags() & flag) != 0;
}

constexpr int kIdentityTrackerClass = 12;
constexpr int kIdentityChampionClass = 6;
constexpr uint32_t kIdentityCreFlag400 = 0x400;
constexpr uint32_t kIdentityCreFlag200 = 0x200;

// P1 names the class the creature had first, or 0 for any.
bool NearestCreatureDualClassedFrom(const CStatusTriggerTerms& terms) {
    const CGameSprite* o = terms.NearestCreature();
    if (o == nullptr) return false;
    int first = 0, second = 0;
    o->m_objectSpecifier.GetClassComponents(first, second);
    const int32_t former = terms.Trigger().m_parameter1;
    // Equal components mean the creature has no former class, so it fails even with P1 = 0. With
    // components 2 and 1, P1 = 1 matches and P1 = 2 does not.
    return first != second && (former == 0 || former == second);
}

// ---- idleness ----

// While the container panel is open, the object using it is busy.
bool UsesOpenContainerPanel(const CGameScriptedObject& o) {
    const CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    const CVelGame* game = IdentityGame();
    // The recorded user id counts only while the panel is open, so both are tested together.
    return world != nullptr && world->m_bContainerPanelOpen && game != nullptr && game->m_nContainerUserId == o.m_id;
}

bool IdleForStatusTrigger(const CGameScriptedObject& o, bool waitingIsIdle) {
    const int16_t current = o.GetCurrentAction().m_actionID;
    const bool resting = current == CGameScriptedObject::kActionEmpty ||
                         (waitingIsIdle && current == CGameScriptedObject::kActionWait);
    // An empty current action is not enough: actions still queued mean the object has work to do.
    return o.GetActionQueue().empty() && resting && !UsesOpenContainerPanel(o);
}

bool TriggerCreatureIsIdle(const CStatusTriggerTerms& terms) {
    const CGameSprite* c = terms.TriggerCreature();
    // Waiting counts as idle in this row. Row 0x402B asks about the running object itself and
    // passes false, so there a wait action counts as busy.
    return c != nullptr && IdleForStatusTrigger(*c, true);
}

}  // namespace

// True and false widen to 1 and 0, so the one row that answers masked bits can share this return
// type with the others.
int32_t EvaluateIdentityTrigger(const CStatusTriggerTerms& terms, int16_t id) {
    switch (id) {
        case 0x400A: return ResolvedTypeValueFits(terms, &CObjectSpecifier::m_alignment);
        case 0x400B: return ResolvedTypeValueFits(terms, &CObjectSpecifier::m_EA);
        case 0x400E: return ResolvedTypeValueFits(terms, &CObjectSpecifier::m_general);
        case 0x404D: return ResolvedTypeValueFits(terms, &CObjectSpecifier::m_gender);
        case 0x401D: return ResolvedTypeValueFits(terms, &CObjectSpecifier::m_specific);
        case 0x4017: return ResolvedRaceIs(terms);
        case 0x400C: return TriggerCreatureClassIs(terms);
        case 0x40B4: return SpecificSharedWithObject(terms);
        case 0x4110: return IsRememberedInSlot9(terms);
        // The two ids are synonyms here and share one test.
        case 0x4043: case 0x40D3: return LivingPartyMemberMatches(terms);
        case 0x4090: return LivingMemberInPartySlot(terms);
        case 0x400D: return MatchedObjectExists(terms);
        case 0x40A5: return OwnSpecifierNameIs(terms);
        case 0x40BE: return CreatureDisplayNameIs(terms);
        case 0x40BD: return MatchedObjectIsActive(terms);
        case 0x40DF: return NamedCreatureHasFlag8000(terms);
        case 0x40D4: return CreatureAreaNameIs(terms);
        // The masked bits themselves are the answer; the caller asks only whether any is set.
        case 0x4037: return TriggerCreatureStateMasked(terms);
        case 0x4038: return TriggerCreatureStateHasNoneOf(terms);
        case 0x40E1: return PackedStateHasAnyOf(terms);
        case 0x40E2: return MatchedCreatureStateBitIsSet(terms);
        case 0x40B0: return TriggerCreatureHasRebound(terms);
        case 0x40B1: return TriggerCreatureHasImmunity(terms);
        case 0x40F9: return TargetImmuneToSpellLevel(terms);
        case 0x40BF: return NearestCreatureOfClassWithFlag(terms, kIdentityTrackerClass, kIdentityCreFlag400);
        case 0x40C0: return NearestCreatureOfClassWithFlag(terms, kIdentityChampionClass, kIdentityCreFlag200);
        case 0x40EA: return NearestCreatureDualClassedFrom(terms);
        case 0x402B: return IdleForStatusTrigger(terms.Object(), false);
        case 0x409E: return TriggerCreatureIsIdle(terms);
        default: return false;
    }
}

}  // namespace status_triggers
