#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string_view>

#include "script/script_action.h"
#include "script/script_trigger.h"
#include "world/objects/game_entity.h"

class CActiveEffect;
class CGameArea;
class CGameDoor;
class CCompiledScript;
class CEngineMessage;
class CGameSprite;
class CItemInstance;
class CMissile;
struct SSpellActionStart;
struct CSpellAbility;
class CScriptResponse;
class CSoundSample;
class CResourceName;
class CSpellFileRef;
class CVariableHash;
struct CVariableRecord;

// A script timer: the game seconds left and the id its event carries.
// How a surging cast differs from the plain one; read by the casts, never written there.
struct SpellCastModifiers {
    uint16_t m_nProjectile = 0;     // replaces the ability's projectile; 0 keeps it
    int32_t m_nSpeedPercent = 100;
    int32_t m_nDurationPercent = 100;  // of effects with timing mode 0
    int16_t m_nLevelPercent = 100;
    int32_t m_bApplyEffects = 1;    // 0: no effect is made, the projectile still flies
    int32_t m_nSaveBonus = 0;
    int32_t m_bRetarget = 0;        // the projectile aims at any object
    int32_t m_bCarryCasterEffects = 0;  // caster effects ride the projectile
};

struct CScriptTimer {
    int32_t m_remaining = 0;
    uint8_t m_id = 0;
};

