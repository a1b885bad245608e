// The 172 action ids a creature handles itself, in order of id, with the executor's pre-steps.
#include "creature/actions/sprite_action_table.h"

#include <array>

#include "creature/game_sprite.h"

namespace {

using T = ESpriteActionTopic;
using namespace SpriteActionFlags;

// Each row ties an action id to its target kind, two small settings, flags, topic and method. The
// id is the key, since names repeat: StartDialogue stands at 137, 198, 266 and others. Rows may
// share a method and differ only in their settings, as 23 with 0, 1 and 395 with 1, 1 do for
// MoveToPointAction. Rows 281 and 282 differ in nothing but id and name, so the row's settings
// cannot tell their method which one is running. Row 258 has a null method, so a caller must test
// the pointer before calling through it.
constexpr SSpriteActionEntry kEntries[] = {
    {0, "NoAction", kNoTarget, -1, -1, 0, T::kExecutor, &CGameSprite::EmptyAction},
    {1, "EndAction", kNoTarget, -1, -1, 0, T::kExecutor, &CGameSprite::EndAction},
    {3, "Attack", kCreatureTarget, 0, 0, 0, T::kAttack, &CGameSprite::AttackTargetAction},
    {5, "HoldTarget", kCreatureTarget, 0, 0, 0, T::kExecutor, &CGameSprite::HoldTargetAction},
    {6, "Hold", kNoTarget, -1, -1, 0, T::kExecutor, &CGameSprite::HoldAction},
    {8, "StartPartyDialogue", kCreatureTarget, -1, -1, 0, T::kConversation, &CGameSprite::StartDialogueAction},
    {9, "DropItem", kNoTarget, -1, -1, 0, T::kItems, &CGameSprite::DropItemAction},
    {10, "BecomeEnemy", kNoTarget, -1, -1, 0, T::kAllegianceAndModes, &CGameSprite::BecomeEnemyAction},
    {11, "EquipItem", kNoTarget, -1, -1, 0, T::kItems, &CGameSprite::EquipItemAction},
    {12, "StandStill", kNoTarget, -1, -1, 0, T::kExecutor, &CGameSprite::HoldAction},
    {13, "StartModalState2", kNoTarget, -1, -1, 0, T::kAllegianceAndModes, &CGameSprite::StartModalStateAction},
    {14, "SelectNearestTarget", kNoTarget, -1, -1, 0, T::kExecutor, &CGameSprite::SelectNearestTargetAction},
    {15, "GiveItem", kCreatureTarget, -1, -1, 0, T::kItems, &CGameSprite::GiveItemAction},
    {17, "AlertNearby", kNoTarget, -1, -1, 0, T::kAllegianceAndModes, &CGameSprite::AlertNearbyAction},
    {18, "Hide", kNoTarget, -1, -1, 0, T::kStealth, &CGameSprite::HideAction},
    {19, "JoinParty", kNoTarget, -1, -1, 0, T::kParty, &CGameSprite::JoinPartyAction},
    {20, "ResolveTarget", kCreatureTarget, -1, -1, 0, T::kExecutor, &CGameSprite::ResolveTargetAction},
    {21, "LeaveParty", kNoTarget, -1, -1, 0, T::kParty, &CGameSprite::LeavePartyAction},
    {22, "MoveToObject", kAnyTarget, 0, 1, 0, T::kApproach, &CGameSprite::MoveToObjectAction},
    {23, "MoveToPoint", kNoTarget, 0, 1, kMarker, T::kMovement, &CGameSprite::MoveToPointAction},
    {24, "StopAndQueueFollowUp", kNoTarget, -1, -1, 0, T::kAnimationAndSound, &CGameSprite::StopAndQueueFollowUpAction},
    {25, "PickPocket", kCreatureTarget, -1, -1, 0, T::kStealth, &CGameSprite::PickPocketAction},
    {27, "GuardPoint", kNoTarget, -1, -1, kMarker, T::kGuarding, &CGameSprite::GuardPointAction},
    {28, "RemoveTrap", kAnyTarget, -1, -1, 0, T::kLocksAndTraps, &CGameSprite::RemoveTrapAction},
    {29, "RunAway", kAnyTarget, 1, 1, 0, T::kGuarding, &CGameSprite::RunAwayAction},
    {31, "CastSpell", kAnyTarget, -1, -1, 0, T::kCasting, &CGameSprite::CastSpellAction},
    {33, "StartModalState4", kNoTarget, -1, -1, 0, T::kAllegianceAndModes, &CGameSprite::StartModalStateAction},
    {34, "UseItem", kAnyTarget, -1, -1, 0, T::kItemUse, &CGameSprite::UseItemAction},
    {36, "Continue", kNoTarget, -1, -1, 0, T::kExecutor, &CGameSprite::EndAction},
    {38, "CosmeticAttack", kNoTarget, -1, -1, 0, T::kAnimationAndSound, &CGameSprite::CosmeticAttackAction},
    {39, "HoldSequence4", kNoTarget, -1, -1, 0, T::kAnimationAndSound, &CGameSprite::HoldSequence4Action},
    {40, "PlaySoundSetLine", kNoTarget, -1, -1, 0, T::kAnimationAndSound, &CGameSprite::PlaySoundSetLineAction},
    {47, "FollowTarget", kNoTarget, -1, -1, 0, T::kMovement, &CGameSprite::FollowTargetAction},
    {48, "JumpToPoint", kNoTarget, -1, -1, 0, T::kMovement, &CGameSprite::JumpToPoint},
    {69, "DebugCycleAppearance", kNoTarget, -1, -1, 0, T::kExecutor, &CGameSprite::DebugCycleAppearanceAction},
    {84, "Face", kNoTarget, -1, -1, 0, T::kAnimationAndSound, &CGameSprite::FaceAction},
    {85, "RandomWalk", kNoTarget, 0, 0, 0, T::kRandomWalk, &CGameSprite::RandomWalkAction},
    {86, "SetInterruptible", kNoTarget, -1, -1, 0, T::kExecutor, &CGameSprite::SetInterruptibleAction},
    {87, "ProtectObject", kAnyTarget, -1, -1, 0, T::kGuarding, &CGameSprite::ProtectObjectAction},
    {88, "MoveToPointAndWait", kNoTarget, -1, -1, 0, T::kMovement, &CGameSprite::MoveToPointAndWaitAction},
    {89, "MoveAlongPath", kNoTarget, 0, 1, 0, T::kMovement, &CGameSprite::MoveAlongPathAction},
    {90, "MoveToPoint", kNoTarget, 0, 1, kMarker, T::kMovement, &CGameSprite::MoveToPointAction},
    {91, "OpenWorldMap", kNoTarget, -1, -1, 0, T::kWorldMap, &CGameSprite::OpenWorldMapAction},
    {92, "SelectWeapon", kNoTarget, -1, -1, 0, T::kItems, &CGameSprite::SelectWeaponAction},
    {93, "UseTravelRegion", kNoTarget, -1, -1, 0, T::kTravelRegions, &CGameSprite::LeaveAreaThroughRegion},
    {94, "AttackOneRound", kCreatureTarget, -1, -1, 0, T::kMovement, &CGameSprite::AttackOneRoundAction},
    {95, "CastSpellAtPoint", kNoTarget, -1, -1, 0, T::kCasting, &CGameSprite::CastSpellAtPointAction},
    {96, "Rest", kNoTarget, -1, -1, 0, T::kItems, &CGameSprite::RestAction},
    {97, "UseItemAtPoint", kNoTarget, -1, -1, 0, T::kItemUse, &CGameSprite::UseItemAtPointAction},
    {98, "AttackVariant98", kCreatureTarget, 0, 0, 0, T::kAttack, &CGameSprite::AttackTargetAction},
    {99, "ClearPendingPointer", kNoTarget, -1, -1, 0, T::kExecutor, &CGameSprite::ClearPendingPointerAction},
    {100, "RandomTeleport", kNoTarget, -1, -1, 0, T::kMovement, &CGameSprite::RandomTeleportAction},
    {101, "PlaySequenceUntilReady", kNoTarget, -1, -1, 0, T::kAnimationAndSound, &CGameSprite::PlaySequenceUntilReadyAction},
    {102, "ApplyEffect23Set", kCreatureTarget, -1, -1, 0, T::kExecutor, &CGameSprite::ApplyEffect23Action},
    {103, "ApplyEffect23Add", kCreatureTarget, -1, -1, 0, T::kExecutor, &CGameSprite::ApplyEffect23Action},
    {104, "ApplyEffect23Subtract", kCreatureTarget, -1, -1, 0, T::kExecutor, &CGameSprite::ApplyEffect23Action},
    {105, "AttackRoundStart", kCreatureTarget, -1, -1, 0, T::kAttack, &CGameSprite::AttackTargetAction},
    {107, "MoveRelative", kNoTarget, -1, -1, 0, T::kMovement, &CGameSprite::MoveRelativeAction},
    {108, "LeaveAreaFamily", kNoTarget, -1, -1, 0, T::kLeavingArea, &CGameSprite::LeaveAreaAction},
    {110, "TravelToArea", kNoTarget, -1, -1, 0, T::kTravel, &CGameSprite::TravelToAreaAction},
    {111, "ClearActionsDeferred", kNoTarget, -1, -1, 0, T::kExecutor, &CGameSprite::ClearActionsDeferredAction},
    {112, "OpenContainer", kNoTarget, -1, -1, 0, T::kLocksAndTraps, &CGameSprite::OpenContainerAction},
    {119, "DropInventory", kNoTarget, -1, -1, 0, T::kItems, &CGameSprite::DropInventoryAction},
    {124, "Action124", kNoTarget, -1, -1, 0, T::kAllegianceAndModes, &CGameSprite::Action124},
    {127, "EndAction2", kNoTarget, -1, -1, 0, T::kExecutor, &CGameSprite::EndAction},
    {128, "AnimationStateOn", kNoTarget, -1, -1, 0, T::kAnimationAndSound, &CGameSprite::AnimationStateAction},
    {129, "AnimationStateOff", kNoTarget, -1, -1, 0, T::kAnimationAndSound, &CGameSprite::AnimationStateAction},
    {130, "LookAround", kNoTarget, -1, -1, 0, T::kRandomWalk, &CGameSprite::RandomWalkAction},
    {134, "AttackReevaluate", kNoTarget, -1, -1, 0, T::kGuarding, &CGameSprite::AttackReevaluateAction},
    {135, "SetWorldScreenCreature", kNoTarget, -1, -1, 0, T::kExecutor, &CGameSprite::SetWorldScreenCreatureAction},
    {137, "StartDialogue", kCreatureTarget, -1, -1, 0, T::kDialogueAndStores, &CGameSprite::TalkToTargetAction},
    {138, "SetDialogue", kNoTarget, -1, -1, 0, T::kDialogueAndStores, &CGameSprite::SetDialogueAction},
    {139, "Converse", kCreatureTarget, -1, -1, 0, T::kDialogueAndStores, &CGameSprite::ConverseAction},
    {142, "OpenDoor", kNoTarget, 0, 0, kRunModeInModeThree, T::kLocksAndTraps, &CGameSprite::OpenDoorAction},
    {145, "PickLock", kAnyTarget, -1, -1, 0, T::kLocksAndTraps, &CGameSprite::PickLockAction},
    {146, "ApplyEffect53", kNoTarget, -1, -1, 0, T::kExecutor, &CGameSprite::ApplyEffect53Action},
    {147, "SpendMemorizedSpell", kNoTarget, -1, -1, 0, T::kItems, &CGameSprite::SpendMemorizedSpellAction},
    {148, "ForceOpen", kAnyTarget, 1, 0, 0, T::kLocksAndTraps, &CGameSprite::ForceOpenAction},
    {149, "RecomputeWeaponDamage", kNoTarget, -1, -1, 0, T::kWeaponSelection, &CGameSprite::ComputeWeaponDamageRangesAction},
    {150, "StartStore", kCreatureTarget, -1, -1, 0, T::kDialogueAndStores, &CGameSprite::StartStoreAction},
    {152, "RememberTargetSpecifier", kNoTarget, -1, -1, 0, T::kExecutor, &CGameSprite::RememberTargetSpecifierAction},
    {166, "SetScriptValue", kNoTarget, -1, -1, 0, T::kExecutor, &CGameSprite::SetScriptValueAction},
    {168, "StartInteraction", kCreatureTarget, -1, -1, 0, T::kDialogueAndStores, &CGameSprite::StartInteractionAction},
    {174, "SelectRangedWeapon", kNoTarget, -1, -1, 0, T::kItems, &CGameSprite::SelectRangedWeaponAction},
    {175, "SetPostDialogue", kNoTarget, -1, -1, 0, T::kExecutor, &CGameSprite::SetPostDialogueAction},
    {176, "LeaveAreaFamily", kNoTarget, -1, -1, 0, T::kLeavingArea, &CGameSprite::LeaveAreaAction},
    {179, "SetByte179", kNoTarget, -1, -1, 0, T::kExecutor, &CGameSprite::SetByte179Action},
    {180, "MoveToObject", kAnyTarget, 0, 1, 0, T::kApproach, &CGameSprite::MoveToObjectAction},
    {182, "SetScriptTimer", kNoTarget, -1, -1, 0, T::kExecutor, &CGameSprite::SetScriptTimerAction},
    {184, "RunAway", kAnyTarget, 1, 1, 0, T::kGuarding, &CGameSprite::RunAwayAction},
    {191, "CastSpell", kAnyTarget, -1, -1, 0, T::kCasting, &CGameSprite::CastSpellAction},
    {192, "CastSpellAtPoint", kNoTarget, -1, -1, 0, T::kCasting, &CGameSprite::CastSpellAtPointAction},
    {194, "ChangeCreature", kNoTarget, -1, -1, 0, T::kAllegianceAndModes, &CGameSprite::ChangeCreatureAction},
    {198, "StartDialogue", kCreatureTarget, -1, -1, 0, T::kDialogueAndStores, &CGameSprite::TalkToTargetAction},
    {200, "RandomWander", kNoTarget, 0, 0, 0, T::kRandomWalk, &CGameSprite::RandomWanderAction},
    {206, "Face", kNoTarget, -1, -1, 0, T::kAnimationAndSound, &CGameSprite::FaceAction},
    {207, "MoveToPoint", kNoTarget, 0, 1, kMarker, T::kMovement, &CGameSprite::MoveToPointAction},
    {208, "MoveToObject", kAnyTarget, 0, 1, 0, T::kApproach, &CGameSprite::MoveToObjectAction},
    {215, "FollowInFormation", kCreatureTarget, -1, -1, 0, T::kMovement, &CGameSprite::FollowInFormationAction},
    {219, "ChangeCreatureQuiet", kNoTarget, -1, -1, 0, T::kAllegianceAndModes, &CGameSprite::ChangeCreatureAction},
    {221, "SetCounter221", kNoTarget, -1, -1, 0, T::kExecutor, &CGameSprite::SetCounter221Action},
    {222, "AddCounter221", kNoTarget, -1, -1, 0, T::kExecutor, &CGameSprite::SetCounter221Action},
    {223, "DestroyAllItems", kNoTarget, -1, -1, 0, T::kExecutor, &CGameSprite::DestroyItemsAction},
    {224, "GiveInventoryToParty", kNoTarget, -1, -1, 0, T::kItems, &CGameSprite::GiveInventoryToPartyAction},
    {225, "MoveToArea", kNoTarget, -1, -1, 0, T::kExecutor, &CGameSprite::MoveToAreaAction},
    {229, "FaceTarget", kAnyTarget, -1, -1, 0, T::kAnimationAndSound, &CGameSprite::FaceTargetAction},
    {239, "MoveToPoint", kNoTarget, 0, 1, kMarker, T::kMovement, &CGameSprite::MoveToPointAction},
    {242, "BecomeAlly", kNoTarget, -1, -1, 0, T::kAllegianceAndModes, &CGameSprite::BecomeAllyAction},
    {243, "RestWithoutSpells", kNoTarget, -1, -1, 0, T::kItems, &CGameSprite::RestWithoutSpellsAction},
    {257, "TakeItemFromContainer", kNoTarget, -1, -1, 0, T::kItems, &CGameSprite::TakeItemFromContainerAction},
    {258, "ProcessSlotGroupItems", kNoTarget, -1, -1, 0, T::kItems, nullptr},
    {260, "TakeGold", kNoTarget, -1, -1, 0, T::kExecutor, &CGameSprite::TakeGoldAction},
    {265, "StartPartyDialogue", kCreatureTarget, -1, -1, 0, T::kConversation, &CGameSprite::StartDialogueAction},
    {266, "StartDialogue", kCreatureTarget, -1, -1, 0, T::kDialogueAndStores, &CGameSprite::TalkToTargetAction},
    {267, "StartDialogue", kCreatureTarget, -1, -1, 0, T::kDialogueAndStores, &CGameSprite::TalkToTargetAction},
    {270, "CopyAppearance", kCreatureTarget, -1, -1, 0, T::kAnimationAndSound, &CGameSprite::CopyAppearanceAction},
    {274, "SetKit", kNoTarget, -1, -1, 0, T::kExecutor, &CGameSprite::SetKitAction},
    {276, "LeaveAreaFamily", kNoTarget, -1, -1, 0, T::kLeavingArea, &CGameSprite::LeaveAreaAction},
    {277, "LeaveAreaToTarget", kAnyTarget, -1, -1, 0, T::kLeavingArea, &CGameSprite::LeaveAreaAction},
    {279, "AddKnownSpell", kNoTarget, -1, -1, 0, T::kExecutor, &CGameSprite::AddKnownSpellAction},
    {280, "DestroyItemsByFlags", kNoTarget, -1, -1, 0, T::kExecutor, &CGameSprite::DestroyItemsAction},
    {281, "SetFallenFlagA", kNoTarget, -1, -1, 0, T::kExecutor, &CGameSprite::SetFallenFlagAction},
    {282, "SetFallenFlagB", kNoTarget, -1, -1, 0, T::kExecutor, &CGameSprite::SetFallenFlagAction},
    {283, "ClearFallenFlagA", kNoTarget, -1, -1, 0, T::kExecutor, &CGameSprite::ClearFallenFlagAction},
    {284, "ClearFallenFlagB", kNoTarget, -1, -1, 0, T::kExecutor, &CGameSprite::ClearFallenFlagAction},
    {285, "CopyAppearance", kCreatureTarget, -1, -1, 0, T::kAnimationAndSound, &CGameSprite::CopyAppearanceAction},
    {288, "SetName", kNoTarget, -1, -1, 0, T::kExecutor, &CGameSprite::SetNameAction},
    {289, "SetKitQuiet", kNoTarget, -1, -1, 0, T::kExecutor, &CGameSprite::SetKitAction},
    {290, "PlaySoundSetLine", kNoTarget, -1, -1, 0, T::kAnimationAndSound, &CGameSprite::PlaySoundSetLineAction},
    {293, "StartDialogue", kCreatureTarget, -1, -1, 0, T::kDialogueAndStores, &CGameSprite::TalkToTargetAction},
    {294, "StartDialogue", kCreatureTarget, -1, -1, 0, T::kDialogueAndStores, &CGameSprite::TalkToTargetAction},
    {296, "StartClassModalState", kNoTarget, -1, -1, 0, T::kAllegianceAndModes, &CGameSprite::StartModalStateAction},
    {297, "MoveToPoint", kNoTarget, 0, 1, kMarker, T::kMovement, &CGameSprite::MoveToPointAction},
    {322, "ExpireTimedEffects", kCreatureTarget, -1, -1, 0, T::kExecutor, &CGameSprite::ExpireTimedEffectsAction},
    {324, "SetCreatureFlag8000", kNoTarget, -1, -1, 0, T::kExecutor, &CGameSprite::SetCreatureFlag8000Action},
    {334, "StartDialogue", kCreatureTarget, -1, -1, 0, T::kDialogueAndStores, &CGameSprite::TalkToTargetAction},
    {336, "RegisterScriptName", kNoTarget, -1, -1, 0, T::kExecutor, &CGameSprite::RegisterScriptNameAction},
    {339, "CosmeticAttack", kNoTarget, -1, -1, 0, T::kAnimationAndSound, &CGameSprite::CosmeticAttackAction},
    {345, "PlaySequence", kNoTarget, -1, -1, 0, T::kExecutor, &CGameSprite::PlaySequenceAction},
    {350, "TravelToEntry", kNoTarget, -1, -1, 0, T::kTravel, &CGameSprite::TravelToEntryAction},
    {354, "RunAway", kAnyTarget, 1, 1, 0, T::kGuarding, &CGameSprite::RunAwayAction},
    {355, "RunAway", kAnyTarget, 1, 1, 0, T::kGuarding, &CGameSprite::RunAwayAction},
    {356, "ReplaceItem", kNoTarget, -1, -1, 0, T::kScriptedObject, &CGameSprite::ReplaceOwnItemAction},
    {358, "JumpToTarget", kAnyTarget, -1, -1, 0, T::kExecutor, &CGameSprite::JumpToTargetAction},
    {382, "JoinPartyKeepName", kNoTarget, -1, -1, 0, T::kParty, &CGameSprite::JoinPartyKeepNameAction},
    {383, "RegisterScriptNameKeep", kNoTarget, -1, -1, 0, T::kExecutor, &CGameSprite::RegisterScriptNameAction},
    {386, "MoveToObject", kAnyTarget, 0, 1, 0, T::kApproach, &CGameSprite::MoveToObjectAction},
    {389, "SetItemFlags", kNoTarget, -1, -1, 0, T::kCreatureObject, &CGameSprite::ChangeItemFlags},
    {395, "RunToPoint", kNoTarget, 1, 1, kMarker, T::kMovement, &CGameSprite::MoveToPointAction},
    {396, "RunToObject", kAnyTarget, 1, 1, 0, T::kApproach, &CGameSprite::MoveToObjectAction},
    {397, "RunToObject", kAnyTarget, 1, 1, 0, T::kApproach, &CGameSprite::MoveToObjectAction},
    {398, "RunToPoint", kNoTarget, 1, 1, kMarker, T::kMovement, &CGameSprite::MoveToPointAction},
    {399, "RandomWalk", kNoTarget, 1, 0, 0, T::kRandomWalk, &CGameSprite::RandomWalkAction},
    {400, "AttackRunning", kCreatureTarget, 1, 0, 0, T::kAttack, &CGameSprite::AttackTargetAction},
    {401, "AttackRunning", kCreatureTarget, 1, 0, 0, T::kAttack, &CGameSprite::AttackTargetAction},
    {402, "RandomWander", kNoTarget, 1, 0, 0, T::kRandomWalk, &CGameSprite::RandomWanderAction},
    {403, "RunToPoint", kNoTarget, 1, 1, kMarker, T::kMovement, &CGameSprite::MoveToPointAction},
    {409, "SetPartyAiScript", kNoTarget, -1, -1, 0, T::kAllegianceAndModes, &CGameSprite::SetPartyAiScriptAction},
    {410, "RandomWalk", kNoTarget, 0, 0, 0, T::kRandomWalk, &CGameSprite::RandomWalkAction},
    {411, "RandomWander", kNoTarget, 0, 0, 0, T::kRandomWalk, &CGameSprite::RandomWanderAction},
    {415, "FaceRandom", kNoTarget, -1, -1, 0, T::kAnimationAndSound, &CGameSprite::FaceTargetAction},
    {436, "WaitForSequence", kNoTarget, -1, -1, 0, T::kAnimationAndSound, &CGameSprite::WaitForSequenceAction},
    {437, "PlayHitVisualOnTarget", kCreatureTarget, -1, -1, 0, T::kAnimationAndSound, &CGameSprite::PlayHitVisualOnTargetAction},
    {440, "SetColorRange", kNoTarget, -1, -1, 0, T::kAnimationAndSound, &CGameSprite::SetColorRangeAction},
    {447, "MoveToPoint", kNoTarget, 0, 1, kMarker, T::kMovement, &CGameSprite::MoveToPointAction},
    {448, "StorePosition", kNoTarget, -1, -1, 0, T::kMovement, &CGameSprite::StorePositionAction},
    {449, "ReturnToStoredPosition", kNoTarget, 0, 0, 0, T::kMovement, &CGameSprite::ReturnToStoredPositionAction},
    {453, "PlaySequenceOnTarget", kCreatureTarget, -1, -1, 0, T::kAnimationAndSound, &CGameSprite::PlaySequenceOnTargetAction},
    {454, "PlaySequenceAndWait", kNoTarget, -1, -1, 0, T::kAnimationAndSound, &CGameSprite::PlaySequenceAndWaitAction},
    {460, "RunToStoredPosition", kNoTarget, 1, 1, 0, T::kMovement, &CGameSprite::ReturnToStoredPositionAction},
    {470, "WaitForSound", kNoTarget, -1, -1, 0, T::kExecutor, &CGameSprite::WaitForSoundAction},
    {471, "PlaySound", kNoTarget, -1, -1, 0, T::kAnimationAndSound, &CGameSprite::PlaySoundAction},
};

// Ids 0 to 471 have a case; every id above goes to the scripted object's executor.
constexpr int16_t kHighestCase = 471;

// Checks at compile time what the index below relies on: ids rise strictly from row to row and the
// last one fits the index. Strictly means that equal ids fail as well, so 23 followed by 23 is
// refused just like 23 followed by 22. Without that, two rows with one id would both compile, and
// the later one would take over the id's slot in the index while the earlier one could no longer
// be found by id.
constexpr bool InOrder() {
    // Starts at 1 because each row is compared with the one before it and the first row has none.
    // For 172 rows that makes 171 comparisons, beginning with 1 against 0 and then 3 against 1.
    // Gaps between ids are allowed.
    for (size_t i = 1; i < std::size(kEntries); ++i)
        if (kEntries[i].m_id <= kEntries[i - 1].m_id) return false;
    // Once the loop has shown that the ids rise, the last row holds the highest, so this single
    // comparison bounds the whole table. The last id is 471 and passes as equal to the limit; a
    // row 472 added at the end would fail until kHighestCase is raised with it.
    return kEntries[std::size(kEntries) - 1].m_id <= kHighestCase;
}
// A new row has to be placed by its id and the count here raised by one, or the build stops; a row
// above 471 needs a higher kHighestCase too. The count also catches a row dropped by accident,
// which the order test alone would let through, because removing a row leaves the others in order.
// The two conditions share one assertion, so a failure can mean either a wrong count or a wrong
// order.
static_assert(std::size(kEntries) == 172 && InOrder());

// The entry index of every id up to the highest case, -1 where there is none.
constexpr std::array<int16_t, kHighestCase + 1> BuildIndex() {
    // There is one slot for every id from 0 to kHighestCase inclusive, hence the added 1: 472
    // slots for a highest id of 471. The empty braces fill them with 0, which is a real row
    // number, that of NoAction, and so cannot mark an id without a row.
    std::array<int16_t, kHighestCase + 1> index{};
    // Replaces the zeros with -1, which no row number can be. The loop variable is a reference, so
    // the slots themselves are written and not copies of them. Ids without a row, such as 2 and 4,
    // keep this -1, and the lookup turns it into a null result.
    for (int16_t& slot : index) slot = -1;
    // Stores each row's position under its id: id 3 is the third row, so slot 3 gets 2, and id 471
    // is the last, so slot 471 gets 171. Positions fit easily in 16 bits. The id is used as an
    // index without a test here because the assertion above bounds it from above. A negative id in
    // the first row would pass that assertion, but it would become a huge index, which cannot be
    // evaluated in a constant expression, so the build would fail here instead.
    for (size_t i = 0; i < std::size(kEntries); ++i) index[size_t(kEntries[i].m_id)] = int16_t(i);
    return index;
}
// Built by the compiler, so there is no start-up step and no order of initialization to mind: code
// that runs before main can already look up ids. Being constant, it can also be read from several
// threads without a lock. It spends 472 small slots, most of them -1, to find a row with one array
// read instead of a search through 172 rows. It follows the table by itself, so a new row needs no
// change here.
constexpr std::array<int16_t, kHighestCase + 1> kIndex = BuildIndex();

}  // namespace

