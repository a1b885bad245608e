// The story written into the engine: the movies of the first entries, the finale, the travels
// that lead into and out of the maze and the story's special places, and the game's answer to a
// change of the alignment and faction variables.
#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>
#include <strings.h>
#include <vector>

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/creature/message_creature_removals.h"
#include "messages/creature/message_creature_state.h"
#include "messages/creature/message_give_item.h"
#include "messages/creature/message_inventory_items.h"
#include "messages/message_router.h"
#include "platform/engine_log.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource.h"
#include "resources/names/resource_helpers.h"
#include "resources/names/variable_hash.h"
#include "rules/duskmantle.h"
#include "rules/item_instance.h"
#include "screens/front_end/vastel_projector.h"
#include "screens/panels/screen_character.h"
#include "screens/world/screen_world_map.h"
#include "world/area/game_area.h"

namespace {

// A non-null result also proves that g_pVastelHollin is set, which later code relies on when it
// uses that pointer without a test.
CVelGame* StoryGame() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr; }

// Upper and lower case count as equal. Neither text may be null.
bool SameStoryText(const CTextString& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// The other party members, leader excepted, as ids: a member that leaves changes the list.
std::vector<int32_t> OtherPartyMembers(const CVelGame& game, int32_t leaderId) {
    std::vector<int32_t> ids;
    for (int index = 0; index < game.GetPartyCount(); ++index) {
        const int32_t id = game.GetCharacterListId(index);
        // Ids that no longer name a creature are dropped, so the result can be shorter than the
        // party count less one.
        if (id != leaderId && FindCreatureById(id) != nullptr) ids.push_back(id);
    }
    return ids;
}

void OthersLeaveParty(const CVelGame& game, int32_t leaderId, bool clearActions) {
    // The ids are gathered before the first member leaves, and each is looked up again in case it
    // no longer names a creature.
    for (const int32_t id : OtherPartyMembers(game, leaderId))
        if (CGameSprite* member = FindCreatureById(id)) {
            if (clearActions) member->ClearAllActions();
            member->LeaveParty();
        }
}

void PlayMovieAtOnce(const char* name) {
    if (CVastelProjector* projector = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineProjector() : nullptr)
        projector->PlayMovie(name);
}

// The number the last four characters of the name make; a shorter name gives what it has.
int32_t TrailingDigitsNumber(std::string_view name) {
    // "AR0301" gives "0301" and so 301: base 10 keeps the leading zero from meaning octal. Reading
    // stops at the first character that is no digit, so "AR13FY" gives 13.
    const std::string_view last = name.substr(name.size() > 4 ? name.size() - 4 : 0);
    return int32_t(std::strtol(std::string(last).c_str(), nullptr, 10));
}

// The number a script name ends in ("Companion_3" gives 3); 0 when it ends in none.
int32_t ScriptNameSuffix(const CTextString& name) {
    const std::string text(name.c_str());
    // Walks back from the end over the digits. The cast to unsigned char is needed because isdigit
    // is undefined for negative char values.
    size_t start = text.size();
    while (start > 0 && std::isdigit(static_cast<unsigned char>(text[start - 1]))) --start;
    return start < text.size() ? int32_t(std::strtol(text.c_str() + start, nullptr, 10)) : 0;
}

// A companion's creature data written back under its own resource name, which becomes a file of
// the save: a name that is no plain file name is refused.
void WriteBackCreature(CGameSprite& companion) {
    const CResourceName name = companion.m_resRef;
    const std::string text(name.View());
    if (text.empty() || !IsSafeFileName(text)) {
        EngineLog("The creature data of \"%s\" is not written back: \"%s\" is no file name of the save",
                  companion.m_scriptName.c_str(), text.c_str());
        return;
    }
    std::vector<uint8_t> data;
    int16_t facing = 0;
    companion.WriteCreatureFile(data, facing, 1);
    // When no resource is found under the name, the written data is dropped without a log line.
    CResource* resource = dimmFindResource(name, CCreatureFileRef::kType, true);
    if (resource == nullptr) return;
    dimmSetResourceData(resource, data.data(), int(data.size()), true, false);
}

// The party goes into the stronghold: the leader goes on alone, the others stay on the roof.
void EnterStronghold(CVelGame& game, CGameSprite& leader) {
    CVariableHash& globals = *game.m_globalVariables;
    // The list is taken once, before anybody leaves, and serves the counts, the item transfer and
    // the departure.
    const std::vector<int32_t> others = OtherPartyMembers(game, leader.m_id);
    // The leader counts among the living but not on the roof. A party of four with one dead
    // companion gives living 3, roof 2, 1 for party less living, and party 4.
    int32_t living = leader.IsNotDead() ? 1 : 0, roof = 0;
    for (const int32_t id : others)
        if (const CGameSprite* member = FindCreatureById(id); member != nullptr && member->IsNotDead()) ++living, ++roof;
    const int32_t party = game.GetPartyCount();
    globals.SetInt(kStoryNames.m_apszFortCounts[0], living);
    globals.SetInt(kStoryNames.m_apszFortCounts[1], roof);
    // A listed member whose id names no creature is counted here too, since it adds to the party
    // but not to the living.
    globals.SetInt(kStoryNames.m_apszFortCounts[2], party - living);
    globals.SetInt(kStoryNames.m_apszFortCounts[3], party);
    for (const int32_t id : others) {
        CGameSprite* companion = FindCreatureById(id);
        if (companion == nullptr) continue;
        // The index selects the variable in m_apszFortStays, so it is checked against both ends
        // before use. Dead companions write no such variable, but their items are still handed
        // over below.
        const int index = CDuskmantle::GetCompanionIndex(companion->m_scriptName.c_str());
        if (companion->IsNotDead() && index >= 0 && index < SStoryNames::kRemarkCompanions)
            globals.SetInt(kStoryNames.m_apszFortStays[index], ScriptNameSuffix(companion->m_scriptName));
        for (const char* item : kStoryNames.m_apszFortItems) {
            // One slot is looked up per item name, so a companion hands over at most one item of
            // each name.
            const int slot = companion->FindItemSlotByResRef(CResourceName(item), 0, false, false);
            CItemInstance* carried = slot >= 0 ? companion->GetItemInSlot(slot) : nullptr;
            if (carried == nullptr) continue;
            // The give message is built from the item still lying in the slot, so it has to come
            // before the message that empties that slot.
            SendToRouter(new CMessageGiveItem(*carried, companion->m_id, leader.m_id));
            SendToRouter(new CMessageRemoveSlotItem(int16_t(slot), companion->m_id, companion->m_id));
        }
    }
    // A negative slot means the leader does not carry the item, and no exchange is sent.
    if (leader.FindItemSlotByResRef(CResourceName(kStoryNames.m_pszFortExchangeFrom), 0, false, false) >= 0) {
        CItemInstance exchanged;
        exchanged.ConstructFromRecord(CResourceName(kStoryNames.m_pszFortExchangeTo), 0, 0, 0, 0, 0);
        SendToRouter(new CMessageSubstituteItem(exchanged, CResourceName(kStoryNames.m_pszFortExchangeFrom), leader.m_id,
                                                leader.m_id));
    }
    for (const int32_t id : others)
        if (CGameSprite* companion = FindCreatureById(id)) {
            // The data is written while the companion is still in the party. A refused name does
            // not keep the companion from leaving.
            WriteBackCreature(*companion);
            companion->LeaveParty();
        }
    leader.m_nDialogueState = CGameSprite::kDialogueIdle;
}

}  // namespace