// An object that runs scripts: up to seven compiled scripts and one evaluated before them, the
// queue of actions with the current one, the trigger events received since the last script
// pass, the objects remembered from them, script timers, and the per-tick schedule that
// evaluates the scripts one tick in sixteen and steps the current action.
//
// Its own virtual operations follow the entity's 25, in the order of the design's table (slots
// 25 to 48); the bodies here are the base answers, which the kinds override.
class CGameScriptedObject : public CGameEntity {
public:
    static constexpr int kRememberedObjects = 13;
    static constexpr int kTerrainClasses = 16;
    static constexpr int kScriptPositions = 7;
    // Event kinds with a meaning of their own here.
    static constexpr int16_t kEventAttacked = 2;
    static constexpr int16_t kEventHit = 32;
    static constexpr int16_t kEventTimerExpired = 34;
    static constexpr int16_t kEventCreated = 54;
    static constexpr int16_t kEventRegionUsed = 76;
    static constexpr int16_t kEventUsed = 82;
    static constexpr int16_t kRememberedByStatus = 0x401C;
    static constexpr int16_t kTriggerTrue = 0x4023;
    // Actions the schedule and the queue treat apart.
    static constexpr int16_t kActionEmpty = 0;
    static constexpr int16_t kActionEnd = 1;
    static constexpr int16_t kActionContinue = 36;
    static constexpr int16_t kActionSetTimer = 61;
    static constexpr int16_t kActionWait = 63;
    static constexpr int16_t kActionWaitTicks = 83;
    static constexpr int16_t kActionEnclose = 86;
    static constexpr int16_t kActionTravel = 110;
    static constexpr int16_t kActionRunNextQueued = 178;
    static constexpr int16_t kActionWaitAlt = 205;
    static constexpr int16_t kActionWaitRandom = 368;
    static constexpr int16_t kActionWaitRealSeconds = 469;
    // The variable writes: set, add, set a game variable, set a sum of dice rolls.
    static constexpr int16_t kActionSetVariable = 30;
    static constexpr int16_t kActionAddToVariable = 109;
    static constexpr int16_t kActionSetGlobalVariable = 307;
    static constexpr int16_t kActionSetVariableRolled = 364;
    // Time values: the clock of the engine mode, the real-time counter, the clock plus a random
    // count of seconds.
    static constexpr int16_t kActionSetTimerVariable = 115;
    static constexpr int16_t kActionSetRealTimerVariable = 268;
    static constexpr int16_t kActionSetRandomTimerVariable = 377;
    // Points: a given one, the target's position.
    static constexpr int16_t kActionStorePoint = 244;
    static constexpr int16_t kActionStoreTargetPosition = 245;
    static constexpr int16_t kActionSetVariableBits = 404;
    static constexpr int16_t kActionClearVariableBits = 405;
    // The counter that a flag lets count once.
    static constexpr int16_t kActionGuardedCounter = 446;
    static constexpr int16_t kActionSetTimerRandom = 369;
    // Text tokens: from a string, from a creature's name, the creature's tokens, from a variable.
    static constexpr int16_t kActionTokenFromString = 247;
    static constexpr int16_t kActionTokenFromName = 248;
    static constexpr int16_t kActionCreatureTokens = 249;
    static constexpr int16_t kActionTokenFromVariable = 335;
    // Wish choices by a given column, by the target's statistic.
    static constexpr int16_t kActionChooseWishes = 348;
    static constexpr int16_t kActionChooseWishesByStat = 349;
    // The overhead texts: on an object, at a point, and their randomly picked forms.
    static constexpr int16_t kActionOverheadTextOnObject = 425;
    static constexpr int16_t kActionOverheadTextAtPoint = 426;
    static constexpr int16_t kActionOverheadRandomTextOnObject = 427;
    static constexpr int16_t kActionOverheadRandomTextAtPoint = 428;
    static constexpr int16_t kActionClearActorOverheadTexts = 429;
    // The lines with a speaker: into the message area, floating over the target, or both.
    static constexpr int16_t kActionShowTextWithSpeaker = 151;
    static constexpr int16_t kActionShowTextNoSpeaker = 262;
    static constexpr int16_t kActionShowTextOverObject = 269;
    static constexpr int16_t kActionTextForItemHolders = 292;
    static constexpr int16_t kActionShowTextAndWaitForSound = 311;
    static constexpr int16_t kActionShowTextOverObject2 = 342;
    static constexpr int16_t kActionShowTextOverObjectNoSpeaker = 346;
    static constexpr int16_t kActionFloatTextAtPoint = 361;
    static constexpr int16_t kActionShowTextNoSpeakerInConversation = 376;
    static constexpr int16_t kActionShowTextFloatingOnly = 388;
    static constexpr int16_t kActionFloatTextAtPointAndLog = 408;
    static constexpr int16_t kActionTakeItemsFromTarget = 379;
    static constexpr int16_t kActionTakeItemsOutOfStore = 362;
    static constexpr int16_t kActionAddItemToStore = 363;
    // Gold and items given and taken.
    static constexpr int16_t kActionTakePartyGoldForSelf = 117;
    static constexpr int16_t kActionRemovePartyGold = 458;
    static constexpr int16_t kActionGiveGoldToParty = 118;
    static constexpr int16_t kActionAddPartyGoldAmount = 171;
    static constexpr int16_t kActionGiveVariableGoldToParty = 141;
    static constexpr int16_t kActionTakeTargetGoldIntoVariable = 380;
    static constexpr int16_t kActionGiveVariableGoldToTarget = 381;
    static constexpr int16_t kActionGiveItemToTarget = 140;
    static constexpr int16_t kActionReplaceTargetItem = 278;
    static constexpr int16_t kActionCollectPartyItem = 116;
    static constexpr int16_t kActionCollectPartyItemAll = 188;
    static constexpr int16_t kActionCollectNearbyPartyItem = 193;
    static constexpr int16_t kActionCollectPartyItemCount = 204;
    static constexpr int16_t kActionTakeTableItems = 220;
    static constexpr int16_t kActionTakeTableItemsCount = 226;
    static constexpr int16_t kActionClearContainer = 223;
    static constexpr int16_t kActionClearContainerByFlags = 280;
    static constexpr int16_t kActionMoveContainerContents = 394;
    static constexpr int16_t kActionMoveGroundPilesToArea = 264;
    static constexpr int16_t kActionSetStoreMarkups = 360;
    static constexpr int16_t kActionMoveItemToSlot = 385;
    static constexpr int16_t kActionReplacePartyItem = 432;
    static constexpr int16_t kActionReplaceOwnItem = 356;
    static constexpr int16_t kActionAddNewItem = 82;
    static constexpr int16_t kActionAddNewItemCountFromVariable = 256;
    static constexpr int16_t kActionDestroyOwnItem = 169;
    static constexpr int16_t kActionTakeItemFromTarget = 455;
    static constexpr int16_t kActionTakeItemFromParty = 431;
    // Creature state and effect actions: the specifier bytes 153-159 in field order, the leader's
    // class, deaths, damage, effects, hit points, statistics, scripts, queue and sound set.
    static constexpr int16_t kActionSetTargetAllegiance = 153;
    static constexpr int16_t kActionSetTargetClass = 156;
    static constexpr int16_t kActionSetTargetAlignment = 159;
    static constexpr int16_t kActionSetLeaderClass = 419;
    static constexpr int16_t kActionLightningKill = 68;
    static constexpr int16_t kActionKillTarget = 131;
    static constexpr int16_t kActionDamageTarget = 298;
    static constexpr int16_t kActionDamageTargetPercent = 306;
    static constexpr int16_t kActionApplyOpcodeFour = 241;
    static constexpr int16_t kActionApplyOpcodeOneHundredFour = 259;
    static constexpr int16_t kActionGiveTargetExperience = 462;
    static constexpr int16_t kActionChangeHitPoints = 424;
    static constexpr int16_t kActionHealTarget = 450;
    static constexpr int16_t kActionRestoreTargetHitPoints = 451;
    static constexpr int16_t kActionChangeTargetProficiency = 441;
    static constexpr int16_t kActionChangeTargetStoredByte = 442;
    static constexpr int16_t kActionChangeTargetStatShown = 430;
    static constexpr int16_t kActionChangeTargetBaseStat = 370;
    static constexpr int16_t kActionSetActorMoraleFailure = 371;
    static constexpr int16_t kActionDisableTargetScripts = 390;
    static constexpr int16_t kActionInsertActionOnTarget = 413;
    static constexpr int16_t kActionClearTargetQueueAddAction84 = 443;
    static constexpr int16_t kActionSetTargetSoundSetEntry = 320;
    static constexpr int16_t kActionPlayTargetSoundSetEntry = 132;
    static constexpr int16_t kActionPlayTargetSoundSetEntryAlways = 271;
    static constexpr int16_t kActionPlayTargetSequence = 453;
    static constexpr int16_t kActionMakeActorFamiliar = 216;
    static constexpr int16_t kActionReleaseActorFamiliar = 217;
    static constexpr int16_t kActionProvokeActor = 218;
    static constexpr int16_t kActionStoreActorPoint = 261;
    static constexpr int16_t kActionSetLeaderAnimationValue = 417;
    static constexpr int16_t kActionPlaySoundHere = 26;
    static constexpr int16_t kActionPlaySoundAtViewCentre = 457;
    static constexpr int16_t kActionSetTiledObjectState = 172;
    static constexpr int16_t kActionSpellAtObject = 113;
    static constexpr int16_t kActionSpellAtPoint = 114;
    static constexpr int16_t kActionApplySpellAtOnce = 160;
    static constexpr int16_t kActionSpellAtObjectNow = 181;
    static constexpr int16_t kActionSpellAtObjectNoCheck = 240;
    static constexpr int16_t kActionSpellAtPointNoTurn = 337;
    static constexpr int16_t kActionSpellAtObjectQuiet = 466;
    // The game-progress actions: clock, weather, reputation, experience, journal, world map,
    // moving creatures and the party, areas, saving, resting and the end.
    static constexpr int16_t kActionExploreActorArea = 65;
    static constexpr int16_t kActionAdvanceToHour = 66;
    static constexpr int16_t kActionStartWeatherKind = 67;
    static constexpr int16_t kActionAdvanceChapter = 161;
    static constexpr int16_t kActionSetReputationLevel = 162;
    static constexpr int16_t kActionAddReputation = 163;
    static constexpr int16_t kActionAddPartyExperience = 164;
    static constexpr int16_t kActionRevealWorldMapArea = 170;
    static constexpr int16_t kActionAddQuestLogEntry = 173;
    static constexpr int16_t kActionSyncWithHost = 183;
    static constexpr int16_t kActionMakeAreaCurrent = 185;
    static constexpr int16_t kActionExportPartyToFiles = 186;
    static constexpr int16_t kActionRequestTravelPrompt = 189;
    static constexpr int16_t kActionSaveGameFromTable = 190;
    static constexpr int16_t kActionMoveTargetToArea = 197;
    static constexpr int16_t kActionRestPartyNow = 230;
    static constexpr int16_t kActionMoveTargetFromScreenEdge = 234;
    static constexpr int16_t kActionMarkQuestLogEntryDone = 235;
    static constexpr int16_t kActionRememberPartyLocations = 236;
    static constexpr int16_t kActionReturnPartyToStoredLocations = 237;
    static constexpr int16_t kActionHideWorldMapArea = 251;
    static constexpr int16_t kActionRemoveQuestLogEntry = 263;
    static constexpr int16_t kActionMoveTargetToObject = 291;
    static constexpr int16_t kActionAddAreaNote = 308;
    static constexpr int16_t kActionReturnToStartViaSplash = 309;
    static constexpr int16_t kActionMoveNamedCreaturesBetweenAreas = 310;
    static constexpr int16_t kActionSetAreaValueOne = 314;
    static constexpr int16_t kActionSetAreaValueTwo = 315;
    static constexpr int16_t kActionQuitToStartScreen = 325;
    static constexpr int16_t kActionReturnPartyToSecondLocations = 326;
    static constexpr int16_t kActionRemoveAreaNote = 328;
    static constexpr int16_t kActionEnterExpansionCampaign = 343;
    static constexpr int16_t kActionStartStorm = 344;
    static constexpr int16_t kActionSetWorldMapLinkValue = 347;
    static constexpr int16_t kActionRequestTravelPromptFromTable = 351;
    static constexpr int16_t kActionSetAreaScript = 352;
    static constexpr int16_t kActionAddClockSeconds = 353;
    static constexpr int16_t kActionSetTravelDestination = 357;
    static constexpr int16_t kActionStartGameEnding = 366;
    static constexpr int16_t kActionLoadWorldMap = 367;
    static constexpr int16_t kActionStartCampaign = 372;
    static constexpr int16_t kActionSetWorldMapAreaFlagsOn = 373;
    static constexpr int16_t kActionSetWorldMapAreaFlagsOff = 374;
    static constexpr int16_t kActionAddTargetExperienceToParty = 384;
    static constexpr int16_t kActionClearLastSave = 406;
    static constexpr int16_t kActionMovePartyToPoint = 407;
    static constexpr int16_t kActionClearGameFlagA = 420;
    static constexpr int16_t kActionSetGameFlagA = 421;
    static constexpr int16_t kActionClearGameFlagB = 422;
    static constexpr int16_t kActionSetGameFlagB = 423;
    static constexpr int16_t kActionSetEndingFlags = 434;
    static constexpr int16_t kActionRebuildMaze = 456;
    // The variable, experience and character-export actions.
    static constexpr int16_t kActionGiveExperienceFromVariable = 165;
    static constexpr int16_t kActionAddGlobalToGlobal = 255;
    static constexpr int16_t kActionStoreResurrectPointGlobal = 303;
    static constexpr int16_t kActionStoreResurrectPointArea = 304;
    static constexpr int16_t kActionStoreResurrectPointLocal = 305;
    static constexpr int16_t kActionGiveExperienceFromTable = 327;
    static constexpr int16_t kActionExportCharactersWithPrefix = 378;
    // The actions that bring creatures into an area.
    static constexpr int16_t kActionSpawnCreature = 7;
    static constexpr int16_t kActionSpawnCreatureExact = 228;
    static constexpr int16_t kActionSpawnCreatureWithFlash = 231;
    static constexpr int16_t kActionSpawnCreatureAtStoredPoint = 246;
    static constexpr int16_t kActionSpawnCreatureUnchecked = 323;
    static constexpr int16_t kActionSpawnCreatureAtViewCentre = 445;
    static constexpr int16_t kActionSpawnCreatureAtObject = 227;
    static constexpr int16_t kActionSpawnCreatureAtObjectWithFlash = 232;
    static constexpr int16_t kActionSpawnCreatureAtViewEdge = 233;
    static constexpr int16_t kActionSpawnCreatureUnseen = 238;
    static constexpr int16_t kActionSpawnLookAlike = 250;
    static constexpr int16_t kActionSpawnCreatureNearObject = 252;
    static constexpr int16_t kActionSpawnLookAlikeAtPoint = 295;
    // The world-object and script actions, and those on doors, containers, regions, area objects
    // and the actor's area.
    static constexpr int16_t kActionStartObjectDialog = 8;
    static constexpr int16_t kActionSendTriggerSix = 16;
    static constexpr int16_t kActionRemoveTrap = 28;
    static constexpr int16_t kActionReplaceOwnScript = 60;
    static constexpr int16_t kActionSendTriggerThirtySix = 62;
    static constexpr int16_t kActionHideAreaVisibility = 64;
    static constexpr int16_t kActionShoutTrigger = 106;
    static constexpr int16_t kActionStopEveryoneInArea = 123;
    static constexpr int16_t kActionDeactivateObject = 125;
    static constexpr int16_t kActionActivateObject = 126;
    static constexpr int16_t kActionStopTargetActions = 133;
    static constexpr int16_t kActionOpenTargetDoor = 143;
    static constexpr int16_t kActionCloseTargetDoor = 144;
    static constexpr int16_t kActionSetRegionActive = 177;
    static constexpr int16_t kActionLockTarget = 195;
    static constexpr int16_t kActionUnlockTarget = 196;
    static constexpr int16_t kActionRevealHiddenDoor = 201;
    static constexpr int16_t kActionEnableSpawnPoint = 209;
    static constexpr int16_t kActionDisableSpawnPoint = 210;
    static constexpr int16_t kActionFireSpawnPoint = 211;
    static constexpr int16_t kActionShoutTriggerToArea = 212;
    static constexpr int16_t kActionPlayStaticAnimation = 213;
    static constexpr int16_t kActionStopStaticAnimation = 214;
    static constexpr int16_t kActionSetContainerEnabled = 253;
    static constexpr int16_t kActionSetStaticAnimationHidden = 301;
    static constexpr int16_t kActionSetDoorLinkedRegion = 302;
    static constexpr int16_t kActionSetAmbientSoundActive = 316;
    static constexpr int16_t kActionSetAreaFlag80 = 321;
    static constexpr int16_t kActionUseTriggerRegion = 329;
    static constexpr int16_t kActionSetAreaFlagBits = 330;
    static constexpr int16_t kActionClearAreaFlagBits = 331;
    static constexpr int16_t kActionSetAreaStateBits = 332;
    static constexpr int16_t kActionClearAreaStateBits = 333;
    static constexpr int16_t kActionSetStaticAnimationSequence = 340;
    static constexpr int16_t kActionSetStaticAnimationPalette = 341;
    static constexpr int16_t kActionFlagGroundPiles = 365;
    static constexpr int16_t kActionSetTravelRegionBits = 393;
    static constexpr int16_t kActionBuildMazeLayout = 414;
    static constexpr int16_t kActionReplaceTargetScript = 433;
    static constexpr int16_t kActionSetVisibilityCircle = 435;
    static constexpr int16_t kActionSetObjectDialog = 438;
    static constexpr int16_t kActionSetDoorOpenState = 439;
    static constexpr int16_t kActionResetRegionOccupants = 452;
    static constexpr int16_t kActionSetNamedObjectActive = 461;
    // Staged scenes: the view, simulated clicks, cutscenes, music, movies, text screens, the
    // interface, fades, shakes and visual effects.
    static constexpr int16_t kActionPanViewToPoint = 49;
    static constexpr int16_t kActionPanViewToObject = 50;
    static constexpr int16_t kActionLeftClickAtPoint = 51;
    static constexpr int16_t kActionLeftClickOnObject = 52;
    static constexpr int16_t kActionRightClickAtPoint = 53;
    static constexpr int16_t kActionRightClickOnObject = 54;
    static constexpr int16_t kActionLeftDoubleClickAtPoint = 55;
    static constexpr int16_t kActionLeftDoubleClickOnObject = 56;
    static constexpr int16_t kActionRightDoubleClickAtPoint = 57;
    static constexpr int16_t kActionRightDoubleClickOnObject = 58;
    static constexpr int16_t kActionScrollViewToPoint = 59;
    static constexpr int16_t kActionRunCutsceneScript = 120;
    static constexpr int16_t kActionEnterCutsceneMode = 121;
    static constexpr int16_t kActionLeaveCutsceneMode = 122;
    static constexpr int16_t kActionReleaseScrollLock = 136;
    static constexpr int16_t kActionPlayGameMovieByName = 167;
    static constexpr int16_t kActionPlayAreaSongKind = 187;
    static constexpr int16_t kActionOpenTextScreen = 199;
    static constexpr int16_t kActionFadeScreenOut = 202;
    static constexpr int16_t kActionFadeScreenIn = 203;
    static constexpr int16_t kActionShakeAllViews = 254;
    static constexpr int16_t kActionPlayVisualEffectAtPoint = 272;
    static constexpr int16_t kActionPlayVisualEffectOnObject = 273;
    static constexpr int16_t kActionPlayBattleSong = 275;
    static constexpr int16_t kActionHideInterface = 286;
    static constexpr int16_t kActionShowInterface = 287;
    static constexpr int16_t kActionSetChatterTimer = 299;
    static constexpr int16_t kActionSetChatterBlock = 300;
    static constexpr int16_t kActionSetWorldModeTimer = 312;
    static constexpr int16_t kActionSetWorldMode = 313;
    static constexpr int16_t kActionStartSongNumber = 317;
    static constexpr int16_t kActionSetInterfaceHidden = 338;
    static constexpr int16_t kActionSetAreaSongSlot = 359;
    static constexpr int16_t kActionAllowCutsceneSkip = 387;
    static constexpr int16_t kActionSetUserZoom = 412;
    static constexpr int16_t kActionRunCutsceneScriptNow = 459;
    static constexpr int16_t kActionZoomToFit = 463;
    static constexpr int16_t kActionStoreZoom = 464;
    static constexpr int16_t kActionRestoreZoom = 465;
    static constexpr int16_t kActionShowActionBarHelp = 468;
    static constexpr int16_t kActionSetTargetSearchVisible = 467;
    static constexpr int16_t kActionCreateCompanion = 416;
    // Creature states that slow and hasten the waits outside engine mode 3.
    static constexpr uint32_t kStateSlowed = 0x8000;
    static constexpr uint32_t kStateHasted = 0x10000;
    // The creature state that leaves an attacker unremembered, and the one that limits sight.
    static constexpr uint32_t kStateDead = 0x800;
    static constexpr uint32_t kStateLimitedSight = 0x40000;
    // The interface state in which handed-over actions suspend their actor's scripts.
    static constexpr int32_t kInterfaceCutscene = 0x1016E;

