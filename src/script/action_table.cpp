// The action ids with their targets and result shapes, one entry per id in order.
#include "script/action_table.h"

#include <array>

#include "world/objects/game_entity.h"

namespace {

using T = EActionTarget;
using namespace ActionShape;

// Holds one constant row per action id, and answers three questions about them: which row an id
// has, what object type its target calls for, and whether the action is over after one call. The
// rows are checked during compilation, then turned into an index that gives a lookup without a
// search. A row's first number is its id and the second its family, so 51 through 58 all share
// family 51 and differ in id, target kind and name. Nothing here changes at run time, so no call
// depends on an earlier one.
constexpr SActionEntry kActions[] = {
    {0, 0, T::kNone, 0, "EmptyAction"},
    {1, 1, T::kNone, kFailsWhenDone, "EndAction"},
    {7, 7, T::kNone, 0, "SpawnCreature"},
    {8, 8, T::kNone, 0, "StartObjectDialog"},
    {16, 16, T::kAny, 0, "SendTriggerSix"},
    {26, 26, T::kNone, kModeThreeVariant, "PlaySoundHere"},
    {28, 28, T::kAny, 0, "RemoveTrap"},
    {30, 30, T::kNone, 0, "SetVariable"},
    {36, 36, T::kNone, 0, "ContinueAction"},
    {49, 49, T::kNone, 0, "PanViewToPoint"},
    {50, 50, T::kFirst, 0, "PanViewToObject"},
    {51, 51, T::kNone, kLasting, "SimulateLeftClickAtPoint"},
    {52, 51, T::kFirst, kLasting, "SimulateLeftClickOnObject"},
    {53, 51, T::kNone, kLasting, "SimulateRightClickAtPoint"},
    {54, 51, T::kFirst, kLasting, "SimulateRightClickOnObject"},
    {55, 51, T::kNone, kLasting, "SimulateLeftDoubleClickAtPoint"},
    {56, 51, T::kFirst, kLasting, "SimulateLeftDoubleClickOnObject"},
    {57, 51, T::kNone, kLasting, "SimulateRightDoubleClickAtPoint"},
    {58, 51, T::kFirst, kLasting, "SimulateRightDoubleClickOnObject"},
    {59, 59, T::kNone, kLasting, "ScrollViewToPoint"},
    {60, 60, T::kNone, 0, "ReplaceOwnScript"},
    {61, 61, T::kNone, 0, "SetObjectTimer"},
    {62, 62, T::kFirst, 0, "SendTriggerThirtySix"},
    {63, 63, T::kNone, kLasting | kModeThreeVariant, "WaitSeconds"},
    {64, 64, T::kNone, 0, "HideAreaVisibility"},
    {65, 65, T::kNone, 0, "ExploreActorArea"},
    {66, 66, T::kNone, 0, "AdvanceToHour"},
    {67, 67, T::kNone, 0, "StartWeatherKind"},
    {68, 68, T::kCreature, kQuietWithoutTarget, "LightningKill"},
    {82, 82, T::kNone, kLocked, "AddNewItem"},
    {83, 83, T::kNone, kLasting | kModeThreeVariant, "WaitTicks"},
    {86, 86, T::kNone, 0, "SetScriptsAndInterrupts"},
    {106, 106, T::kNone, 0, "ShoutTrigger"},
    {109, 109, T::kNone, 0, "AddToVariable"},
    {113, 113, T::kAny, kLocked | kUnlimitedWithInt3 | kModeThreeVariant, "SpellAtObject"},
    {114, 114, T::kNone, kLocked | kModeThreeVariant, "SpellAtPoint"},
    {115, 115, T::kNone, kModeThreeVariant, "SetTimerVariable"},
    {116, 116, T::kNone, 0, "CollectPartyItem"},
    {117, 117, T::kNone, 0, "TakePartyGoldForSelf"},
    {118, 118, T::kNone, 0, "GiveGoldToParty"},
    {120, 120, T::kNone, kModeThreeVariant, "RunCutsceneScript"},
    {121, 121, T::kNone, 0, "EnterCutsceneMode"},
    {122, 121, T::kNone, 0, "LeaveCutsceneMode"},
    {123, 123, T::kNone, 0, "StopEveryoneInArea"},
    {125, 125, T::kFirstInModeThree, kQuietWithoutTarget | kModeThreeVariant, "DeactivateObject"},
    {126, 125, T::kFirstInModeThree, kQuietWithoutTarget | kModeThreeVariant, "ActivateObject"},
    {131, 131, T::kCreature, kQuietWithoutTarget, "KillTarget"},
    {132, 132, T::kCreature, kQuietWithoutTarget, "PlayTargetSoundSetEntry"},
    {133, 133, T::kFirst, 0, "StopTargetActions"},
    {136, 136, T::kNone, 0, "ReleaseScrollLock"},
    {140, 140, T::kCreature, 0, "GiveItemToTarget"},
    {141, 141, T::kNone, 0, "GiveVariableGoldToParty"},
    {143, 143, T::kDoor, kSessionVariant, "OpenTargetDoor"},
    {144, 144, T::kDoor, kSessionVariant, "CloseTargetDoor"},
    {151, 151, T::kAny, 0, "ShowTextWithSpeaker"},
    {153, 153, T::kCreature, kQuietWithoutTarget, "SetTargetAllegiance"},
    {154, 153, T::kCreature, kQuietWithoutTarget, "SetTargetGeneral"},
    {155, 153, T::kCreature, kQuietWithoutTarget, "SetTargetRace"},
    {156, 153, T::kCreature, kQuietWithoutTarget, "SetTargetClass"},
    {157, 153, T::kCreature, kQuietWithoutTarget, "SetTargetSpecific"},
    {158, 153, T::kCreature, kQuietWithoutTarget, "SetTargetGender"},
    {159, 153, T::kCreature, kQuietWithoutTarget, "SetTargetAlignment"},
    {160, 160, T::kCreature, kModeThreeVariant, "ApplySpellAtOnce"},
    {161, 161, T::kNone, kSessionVariant, "AdvanceChapter"},
    {162, 162, T::kNone, 0, "SetReputationLevel"},
    {163, 162, T::kNone, 0, "AddReputation"},
    {164, 164, T::kNone, kModeThreeVariant, "AddPartyExperience"},
    {165, 165, T::kNone, 0, "GiveExperienceFromVariable"},
    {167, 167, T::kNone, 0, "PlayGameMovieByName"},
    {169, 169, T::kNone, 0, "DestroyOwnItem"},
    {170, 170, T::kNone, 0, "RevealWorldMapArea"},
    {171, 118, T::kNone, 0, "AddPartyGoldAmount"},
    {172, 172, T::kTiledObject, 0, "SetTiledObjectState"},
    {173, 173, T::kNone, 0, "AddQuestLogEntry"},
    {177, 177, T::kRegion, 0, "SetRegionActive"},
    {178, 36, T::kNone, 0, "RunNextQueued"},
    {181, 113, T::kAny, kLocked | kUnlimitedWithInt3 | kModeThreeVariant, "SpellAtObjectNow"},
    {183, 183, T::kNone, kLocked | kSessionVariant, "SyncWithHost"},
    {185, 185, T::kNone, 0, "MakeAreaCurrent"},
    {186, 186, T::kNone, 0, "ExportPartyToFiles"},
    {187, 187, T::kNone, 0, "PlayAreaSongKind"},
    {188, 116, T::kNone, 0, "CollectPartyItemAll"},
    {189, 189, T::kNone, kSessionVariant, "RequestTravelPrompt"},
    {190, 190, T::kNone, kSessionVariant, "SaveGameFromTable"},
    {193, 116, T::kNone, 0, "CollectNearbyPartyItem"},
    {195, 195, T::kAny, kModeThreeVariant, "LockTarget"},
    {196, 195, T::kAny, 0, "UnlockTarget"},
    {197, 197, T::kCreature, 0, "MoveTargetToArea"},
    {199, 199, T::kNone, kSessionVariant, "OpenTextScreen"},
    {201, 201, T::kDoor, 0, "RevealHiddenDoor"},
    {202, 202, T::kNone, 0, "FadeScreenOut"},
    {203, 202, T::kNone, 0, "FadeScreenIn"},
    {204, 116, T::kNone, 0, "CollectPartyItemCount"},
    {205, 63, T::kNone, kLasting | kModeThreeVariant, "WaitSecondsAlt"},
    {209, 209, T::kSpawnPoint, 0, "EnableSpawnPoint"},
    {210, 209, T::kSpawnPoint, 0, "DisableSpawnPoint"},
    {211, 209, T::kSpawnPoint, 0, "FireSpawnPoint"},
    {212, 106, T::kNone, 0, "ShoutTriggerToArea"},
    {213, 213, T::kStaticAnimation, 0, "PlayStaticAnimation"},
    {214, 213, T::kStaticAnimation, 0, "StopStaticAnimation"},
    {216, 216, T::kNone, 0, "MakeActorFamiliar"},
    {217, 216, T::kNone, 0, "ReleaseActorFamiliar"},
    {218, 218, T::kNone, 0, "ProvokeActor"},
    {220, 220, T::kNone, 0, "TakeTableItems"},
    {223, 223, T::kNone, 0, "ClearContainer"},
    {226, 220, T::kNone, 0, "TakeTableItemsCount"},
    {227, 227, T::kAny, 0, "SpawnCreatureAtObject"},
    {228, 7, T::kNone, 0, "SpawnCreatureExact"},
    {230, 230, T::kNone, kModeThreeVariant, "RestPartyNow"},
    {231, 7, T::kNone, 0, "SpawnCreatureWithFlash"},
    {232, 227, T::kAny, 0, "SpawnCreatureAtObjectWithFlash"},
    {233, 227, T::kAny, 0, "SpawnCreatureAtViewEdge"},
    {234, 234, T::kCreature, kUsesThird, "MoveTargetToObjectFromScreenEdge"},
    {235, 235, T::kNone, 0, "MarkQuestLogEntryDone"},
    {236, 236, T::kNone, 0, "RememberPartyLocations"},
    {237, 237, T::kNone, kLocked | kSessionVariant, "ReturnPartyToStoredLocations"},
    {238, 227, T::kNone, kLasting, "SpawnCreatureUnseen"},
    {240, 113, T::kAny, kLocked | kUnlimitedWithInt3 | kModeThreeVariant, "SpellAtObjectNoCheck"},
    {241, 241, T::kCreature, kQuietWithoutTarget, "ApplyOpcodeFourToTarget"},
    {244, 244, T::kNone, 0, "StorePointInVariable"},
    {245, 244, T::kFirst, 0, "StoreTargetPositionInVariable"},
    {246, 7, T::kNone, 0, "SpawnCreatureAtStoredPoint"},
    {247, 247, T::kNone, 0, "SetTokenFromString"},
    {248, 247, T::kCreature, kQuietWithoutTarget, "SetTokenFromName"},
    {249, 249, T::kCreature, 0, "SetCreatureTokens"},
    {250, 227, T::kAny, kSessionVariant, "SpawnLookAlike"},
    {251, 170, T::kNone, 0, "HideWorldMapArea"},
    {252, 227, T::kAny, 0, "SpawnCreatureNearObject"},
    {253, 253, T::kContainer, 0, "SetContainerEnabled"},
    {254, 254, T::kNone, 0, "ShakeAllViews"},
    {255, 255, T::kNone, 0, "AddGlobalToGlobal"},
    {256, 82, T::kNone, kLocked, "AddNewItemCountFromVariable"},
    {259, 259, T::kCreature, kQuietWithoutTarget, "ApplyOpcodeOneHundredFour"},
    {261, 261, T::kNone, 0, "StoreActorPoint"},
    {262, 151, T::kAny, 0, "ShowTextNoSpeaker"},
    {263, 263, T::kNone, 0, "RemoveQuestLogEntry"},
    {264, 264, T::kNone, 0, "MoveGroundPilesToArea"},
    {268, 115, T::kNone, 0, "SetRealTimerVariable"},
    {269, 151, T::kAny, 0, "ShowTextOverObject"},
    {271, 132, T::kCreature, kQuietWithoutTarget, "PlayTargetSoundSetEntryAlways"},
    {272, 272, T::kNone, 0, "PlayVisualEffectAtPoint"},
    {273, 272, T::kAny, 0, "PlayVisualEffectOnObject"},
    {275, 275, T::kNone, 0, "PlayBattleSong"},
    {278, 140, T::kCreature, 0, "ReplaceTargetItem"},
    {280, 223, T::kNone, 0, "ClearContainerByFlags"},
    {286, 286, T::kNone, 0, "HideInterface"},
    {287, 286, T::kNone, 0, "ShowInterface"},
    {291, 234, T::kCreature, kUsesThird, "MoveTargetToObject"},
    {292, 292, T::kNone, 0, "TextForItemHolders"},
    {295, 227, T::kAny, kSessionVariant, "SpawnLookAlikeAtPoint"},
    {298, 298, T::kCreature, kQuietWithoutTarget, "DamageTarget"},
    {299, 299, T::kNone, 0, "SetChatterTimer"},
    {300, 299, T::kNone, 0, "SetChatterBlock"},
    {301, 301, T::kStaticAnimation, kQuietWithoutTarget, "SetStaticAnimationHidden"},
    {302, 302, T::kDoor, 0, "SetDoorLinkedRegion"},
    {303, 303, T::kNone, 0, "StoreResurrectPointGlobal"},
    {304, 303, T::kNone, 0, "StoreResurrectPointArea"},
    {305, 303, T::kNone, 0, "StoreResurrectPointLocal"},
    {306, 298, T::kCreature, kQuietWithoutTarget, "DamageTargetPercent"},
    {307, 30, T::kNone, 0, "SetGlobalVariable"},
    {308, 308, T::kNone, 0, "AddAreaNote"},
    {309, 309, T::kNone, 0, "ReturnToStartViaSplash"},
    {310, 310, T::kNone, 0, "MoveNamedCreaturesBetweenAreas"},
    {311, 311, T::kAny, kLocked, "ShowTextAndWaitForSound"},
    {312, 299, T::kNone, 0, "SetWorldModeTimer"},
    {313, 299, T::kNone, 0, "SetWorldMode"},
    {314, 314, T::kNone, 0, "SetAreaValueOne"},
    {315, 314, T::kNone, 0, "SetAreaValueTwo"},
    {316, 316, T::kAmbientSound, kQuietWithoutTarget, "SetAmbientSoundActive"},
    {317, 317, T::kNone, 0, "StartSongNumber"},
    {320, 320, T::kCreature, kFailsWhenDone, "SetTargetSoundSetEntry"},
    {321, 321, T::kNone, kModeThreeVariant, "SetAreaFlag80"},
    {323, 7, T::kNone, 0, "SpawnCreatureUnchecked"},
    {325, 325, T::kNone, kSessionVariant, "QuitToStartScreen"},
    {326, 237, T::kNone, kLocked | kSessionVariant, "ReturnPartyToSecondLocations"},
    {327, 327, T::kNone, 0, "GiveExperienceFromTable"},
    {328, 308, T::kNone, 0, "RemoveAreaNote"},
    {329, 329, T::kRegion, kQuietWithoutTarget, "UseTriggerRegion"},
    {330, 330, T::kNone, 0, "SetAreaFlagBits"},
    {331, 330, T::kNone, 0, "ClearAreaFlagBits"},
    {332, 332, T::kNone, kSessionVariant, "SetAreaStateBits"},
    {333, 332, T::kNone, kSessionVariant, "ClearAreaStateBits"},
    {335, 335, T::kNone, 0, "SetTokenFromVariable"},
    {337, 114, T::kNone, kLocked | kModeThreeVariant, "SpellAtPointNoTurn"},
    {338, 338, T::kNone, 0, "SetInterfaceHidden"},
    {340, 340, T::kStaticAnimation, 0, "SetStaticAnimationSequence"},
    {341, 340, T::kStaticAnimation, 0, "SetStaticAnimationPalette"},
    {342, 151, T::kAny, 0, "ShowTextOverObject2"},
    {343, 343, T::kNone, 0, "EnterExpansionCampaign"},
    {344, 344, T::kNone, 0, "StartStorm"},
    {346, 151, T::kAny, 0, "ShowTextOverObjectNoSpeaker"},
    {347, 347, T::kNone, 0, "SetWorldMapLinkValue"},
    {348, 348, T::kNone, 0, "ChooseWishPowers"},
    {349, 348, T::kCreature, 0, "ChooseWishPowersByStat"},
    {351, 189, T::kNone, kSessionVariant, "RequestTravelPromptFromTable"},
    {352, 352, T::kNone, 0, "SetAreaScript"},
    {353, 353, T::kNone, 0, "AddClockSeconds"},
    {357, 357, T::kNone, 0, "SetTravelDestination"},
    {359, 359, T::kNone, 0, "SetAreaSongSlot"},
    {360, 360, T::kNone, 0, "SetStoreMarkups"},
    {361, 361, T::kNone, 0, "FloatTextAtPoint"},
    {362, 362, T::kNone, 0, "TakeItemsOutOfStore"},
    {363, 363, T::kNone, 0, "AddItemToStore"},
    {364, 30, T::kNone, 0, "SetVariableRolled"},
    {365, 365, T::kNone, 0, "FlagGroundPiles"},
    {366, 366, T::kNone, 0, "StartGameEnding"},
    {367, 367, T::kNone, 0, "LoadWorldMap"},
    {368, 63, T::kNone, kLasting, "WaitRandomSeconds"},
    {369, 61, T::kNone, 0, "SetObjectTimerRandom"},
    {370, 370, T::kCreature, 0, "ChangeTargetBaseStat"},
    {371, 371, T::kNone, 0, "RemoveMatchingEffects"},
    {372, 372, T::kNone, 0, "StartCampaign"},
    {373, 373, T::kNone, 0, "SetWorldMapAreaFlagsOn"},
    {374, 373, T::kNone, 0, "SetWorldMapAreaFlagsOff"},
    {376, 151, T::kAny, 0, "ShowTextNoSpeakerInConversation"},
    {377, 115, T::kNone, 0, "SetRandomTimerVariable"},
    {378, 378, T::kNone, 0, "ExportCharactersWithPrefix"},
    {379, 379, T::kCreature, 0, "TakeItemsFromTarget"},
    {380, 380, T::kAny, 0, "TakeTargetGoldIntoVariable"},
    {381, 380, T::kAny, 0, "GiveVariableGoldToTarget"},
    {384, 384, T::kCreature, 0, "AddTargetExperienceToParty"},
    {385, 385, T::kCreature, 0, "MoveItemToSlot"},
    {387, 387, T::kNone, kFailsWhenDone, "AllowCutsceneSkip"},
    {388, 151, T::kAny, 0, "ShowTextFloatingOnly"},
    {390, 390, T::kCreature, 0, "DisableTargetScripts"},
    {391, 391, T::kCreature, kQuietWithoutTarget, "SetTargetSelectionState"},
    {392, 391, T::kCreature, kQuietWithoutTarget, "SetTargetSelectionState2"},
    {393, 393, T::kRegion, 0, "SetTravelRegionBits"},
    {394, 394, T::kNone, 0, "MoveContainerContents"},
    {404, 404, T::kNone, 0, "SetVariableBits"},
    {405, 404, T::kNone, 0, "ClearVariableBits"},
    {406, 406, T::kNone, kFailsWhenDone, "ClearLastSave"},
    {407, 407, T::kNone, 0, "MovePartyToPoint"},
    {408, 361, T::kNone, 0, "FloatTextAtPointAndLog"},
    {412, 412, T::kNone, 0, "SetUserZoom"},
    {413, 413, T::kCreature, kUsesThird, "InsertActionOnTarget"},
    {414, 414, T::kNone, 0, "BuildMazeLayout"},
    {416, 416, T::kNone, 0, "CreateCompanion"},
    {417, 417, T::kNone, 0, "SetLeaderAnimationValue"},
    {418, 418, T::kCreature, 0, "LaunchTravelVisual"},
    {419, 419, T::kNone, 0, "SetLeaderClass"},
    {420, 420, T::kNone, kFailsWhenDone, "ClearGameFlagA"},
    {421, 420, T::kNone, kFailsWhenDone, "SetGameFlagA"},
    {422, 420, T::kNone, kFailsWhenDone, "ClearGameFlagB"},
    {423, 420, T::kNone, kFailsWhenDone, "SetGameFlagB"},
    {424, 424, T::kFirst, kQuietWithoutTarget, "ChangeHitPoints"},
    {425, 425, T::kFirst, 0, "OverheadTextOnObject"},
    {426, 425, T::kNone, 0, "OverheadTextAtPoint"},
    {427, 425, T::kFirst, 0, "OverheadRandomTextOnObject"},
    {428, 425, T::kNone, 0, "OverheadRandomTextAtPoint"},
    {429, 429, T::kNone, 0, "ClearActorOverheadTexts"},
    {430, 430, T::kCreature, kQuietWithoutTarget, "ChangeTargetStatShown"},
    {431, 169, T::kNone, kModeThreeVariant, "TakeItemFromParty"},
    {432, 432, T::kNone, 0, "ReplacePartyItem"},
    {433, 433, T::kFirst, 0, "ReplaceTargetScript"},
    {434, 434, T::kNone, 0, "SetEndingFlags"},
    {435, 435, T::kNone, 0, "SetVisibilityCircle"},
    {438, 438, T::kFirst, 0, "SetObjectDialog"},
    {439, 439, T::kFirst, 0, "SetDoorOpenState"},
    {441, 441, T::kCreature, kQuietWithoutTarget, "ChangeTargetProficiency"},
    {442, 442, T::kCreature, 0, "ChangeTargetStoredByte"},
    {443, 443, T::kCreature, 0, "ClearTargetQueueAddAction84"},
    {444, 418, T::kNone, 0, "PlaceTravelVisual"},
    {445, 445, T::kNone, 0, "SpawnCreatureAtViewCentre"},
    {446, 446, T::kNone, 0, "MoveVariable"},
    {450, 450, T::kCreature, kQuietWithoutTarget, "HealTarget"},
    {451, 450, T::kCreature, kQuietWithoutTarget, "RestoreTargetHitPoints"},
    {452, 452, T::kFirst, 0, "ResetRegionOccupants"},
    {453, 453, T::kCreature, kQuietWithoutTarget, "PlayTargetSequence"},
    {455, 169, T::kCreature, kQuietWithoutTarget, "TakeItemFromTarget"},
    {456, 456, T::kNone, 0, "RebuildMaze"},
    {457, 26, T::kNone, 0, "PlaySoundAtViewCentre"},
    {458, 458, T::kNone, kFailsWhenDone, "RemovePartyGold"},
    {459, 120, T::kNone, kModeThreeVariant, "RunCutsceneScriptNow"},
    {461, 461, T::kNone, 0, "SetNamedObjectActive"},
    {462, 462, T::kCreature, kQuietWithoutTarget, "GiveTargetExperience"},
    {463, 463, T::kNone, kFailsWhenDone, "ZoomToFit"},
    {464, 463, T::kNone, kFailsWhenDone, "StoreZoom"},
    {465, 463, T::kNone, kFailsWhenDone, "RestoreZoom"},
    {466, 113, T::kAny, kLocked | kUnlimitedWithInt3 | kModeThreeVariant, "SpellAtObjectQuiet"},
    {467, 467, T::kCreature, kQuietWithoutTarget, "SetTargetSearchVisible"},
    {468, 468, T::kNone, kFailsWhenDone, "ShowActionBarHelp"},
    {469, 63, T::kNone, kLasting | kModeThreeVariant, "WaitRealSeconds"},
};

// Sizes the index and bounds both the compile-time check and the lookup, so it has to be at least
// the id of the last row. Adding a row 470 without raising it stops the build at the assertion
// below. A larger value would only add slots that hold -1.
constexpr int16_t kHighestId = 469;

// Runs only over constant data, so the assertion below can evaluate it while compiling. It stops
// at the first row that breaks a rule and gives false, without telling which row it was.
constexpr bool InOrderAndInRange() {
    for (size_t i = 0; i < std::size(kActions); ++i) {
        // The index is written at the position of the id itself, so an id below 0 or above 469
        // would fall outside its 470 slots.
        if (kActions[i].m_id < 0 || kActions[i].m_id > kHighestId) return false;
        // Comparing with >= refuses equal neighbours as well as falling ones: 51 followed by 52
        // passes, 51 followed by 51 does not. As each id must exceed the one before, this also
        // rules out duplicates that lie far apart. The test on i keeps the first row from reading
        // a row before it.
        if (i > 0 && kActions[i - 1].m_id >= kActions[i].m_id) return false;
        // A family number may equal the row's own id, as in 51 with family 51, or be lower, as in
        // 58 with family 51. A variant therefore takes its family from a smaller id, and a row
        // such as 51 with family 52 is refused. The comparison looks at this row alone and does
        // not search for a row carrying the family number.
        if (kActions[i].m_family > kActions[i].m_id) return false;
    }
    return true;
}
// Guards against a row lost or added by accident, which the order check would not notice, since a
// gap between ids is normal. Whoever adds or removes a row on purpose has to change this number in
// the same edit.
static_assert(std::size(kActions) == 283, "283 ids");
// Stands ahead of the index because the index relies on what it proves: each id fits a slot, and
// no two rows claim the same one.
static_assert(InOrderAndInRange(), "ids unique, in order, families first");

// Position of each id's entry, -1 for none.
constexpr std::array<int16_t, kHighestId + 1> MakeIndex() {
    // One slot for each id from 0 through 469, hence the + 1. Positions run from 0 to 282, which
    // int16_t holds with room left for the negative mark.
    std::array<int16_t, kHighestId + 1> index{};
    // The braces above leave zeros, and zero is a real position, that of id 0. Without this pass
    // an unlisted id such as 2 would be taken for the row of id 0.
    for (int16_t& slot : index) slot = -1;
    // Turns the table round, from position to id into id to position. The row for id 7 is the
    // third, so index[7] becomes 2, while slots 2 through 6 keep their -1. A repeated id would
    // silently leave just its later row reachable, which the order check prevents.
    for (size_t i = 0; i < std::size(kActions); ++i) index[size_t(kActions[i].m_id)] = int16_t(i);
    return index;
}
// Being constexpr, the index is finished before the program runs, so a lookup made while other
// globals are still being initialised already finds it complete.
constexpr std::array<int16_t, kHighestId + 1> kIndex = MakeIndex();

// Named for the exception in EndsInItsFirstCall. Its row has no shape flags and shares family 36
// with id 36, so neither flags nor family would set it apart from that id.
constexpr int16_t kRunNextQueued = 178;
// The other named exception there. The row for 8 has an empty shape too, so flags alone would
// class it with the actions that end at once.
constexpr int16_t kStartObjectDialog = 8;

}  // namespace