void CDuskmantle::PlayAreaEntryMovies(CGameArea& area) {
    // An area without its script runner has no story to start yet.
    if (FindObjectById(area.m_iAreaScript) == nullptr) return;
    CVelGame* game = StoryGame();
    if (game == nullptr || game->m_globalVariables == nullptr) return;
    CVariableHash& globals = *game->m_globalVariables;
    // The three variables are read before the area is known; one that is not set reads as 0, which
    // counts as not yet happened.
    const int32_t cityMovie = globals.GetInt(kStoryNames.m_pszCityMovieFlag, 0);
    const int32_t slab = globals.GetInt(kStoryNames.m_pszSlabFlag, 0);
    const int32_t visited = globals.GetInt("AR0200_Visited", 0);
    if (area.m_resName == CResourceName("AR0200") && cityMovie == 0) {
        PlayMovieAtOnce(kStoryNames.m_pszCityMovie);
        // The flag is set right after the movie is asked for, so the next entry into AR0200 skips
        // it.
        globals.SetInt(kStoryNames.m_pszCityMovieFlag, 1);
    } else if (area.m_resName == CResourceName("AR1203") && slab == 0) {
        // Set before the leader is looked up: if there is none, this entry still uses up the
        // scene.
        globals.SetInt(kStoryNames.m_pszSlabFlag, 1);
        CGameSprite* leader = FindCreatureById(game->GetLeaderId());
        if (leader == nullptr) return;
        leader->TurnToward(2);
        leader->StepTurn();
        SendToRouter(new CMessageSetSequence(36, leader->m_id, leader->m_id));
    } else if (area.m_resName == CResourceName("AR0201") && visited > 0) {
        std::vector<int32_t> ids;
        // Works on a copy of the area's ids, so changing a creature's presence cannot disturb the
        // loop.
        area.CollectObjectIds(ids);
        for (const int32_t id : ids) {
            CGameSprite* creature = FindCreatureById(id);
            if (creature == nullptr) continue;
            for (const char* name : kStoryNames.m_apszAR0201Leavers)
                if (SameStoryText(creature->m_scriptName, name)) creature->SetPresentInArea(0);
        }
    }
}