    explicit CGameScriptedObject(uint8_t objectType);
    // The pending events, the queue, the timers and the scripts, then the entity part.
    ~CGameScriptedObject() override;

    // ---- the entity's operations this class answers ----
    bool PermitsSaving(int32_t& refusalText, bool checkSituation, bool checkBattle) override;
    // 24: whether the status trigger holds for this object now, on a copy of it (defined with the
    // switch in world/scripting/status_triggers.cpp); ids without a test do not hold.
    int32_t EvaluateStatusTrigger(const CScriptTrigger& trigger) override;
    // Advances the timers by ticks / 15 game seconds; the object stays.
    bool PassTime(int32_t ticks) override;
    // Takes the object out of its area, then frees its id and, when that succeeds, deletes it:
    // the caller must not touch the object afterwards. The game's runner is only taken out.
    void RemoveFromArea() override;

    // 25: with keepFlagged, only the actions without internal flag bit 0 go. Answers -1.
    virtual int32_t ClearActionQueue(bool keepFlagged = false);
    // 26: the overhead text of actions 425 to 428 (on the target or at the point, a given or a
    // randomly picked string) in the actor's area when that is the visible one. Answers -1.
    virtual int16_t ShowOverheadText();
    // 27: ends the object's timed texts in the visible area.
    virtual void ClearOverheadTexts();
    // 28: creatures keep their target; the base does not.
    virtual void SetTargetObject(int32_t) {}
    // 29
    virtual void InsertAction(const CScriptAction& action) { m_actionQueue.push_front(action); }
    // 30: takes ownership of the effect; the base deletes it unapplied.
    virtual void AddEffect(CActiveEffect* effect, int list, int checkMode, int refresh);
    // A copy of the effect to every member of the game's character list, each in its own
    // add-effect message from this object; the effect stays the caller's.
    void ApplyEffectToParty(const CActiveEffect& effect) const;
    // Casts the named spell at the target at once (scripted_cast_spell.cpp): the ability of the
    // caster's level, its effects by target type into a launched projectile, the party or the
    // area, and the cast triggers around. -1 cast; -2 no target, no such spell or ability, or out
    // of range (only with checkRange). quiet leaves out the aura and the casting sound.
    // Modifiers (null for none) scale the cast and leave out the aura, the casting sound and the
    // level feedback.
    int16_t CastSpellAtObject(const CResourceName& spell, CGameEntity* target, bool checkRange,
                              int32_t outOfRangeStrref, const SpellCastModifiers* modifiers, bool showFeedback,
                              bool quiet);
    // The same at a point: effects by the point column, only the spell-type trigger, and the
    // launch after the triggers.
    int16_t CastSpellAtPoint(const CResourceName& spell, const CPosition& point, bool checkRange,
                             int32_t outOfRangeStrref, const SpellCastModifiers* modifiers, bool showFeedback,
                             bool quiet);
    // One ability of an item at an object or a point: its effects, a launch at the target radius,
    // no feedback and no triggers. -1 used, -2 no target or no such ability.
    int16_t UseItemAbilityAtObject(CItemInstance* item, int abilityIndex, CGameEntity* target);
    int16_t UseItemAbilityAtPoint(CItemInstance* item, int abilityIndex, const CPosition& point);
    // Hands one effect of a cast to where its target type sends it (target null: the point
    // column); the screen exception applies the caster's own at once.
    void DeliverCastEffect(std::unique_ptr<CActiveEffect> effect, CGameEntity* target, CMissile* missile,
                           const SpellCastModifiers* modifiers, bool screenException);
    // Trigger 145, 166 or 167 to the objects that hear the caster and to the area's script, then
    // 161 to the target when there is one.
    void RaiseCastTriggers(const CResourceName& spell, const CSpellFileRef& ref, CGameEntity* target);
    // 1 when the spell may be cast at the target: a target that is no creature, a spell whose first
    // ability does not target the living, or a living target; 0 for a dead one (in engine mode 3
    // "SPPR502" and "SPIN108" never refused) and for a spell without an ability.
    static int CanCastSpellAt(const CSpellFileRef& spell, CGameEntity* target, const CResourceName& name);
    // The object as a creature; null for null and for an object of any other kind.
    static CGameSprite* AsCreature(CGameEntity* object);
    // 31: the queue and the pending events emptied, the empty action current.
    virtual void ClearAllActions(int flag = 0);
    // 32: one step of the current action, and what its result asks for.
    virtual void ProcessActions();
    // 33: one step of the current action, by its id: -1, -2, -3 ended, 0 running and not to be
    // interrupted, 1 running, 2 the empty action. Action 178 first hands over to the next queued
    // action; an id no action has ends with -2. The result is kept in m_lastActionResult.
    virtual int16_t ExecuteAction();
    // 34
    virtual void AddAction(const CScriptAction& action) { m_actionQueue.push_back(action); }
    // 35: the per-tick script and action step, on the machine that owns the object. runNow asks
    // for a script pass on this very tick (m_runScriptsNow3).
    virtual void ProcessScripts(bool runNow = false);
    // 36: the action becomes current; the old one, when it has run, is told it was interrupted.
    virtual void SetCurrentAction(const CScriptAction& action);
    // 37: by slot number 0, 1, 2, 4, 5, 6, 7 into positions 0 to 6; the object owns the script
    // (a slot that addresses no position deletes it at once). Announced by the owner.
    virtual void SetScript(int16_t slot, CCompiledScript* script);
    // The same on this machine alone: a script every machine rebuilds for itself is not announced.
    void InstallScript(int16_t slot, std::unique_ptr<CCompiledScript> script);
    // 38: the range the object's searches reach: the area's range factor (signed 16-bit) x 32;
    // 0 with no area.
    virtual int32_t GetDefaultVisualRange() const;
    // 39: the range factor (unsigned 16-bit) x "Game Options"/"Visual Range" (default 32).
    virtual int32_t GetVisualRange() const;
    // 40: cost per terrain class for lines of sight: 255 blocks (classes 0, 10 and 13), 5 is open.
    virtual const uint8_t* GetSightTerrainTable() const;
    // 41: cost per terrain class for walking: classes 0, 8, 10, 12, 13 and 14 block.
    virtual const uint8_t* GetTerrainTable() const;
    // 42: the nearest creature the trigger's object designates for this object, or null (also
    // for a creature still carrying the default entity specifier). Answers 0.
    virtual int32_t GetTriggerCreature(const CScriptTrigger& trigger, CGameSprite*& creature);
    // 43: the range factor (unsigned 16-bit) x "Game Options"/"Audible Range" (default 32).
    virtual int32_t GetAudibleRange() const;
    // 44: the events not processed yet are processed.
    virtual void ProcessTriggers();
    // 45
    virtual void OnHostileEvent(int32_t) {}
    // 46: passed to the area searches: whether creatures in state 0x10 may be found.
    virtual int GetSearchFlag() const { return 1; }
    // 47
    virtual void OnActionInterrupted(const CScriptAction&) {}
    // 48: objects asked for a rectangle override this; the base has none.
    virtual CRectangle GetBoundingRect() const { return CRectangle{0, 0, 0, 0}; }

