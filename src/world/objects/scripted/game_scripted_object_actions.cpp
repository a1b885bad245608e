// A scripted object's action step: the dispatch by action id, the actions that only steer the
// queue and the script passes, and the services the behaviours of the other actions share.
#include "core/app/engine_mode.h"
#include "messages/creature/message_transfer_items.h"
#include "messages/world/message_add_trigger.h"
#include "messages/message_router.h"
#include "script/action_table.h"
#include "world/objects/scripted/game_scripted_object.h"

// Runs one step of the current action and keeps the result twice: as the return value and in
// m_lastActionResult. The executing flag is up from before the queue hand-over until the result is
// stored, so code called by either part sees m_executingAction as 1.
int16_t CGameScriptedObject::ExecuteAction() {
    m_executingAction = 1;
    // One hand-over per step. If the action taken from the queue is itself kActionRunNextQueued,
    // it is not swapped again here; RunCurrentAction answers it with -1.
    if (m_currentAction.m_actionID == kActionRunNextQueued) {
        CScriptAction next;
        TakeNextAction(next);
        SetCurrentAction(next);
    }
    // Must follow the hand-over, because RunCurrentAction reads the id from m_currentAction and
    // would otherwise see kActionRunNextQueued instead of the action just taken.
    const int16_t result = RunCurrentAction();
    m_lastActionResult = result;
    m_executingAction = 0;
    return result;
}