void CDuskmantle::PlayFinale() {
    // Indexed by the variable's value, so slot 0 is a filler that keeps value 1 at "T1DEATH". The
    // range test below keeps it from being queued.
    static constexpr const char* kMovies[] = {"NULL", "T1DEATH", "T1ABSORB", "FINALE"};
    CVelGame* game = StoryGame();
    if (game == nullptr) return;
    // Clearing the actions and messages and stopping the clock depend on a leader being found; the
    // movies below do not.
    if (CGameSprite* leader = FindCreatureById(game->GetLeaderId())) {
        leader->ClearActionQueue();
        g_pVastelHollin->GetMessageRouter().DeleteQueuedMessages();
        game->m_worldTimer.StopTime();
    }
    CVastelProjector* projector = g_pVastelHollin->GetEngineProjector();
    if (projector == nullptr) return;
    // The variables are read in this order, which is also the playing order. With End_Movie_1 at
    // 2, End_Movie_2 not set and End_Movie_3 at 3, the queue is T1ABSORB, FINALE, CREDITS.
    for (const char* name : {"End_Movie_1", "End_Movie_2", "End_Movie_3"}) {
        const CVariableRecord* variable = game->m_globalVariables != nullptr ? game->m_globalVariables->Find(name) : nullptr;
        // Values above 3 have no movie: they queue nothing.
        if (variable != nullptr && variable->m_nValue >= 1 && variable->m_nValue <= 3)
            projector->QueueMovie(kMovies[variable->m_nValue]);
    }
    // Queued whatever the variables hold, so the projector has at least this movie when it is
    // selected.
    projector->QueueMovie("CREDITS");
    // Selected last, once the queue is filled.
    g_pVastelHollin->SelectEngine(projector);
}

bool CDuskmantle::IsTravelLinkAllowed(const CResourceName& area, const CTextString& entrance) {
    static constexpr struct {
        const char* m_areas[2];
        const char* m_entrances[3];
    } kLinks[] = {
        {{"AR0100"}, {"to0101", "to0200", "to0300"}},
        {{"AR0101"}, {"to0100"}},
        {{"AR0200", "AR0300"}, {"to0100", "to0301", "to0400"}},
        {{"AR0301", "AR0400"}, {"to0200", "to0300"}},
        {{"AR0500"}, {"to0600", "to0405"}},
        {{"AR0600"}, {"to0500"}},
    };
    // Every area of a row shares all entrances of that row: AR0300 with "TO0301" is allowed,
    // AR0301 with "to0100" is not. Array places a row leaves out are null, hence the null tests.
    for (const auto& link : kLinks) {
        bool inArea = false;
        for (const char* name : link.m_areas)
            if (name != nullptr && area == CResourceName(name)) inArea = true;
        if (!inArea) continue;
        for (const char* name : link.m_entrances)
            if (name != nullptr && SameStoryText(entrance, name)) return true;
    }
    return false;
}