    // ---- queue and current action ----
    // Runs ProcessTriggers, then deletes every pending event.
    void ClearTriggers();
    // The next action this object runs itself, taken off the queue; actions for other actors are
    // handed to them on the way, actions for nobody dropped. The empty action when none is left.
    void TakeNextAction(CScriptAction& out);
    // Queues a script response's actions (doors, containers and the like between two actions
    // 86); with repeatCheck the same block of the same script keeps the actions it has queued.
    void QueueResponse(const CScriptResponse& response, bool repeatCheck, bool clear);
    // Runs the queued instant actions within this tick; the others go back to the queue.
    // Answers how many ran.
    int RunInstantActions();
    // An action id that runs within the tick that makes it current.
    static bool IsListedActionId(int16_t actionId);

    // ---- scripts and events ----
    // One script pass: the first script, then the positions in order.
    void RunScripts(bool partyOnly);
    // A trigger event for this object: stored and processed once.
    virtual void AddTrigger(const CScriptTrigger& trigger);
    void UpdateTimers(int32_t seconds);
    // Announces the remembered objects that changed since their last announcement.
    void SyncRememberedObjects();
    // The script position of a slot number, -1 for none.
    static int ScriptPositionOfSlot(int16_t slot);

    // ---- items handed to the object (game_scripted_object_items.cpp) ----
    // Hands the item to this object: count copies in all (this instance last), into a container,
    // the first empty backpack slot of a creature, the leader for a familiar, the ground when
    // full and dropWhenFull. True when placed or handed on. The item is taken, but when the
    // answer is false without dropWhenFull: then the caller keeps it.
    bool GiveItemInstance(CItemInstance* item, bool placeDirect = true, bool dropWhenFull = true, int count = 1,
                          bool feedback = false);
    // Into the ground pile at this object; deleted when no pile can be had.
    void DropItemToGround(std::unique_ptr<CItemInstance> item);
    // A copy of the member's item in the slot, whose removal travels as a message; the quick
    // buttons of the slot's abilities, in the order given, are cleared.
    std::unique_ptr<CItemInstance> TakeItemFromMember(CGameSprite& member, int slot, const int (&abilities)[3]);
    // 356: a creature's own item text1 becomes text2; the creature's dispatch calls it.
    int16_t ReplaceOwnItem();