// Picks the behaviour by action id and passes its result back unchanged. Most behaviours take no
// argument and read the id and parameters from m_currentAction, which is how several ids can share
// one of them.
int16_t CGameScriptedObject::RunCurrentAction() {
    // The id is copied because a behaviour may rewrite m_currentAction while it runs.
    // RunGiveEffect does so: it turns kActionGiveTargetExperience into
    // kActionPlaySoundAtViewCentre, and that id is still in m_currentAction when the step ends.
    const int16_t id = m_currentAction.m_actionID;
    // The action table is asked before the switch, so a case alone is not enough: an id without a
    // table entry ends with -2 even if it is handled below. A new action needs both.
    if (FindActionEntry(id) == nullptr) return -2;
    switch (id) {
    // The empty action has a result of its own, so a reader of m_lastActionResult can tell it from
    // the -1 and -2 used by the neighbouring cases.
    case kActionEmpty: return 2;
    case kActionEnd: return -2;
    // 178 again after its hand-over: the queue held another one.
    case kActionContinue:
    case kActionRunNextQueued: return -1;
    case kActionEnclose:
        // The parameter is inverted: 0 sets m_noScripts1 to 1, and any other value sets it to 0.
        m_noScripts1 = m_currentAction.m_parameter1 == 0 ? 1 : 0;
        return -1;
    case kActionSetTimer: return RunSetTimer();
    case kActionSetTimerRandom: return RunSetTimerRandom();
    case kActionWait:
    case kActionWaitAlt:
    case kActionWaitRealSeconds:
    case kActionWaitRandom:
    case kActionWaitTicks: return RunWait();
    case kActionSetVariable:
    case kActionAddToVariable:
    case kActionSetGlobalVariable:
    case kActionSetVariableRolled:
    case kActionSetTimerVariable:
    case kActionSetRealTimerVariable:
    case kActionSetRandomTimerVariable: return RunSetVariable();
    case kActionStorePoint:
    case kActionStoreTargetPosition: return RunStorePoint();
    case kActionSetVariableBits:
    case kActionClearVariableBits: return RunVariableBits();
    case kActionGuardedCounter: return RunGuardedCounter();
    case kActionChooseWishes:
    case kActionChooseWishesByStat: return RunWishChoices();
    case kActionTokenFromString:
    case kActionTokenFromName:
    case kActionTokenFromVariable: return RunSetToken();
    case kActionCreatureTokens: return RunCreatureTokens();
    case kActionOverheadTextOnObject:
    case kActionOverheadTextAtPoint:
    case kActionOverheadRandomTextOnObject:
    case kActionOverheadRandomTextAtPoint: return ShowOverheadText();
    case kActionClearActorOverheadTexts: ClearOverheadTexts(); return -1;
    case kActionShowTextWithSpeaker:
    case kActionShowTextNoSpeaker:
    case kActionShowTextOverObject:
    case kActionShowTextOverObject2:
    case kActionShowTextOverObjectNoSpeaker:
    case kActionShowTextNoSpeakerInConversation:
    // The target is resolved here and passed in, and it may be null, so ShowTextForObject has to
    // deal with that case itself.
    case kActionShowTextFloatingOnly: return ShowTextForObject(ResolveCurrentActionTarget());
    case kActionShowTextAndWaitForSound:
        // The target is looked up only while m_actionTicks is 0 or less. With m_actionTicks at 1
        // the lookup is skipped and null is passed, so null can mean either a later pass or a
        // target that was not found.
        return ShowTextAndWait(m_actionTicks <= 0 ? ResolveCurrentActionTarget() : nullptr);
    case kActionFloatTextAtPoint:
    case kActionFloatTextAtPointAndLog:
        return FloatTextInArea(m_pArea, m_currentAction.m_parameter1, m_currentAction.m_point);
    case kActionTakeItemsFromTarget: return RunTakeItemsFromTarget();
    case kActionTakeItemsOutOfStore: return RunTakeItemsOutOfStore();
    case kActionAddItemToStore: return RunAddItemToStore();
    case kActionTakePartyGoldForSelf:
    case kActionRemovePartyGold:
    case kActionGiveGoldToParty:
    case kActionAddPartyGoldAmount:
    case kActionGiveVariableGoldToParty: return RunPartyGold();
    case kActionTakeTargetGoldIntoVariable:
    case kActionGiveVariableGoldToTarget: return RunGoldThroughVariable();
    case kActionGiveItemToTarget:
    case kActionReplaceTargetItem: return RunCreateItem();
    case kActionCollectPartyItem:
    case kActionCollectPartyItemAll:
    case kActionCollectNearbyPartyItem:
    case kActionCollectPartyItemCount: return RunTakePartyItems();
    case kActionTakeTableItems:
    case kActionTakeTableItemsCount: return RunTakeTableItems();
    case kActionClearContainer:
    case kActionClearContainerByFlags: return RunClearContainer();
    case kActionMoveContainerContents: return RunMoveContainerContents();
    case kActionMoveGroundPilesToArea: return RunMoveGroundPiles();
    case kActionSetStoreMarkups: return RunSetStoreMarkups();
    case kActionTextForItemHolders: return RunTextForItemHolders();
    case kActionMoveItemToSlot: return RunMoveItemToSlot();
    case kActionReplacePartyItem: return ReplacePartyItem();
    case kActionAddNewItem:
    case kActionAddNewItemCountFromVariable: return RunAddNewItem();
    case kActionDestroyOwnItem: return RunDestroyOwnItem();
    case kActionTakeItemFromTarget: return RunTakeItemFromTarget();
    case kActionTakeItemFromParty: return RunTakeItemFromParty();
    // These seven ids must stay consecutive and in the order of the specifier bytes, since
    // RunSetSpecifierByte subtracts kActionSetTargetAllegiance to get the byte's index. Id 155
    // gives 155 - 153 = 2, the race byte; kActionSetTargetClass gives 3, the class byte. The ids
    // written as + 1 and + 2 fill the places between the named ones.
    case kActionSetTargetAllegiance:
    case kActionSetTargetAllegiance + 1:
    case kActionSetTargetAllegiance + 2:
    case kActionSetTargetClass:
    case kActionSetTargetClass + 1:
    case kActionSetTargetClass + 2:
    case kActionSetTargetAlignment: return RunSetSpecifierByte();
    // Takes the leader's id from the game instead of resolving a target, and returns -2 when there
    // is no leader, where RunSetSpecifierByte returns -1 for a missing target.
    case kActionSetLeaderClass: return RunSetLeaderClass();
    case kActionLightningKill:
    case kActionKillTarget: return RunKillTarget();
    case kActionDamageTarget:
    // The percent form takes its share of the stored hit points in whole numbers and drops the
    // fraction: 30 percent of 45 is 1350 / 100, so 13 points of damage.
    case kActionDamageTargetPercent: return RunDamageTarget();
    case kActionApplyOpcodeFour:
    case kActionApplyOpcodeOneHundredFour:
    case kActionGiveTargetExperience: return RunGiveEffect();
    // Here m_parameter1 is the mode and m_parameter2 the amount, which may be a dice value that is
    // rolled first. Finding nobody gives -1, while finding something that is not a creature gives
    // -2.
    case kActionChangeHitPoints: return RunChangeHitPoints();
    case kActionHealTarget:
    case kActionRestoreTargetHitPoints: return RunRestoreHitPoints();
    // The sum is clamped to -128..127 before it is stored, so a proficiency of 120 raised by 20
    // ends at 127.
    case kActionChangeTargetProficiency: return RunChangeProficiency();
    // The byte is clamped to 0..255, so 250 plus 10 stores 255. A missing target gives -2 here,
    // and the text and sound follow only a change above 0.
    case kActionChangeTargetStoredByte: return RunChangeStoredByte();
    case kActionChangeTargetStatShown: return RunChangeStatisticShown();
    // The result is whatever the target's ChangeBaseStat returns, so m_lastActionResult takes a
    // value decided by the creature and not by this dispatch.
    case kActionChangeTargetBaseStat: return RunChangeBaseStat();
    // Acts on the actor itself: the message carries m_id as both source and target, and no target
    // is resolved.
    case kActionSetActorMoraleFailure: return RunSetMoraleFailure();
    case kActionDisableTargetScripts: return RunDisableTargetScripts();
    case kActionInsertActionOnTarget:
    case kActionClearTargetQueueAddAction84: return RunReplaceTargetQueue();
    case kActionSetTargetSoundSetEntry: return RunSetSoundSetEntry();
    case kActionPlayTargetSoundSetEntry:
    case kActionPlayTargetSoundSetEntryAlways: return RunPlayTargetSoundSetEntry();
    case kActionPlayTargetSequence: return RunPlayTargetSequence();
    case kActionMakeActorFamiliar:
    case kActionReleaseActorFamiliar: return RunActorFamiliar();
    case kActionProvokeActor: return RunProvokeActor();
    case kActionStoreActorPoint: return RunStoreActorPoint();
    case kActionSetLeaderAnimationValue: return RunSetLeaderAnimationValue();
    case kActionPlaySoundHere:
    // RunGiveEffect also calls this behaviour directly, after putting the second of these ids and
    // a sound name into m_currentAction.
    case kActionPlaySoundAtViewCentre: return RunPlaySoundAtPoint();
    case kActionSetTiledObjectState: return RunSetTiledObjectState();
    case kActionReplaceOwnScript:
    case kActionReplaceTargetScript:
    case kActionStopEveryoneInArea:
    case kActionStopTargetActions:
    case kActionSetNamedObjectActive:
    case kActionBuildMazeLayout: return RunScriptAndQueueAction();
    case kActionSendTriggerSix:
    case kActionSendTriggerThirtySix:
    case kActionShoutTrigger:
    case kActionShoutTriggerToArea: return RunTriggerToObjects();
    case kActionOpenTargetDoor:
    case kActionCloseTargetDoor:
    case kActionLockTarget:
    case kActionUnlockTarget:
    case kActionRemoveTrap:
    case kActionRevealHiddenDoor:
    case kActionSetContainerEnabled:
    case kActionSetDoorLinkedRegion:
    case kActionSetDoorOpenState:
    case kActionSetObjectDialog: return RunDoorAndContainerAction();
    case kActionStartObjectDialog:
    case kActionSetRegionActive:
    case kActionUseTriggerRegion:
    case kActionSetTravelRegionBits:
    case kActionResetRegionOccupants: return RunRegionAction();
    case kActionDeactivateObject:
    case kActionActivateObject:
    case kActionSetStaticAnimationHidden:
    case kActionSetAmbientSoundActive: return RunActivationAction();
    case kActionEnableSpawnPoint:
    case kActionDisableSpawnPoint:
    case kActionFireSpawnPoint:
    case kActionPlayStaticAnimation:
    case kActionStopStaticAnimation:
    case kActionSetStaticAnimationSequence:
    case kActionSetStaticAnimationPalette: return RunAreaObjectAction();
    case kActionSetAreaFlag80:
    case kActionSetAreaFlagBits:
    case kActionClearAreaFlagBits:
    case kActionSetAreaStateBits:
    case kActionClearAreaStateBits:
    case kActionFlagGroundPiles:
    case kActionHideAreaVisibility:
    case kActionSetVisibilityCircle: return RunActorAreaAction();
    case kActionSpellAtObject:
    case kActionSpellAtPoint:
    case kActionApplySpellAtOnce:
    case kActionSpellAtObjectNow:
    case kActionSpellAtObjectNoCheck:
    case kActionSpellAtPointNoTurn:
    case kActionSpellAtObjectQuiet: return RunSpellAction();
    case kActionAdvanceToHour:
    case kActionAddClockSeconds: return RunClockAction();
    case kActionStartWeatherKind:
    case kActionStartStorm: return RunWeatherAction();
    case kActionSetReputationLevel:
    case kActionAddReputation: return RunReputationAction();
    case kActionAddPartyExperience:
    case kActionAddTargetExperienceToParty: return RunPartyExperienceAction();
    case kActionAdvanceChapter: return RunAdvanceChapter();
    case kActionAddQuestLogEntry:
    case kActionMarkQuestLogEntryDone:
    case kActionRemoveQuestLogEntry: return RunQuestLogAction();
    case kActionAddAreaNote:
    case kActionRemoveAreaNote: return RunAreaNoteAction();
    case kActionRevealWorldMapArea:
    case kActionHideWorldMapArea:
    case kActionSetTravelDestination:
    case kActionLoadWorldMap:
    case kActionStartCampaign:
    case kActionSetWorldMapAreaFlagsOn:
    case kActionSetWorldMapAreaFlagsOff: return RunWorldMapAction();
    case kActionRequestTravelPrompt: return RunTravelPromptAction();
    case kActionMoveTargetToArea: return RunMoveTargetToArea();
    case kActionMoveTargetToObject:
    case kActionMoveTargetFromScreenEdge: return RunMoveTargetToObject();
    case kActionMoveNamedCreaturesBetweenAreas: return RunMoveNamedCreatures();
    case kActionMovePartyToPoint: return RunMovePartyToPoint();
    case kActionRememberPartyLocations:
    case kActionReturnPartyToStoredLocations:
    case kActionReturnPartyToSecondLocations: return RunPartyLocationsAction();
    case kActionRestPartyNow: return RunRestPartyNow();
    case kActionSyncWithHost: return RunSyncWithHost();
    case kActionExploreActorArea:
    case kActionMakeAreaCurrent:
    case kActionSetAreaValueOne:
    case kActionSetAreaValueTwo:
    case kActionSetAreaScript:
    case kActionClearGameFlagA:
    case kActionSetGameFlagA:
    case kActionClearGameFlagB:
    case kActionSetGameFlagB: return RunAreaStateAction();
    case kActionSaveGameFromTable:
    case kActionReturnToStartViaSplash:
    case kActionStartGameEnding:
    case kActionClearLastSave:
    case kActionExportPartyToFiles:
    case kActionSetEndingFlags: return RunSaveAndEndAction();
    case kActionGiveExperienceFromVariable: return RunGiveExperienceFromVariable();
    case kActionAddGlobalToGlobal: return RunAddGlobalToGlobal();
    case kActionGiveExperienceFromTable: return RunGiveExperienceFromTable();
    case kActionStoreResurrectPointGlobal:
    case kActionStoreResurrectPointArea:
    case kActionStoreResurrectPointLocal: return RunStoreResurrectPoint();
    case kActionExportCharactersWithPrefix: return RunExportCharactersWithPrefix();
    case kActionSpawnCreature:
    case kActionSpawnCreatureExact:
    case kActionSpawnCreatureWithFlash:
    case kActionSpawnCreatureAtStoredPoint:
    case kActionSpawnCreatureUnchecked: return RunSpawnCreatureAtPoint();
    case kActionSpawnCreatureAtViewCentre: return RunSpawnCreatureAtViewCentre();
    case kActionSpawnCreatureAtObject:
    case kActionSpawnCreatureAtObjectWithFlash:
    case kActionSpawnCreatureAtViewEdge:
    case kActionSpawnCreatureUnseen:
    case kActionSpawnLookAlike:
    case kActionSpawnCreatureNearObject:
    case kActionSpawnLookAlikeAtPoint: return RunSpawnCreatureAtObject();
    case kActionPanViewToPoint:
    case kActionPanViewToObject:
    case kActionScrollViewToPoint:
    case kActionReleaseScrollLock:
    case kActionSetUserZoom:
    case kActionZoomToFit:
    case kActionStoreZoom:
    case kActionRestoreZoom: return RunViewAction();
    case kActionLeftClickAtPoint:
    case kActionLeftClickOnObject:
    case kActionRightClickAtPoint:
    case kActionRightClickOnObject:
    case kActionLeftDoubleClickAtPoint:
    case kActionLeftDoubleClickOnObject:
    case kActionRightDoubleClickAtPoint:
    case kActionRightDoubleClickOnObject: return RunSimulatedClick();
    case kActionRunCutsceneScript:
    case kActionRunCutsceneScriptNow: return RunCutsceneScript();
    case kActionEnterCutsceneMode:
    case kActionLeaveCutsceneMode:
    case kActionAllowCutsceneSkip: return RunCutsceneMode();
    case kActionPlayAreaSongKind:
    case kActionPlayBattleSong:
    case kActionStartSongNumber:
    case kActionSetAreaSongSlot:
    case kActionPlayGameMovieByName:
    case kActionOpenTextScreen: return RunPresentationAction();
    case kActionFadeScreenOut:
    case kActionFadeScreenIn:
    case kActionShakeAllViews:
    case kActionHideInterface:
    case kActionShowInterface:
    case kActionSetChatterTimer:
    case kActionSetChatterBlock:
    case kActionSetWorldModeTimer:
    case kActionSetWorldMode:
    case kActionSetInterfaceHidden:
    case kActionShowActionBarHelp: return RunScreenAction();
    case kActionPlayVisualEffectAtPoint:
    case kActionPlayVisualEffectOnObject: return RunVisualEffectAction();
    case kActionSetTargetSearchVisible: return RunSetSearchVisible();
    case kActionQuitToStartScreen:
    case kActionEnterExpansionCampaign: return RunLeaveCampaignAction();
    case kActionCreateCompanion: return RunCreateCompanion();
    default:
        // A listed action whose behaviour is not built ends as an unknown one does.
        return -2;
    }
}

