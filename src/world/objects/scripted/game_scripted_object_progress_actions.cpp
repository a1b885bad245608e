// The actions that move the game as a whole on: the clock and the weather, reputation and
// experience, chapters and the journal, map notes, the world map and travel, moving creatures and
// the party between areas, area values and scripts, saving, resting, the synchronisation with the
// other players, and the end of the game.
#include <algorithm>
#include <string>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/session/multiplayer_messages.h"
#include "messages/world/message_game_state.h"
#include "messages/world/message_set_variable.h"
#include "net/multiplayer_network.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "screens/front_end/screen_chapter.h"
#include "screens/front_end/screen_start.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"
#include "world/objects/scripted/game_scripted_object.h"
#include "world/velmora_game.h"

namespace {

constexpr uint32_t kStormFlashColour = 0xFFFFFF;
constexpr int32_t kStormFlashLength = 8;
constexpr uint16_t kStormStrength = 8;
constexpr int16_t kRevealNotice = 10;
// The three rows a saving action names in the expansion campaign.
constexpr int kExpansionSaveRows[3] = {3, 4, 5};

bool InSession() {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    return network != nullptr && network->IsSessionActive();
}

std::string UpperText(const CTextString& text) {
    std::string s(text.c_str(), size_t(text.GetLength()));
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

// A game variable set on every machine, as the set-variable actions send it.
void SendGlobalValue(CGameScriptedObject& actor, const char* name, int32_t value) {
    actor.SendActionMessage(new CMessageSetVariable(CTextString(name), CTextString("GLOBAL"), value, 0, actor.m_id, actor.m_id));
}

}  // namespace

// 66 to the next occurrence of the hour, 353 forward by seconds.
int16_t CGameScriptedObject::RunClockAction() {
    CVelGame* game = Game();
    if (game == nullptr) return -1;
    const uint32_t value = uint32_t(m_currentAction.m_parameter1);
    if (m_currentAction.m_actionID == kActionAdvanceToHour)
        game->GetWorldTimer().AdvanceCurrentTime(value * CTimerWorld::kTicksPerHour);
    else
        game->GetWorldTimer().AddTime(value * CTimerWorld::kTicksPerSecond);
    return -1;
}

// 67 starts the kind of the low byte; 344 a storm: rain at strength 8 and a white flash.
int16_t CGameScriptedObject::RunWeatherAction() {
    CVelGame* game = Game();
    CScreenWorld* world = velmora::WorldScreen();
    if (game == nullptr || world == nullptr) return -1;
    CGameArea* area = game->GetCurrentArea();
    const uint32_t now = game->GetWorldTimer().GetCurrentTime();
    if (m_currentAction.m_actionID == kActionStartWeatherKind) {
        world->m_weather.StartWeather(area, now, uint8_t(m_currentAction.m_parameter1 & 0xFF));
        return -1;
    }
    world->m_weather.StartWeather(area, now, CWeather::kRain);
    world->m_weather.m_nStep = kStormStrength;
    if (area != nullptr) area->m_cViewport.SetScreenFlash(kStormFlashColour, kStormFlashLength);
    return -1;
}

// 162 sets the tens of the reputation, keeping its remainder; 163 adds tens.
int16_t CGameScriptedObject::RunReputationAction() {
    CVelGame* game = Game();
    if (game == nullptr) return -1;
    const int16_t value = int16_t(m_currentAction.m_parameter1);
    int16_t change = int16_t(value * 10);
    if (m_currentAction.m_actionID == kActionSetReputationLevel)
        change = int16_t(int16_t(value - int16_t(game->m_nReputation / 10)) * 10);
    game->ChangeReputation(change, false);
    return -1;
}

// 164 the amount to the party; 384 the target creature's experience value, which int1 spends.
int16_t CGameScriptedObject::RunPartyExperienceAction() {
    CVelGame* game = Game();
    if (game == nullptr) return -1;
    if (m_currentAction.m_actionID == kActionAddPartyExperience) {
        game->AddExperienceToParty(m_currentAction.m_parameter1);
        if (g_nEngineMode == 3) {
            // The action becomes the sound of the gain and plays it at once.
            m_currentAction.m_text1 = "sptr_02";
            RunPlaySoundAtPoint();
        }
        return -1;
    }
    CGameSprite* target = ResolveCreatureTarget();
    if (target == nullptr) return -2;
    game->AddExperienceToParty(target->GetActiveStats().m_nStat43);
    if (m_currentAction.m_parameter1 != 0) target->m_storedStats.m_nXPValue = 0;
    return -1;
}

// 161: the chapter counters and "CHAPTER", then the chapter shown (host, alone) or asked for
// (client).
int16_t CGameScriptedObject::RunAdvanceChapter() {
    CVelGame* game = Game();
    if (game == nullptr) return -1;
    const bool client = game->IsClient();
    if (!client) {
        for (int i = 0; i < CVelGame::kPortraitPlaces; ++i)
            for (int32_t id : {game->GetCharacterListId(i), game->GetCharacterIdBySlot(i)})
                if (CGameSprite* member = FindCreatureById(id)) member->m_partyStatistics.ResetChapterStatistics();
        if (game->m_globalVariables != nullptr)
            if (CVariableRecord* chapter = game->m_globalVariables->Find("CHAPTER")) ++chapter->m_nValue;
    }
    // Alone the chapter text shows on the chapter screen; a host starts the chapter for everybody,
    // a client asks the host for the next one.
    const CTextString& text = m_currentAction.m_text1;
    CScreenChapter* screen = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineChapter() : nullptr;
    const CVariableRecord* chapter =
        game->m_globalVariables != nullptr ? game->m_globalVariables->Find("CHAPTER") : nullptr;
    const int32_t number = chapter != nullptr ? chapter->m_nValue : 0;
    if (client) {
        if (CMultiplayerMessages* messages = GetApplicationMessages()) messages->SendChapterRequest(uint8_t(number + 1), text);
    } else if (InSession()) {
        if (screen != nullptr) screen->StartChapter(number, text);
    } else if (!text.IsEmpty() && screen != nullptr) {
        screen->StartChapterText(text);
        g_pVastelHollin->SelectEngine(screen);
    }
    return -1;
}

// 173 adds an entry, 235 marks one done, 263 removes one.
int16_t CGameScriptedObject::RunQuestLogAction() {
    CVelGame* game = Game();
    if (game == nullptr) return -1;
    const int32_t text = m_currentAction.m_parameter1;
    switch (m_currentAction.m_actionID) {
    case kActionAddQuestLogEntry: game->m_questLog.AddEntry(text, int16_t(m_currentAction.m_parameter2 & 0xFFFF)); break;
    case kActionMarkQuestLogEntryDone: game->m_questLog.MarkEntryDone(text); break;
    default: game->m_questLog.RemoveEntry(text); break;
    }
    return -1;
}

// 308 a map note of the actor's area at the point, 328 removes it.
int16_t CGameScriptedObject::RunAreaNoteAction() {
    if (m_pArea == nullptr) return -1;
    const CPosition& at = m_currentAction.m_point;
    // 308 adds with flag 1 (joined to a note already there); 328 cuts the reference's text out of
    // the note at the point, which goes once nothing is left of it.
    if (m_currentAction.m_actionID == kActionAddAreaNote)
        m_pArea->m_notes.AddNote(m_currentAction.m_parameter1, m_currentAction.m_parameter2, at.x, at.y, true);
    else
        m_pArea->m_notes.CutNoteText(m_currentAction.m_parameter1, at.x, at.y);
    return -1;
}

// 170 and 251 reveal or hide an area, 357 the travel destination, 367 the world
// map, 372 the campaign, 373 and 374 area flags.
int16_t CGameScriptedObject::RunWorldMapAction() {
    CVelGame* game = Game();
    if (game == nullptr) return -1;
    const CScriptAction& a = m_currentAction;
    const CResourceName first(UpperText(a.m_text1));
    switch (a.m_actionID) {
    case kActionRevealWorldMapArea:
    case kActionHideWorldMapArea: {
        const bool reveal = a.m_actionID == kActionRevealWorldMapArea;
        game->m_worldMap.SetAreaRevealed(0, first, reveal);
        game->ShowFeedbackFlash(kRevealNotice, 0);
        if (CMultiplayerMessages* messages = GetApplicationMessages(); messages != nullptr && InSession())
            messages->SendAreaRevealed(first, reveal ? 1 : 0);
        break;
    }
    case kActionSetTravelDestination:
        SendActionMessage(new CMessageSetTravelDestination(first, a.m_text2, m_id, m_id));
        break;
    case kActionLoadWorldMap: SendActionMessage(new CMessageLoadWorldMap(first, m_id, m_id)); break;
    case kActionStartCampaign: SendActionMessage(new CMessageStartCampaign(first, m_id, m_id)); break;
    default:
        SendActionMessage(new CMessageSetWorldMapAreaFlags(first, uint32_t(a.m_parameter1),
                                                           a.m_actionID == kActionSetWorldMapAreaFlagsOn ? 1 : 0, m_id, m_id));
        break;
    }
    return -1;
}

// 189: the travel prompt at the point, only in a session.
int16_t CGameScriptedObject::RunTravelPromptAction() {
    CMultiplayerMessages* messages = GetApplicationMessages();
    const CScriptAction& a = m_currentAction;
    if (InSession() && messages != nullptr)
        messages->SendPacketXP(a.m_point.x, a.m_point.y, int16_t(a.m_parameter1), a.m_text1, a.m_text2);
    return -1;
}

// 197: the target creature to the named area at the point.
int16_t CGameScriptedObject::RunMoveTargetToArea() {
    CGameSprite* target = ResolveCreatureTarget();
    if (target == nullptr) return -2;
    target->MoveToArea(CTextString(UpperText(m_currentAction.m_text1).c_str()), m_currentAction.m_point, -1, m_id, 0);
    return -1;
}

CPosition CGameScriptedObject::GetEntryPointNear(const CGameEntity& object, const CGameSprite& mover,
                                                 bool fromScreenEdge) const {
    const CPosition goal = object.m_pos;
    if (!fromScreenEdge || object.m_pArea == nullptr) return goal;
    CGameArea& area = *object.m_pArea;
    const CRectangle& r = area.m_cViewport.m_rView;
    const CPosition origin = area.m_cViewport.m_ptViewPosition;
    const int32_t left = origin.x, top = origin.y;
    const int32_t width = r.right - r.left, height = r.bottom - r.top;
    const bool inside = goal.x >= left && goal.x < left + width && goal.y >= top && goal.y < top + height;
    const int32_t side = std::min(width, height);
    if (!inside || side <= 0) return goal;
    for (int32_t o = 0; o < side; o += 10) {
        const CPosition candidates[4] = {
            {left + o, top}, {left + o, top + height}, {left, top + o}, {left + width, top + o}};
        for (const CPosition& candidate : candidates)
            if (area.HasClearWalkLine(candidate, goal, mover.GetTerrainTable(), 5, 0)) return candidate;
    }
    return goal;
}

// 291 moves the target creature to the third object; 234 brings it in from the edge of the view.
int16_t CGameScriptedObject::RunMoveTargetToObject() {
    CGameSprite* target = ResolveCreatureTarget();
    CGameEntity* object = ResolveThirdObject(1);
    if (target == nullptr || object == nullptr || object->m_pArea == nullptr) return -2;
    const CPosition destination =
        GetEntryPointNear(*object, *target, m_currentAction.m_actionID == kActionMoveTargetFromScreenEdge);
    target->MoveToArea(object->m_pArea->m_resName.GetText(), destination, -1, m_id, 0);
    return -1;
}

// 310: every registered creature of area text1 to area text2.
int16_t CGameScriptedObject::RunMoveNamedCreatures() {
    CVelGame* game = Game();
    const CScriptAction& a = m_currentAction;
    if (game == nullptr || a.m_text1.IsEmpty() || a.m_text2.IsEmpty()) return -2;
    game->SendAreaCharactersTo(a.m_text1, a.m_text2, a.m_point, m_id);
    return -1;
}

// 407: action 110 to every member; in a cutscene the zoom of the visible area is the player's
// and the cutscene ends.
int16_t CGameScriptedObject::RunMovePartyToPoint() {
    CVelGame* game = Game();
    if (game == nullptr) return -1;
    CScriptAction travel = m_currentAction;
    travel.m_actionID = kActionTravel;
    const int16_t result = int16_t(game->OrderPartyToMoveTo(travel, true, nullptr));
    if (game->m_nCutsceneState != 0) {
        if (CGameArea* visible = game->GetVisibleArea()) visible->m_cViewport.m_bUserZoom = 1;
        SendActionMessage(new CMessageCutsceneMode(0, m_id, m_id));
    }
    return result;
}

// 236 stores the first list; 237 and 326 return the party to a list, then wait for every machine.
int16_t CGameScriptedObject::RunPartyLocationsAction() {
    CVelGame* game = Game();
    if (game == nullptr) return -1;
    if (m_currentAction.m_actionID == kActionRememberPartyLocations) {
        game->StorePartyLocations(false);
        return -1;
    }
    int32_t& step = m_currentAction.m_parameter2;
    if (step == 0) {
        const bool second = m_currentAction.m_actionID == kActionReturnPartyToSecondLocations;
        const int16_t result = game->RestorePartyLocations(AsCreature(this), second);
        if (result != -1) return result;
        step = 1;
        return 0;
    }
    if (step == 1) {
        if (RunSyncWithHost() == -1) return -1;
        step = 2;
        return 0;
    }
    const int32_t old = step++;
    return old <= 15 ? 0 : -1;
}

// 230: the rest, with the script-rest flag set around it.
int16_t CGameScriptedObject::RunRestPartyNow() {
    CVelGame* game = Game();
    if (game == nullptr) return -1;
    const CScriptAction& a = m_currentAction;
    game->m_bScriptRest = 1;
    game->RestParty(255, a.m_parameter2 + (g_nEngineMode == 3 ? 0 : 1), a.m_parameter1 != 0, a.m_parameter3 == 0,
                    a.m_parameter1);
    game->m_bScriptRest = 0;
    return -1;
}

// 183: every machine waits for the host.
int16_t CGameScriptedObject::RunSyncWithHost() {
    CMultiplayerMessages* messages = GetApplicationMessages();
    return messages != nullptr ? messages->SynchroniseWithHost() : -1;
}

// 65 explores the actor's area, 185 makes an area current, 314 and 315 the area values, 352 a
// script of the visible area, 420-423 the creature-visibility switches.
int16_t CGameScriptedObject::RunAreaStateAction() {
    CVelGame* game = Game();
    if (game == nullptr) return -1;
    const CScriptAction& a = m_currentAction;
    switch (a.m_actionID) {
    case kActionExploreActorArea:
        if (m_pArea != nullptr) SendActionMessage(new CMessageExploreArea(m_pArea->m_resName, m_id, m_id));
        return -1;
    case kActionMakeAreaCurrent: {
        CGameArea* area = game->GetAreaByResRef(CTextString(UpperText(a.m_text1).c_str()));
        if (area == nullptr) return -2;
        game->m_pActiveArea = area;
        return -1;
    }
    case kActionSetAreaValueOne:
    case kActionSetAreaValueTwo:
        if (m_pArea != nullptr)
            SendActionMessage(new CMessageSetAreaValue(m_pArea->m_resName, a.m_actionID == kActionSetAreaValueOne ? 1 : 0,
                                                       uint8_t(a.m_parameter1), m_id, m_id));
        return -1;
    case kActionSetAreaScript:
        SendActionMessage(new CMessageSetAreaScript(CResourceName(UpperText(a.m_text1)), int16_t(a.m_parameter1), m_id, m_id));
        return -1;
    case kActionClearGameFlagA: game->m_bFogSwitch = 0; return -2;
    case kActionSetGameFlagA: game->m_bFogSwitch = 1; return -2;
    case kActionClearGameFlagB: game->m_bSecondSightSwitch = 0; return -2;
    default: game->m_bSecondSightSwitch = 1; return -2;
    }
}

// 190 saves, 309 leaves for the start screen and on to the splash, 366 the end of the game, 406
// forgets the last save, 186 exports the party for the game's end, 434 the ending's variables.
int16_t CGameScriptedObject::RunSaveAndEndAction() {
    CVelGame* game = Game();
    if (game == nullptr) return -1;
    const CScriptAction& a = m_currentAction;
    CScreenStart* start = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineStart() : nullptr;
    switch (a.m_actionID) {
    case kActionSaveGameFromTable: {
        if (game->IsClient()) return -1;
        int32_t row = a.m_parameter1;
        if (game->m_bExpansionActive && row >= 0 && row < 3) row = kExpansionSaveRows[row];
        SendActionMessage(new CMessageSaveGame(uint8_t(row), m_id, m_id));
        return -1;
    }
    case kActionReturnToStartViaSplash:
        if (start != nullptr) {
            start->RequestSplash();
            g_pVastelHollin->SelectEngine(start);
        }
        return -1;
    case kActionStartGameEnding:
        if (CGameArea* visible = game->GetVisibleArea()) visible->m_nAreaFlags = 0;
        if (CScreenWorld* world = velmora::WorldScreen()) world->m_nEnding = a.m_parameter1;
        game->OnPartyDeath();
        return -1;
    case kActionClearLastSave:
        if ((a.m_parameter1 & 0xFF) == 0 && start != nullptr) start->ClearLastSaveName();
        return -2;
    case kActionExportPartyToFiles:
        if (CScreenWorld* world = velmora::WorldScreen()) world->ExportPartyCharacters();
        return -1;
    default:
        SendGlobalValue(*this, "End_Movie_1", a.m_parameter1);
        SendGlobalValue(*this, "End_Movie_2", a.m_parameter2);
        SendGlobalValue(*this, "End_Movie_3", a.m_parameter3);
        SendGlobalValue(*this, "Game_Over", 6);
        return -1;
    }
}

int16_t CGameScriptedObject::RunLeaveCampaignAction() {
    CVelGame* game = Game();
    if (game == nullptr) return -1;
    if (m_currentAction.m_actionID == kActionEnterExpansionCampaign) {
        game->TransferToExpansion(0, 0, -1);
        return -1;
    }
    if (CMultiplayerNetwork* network = GetApplicationNetwork(); network != nullptr && network->IsSessionActive())
        network->Disconnect(true);
    if (CScreenStart* start = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineStart() : nullptr)
        g_pVastelHollin->SelectEngine(start);
    game->LoadCampaignStartValues(CTextString("STARTARE"));
    return -1;
}