    // ---- services of the actions and triggers ----
    // A game variable by scope: "GLOBAL", "LOCALS", "MYAREA" or a loaded area's resource name;
    // null when the table or the variable is absent.
    CVariableRecord* GetVariable(std::string_view scope, std::string_view name);
    // The table such a scope names for this object; null when there is none here (LOCALS of
    // anything but a creature, an area that is not loaded).
    CVariableHash* GetVariableTable(std::string_view scope);
    // The object's reaction toward the creature: the reaction base plus the charisma and the
    // reputation modifiers of the rule book ("RModCHR", "RModRep"), 0 when below, as a byte.
    uint8_t GetReactionValue(const CGameSprite& creature) const;
    // The nearest match as the action's object, refused for a creature protected against this
    // object or absent from its area; becomes the target object. Null for none.
    CGameEntity* FindTarget(const CObjectSpecifier& specifier);
    CGameEntity* FindCurrentActionTarget(bool unlimitedRange);
    // The two above with the type filter (0 any, 1 scripted, else that type) and the sight limit
    // of creatures outside the party in the limited-sight state.
    CGameEntity* ResolveActionTarget(const CObjectSpecifier& specifier, uint8_t type);
    CGameEntity* ResolveActionTargetFromList(uint8_t type, bool unlimitedRange);