// Moves nothing itself: it checks both sides and sends a transfer message, so -1 means that the
// message was handed over, not that the items have arrived.
int16_t CGameScriptedObject::RunTakeItemsFromTarget() {
    const uint8_t runner = GetObjectType();
    // The receiver is the object running the action, and it must be a container or a creature.
    // Other kinds stop here, before a target is looked up.
    if (runner != ObjectKind::kContainer && runner != ObjectKind::kCreature) return -2;
    CGameEntity* giver = ResolveCurrentActionTarget();
    // The null test has to come first, as the kind is read through the pointer. A target of
    // another kind ends the action just as a missing one does.
    if (giver == nullptr || giver->GetObjectType() != ObjectKind::kCreature) return -2;
    SendActionMessage(new CMessageTransferItems(m_currentAction.m_parameter1, m_id, giver->m_id));
    return -1;
}

// ---- services of the behaviours ----

CGameEntity* CGameScriptedObject::ResolveCurrentActionTarget() {
    // The entry is looked up by the id now in m_currentAction. A behaviour that rewrites the id
    // must resolve its target first, as RunGiveEffect does, or the new id's entry would decide the
    // target.
    const SActionEntry* entry = FindActionEntry(m_currentAction.m_actionID);
    if (entry == nullptr) return nullptr;
    EActionTarget target = entry->m_target;
    // This kind depends on the engine mode and is replaced before the switch: mode 3 makes it
    // kFirst, any other mode kCreature. Left as it is, it would fall into the default branch and
    // reach ActionTargetType unresolved.
    if (target == EActionTarget::kFirstInModeThree)
        target = g_nEngineMode == 3 ? EActionTarget::kFirst : EActionTarget::kCreature;
    switch (target) {
    case EActionTarget::kNone: return nullptr;
    case EActionTarget::kFirst: return FindCurrentActionTarget(false);
    default: {
        // Both halves are needed: an entry with the shape bit and m_parameter3 at 1 gives true, at
        // 0 false. Without the bit m_parameter3 is ignored here, which leaves it free for an
        // action's own use.
        const bool unlimited =
            (entry->m_shape & ActionShape::kUnlimitedWithInt3) != 0 && m_currentAction.m_parameter3 != 0;
        return ResolveActionTargetFromList(ActionTargetType(target), unlimited);
    }
    }
}