// Decides one travel by testing numbered rules in order; the first that applies returns, so their
// order is part of the behaviour. The result is 2 to go on with the out values, 0 when a movie was
// started, -1 when the travel ends here and -2 when the creature is not the leader. autoSave is
// only ever cleared here, so the caller must give it a value beforehand.
int16_t CDuskmantle::HandleMazeTransition(CGameSprite* creature, int16_t actionTicks, const CResourceName& leaving,
                                          const CPosition& regionPoint, const CResourceName& destination,
                                          const CTextString& entrance, const CTextString& regionScriptName,
                                          CResourceName& outDestination, CTextString& outEntrance, int32_t& gather,
                                          int32_t& autoSave) {
    constexpr int16_t kGoOn = 2, kEnded = -1, kNotLeader = -2, kMovie = 0;
    gather = 1;
    // The request is copied first, so a rule that changes nothing, or an early return, leaves the
    // travel as asked for.
    outDestination = destination;
    outEntrance = entrance;
    CVelGame* game = StoryGame();
    if (game == nullptr || game->m_globalVariables == nullptr || creature == nullptr) return kGoOn;
    CVariableHash& globals = *game->m_globalVariables;
    // Zero ticks mark the first pass of the action. Rules 3 and 6 use this to tell their opening
    // step from what follows.
    const bool started = actionTicks != 0;
    const bool isLeader = FindCreatureById(game->GetLeaderId()) == creature;
    const std::string_view to = destination.View();
    // 1
    if (to.find("AR13") != std::string_view::npos && !(destination == CResourceName("AR13FY")) &&
        !(destination == CResourceName("AR13FD")) && !(destination == CResourceName("AR13WZ")) &&
        !(destination == CResourceName("AR13EN")))
        autoSave = 0;
    // 2
    const int32_t favour = globals.GetInt(kStoryNames.m_pszFavourCounter, 0);
    // Chooses between the two maze outcomes of rule 3: 0 sends the leader in, a positive count
    // ends the game.
    const int32_t mazeVisited = globals.GetInt("AR1900_Visited", 0);
    const int32_t quest = globals.GetInt(kStoryNames.m_pszQuestStage, 0);
    // Shared by rules 3 and 4. Rule 4 is reached only when the favour counter is below 50, as rule
    // 3 returns on each of its paths.
    const bool allowed = IsTravelLinkAllowed(leaving, entrance);
    // 3
    if (favour >= 50 && allowed) {
        if (!isLeader) return kNotLeader;
        if (mazeVisited == 0) {
            // The first pass plays the movie and changes no party or variable. The party is split
            // on a pass with nonzero ticks.
            if (!started) {
                PlayMovieAtOnce("MAZE1");
                return kMovie;
            }
            autoSave = 0;
            OthersLeaveParty(*game, creature->m_id, true);
            // Keeps the requested destination as a number, for rule 5 to rebuild: "AR0301" is
            // stored as 301. It has to be taken from the request, not from outDestination, which
            // becomes AR1900 below.
            globals.SetInt("Maze_Exit_Location", TrailingDigitsNumber(to));
            globals.SetInt("Maze_Exit_Xpos", regionPoint.x);
            globals.SetInt("Maze_Exit_Ypos", regionPoint.y);
            outDestination = CResourceName("AR1900");
            outEntrance = CTextString("mazeentr");
            return kGoOn;
        }
        if (mazeVisited > 0) {
            // Here too the movie belongs to the pass with zero ticks, and Game_Over is set on a
            // later one.
            if (started) {
                globals.SetInt("Game_Over", 1);
                return kEnded;
            }
            PlayMovieAtOnce("MAZE2");
            return kMovie;
        }
        // A negative visit count names no state of the maze: the travel goes on as it is.
        return kGoOn;
    }
    // 4
    if (allowed && quest > 2) {
        if (CScreenWorldMap* map = g_pVastelHollin->GetEngineWorldMap()) {
            map->StartWorldMap(1, 8, true);
            g_pVastelHollin->SelectEngine(map);
        }
        // The travel ends here even when there is no world map screen to select.
        return kEnded;
    }
    // 5: out of the maze to where the party went in; the name stays within a resource name.
    if (destination == CResourceName("AR1900")) {
        // Rule 3 returns after its own redirect to AR1900, so this rule sees only travels that
        // asked for AR1900 themselves.
        const int32_t location = globals.GetInt("Maze_Exit_Location", 0);
        char name[16];
        // The format puts back the zero lost in the number: 301 gives "AR0301" and 1203 gives
        // "AR1203". The longest result, from the lowest int32_t, has 14 characters and fits the
        // buffer.
        std::snprintf(name, sizeof name, location < 1000 ? "AR0%d" : "AR%d", int(location));
        outDestination = CResourceName(std::string_view(name).substr(0, 8));
        outEntrance = CTextString("MAZESPECIAL");
        globals.SetInt(kStoryNames.m_pszMazeLeft, 1);
        return kGoOn;
    }
    // 6
    if (leaving == CResourceName("AR1800") && SameStoryText(regionScriptName, "FR1700")) {
        if (!isLeader) return kNotLeader;
        // Done on the first pass only, and the members keep their actions, unlike in rules 3 and
        // 10.
        if (!started) OthersLeaveParty(*game, creature->m_id, false);
        outDestination = CResourceName("AR1800");
        outEntrance = CTextString("FR1700");
        return kGoOn;
    }
    // 7
    if (destination == CResourceName("AR0502") && SameStoryText(entrance, "to0512")) {
        const int32_t sabotage = globals.GetInt(kStoryNames.m_pszSabotage, 0);
        // Only the area changes; the entrance stays "to0512", so AR0513 is entered by that name.
        if (sabotage == 5 || sabotage == 7) outDestination = CResourceName("AR0513");
        return kGoOn;
    }
    // 8
    if (destination == CResourceName("AR0202") && SameStoryText(entrance, "Fort_Port")) {
        if (!isLeader) return kNotLeader;
        // Changes the party, the items and the variables; destination and entrance stay as
        // requested.
        EnterStronghold(*game, *creature);
        return kGoOn;
    }
    // 9
    if ((leaving == CResourceName("AR0200") || leaving == CResourceName("AR0206")) &&
        SameStoryText(regionScriptName, "FR0201")) {
        if (!isLeader) return kNotLeader;
        if (globals.GetInt(kStoryNames.m_pszSlabMovieFlag, 0) == 0) {
            PlayMovieAtOnce("SS_MSLAB");
            // Set together with the movie, so the next call finds the flag and goes on. This rule
            // does not look at the ticks.
            globals.SetInt(kStoryNames.m_pszSlabMovieFlag, 1);
            return kMovie;
        }
        return kGoOn;
    }
    // 10
    if (leaving == CResourceName("AR3017") && SameStoryText(regionScriptName, "FR0502")) {
        if (!isLeader) return kNotLeader;
        autoSave = 0;
        OthersLeaveParty(*game, creature->m_id, true);
        return kGoOn;
    }
    // 11
    return kGoOn;
}

// Brings the character screen up to date when LAW, GOOD or one of the faction variables changes;
// other names are ignored.
void CDuskmantle::OnFactionVariableSet(const CTextString& name) {
    if (g_nEngineMode != 3 || g_pVastelHollin == nullptr) return;
    bool watched = SameStoryText(name, "LAW") || SameStoryText(name, "GOOD");
    for (const char* faction : kFactionVariables) watched = watched || SameStoryText(name, faction);
    const CVelGame* game = StoryGame();
    // The first party member has to exist, because the steps below work on character 0.
    if (!watched || game == nullptr || FindCreatureById(game->GetCharacterListId(0)) == nullptr) return;
    CScreenCharacter* record = g_pVastelHollin->GetEngineCharacter();
    if (record == nullptr) return;
    // Character 0 is selected before its attributes are refreshed, and the item slots are checked
    // last, after the refresh.
    record->SetSelectedCharacter(0);
    record->RefreshAttributes(0);
    record->CheckAllItemSlots();
}