    // ---- services of the action behaviours ----
    // The current action's target, searched by the kind its id acts on (type filter and sight
    // limit; without range limit for the actions that ask for it with int3 set); null for none
    // and for the ids that resolve no object.
    CGameEntity* ResolveCurrentActionTarget();
    // The current action's third object, with the type filter (0 any object).
    CGameEntity* ResolveThirdObject(uint8_t type = 0);
    // What the current action answers without its target: -1 for the quiet ones, else -2.
    int16_t MissingTargetResult() const;
    // Records the trigger event on another object, naming this one as its object: a
    // CMessageAddTrigger from this object to the other.
    void SendTriggerToObject(int16_t triggerId, int32_t parameter, int32_t targetId);
    // Hands a message an action built to the router, with this object as its source; the router
    // owns it from then on.
    int SendActionMessage(CEngineMessage* message);

    // ---- creature state and effect actions (game_scripted_object_creature_actions.cpp,
    // game_scripted_object_creature_orders.cpp) ----
    // The action's target as a creature (type 0x31 through the target list); null for none.
    CGameSprite* ResolveCreatureTarget() { return AsCreature(ResolveActionTargetFromList(ObjectKind::kCreature, false)); }
    int16_t RunSetSpecifierByte();
    int16_t RunSetLeaderClass();
    // Field 0-6 of the specifier (EA to alignment) in the live copy and both further copies, and
    // the update that tells the other players when the creature is owned here.
    void SetCreatureSpecifierByte(CGameSprite& target, int field, uint8_t value);
    int16_t RunKillTarget();
    int16_t RunDamageTarget();
    int16_t RunGiveEffect();
    int16_t RunChangeHitPoints();
    int16_t RunRestoreHitPoints();
    int16_t RunChangeProficiency();
    int16_t RunChangeStoredByte();
    int16_t RunChangeBaseStat();
    int16_t RunChangeStatisticShown();
    int16_t RunSetMoraleFailure();
    int16_t RunDisableTargetScripts();
    int16_t RunReplaceTargetQueue();
    int16_t RunSetSoundSetEntry();
    int16_t RunPlayTargetSoundSetEntry();
    int16_t RunPlayTargetSequence();
    int16_t RunActorFamiliar();
    int16_t RunProvokeActor();
    int16_t RunStoreActorPoint();
    int16_t RunSetLeaderAnimationValue();
    // 467: the target creature's search-visible flag becomes int1 (-1 without one).
    int16_t RunSetSearchVisible();
    // 26 and 457: text1 once at the centre of the visible view (26 in engine mode 3: at the
    // actor); -2 for a sound that loops.
    int16_t RunPlaySoundAtPoint();
    // 172: the target tiled object into its first state with int1, else its second; on this
    // machine only.
    int16_t RunSetTiledObjectState();
    // Every other scripted object, creature and script runner of the actor's area, from the main
    // layer's last entry to its first, drops its queue and gets the empty action at its head.
    void StopEveryoneInArea();
    // An effect in a CMessageAddEffect that names its own source (the actor's id is not put in),
    // with the AddEffect flag given.
    int SendEffectAction(CActiveEffect* effect, int32_t sourceId, int32_t targetId, uint8_t force);
    // An experience effect (opcode 104, timing 1) of the amount, from the creature to itself.
    void SendExperienceEffect(CGameSprite& target, int32_t amount);
    // ---- game-progress actions (game_scripted_object_progress_actions.cpp) ----
    int16_t RunClockAction();
    int16_t RunWeatherAction();
    int16_t RunReputationAction();
    int16_t RunPartyExperienceAction();
    int16_t RunAdvanceChapter();
    int16_t RunQuestLogAction();
    int16_t RunAreaNoteAction();
    int16_t RunWorldMapAction();
    int16_t RunTravelPromptAction();
    int16_t RunMoveTargetToArea();
    int16_t RunMoveTargetToObject();
    int16_t RunMoveNamedCreatures();
    int16_t RunMovePartyToPoint();
    int16_t RunPartyLocationsAction();
    int16_t RunRestPartyNow();
    int16_t RunSyncWithHost();
    int16_t RunAreaStateAction();
    int16_t RunSaveAndEndAction();
    // 325 leaves the session and the game for the start screen, 343 moves it into the expansion.
    int16_t RunLeaveCampaignAction();
    // The destination of 234 and 291: the object's position, or for 234 with the object in its
    // area's view the first point of the view's edges with a clear walk line to it.
    CPosition GetEntryPointNear(const CGameEntity& object, const CGameSprite& mover, bool fromScreenEdge) const;
    // ---- variable, experience and export actions (game_scripted_object_experience_actions.cpp) ----
    int16_t RunGiveExperienceFromVariable();
    int16_t RunAddGlobalToGlobal();
    int16_t RunGiveExperienceFromTable();
    int16_t RunStoreResurrectPoint();
    int16_t RunExportCharactersWithPrefix();
    // ---- spawning creatures (game_scripted_object_spawn_actions.cpp) ----
    // -1 placed; -2 without the resource, a needed target or a creature the data makes; 238 also
    // 1 while it waits for an unseen spot and 0 on the ticks between its tries.
    int16_t RunSpawnCreatureAtPoint();
    int16_t RunSpawnCreatureAtViewCentre();
    int16_t RunSpawnCreatureAtObject();
    // 416: the companion int1 (3-9) names, at the open cell nearest the point, known by its
    // script name; -1 whatever becomes of it.
    int16_t RunCreateCompanion();
    // The effect in the actor's area at the point, aimed at it, and the same on the other
    // machines; with announceOnlyIfPlayed only when it could be played here. True when played.
    bool PlaySpawnVisual(const CTextString& effect, const CPosition& point, bool announceOnlyIfPlayed);
    // 233 and 238: a spot on the edge of the area's view for a creature of the personal space,
    // starting at a random offset and side; false (the point kept) when the point lies outside
    // the view or no spot is accepted.
    bool FindSpawnEdgePoint(CGameArea& area, CPosition& point, uint8_t personalSpace);
    // The display step of the current text action (151, 262, 269, 342, 346, 376, 388, and 292 for
    // each holder): the string of int1 with the target as speaker, into the message area and/or
    // floating over the target by the action and who runs it. -2 without a target, else -1 (an
    // empty text sends nothing).
    int16_t ShowTextForObject(CGameEntity* target);
    // 311: the first step plays the string's sound through the object's own sound and shows its
    // text; later steps hold the actor (0) while the sound plays, or for 100 ticks when it cannot
    // be heard, then -1.
    int16_t ShowTextAndWait(CGameEntity* target);
    // 361 and 408: the string floats at the point of the area, through its script runner (408
    // also logs it in the message area). -2 without an area or a runner, else -1.
    int16_t FloatTextInArea(CGameArea* area, int32_t stringRef, const CPosition& point);