// Finds the row for an id, or null for a negative id, an id above 471 or a gap in the table. Id
// 471 leads through slot 471 to row 171, PlaySound; ids 2 and 472 give null. The pointer leads
// into the constant table, so it stays valid for the whole run and must not be deleted. A result
// that is not null still does not promise a method, as row 258 shows.
const SSpriteActionEntry* FindSpriteActionEntry(int16_t id) {
    // The order of the tests matters. Both range tests must come before the index is read, since a
    // negative id converted to size_t becomes a huge number and 472 lies one past the last slot.
    // Id -1 stops at the first test, 472 at the second, and 2 at the third, where its slot holds
    // -1.
    if (id < 0 || id > kHighestCase || kIndex[size_t(id)] < 0) return nullptr;
    // The slot is known here to hold a row number from 0 to 171. The address of the row itself is
    // returned and not a copy, so asking twice for one id gives the same pointer.
    return &kEntries[kIndex[size_t(id)]];
}

// Hands out a view of the table with its length of 172 and copies nothing; the rows are constant
// and last for the whole run, so the view may be kept. The rows come in rising order of id, as
// asserted above, so a caller may rely on that order, for example for a binary search. A caller
// that walks the rows also meets row 258 and its null method.
std::span<const SSpriteActionEntry> GetSpriteActionTable() { return kEntries; }
