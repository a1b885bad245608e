// The status triggers of the party as a whole (its size, gold, levels, kills, items and spells),
// of the area the object stands in and of the world around it: combat at rest, the conversation,
// the travel destination and the party AI.
#include <cstdint>
#include <vector>

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "screens/world/screen_world.h"
#include "screens/world/screen_world_map.h"
#include "world/area/game_area.h"
#include "world/scripting/spell_numbers.h"
#include "world/scripting/status_trigger_terms.h"

namespace status_triggers {
namespace {

// Answers script conditions about the party, the area and the world around it.
// EvaluatePartyTrigger picks a test by id; party tests reach the game through PartyRowGame and
// mostly walk the list built by PartyRowMembers, area tests read an area's fields, and world tests
// read the world and map screens. Game, members and screens are looked up afresh on each call, and
// nothing is remembered between calls. The party tests answer false without a game, but they
// differ in how they treat a listed member that is not found: some skip it, others end the test.
constexpr int32_t kPartyRowConversation = 386;
constexpr int32_t kPartyRowPrivateConversation = 1282;
constexpr uint32_t kPartyRowDeadState = 0x800;
// A battle timer of -45 or below is at rest; -44 or 0 still counts as combat.
constexpr int32_t kPartyRowBattleAtRest = -45;

// Null when there is no application object, and the game itself may be null too, so callers check
// the result before using it.
CVelGame* PartyRowGame() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr; }

// The character list in list order, each entry looked up: null where the member is not found.
std::vector<CGameSprite*> PartyRowMembers(const CVelGame& game) {
    std::vector<CGameSprite*> members;
    // Null entries are kept, so the result is as long as the character list and in step with it.
    // Each caller decides what a gap means.
    for (int i = 0; i < game.m_nCharacterCount; ++i) members.push_back(FindCreatureById(game.GetCharacterListId(i)));
    return members;
}

// P1 is read as unsigned as well: -1 becomes 4294967295, so "greater than -1" holds for no value
// and "less than -1" for every value but that one.
bool PartyRowCompareUnsigned(uint32_t value, ECompare how, int32_t parameter) {
    const uint32_t p = uint32_t(parameter);
    switch (how) {
        case ECompare::kEqual: return value == p;
        case ECompare::kGreater: return value > p;
        case ECompare::kLess: return value < p;
    }
    return false;
}

CResourceName PartyRowItemName(const CStatusTriggerTerms& terms) { return CResourceName(terms.Trigger().m_text1); }

// ---- counts and sums over the party ----

bool ComparePartySize(const CStatusTriggerTerms& terms, ECompare how) {
    const CVelGame* game = PartyRowGame();
    // The length of the list is compared without looking members up, so the dead and those not
    // found count here, unlike in CompareLivingPartySize.
    return game != nullptr && Compare(game->m_nCharacterCount, how, terms.Trigger().m_parameter1);
}

bool CompareLivingPartySize(const CStatusTriggerTerms& terms, ECompare how) {
    const CVelGame* game = PartyRowGame();
    if (game == nullptr) return false;
    // A member not found is left out just like a dead one: of six listed, with one dead and one
    // not found, four are living.
    int32_t living = 0;
    for (const CGameSprite* member : PartyRowMembers(*game))
        if (member != nullptr && (member->GetActiveStats().m_dwStateFlags & kPartyRowDeadState) == 0) ++living;
    return Compare(living, how, terms.Trigger().m_parameter1);
}

bool ComparePartyGold(const CStatusTriggerTerms& terms, ECompare how) {
    const CVelGame* game = PartyRowGame();
    return game != nullptr && PartyRowCompareUnsigned(uint32_t(game->m_nPartyGold), how, terms.Trigger().m_parameter1);
}

// A member that is not found still counts in the divisor, so it lowers the average.
bool ComparePartyAverageLevel(const CStatusTriggerTerms& terms, ECompare how) {
    const CVelGame* game = PartyRowGame();
    // Guards the division below against zero; an empty party makes all three comparisons false.
    if (game == nullptr || game->m_nCharacterCount <= 0) return false;
    int32_t sum = 0;
    for (const CGameSprite* member : PartyRowMembers(*game))
        if (member != nullptr) sum += member->GetActiveStats().GetHighestLevel(member->m_objectSpecifier.GetClass());
    // The division drops the remainder: levels 7, 8 and 8 add up to 23 and average 7. A fourth
    // listed member that is not found makes it 23 / 4 = 5.
    return Compare(sum / game->m_nCharacterCount, how, terms.Trigger().m_parameter1);
}

bool ComparePartyKills(const CStatusTriggerTerms& terms, ECompare how) {
    const CVelGame* game = PartyRowGame();
    if (game == nullptr) return false;
    return PartyRowCompareUnsigned(game->GetPartyGameKills(), how, terms.Trigger().m_parameter1);
}

// ---- items and spells over the party ----

// A member that is not found before the one holding the item ends the test false.
bool PartyHoldsNamedItem(const CStatusTriggerTerms& terms) {
    const CVelGame* game = PartyRowGame();
    if (game == nullptr) return false;
    const CResourceName name = PartyRowItemName(terms);
    for (const CGameSprite* member : PartyRowMembers(*game)) {
        // If the second member is not found, an item on the third is missed, while one on the
        // first has already returned true.
        if (member == nullptr) return false;
        if (member->FindItemSlotByResRef(name, 0, false, false) != -1 || member->CountItemsInBags(name) > 0) return true;
    }
    return false;
}

// The first member holding the item in a slot answers with that item; bags only count an
// identified one.
bool PartyItemIsIdentified(const CStatusTriggerTerms& terms) {
    const CVelGame* game = PartyRowGame();
    if (game == nullptr) return false;
    const CResourceName name = PartyRowItemName(terms);
    for (const CGameSprite* member : PartyRowMembers(*game)) {
        // A gap is passed over here, so later members are still asked, unlike in
        // PartyHoldsNamedItem.
        if (member == nullptr) continue;
        const int slot = member->FindItemSlotByResRef(name, 0, false, false);
        // A slot hit ends the walk: if the first holder's item is unidentified the answer is
        // false, even when a later member carries an identified one.
        if (slot != -1) {
            const CItemInstance* item = member->GetItemInSlot(slot);
            return item != nullptr && item->IsIdentified();
        }
        // An unidentified item in a bag does not end the walk; the next member is asked.
        if (member->CountItemsInBags(name, true) > 0) return true;
    }
    return false;
}

// Bags are opened only while a conversation runs, when a script may ask for payment.
bool ComparePartyItemCount(const CStatusTriggerTerms& terms, ECompare how) {
    const CVelGame* game = PartyRowGame();
    if (game == nullptr) return false;
    const CResourceName name = PartyRowItemName(terms);
    // The two interface states that count as a conversation. With three of the item in slots and
    // two in bags, the count is 5 in either state and 3 in any other.
    const bool withBags = game->m_nInterfaceState == kPartyRowConversation ||
                          game->m_nInterfaceState == kPartyRowPrivateConversation;
    uint32_t count = 0;
    for (const CGameSprite* member : PartyRowMembers(*game)) {
        // One gap makes every comparison false, "less than" included, so a partial count is never
        // compared.
        if (member == nullptr) return false;
        count += member->CountItems(name);
        if (withBags) count += member->CountItemsInBags(name);
    }
    return Compare(int32_t(count), how, terms.Trigger().m_parameter1);
}

bool PartyCanCastSpell(const CStatusTriggerTerms& terms) {
    const CVelGame* game = PartyRowGame();
    if (game == nullptr) return false;
    // P1 is a spell number; it is turned into a resource name once, before the walk, because
    // members are asked by name.
    const CResourceName spell = SpellIdToResourceName(terms.Trigger().m_parameter1);
    for (CGameSprite* member : PartyRowMembers(*game)) {
        // As in PartyHoldsNamedItem, a gap ahead of the first able caster ends the test false.
        if (member == nullptr) return false;
        if (member->CanCastSpell(spell) != 0) return true;
    }
    return false;
}

// ---- the area ----

// The game's script runner stands for the whole game: it asks about the area on screen.
CGameArea* AreaOrVisibleArea(const CStatusTriggerTerms& terms) {
    // Only the name and flag rows go through this choice. The combat and allegiance rows use
    // terms.Area() directly and are false when it is null.
    if (terms.Object().GetObjectType() != ObjectKind::kGameScriptRunner) return terms.Area();
    const CVelGame* game = PartyRowGame();
    return game != nullptr ? game->GetVisibleArea() : nullptr;
}

// Takes its own copy because MakeUpper works in place; callers can then fold both sides of a
// comparison in one expression.
CTextString PartyRowUpper(CTextString text) {
    text.MakeUpper();
    return text;
}

// The whole of T1 counts: a longer text never names an eight-character area.
bool AreaNameIs(const CStatusTriggerTerms& terms) {
    const CGameArea* area = AreaOrVisibleArea(terms);
    // A missing area does not return early: it leaves a default text that is compared with T1 like
    // any other name.
    const CTextString name = area != nullptr ? area->m_resName.GetText() : CTextString();
    return PartyRowUpper(name) == PartyRowUpper(terms.Trigger().m_text1);
}

bool AreaNameStartsWithAr30(const CStatusTriggerTerms& terms) {
    const CGameArea* area = AreaOrVisibleArea(terms);
    // Only the first four characters count, in either case: AR3000 and ar3017 fit, AR0300 does
    // not.
    return area != nullptr && PartyRowUpper(area->m_resName.GetText()).Left(4) == "AR30";
}

// The masked bits themselves: any of them set holds.
int32_t AreaFlagsMasked(const CStatusTriggerTerms& terms) {
    const CGameArea* area = AreaOrVisibleArea(terms);
    // Flags 0x0B with P1 = 0x0A give 0x0A, and with P1 = 0x04 give 0. P1 is cut to 16 bits first,
    // so higher bits in it ask for nothing.
    return area != nullptr ? int32_t(area->GetAreaTypeFlags() & uint16_t(terms.Trigger().m_parameter1)) : 0;
}

// Both parts are needed: a timer of -50 with a hold of 1 is still combat.
bool AreaCombatAtRest(const CGameArea& area) { return area.m_nBattleTimer <= kPartyRowBattleAtRest && area.m_nBattleHold <= 0; }

// Without a world screen its countdowns do not run.
bool WorldCountdownsAtRest() {
    const CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    return world == nullptr ||
           (world->m_aCounters[CScreenWorld::kCutsceneEndCounter] <= 0 && world->m_nDialogCooldown <= 0);
}

// P1 = 0 asks for rest everywhere; any other P1 asks both of the area's countdowns for it.
bool CombatCountdownsAre(const CStatusTriggerTerms& terms) {
    const CGameArea* area = terms.Area();
    if (area == nullptr) return false;
    const int32_t p1 = terms.Trigger().m_parameter1;
    // P1 = 0 is not a test for equality with 0: a timer of exactly 0 is above -45, so the answer
    // is false.
    if (p1 == 0) return AreaCombatAtRest(*area) && WorldCountdownsAtRest();
    return area->m_nBattleTimer == p1 && area->m_nBattleHold == p1;
}

bool CombatCountdownsCompare(const CStatusTriggerTerms& terms, ECompare how) {
    const CGameArea* area = terms.Area();
    const int32_t p1 = terms.Trigger().m_parameter1;
    // Each countdown must pass on its own. With a timer of 30, a hold of 5 and P1 = 10, neither
    // "greater" nor "less" holds.
    return area != nullptr && Compare(area->m_nBattleTimer, how, p1) && Compare(area->m_nBattleHold, how, p1);
}

bool AreaCombatUnderway(const CStatusTriggerTerms& terms) {
    const CGameArea* area = terms.Area();
    // Not the exact opposite of 0x4083 with P1 = 0, which also asks the world's countdowns: while
    // one of those runs in an area at rest, both rows are false.
    return area != nullptr && !AreaCombatAtRest(*area);
}

bool AreaHoldsAllegiance(const CStatusTriggerTerms& terms) {
    CGameArea* area = terms.Area();
    if (area == nullptr) return false;
    // A local copy, so that setting the allegiance leaves the shared g_anySpecifier unchanged.
    CObjectSpecifier pattern = g_anySpecifier;
    // The allegiance is one byte, so P1 keeps only its low eight bits: 258 would ask for 2.
    pattern.m_EA = uint8_t(terms.Trigger().m_parameter1);
    std::vector<int32_t> ids;
    area->GetAllObjectsMatching(pattern, ids, false);
    return !ids.empty();
}

// ---- the world ----

bool IsConversationSpeaker(const CStatusTriggerTerms& terms) {
    const CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    // The conversation pointer is checked as well as the shown flag, because the speaker's id is
    // read through it below.
    if (world == nullptr || world->m_bConversationShown == 0 || world->m_pConversation == nullptr) return false;
    const CGameEntity* o = terms.MatchedObject();
    // The conversation keeps its speaker as an id, so ids are compared, not pointers.
    return o != nullptr && o->m_id == world->m_pConversation->m_nSpeakerId;
}

// An empty T1 asks whether any destination is set.
bool TravelDestinationIs(const CStatusTriggerTerms& terms) {
    const CScreenWorldMap* map = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorldMap() : nullptr;
    if (map == nullptr) return false;
    const CTextString& wanted = terms.Trigger().m_text1;
    // This case must return before the comparison below, which would otherwise look for a
    // destination whose name is empty.
    if (wanted.IsEmpty()) return map->m_forcedDestination.IsSet();
    return PartyRowUpper(map->m_forcedDestination.GetText()) == PartyRowUpper(wanted);
}

// Reads one setting of the game, so neither the trigger's object nor its parameters play a part.
bool PartyAIEnabled() {
    const CVelGame* game = PartyRowGame();
    return game != nullptr && game->m_bPartyAI != 0;
}

}  // namespace