    const CScriptAction& GetCurrentAction() const { return m_currentAction; }
    const std::list<CScriptAction>& GetActionQueue() const { return m_actionQueue; }
    CCompiledScript* GetScriptAtPosition(int position) const {
        return position >= 0 && position < kScriptPositions ? m_scripts[position].get() : nullptr;
    }
    // The three values that name the response last queued, back to -1.
    void ForgetLastResponse() { m_lastResponseIndex = m_lastBlockNumber = m_lastScriptSlot = -1; }

    // ---- members, in the order of the design (slot 0's neighbour m_lastTriggerValue follows
    // the array) ----
    // Slot 0 the last attacker, then the objects of the event kinds that fill them; each starts as
    // the nothing specifier.
    CObjectSpecifier m_rememberedObjects[kRememberedObjects];
    int32_t m_lastTriggerValue = 0;
    CObjectSpecifier m_sentRememberedObjects[kRememberedObjects];
    std::unique_ptr<CCompiledScript> m_scripts[kScriptPositions];
    std::unique_ptr<CCompiledScript> m_firstScript;
    std::list<CScriptAction> m_actionQueue;
    // The trigger events received since the last script pass.
    CScriptTriggerList m_pendingTriggers;
    uint32_t m_scriptTick = 0;
    uint32_t m_scriptTick2 = 0;
    std::list<CScriptTimer> m_timers;
    int16_t m_lastResponseIndex = -1;
    int16_t m_lastBlockNumber = -1;
    int16_t m_lastScriptSlot = -1;
    int32_t m_interruptPending = 0;
    int16_t m_actionTicks = 0;
    CScriptAction m_currentAction;
    int32_t m_scriptRuns = 0;
    int16_t m_skippedRuns = 0;
    int16_t m_triggerCooldown = 0;
    int32_t m_scriptsSuspended = 0;
    int32_t m_runScriptsNow = 1;
    int32_t m_runScriptsNow2 = 0;
    int32_t m_randomValue = 0;
    uint8_t m_reactionBase = 10;
    int16_t m_lastActionResult = -1;
    int32_t m_newTrigger = 0;
    // The response weight forced for the next pick; -1 none.
    int32_t m_forcedResponse = -1;
    int32_t m_noScripts1 = 0;
    int32_t m_noScripts2 = 0;
    int32_t m_runScriptsNow3 = 0;
    // Taken by the cut-scene: in the held world screen the object updates in full.
    uint8_t m_bCutsceneFlag = 0;
    // Outside engine mode 3: unseen during a battle, the object still updates in full.
    uint8_t m_bBattleExempt = 0;

    // Further members of the constructor.
    int32_t m_executingAction = 0;
    // -1: the colour comes from the allegiance.
    int32_t m_overheadTextColor = -1;
    // The object's own colour when set, else the allegiance's blend: green through yellow to
    // blue, 127 apart. Colours are 0x00BBGGRR; out, when given, receives the own colour.
    uint32_t GetOverheadTextColor(int32_t* out = nullptr) const;
    uint8_t m_overheadTextStyle = 14;
    // Reset to -1 by time passing.
    int32_t m_timePassedMark = -1;
    int32_t m_reservedValue = 0;
    // The object's own sound, made when a text action first speaks.
    std::unique_ptr<CSoundSample> m_pSound;
    // The floating text the object last showed, reused while it lasts; -1 none.
    int32_t m_nFloatingTextId = -1;
    CScriptTrigger m_triggerRecord;
    // Calls of SyncRememberedObjects on the hosting machine.
    uint32_t m_syncCalls = 0;

protected:
    // The kind-dependent part of taking an event in; fresh events (from AddTrigger) also test
    // the attacker's state and start the flash timers.
    void ProcessEvent(const CScriptTrigger& event, bool fresh);