// The caller chooses the type, because the table entry's target kind is not consulted for the
// third specifier.
CGameEntity* CGameScriptedObject::ResolveThirdObject(uint8_t type) {
    return ResolveActionTarget(m_currentAction.m_thirdSpecifier, type);
}

// Gives the result for an action whose target was not found: -1 if its table entry has the quiet
// bit, otherwise -2. An id without an entry also gives -2.
int16_t CGameScriptedObject::MissingTargetResult() const {
    const SActionEntry* entry = FindActionEntry(m_currentAction.m_actionID);
    return entry != nullptr && (entry->m_shape & ActionShape::kQuietWithoutTarget) != 0 ? -1 : -2;
}

// The trigger carries the actor's own specifier, and the message goes from the actor to targetId.
// The target is named by id alone, so this method does not check that such an object exists.
void CGameScriptedObject::SendTriggerToObject(int16_t triggerId, int32_t parameter, int32_t targetId) {
    const CScriptTrigger trigger(triggerId, GetObjectSpecifier(), parameter);
    SendActionMessage(new CMessageAddTrigger(trigger, m_id, targetId));
}

// Sends a message in the actor's name and returns the router's result. The message is passed on
// without being deleted here, and a null one still reaches the router.
int CGameScriptedObject::SendActionMessage(CEngineMessage* message) {
    // This overwrites the source given to the message's constructor. Effects that must keep
    // another source go through SendEffectAction instead: SendExperienceEffect names the target as
    // its own source, and that id would be lost here.
    if (message != nullptr) message->m_sourceId = m_id;
    return SendToRouter(message, false);
}