// Returns a number, not a bool, because 0x4086 hands back its masked bits; the other rows give 0
// or 1. Callers should test for non-zero, not for 1.
int32_t EvaluatePartyTrigger(const CStatusTriggerTerms& terms, int16_t id) {
    switch (id) {
        case 0x406A: return ComparePartySize(terms, ECompare::kEqual);
        case 0x406B: return ComparePartySize(terms, ECompare::kGreater);
        case 0x406C: return ComparePartySize(terms, ECompare::kLess);
        case 0x40B8: return CompareLivingPartySize(terms, ECompare::kEqual);
        case 0x40B9: return CompareLivingPartySize(terms, ECompare::kGreater);
        case 0x40BA: return CompareLivingPartySize(terms, ECompare::kLess);
        case 0x404E: return ComparePartyGold(terms, ECompare::kEqual);
        case 0x404F: return ComparePartyGold(terms, ECompare::kGreater);
        case 0x4050: return ComparePartyGold(terms, ECompare::kLess);
        case 0x40D7: return ComparePartyAverageLevel(terms, ECompare::kEqual);
        case 0x40D8: return ComparePartyAverageLevel(terms, ECompare::kGreater);
        case 0x40D9: return ComparePartyAverageLevel(terms, ECompare::kLess);
        case 0x40F3: return ComparePartyKills(terms, ECompare::kEqual);
        case 0x40F4: return ComparePartyKills(terms, ECompare::kGreater);
        case 0x40F5: return ComparePartyKills(terms, ECompare::kLess);
        case 0x4042: return PartyHoldsNamedItem(terms);
        case 0x40A9: return PartyItemIsIdentified(terms);
        case 0x407A: return ComparePartyItemCount(terms, ECompare::kEqual);
        case 0x407B: return ComparePartyItemCount(terms, ECompare::kGreater);
        case 0x407C: return ComparePartyItemCount(terms, ECompare::kLess);
        case 0x40DA: return PartyCanCastSpell(terms);
        case 0x407E: return AreaNameIs(terms);
        case 0x40DB: return AreaNameStartsWithAr30(terms);
        case 0x4086: return AreaFlagsMasked(terms);
        case 0x4083: return CombatCountdownsAre(terms);
        // "Less" has the lower id here, the reverse of the party rows above, where "greater" comes
        // first.
        case 0x4084: return CombatCountdownsCompare(terms, ECompare::kLess);
        case 0x4085: return CombatCountdownsCompare(terms, ECompare::kGreater);
        case 0x40D5: return AreaCombatUnderway(terms);
        case 0x40DC: return AreaHoldsAllegiance(terms);
        case 0x40BC: return IsConversationSpeaker(terms);
        case 0x40FB: return TravelDestinationIs(terms);
        case 0x40FC: return PartyAIEnabled();
        default: return false;
    }
}

}  // namespace status_triggers