// Costs two range tests and one array read, whatever the id. The result points into the constant
// table, so it stays valid for the whole run and the caller must not free it. Null means the id
// has no row, and callers need to test for that before passing the entry on by reference, as
// EndsInItsFirstCall requires.
const SActionEntry* FindActionEntry(int16_t id) {
    // Has to come before the cast to size_t, where a negative id such as -1 would turn into a huge
    // position. Ids 470 and above have no slot and end here as well.
    if (id < 0 || id > kHighestId) return nullptr;
    // A number inside the range need not be a listed action, so the slot may still hold -1. For id
    // 7 this reads 2, for id 2 it reads -1.
    const int16_t at = kIndex[size_t(id)];
    // Zero counts as found, because it is the position of id 0. Testing for a value above zero
    // would lose that row.
    return at >= 0 ? &kActions[at] : nullptr;
}

// A view of the rows themselves, not a copy, valid for as long as the program runs. It is ordered
// by rising id, but its subscript is a position and not an id: element 2 is the row for id 7. Use
// FindActionEntry to go from an id to its row.
std::span<const SActionEntry> GetActionTable() { return kActions; }

// Translates the table's target kind into the object type constant the world objects use. The
// switch has no default, so a compiler that warns about unhandled enumerators can point here when
// a new target kind is added; until it gets a case, such a kind would come out as 0.
uint8_t ActionTargetType(EActionTarget target) {
    switch (target) {
    // Any target still means a particular type constant, kScripted, rather than the 0 given for
    // kinds without one. Id 16 is one of the rows that ask for it.
    case T::kAny: return ObjectKind::kScripted;
    case T::kCreature: return ObjectKind::kCreature;
    case T::kDoor: return ObjectKind::kDoor;
    case T::kContainer: return ObjectKind::kContainer;
    // The two sides use different words here: what the table calls a region is a trigger among the
    // object kinds. Ids 177, 329 and 393 take this path.
    case T::kRegion: return ObjectKind::kTrigger;
    case T::kSpawnPoint: return ObjectKind::kSpawnPoint;
    case T::kStaticAnimation: return ObjectKind::kStaticAnimation;
    case T::kAmbientSound: return ObjectKind::kAmbientSound;
    // Reached from a single row, id 172.
    case T::kTiledObject: return ObjectKind::kTiledObject;
    case T::kNone:
    case T::kFirst:
    case T::kFirstInModeThree: break;
    }
    // Zero stands for no particular type, and three kinds share it: kNone, kFirst and
    // kFirstInModeThree. Id 7 with kNone and id 50 with kFirst both give 0, so a caller that must
    // tell having no target from taking the first one has to look at the target kind itself, not
    // at this result.
    return 0;
}

// Decides from the row alone, without running anything or looking at the state of an action. Id 7
// has no flags and is no exception, so it gives true; id 83 carries kLasting and gives false.
bool EndsInItsFirstCall(const SActionEntry& entry) {
    // Either flag is enough to answer no: id 63 has kLasting, id 82 has kLocked, and both stop
    // here. The other shape flags play no part, so id 1 with only kFailsWhenDone goes on to the
    // next test and gives true.
    if ((entry.m_shape & (kLasting | kLocked)) != 0) return false;
    // Ids 0, 8 and 178 have no flags, so they pass the line above and must be excluded by number.
    // The comparison uses the id and not the family: 178 gives false, while 36, the id its family
    // is named after, gives true. A new action that needs the same treatment without either flag
    // has to be added here.
    return entry.m_id != 0 && entry.m_id != kRunNextQueued && entry.m_id != kStartObjectDialog;
}