    // The behaviour of the current action's id without the hand-over of 178; -2 for the ids
    // whose behaviour is not here. The creature's executor hands its other ids to it.
    int16_t RunCurrentAction();
    // m_actionTicks + 1, never back to 0.
    void CountActionTick();

private:
    // 63, 205, 469, 368 and 83: counts the action's int1 down, one call a tick.
    int16_t RunWait();
    void CountWaitTick();
    // ---- staged scenes (game_scripted_object_scene_actions.cpp) ----
    // One step of the view of the actor's area towards the view origin (x, y) at speed s: 1
    // while moving, -1 there (or set there at once when the action's int1 is 0), -2 with no area.
    int16_t ScrollViewTowards(int32_t x, int32_t y, int16_t speed);
    // 49, 50, 59, 136, 412, 463-465: the view.
    int16_t RunViewAction();
    // 51-58: scroll there, then the world screen gets the click.
    int16_t RunSimulatedClick();
    // 120 and 459: each block's first action names who gets the rest of it.
    int16_t RunCutsceneScript();
    // 121, 122 and 387: the cutscene state and whether Escape may skip it.
    int16_t RunCutsceneMode();
    // 187, 275, 317, 359, 167 and 199: songs, movies and text screens.
    int16_t RunPresentationAction();
    // 202, 203, 254, 286, 287, 299, 300, 312, 313, 338 and 468: every screen's fades, shakes and
    // interface.
    int16_t RunScreenAction();
    // 272 and 273: the effect here, then on the other machines.
    int16_t RunVisualEffectAction();
    // 61: starts or restarts a timer.
    int16_t RunSetTimer();
    // 369: a count of seconds drawn between int2 and int3, then 61 with it.
    int16_t RunSetTimerRandom();
    // 30, 307, 364, 109, 115, 268 and 377: writes the variable here, then tells every machine
    // with a set-variable message; a scope with no table here (LOCALS of a non-creature, an area
    // not loaded) is passed over.
    int16_t RunSetVariable();
    // 244 and 245: a point packed into a variable, as RunSetVariable writes.
    int16_t RunStorePoint();
    // 404 and 405: only the message, whose run here writes the value.
    int16_t RunVariableBits();
    // 446: adds int1 to the counter once, while the flag still reads 0; nothing is sent.
    int16_t RunGuardedCounter();
    // 348 and 349: clears the wish powers set, then sets five from a column of "WISH".
    int16_t RunWishChoices();
    // 247, 248 and 335: one token of the string table.
    int16_t RunSetToken();
    // 249: the target creature's name, race, class, gendered and table tokens.
    int16_t RunCreatureTokens();
    // ---- world-object, door, container, region and area actions
    // (game_scripted_object_world_actions.cpp) ----
    // 60, 433, 123, 133, 461 and 414.
    int16_t RunScriptAndQueueAction();
    // 16, 62, 106 and 212.
    int16_t RunTriggerToObjects();
    // 143, 144, 195, 196, 28, 201, 253, 302, 439 and 438.
    int16_t RunDoorAndContainerAction();
    // 8, 177, 329, 393 and 452.
    int16_t RunRegionAction();
    // 125, 126, 301 and 316.
    int16_t RunActivationAction();
    // 209 to 211, 213, 214, 340 and 341.
    int16_t RunAreaObjectAction();
    // 321, 330 to 333, 365, 64 and 435.
    int16_t RunActorAreaAction();
    // The script of text1 into the holder's slot int1 (16 bits); -2 for a name too long for a
    // resource.
    int16_t ReplaceScript(CGameScriptedObject& holder);
    // The object's queue cleared and the empty action put at its head, both sent from this object.
    void StopActionsOf(int32_t id);
    // 144's body: an open door closed for this object, or asked of its owner.
    int16_t CloseDoorFor(CGameDoor& door);
    // 379: a container or creature running it takes the target creature's transferable items
    // (kind int1) on every machine; -2 for other runners or without the creature.
    int16_t RunTakeItemsFromTarget();
    // 362: takes int1 items of text2 (all of them when int1 <= 0) out of store text1 (a bag's
    // contents too); -2 when the store or the item resource is missing.
    int16_t RunTakeItemsOutOfStore();
    // 363: adds item text2 to store text1, int1 as its count (0: unlimited), int2 as its flags;
    // -2 when a resource is missing or int1 is negative.
    int16_t RunAddItemToStore();

    // ---- gold and items given and taken (game_scripted_object_items.cpp,
    // game_scripted_object_gold_actions.cpp, game_scripted_object_item_actions.cpp,
    // game_scripted_object_new_items.cpp) ----
    // 117, 458, 118, 171, 141: party gold taken or given, a creature actor paying or paid.
    int16_t RunPartyGold();
    // 380, 381: a target's gold into a variable, or a variable's amount to a target.
    int16_t RunGoldThroughVariable();
    // 140, 278: a new item given to a creature, or put in place of one it holds.
    int16_t RunCreateItem();
    // 116, 188, 193, 204: items of a name taken from the party to this object.
    int16_t RunTakePartyItems();
    // 220, 226: the items a table lists taken from the party, recharged.
    int16_t RunTakeTableItems();
    // 223, 280: a container actor's items destroyed (all, or by flags).
    int16_t RunClearContainer();
    // 394: one container's items moved into another, areas loaded for it when needed.
    int16_t RunMoveContainerContents();
    // 264: the ground piles of this area copied into another area.
    int16_t RunMoveGroundPiles();
    // 360: a store's markups changed on every machine.
    int16_t RunSetStoreMarkups();
    // 292: the display of 151 for every character holding the item.
    int16_t RunTextForItemHolders();
    // 385: an item of the target moved into a slot, equipment and buttons following.
    int16_t RunMoveItemToSlot();
    // 432: the first character holding item text1 gets item text2 in that slot. -1 always.
    int16_t ReplacePartyItem();
    // 82, 256: a new item for the actor, counts above 0xFFFF carried over ticks.
    int16_t RunAddNewItem();
    // 169: one item of the actor's destroyed.
    int16_t RunDestroyOwnItem();
    // 455: items taken away from the target creature.
    int16_t RunTakeItemFromTarget();
    // 431: items taken away from the party.
    int16_t RunTakeItemFromParty();
    // The spell actions (game_scripted_object_spell_actions.cpp).
    int16_t RunSpellAction();
    int16_t RunStandardSpellCast(const SSpellActionStart& cast);
    int16_t RunModeThreeSpellCast(const SSpellActionStart& cast);
    int16_t RunApplySpellAtOnce();
    // The sends of 278, 432 and 356 (game_scripted_object_item_messages.cpp): the target's item
    // named replaced gives way to the item; the member's slot gets item text2 with the action's
    // usage counts; this creature's item named replaced becomes the item.
    void SendSubstituteItem(const CItemInstance& item, const CResourceName& replaced, int32_t targetId);
    void SendInventorySlot(int slot, int32_t targetId);
    void SendReplaceItem(const CItemInstance& item, const CResourceName& replaced);
    // Writes the variable of the scope here and sends it; false (nothing written, nothing sent)
    // when the scope has no table here or the name is empty.
    bool WriteScriptVariable(std::string_view scope, std::string_view name, int32_t value);
    // The set-variable message (add flag 0) from this object to itself.
    void SendScriptVariable(std::string_view scope, std::string_view name, int32_t value);

    bool IsInstantNow(int16_t actionId) const;
    // The rule of step 10 of the schedule: steps while the result neither runs nor the current
    // action is anything but instant.
    void StepActions();
    void TakeNextActionIfIdle();
    void RememberIfChanged(int slot, const CObjectSpecifier& specifier);
};

// GetVariable for an object, except that "MYAREA" is the object's own area.
CVariableRecord* LookUpScriptVariable(CGameScriptedObject& object, std::string_view scope, std::string_view name);
