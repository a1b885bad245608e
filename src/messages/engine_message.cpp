/*
 * Maps a message's subtype number to its class, both for looking up facts about the class and for
 * building an empty message when one arrives. Two tables do the work: kIndex describes the classes
 * by name and number, and s_makers holds the functions that create the objects. kIndex is fixed
 * and checked at compile time, while s_makers starts from kMakers and can be changed through
 * RegisterEngineMessageClass. CreateEngineMessage asks IsMessageClassRegistered before it calls a
 * maker, and the message's own Unmarshal fills the fields afterwards. A subtype can therefore have
 * a description without being buildable.
 */
#include "messages/engine_message.h"

#include <array>

#include "messages/creature/message_action_queue.h"
#include "messages/creature/message_add_effect.h"
#include "messages/world/message_area_objects.h"
#include "messages/world/message_add_trigger.h"
#include "messages/world/message_play_sound.h"
#include "messages/world/message_add_party_gold.h"
#include "messages/creature/message_creature_state.h"
#include "messages/creature/message_move_to_area.h"
#include "messages/creature/message_creature_appearance.h"
#include "messages/creature/message_creature_fields.h"
#include "messages/creature/message_creature_removals.h"
#include "messages/creature/message_creature_stop.h"
#include "messages/creature/message_give_item.h"
#include "messages/creature/message_inventory_items.h"
#include "messages/creature/message_transfer_items.h"
#include "messages/display/message_dialogue.h"
#include "messages/display/message_display_text.h"
#include "messages/display/message_start_dialog.h"
#include "messages/display/message_private_dialog.h"
#include "messages/world/message_area_effects.h"
#include "messages/world/message_container.h"
#include "messages/world/message_door.h"
#include "messages/world/message_store.h"
#include "messages/creature/message_follow_path.h"
#include "messages/world/message_launch_projectile.h"
#include "messages/session/message_remove_familiar_choice.h"
#include "messages/world/message_script_state.h"
#include "messages/world/message_set_variable.h"
#include "messages/world/message_add_timed_viewer.h"
#include "messages/creature/message_sprite_equipment.h"
#include "messages/creature/message_sprite_update.h"
#include "messages/display/message_display.h"
#include "messages/display/message_dialog_mode.h"
#include "messages/display/message_pan_view.h"
#include "messages/creature/message_play_creature_sound.h"
#include "messages/creature/message_visual_effect_overlay.h"
#include "messages/display/message_floating_string.h"
#include "messages/creature/message_creature_changes.h"
#include "messages/creature/message_cast_spell.h"
#include "messages/world/message_game_state.h"
#include "messages/creature/message_sprite_state.h"
#include "messages/world/message_play_visual_effect.h"
#include "messages/display/message_shake_screen.h"
#include "messages/display/message_view_interface.h"
#include "messages/world/message_area_music.h"

CEngineMessage::~CEngineMessage() = default;

namespace {

// One row per class, ascending by subtype without gaps. Subtypes 37 and 130 are each shared by two
// classes, and the first row of such a pair is the one FindMessageClass returns, so the order
// within a pair matters. The third column moves with the route in the class's declaration: 1 for
// kRouteToOwner (CMessageStartDialog), 2 for kRouteOwnerAnnouncesAllRun (CMessagePanView), 3 for
// kRouteOwnerAnnouncesOthersRun (CMessageShowChapterText), 4 for kRouteAllRun (CMessageFadeScreen)
// and 5 for kRouteOthersRun (CMessageSetPrivateDialog). The checks below look at the subtypes
// only, so a changed route has to be carried over here by hand.
constexpr SMessageClassEntry kIndex[] = {
    {0, "CMessageInsertAction", 1, 0, false},
    {1, "CMessageAddEffect", 1, 0, false},
    {2, "CMessageGiveItem", 1, 0, false},
    {3, "CMessageSetAnimation", 3, 0, false},
    {4, "CMessageSetFacing", 2, 0, false},
    {5, "CMessageClearActionQueue", 1, 0, false},
    {6, "CMessageInterruptAction", 1, 0, false},
    {7, "CMessageDeleteGameTableEntry", 2, 0, false},
    {8, "CMessageClearTriggers", 1, 0, false},
    {9, "CMessageSetColors", 3, 0, false},
    {10, "CMessageRefreshColors", 3, 0, false},
    {11, "CMessageColorOverrides", 3, 0, false},
    {12, "CMessageSetContainerItem", 1, 0, false},
    {13, "CMessageContainerItems", 3, 0, false},
    {14, "CMessageContainerTrapState", 4, 0, false},
    {15, "CMessageCutsceneMode", 4, 0, false},
    {16, "CMessageDisplayText", 4, 0, false},
    {17, "CMessageDisplayStringRef", 4, 0, false},
    {18, "CMessageOpenDoor", 1, 0, false},
    {19, "CMessageDoorState", 4, 0, false},
    {20, "CMessageStopAction", 1, 0, false},
    {21, "CMessageDialogChoices", 4, 0, false},
    {22, "CMessageEnterDialogMode", 5, 0, false},
    {23, "CMessageStartStore", 5, 0, false},
    {24, "CMessageEndDialog", 5, 0, false},
    {25, "CMessageEndStore", 5, 0, false},
    {26, "CMessageLaunchProjectile", 2, 0, false},
    {27, "CMessageQueueAction", 1, 0, false},
    {28, "CMessageQueueResponse", 1, 0, false},
    {29, "CMessageLeaveParty", 1, 0, false},
    {30, "CMessageBeginDialogue", 4, 0, false},
    {31, "CMessageAddPartyGold", 6, 4, true},
    {32, "CMessagePlaySoundSetEntry", 4, 0, false},
    {33, "CMessagePlaySound", 4, 5, true},
    {34, "CMessageRemoveSlotItem", 1, 0, false},
    {35, "CMessageDialogueReply", 4, 0, false},
    {36, "CMessageChangeReputation", 5, 0, false},
    {37, "CMessageSetObjectActive", 2, 0, false},
    {37, "CMessageSetSearchVisible", 2, 0, false},
    {38, "CMessageSetUpdateMask", 2, 0, false},
    {39, "CMessageSetScriptHold", 1, 0, false},
    {40, "CMessageSetTalkWait", 1, 0, false},
    {41, "CMessageFacePoint", 2, 0, false},
    {42, "CMessageSetFlashTimer", 5, 0, false},
    {43, "CMessageForceScriptPass", 1, 0, false},
    {44, "CMessageSetHappiness", 1, 0, false},
    {45, "CMessageSuspendScripts", 1, 0, false},
    {46, "CMessageSetRememberedObject", 2, 0, false},
    {47, "CMessageSetTriggerObject", 4, 0, false},
    {48, "CMessageSetTalkCount", 4, 0, false},
    {49, "CMessageFollowPath", 1, 0, false},
    {50, "CMessageSetSequence", 1, 0, false},
    {51, "CMessageSetPath", 2, 0, false},
    {52, "CMessageAddTrigger", 1, 0, false},
    {53, "CMessageSetVariable", 4, 0, true},
    {54, "CMessageKillCreature", 3, 0, false},
    {55, "CMessageSpriteEquipment", 3, 0, false},
    {56, "CMessageApplyStateEffect", 3, 0, false},
    {57, "CMessageSpriteUpdate", 3, 0, false},
    {58, "CMessageSetWaitSignal", 1, 0, false},
    {59, "CMessagePanView", 2, 0, false},
    {60, "CMessageClearActions", 3, 0, false},
    {61, "CMessageClearWaitSignal", 1, 0, false},
    {62, "CMessageRegionState", 4, 0, false},
    {63, "CMessageSetLockFlags", 1, 0, false},
    {64, "CMessageSetReactionBase", 2, 0, false},
    {65, "CMessagePlayCreatureSound", 2, 0, false},
    {66, "CMessageSetSightViewer", 2, 0, false},
    {67, "CMessageSpriteStateChange", 2, 0, false},
    {68, "CMessageSetDialogName", 3, 0, false},
    {69, "CMessageSetLeaving", 5, 0, false},
    {70, "CMessageDisplayStringRefSound", 1, 0, false},
    {71, "CMessageSetCurrentActionId", 2, 0, false},
    {72, "CMessageMoveToArea", 1, 0, false},
    {73, "CMessageFadeScreen", 4, 0, false},
    {74, "CMessageShowChapterText", 3, 0, false},
    {75, "CMessageSetSpawnPointEnabled", 2, 0, false},
    {76, "CMessageSpawnPointSpawn", 1, 0, false},
    {77, "CMessageSetStaticAnimationPlaying", 2, 0, false},
    {78, "CMessageStoreAddItem", 5, 0, false},
    {79, "CMessageStoreRemoveItem", 5, 0, false},
    {80, "CMessageSetFamiliar", 4, 0, false},
    {81, "CMessageRemoveFamiliarChoice", 5, 0, false},
    {82, "CMessageClearLeavingFlag", 5, 0, false},
    {83, "CMessageAttachVisualEffect", 3, 0, false},
    {84, "CMessageRemoveAttachedVisualEffect", 5, 0, false},
    {85, "CMessageSetTimeStop", 2, 0, false},
    {86, "CMessagePlayVisualEffect", 3, 0, false},
    {87, "CMessageSetRestScript", 3, 0, false},
    {88, "CMessageSetItemCharges", 1, 0, false},
    {89, "CMessageShakeScreen", 4, 0, false},
    {90, "CMessageSaveGame", 4, 0, false},
    {91, "CMessageSetDialogHold", 4, 0, false},
    {92, "CMessageInterruptDialog", 4, 0, false},
    {93, "CMessageStartDialog", 1, 0, false},
    {94, "CMessageStartDialogReply", 1, 0, false},
    {95, "CMessageSetPlayerInterfaceFlags", 2, 0, false},
    {96, "CMessageReleaseStore", 4, 0, false},
    {97, "CMessagePlayBattleSong", 5, 0, false},
    {98, "CMessageSetInStore", 4, 0, false},
    {99, "CMessageSubstituteItem", 1, 0, false},
    {100, "CMessageInterruptDialogSpeaker", 1, 0, false},
    {101, "CMessageSetVariableRecord", 4, 0, false},
    {102, "CMessageCastSpellAtObject", 1, 0, false},
    {103, "CMessageSetPrivateDialog", 5, 0, false},
    {104, "CMessageSetChatterTimer", 4, 0, false},
    {105, "CMessageSetChatterBlock", 4, 0, false},
    {106, "CMessageSetWorldModeTimer", 4, 0, false},
    {107, "CMessageSetWorldMode", 4, 0, false},
    {108, "CMessageSetActiveOnMap", 2, 0, false},
    {109, "CMessageSetAreaValue", 4, 0, false},
    {110, "CMessageAddTimedViewer", 3, 0, false},
    {111, "CMessageExploreArea", 2, 0, false},
    {112, "CMessageSetSoundSetEntry", 1, 0, false},
    {113, "CMessageExpireEffects", 1, 0, false},
    {114, "CMessageSetEffectRecordList", 3, 0, false},
    {115, "CMessageSetCreatureAreaName", 3, 0, false},
    {116, "CMessageDemandStore", 4, 0, false},
    {117, "CMessageSetSmallPortrait", 5, 0, false},
    {118, "CMessageSetLargePortrait", 3, 0, false},
    {119, "CMessageRemoveAreaEffects", 4, 0, false},
    {120, "CMessageStorePartyLocations", 3, 0, false},
    {121, "CMessageSetInteractionFlag", 3, 0, false},
    {122, "CMessageSetScript", 3, 0, false},
    {123, "CMessageSetInterfaceHidden", 4, 0, false},
    {124, "CMessageSetStaticAnimationSequence", 2, 0, false},
    {125, "CMessageSetStaticAnimationPalette", 2, 0, false},
    {126, "CMessageRegisterScriptName", 3, 0, false},
    {127, "CMessageJumpToPoint", 4, 0, false},
    {128, "CMessageSetSpecifierList", 3, 0, false},
    {129, "CMessageSetAreaScript", 4, 0, false},
    {130, "CMessageReplaceItem", 1, 0, false},
    {130, "CMessageSetInventorySlot", 1, 0, false},
    {131, "CMessageStoreReplaceItem", 5, 0, false},
    {132, "CMessageSetTravelDestination", 4, 0, false},
    {133, "CMessageSetAreaSong", 4, 0, false},
    {134, "CMessageSetStoreMarkups", 4, 0, false},
    {135, "CMessageDisplayFloatingString", 4, 0, false},
    {136, "CMessageLoadWorldMap", 4, 0, false},
    {137, "CMessageSetMoraleFailure", 4, 0, false},
    {138, "CMessageSetFamiliarMaster", 4, 0, false},
    {139, "CMessageStartCampaign", 4, 0, false},
    {140, "CMessageSetWorldMapAreaFlags", 4, 0, false},
    {141, "CMessageSetScriptsDisabled", 5, 0, false},
    {142, "CMessageSetAreaFlags", 5, 0, false},
    {143, "CMessageTransferItems", 4, 0, false},
    {144, "CMessagePlaySong", 4, 0, false},
};

// Lets each row either repeat the subtype before it or go up by one. The run 36, 37, 37, 38
// passes; 36, 38 fails as a gap and 38, 37 fails as a step back. BuildFirstRows relies on this,
// because it needs at least one row for every subtype.
constexpr bool IndexIsInOrder() {
    for (size_t i = 1; i < std::size(kIndex); ++i)
        if (kIndex[i].m_nSubType != kIndex[i - 1].m_nSubType + 1 && kIndex[i].m_nSubType != kIndex[i - 1].m_nSubType)
            return false;
    // Pinning both ends, together with the steps of at most one, proves that the whole range from
    // 0 to kHighestMessageSubType is covered.
    return kIndex[0].m_nSubType == 0 && kIndex[std::size(kIndex) - 1].m_nSubType == kHighestMessageSubType;
}
// The 147 rows are the 145 subtypes from 0 to 144 plus the second rows of 37 and 130. The count
// catches what the order check cannot: dropping one row of a shared pair leaves the order intact
// but gives 146. A new subtype at the end needs its row, a higher kHighestMessageSubType and a new
// count together, or the build stops here.
static_assert(std::size(kIndex) == 147 && IndexIsInOrder());

using Maker = EngineMessageMaker;

// Gives each class a plain function with the same signature, so that the makers fit in one table
// of function pointers. The class needs a constructor without arguments.
template <class T>
CEngineMessage* Make() {
    // The object comes from new and is handed up through CreateEngineMessage as a raw pointer, so
    // whoever asked for the message has to delete it.
    return new T();
}

// The classes a receiver can build, each under its subtype; classes join as they are written.
// Only the first class of a subtype's index rows belongs here.
struct SMaker {
    // Used directly as the position in the maker table, so it must not exceed
    // kHighestMessageSubType.
    uint8_t m_nSubType;
    // Must return a real object, since CreateEngineMessage writes to the result at once.
    Maker m_make;
};
// The order of these rows is free, because BuildMakerTable files each one under its subtype. The
// subtype comes from the class itself, so it cannot drift from the number the class declares. A
// row in kIndex does not bring a maker with it: CMessageSetTalkWait is described there but is not
// listed here, so its subtype can be looked up by name and yet yields no object until a maker is
// registered for it.
constexpr SMaker kMakers[] = {
    {CMessageDisplayText::kSubType, &Make<CMessageDisplayText>},
    {CMessagePlaySound::kSubType, &Make<CMessagePlaySound>},
    {CMessageInsertAction::kSubType, &Make<CMessageInsertAction>},
    {CMessageClearActionQueue::kSubType, &Make<CMessageClearActionQueue>},
    {CMessageInterruptAction::kSubType, &Make<CMessageInterruptAction>},
    {CMessageClearTriggers::kSubType, &Make<CMessageClearTriggers>},
    {CMessageStopAction::kSubType, &Make<CMessageStopAction>},
    {CMessageQueueAction::kSubType, &Make<CMessageQueueAction>},
    {CMessageQueueResponse::kSubType, &Make<CMessageQueueResponse>},
    {CMessageForceScriptPass::kSubType, &Make<CMessageForceScriptPass>},
    {CMessageSuspendScripts::kSubType, &Make<CMessageSuspendScripts>},
    {CMessageSetRememberedObject::kSubType, &Make<CMessageSetRememberedObject>},
    {CMessageSetTriggerObject::kSubType, &Make<CMessageSetTriggerObject>},
    {CMessageAddTrigger::kSubType, &Make<CMessageAddTrigger>},
    {CMessageSetReactionBase::kSubType, &Make<CMessageSetReactionBase>},
    {CMessageAddPartyGold::kSubType, &Make<CMessageAddPartyGold>},
    {CMessageChangeReputation::kSubType, &Make<CMessageChangeReputation>},
    {CMessageRemoveFamiliarChoice::kSubType, &Make<CMessageRemoveFamiliarChoice>},
    {CMessageSetScript::kSubType, &Make<CMessageSetScript>},
    {CMessageSetCurrentActionId::kSubType, &Make<CMessageSetCurrentActionId>},
    {CMessageMoveToArea::kSubType, &Make<CMessageMoveToArea>},
    {CMessageSetAnimation::kSubType, &Make<CMessageSetAnimation>},
    {CMessageSetColors::kSubType, &Make<CMessageSetColors>},
    {CMessageColorOverrides::kSubType, &Make<CMessageColorOverrides>},
    {CMessageInterruptDialog::kSubType, &Make<CMessageInterruptDialog>},
    {CMessageSetSmallPortrait::kSubType, &Make<CMessageSetSmallPortrait>},
    {CMessageSetLargePortrait::kSubType, &Make<CMessageSetLargePortrait>},
    {CMessageSetVariable::kSubType, &Make<CMessageSetVariable>},
    {CMessageSpriteUpdate::kSubType, &Make<CMessageSpriteUpdate>},
    {CMessageSpriteEquipment::kSubType, &Make<CMessageSpriteEquipment>},
    {CMessageSetContainerItem::kSubType, &Make<CMessageSetContainerItem>},
    {CMessageOpenDoor::kSubType, &Make<CMessageOpenDoor>},
    {CMessageDoorState::kSubType, &Make<CMessageDoorState>},
    {CMessageSetFlashTimer::kSubType, &Make<CMessageSetFlashTimer>},
    {CMessageSetItemCharges::kSubType, &Make<CMessageSetItemCharges>},
    {CMessageDisplayStringRefSound::kSubType, &Make<CMessageDisplayStringRefSound>},
    {CMessageFollowPath::kSubType, &Make<CMessageFollowPath>},
    {CMessageLaunchProjectile::kSubType, &Make<CMessageLaunchProjectile>},
    {CMessageRemoveSlotItem::kSubType, &Make<CMessageRemoveSlotItem>},
    {CMessageSetTalkCount::kSubType, &Make<CMessageSetTalkCount>},
    {CMessageSetInteractionFlag::kSubType, &Make<CMessageSetInteractionFlag>},
    {CMessageExpireEffects::kSubType, &Make<CMessageExpireEffects>},
    {CMessageSetDialogName::kSubType, &Make<CMessageSetDialogName>},
    {CMessagePlaySoundSetEntry::kSubType, &Make<CMessagePlaySoundSetEntry>},
    {CMessageDisplayStringRef::kSubType, &Make<CMessageDisplayStringRef>},
    {CMessageDialogChoices::kSubType, &Make<CMessageDialogChoices>},
    {CMessageEnterDialogMode::kSubType, &Make<CMessageEnterDialogMode>},
    {CMessageEndDialog::kSubType, &Make<CMessageEndDialog>},
    {CMessageStartStore::kSubType, &Make<CMessageStartStore>},
    {CMessageEndStore::kSubType, &Make<CMessageEndStore>},
    {CMessagePanView::kSubType, &Make<CMessagePanView>},
    {CMessagePlayCreatureSound::kSubType, &Make<CMessagePlayCreatureSound>},
    {CMessageGiveItem::kSubType, &Make<CMessageGiveItem>},
    {CMessageDisplayFloatingString::kSubType, &Make<CMessageDisplayFloatingString>},
    {CMessageStartDialog::kSubType, &Make<CMessageStartDialog>},
    {CMessageStartDialogReply::kSubType, &Make<CMessageStartDialogReply>},
    {CMessageSetPrivateDialog::kSubType, &Make<CMessageSetPrivateDialog>},
    {CMessageSetPlayerInterfaceFlags::kSubType, &Make<CMessageSetPlayerInterfaceFlags>},
    {CMessageContainerItems::kSubType, &Make<CMessageContainerItems>},
    {CMessageContainerTrapState::kSubType, &Make<CMessageContainerTrapState>},
    {CMessageDemandStore::kSubType, &Make<CMessageDemandStore>},
    {CMessageReleaseStore::kSubType, &Make<CMessageReleaseStore>},
    {CMessageStoreAddItem::kSubType, &Make<CMessageStoreAddItem>},
    {CMessageStoreReplaceItem::kSubType, &Make<CMessageStoreReplaceItem>},
    {CMessageStoreRemoveItem::kSubType, &Make<CMessageStoreRemoveItem>},
    {CMessageSetLockFlags::kSubType, &Make<CMessageSetLockFlags>},
    {CMessageRegionState::kSubType, &Make<CMessageRegionState>},
    {CMessageRemoveAreaEffects::kSubType, &Make<CMessageRemoveAreaEffects>},
    {CMessageAddEffect::kSubType, &Make<CMessageAddEffect>},
    {CMessageTransferItems::kSubType, &Make<CMessageTransferItems>},
    {CMessageSubstituteItem::kSubType, &Make<CMessageSubstituteItem>},
    {CMessageReplaceItem::kSubType, &Make<CMessageReplaceItem>},
    {CMessageSetStoreMarkups::kSubType, &Make<CMessageSetStoreMarkups>},
    {CMessageSetSoundSetEntry::kSubType, &Make<CMessageSetSoundSetEntry>},
    {CMessageSetScriptsDisabled::kSubType, &Make<CMessageSetScriptsDisabled>},
    {CMessageSetFamiliar::kSubType, &Make<CMessageSetFamiliar>},
    {CMessageSetMoraleFailure::kSubType, &Make<CMessageSetMoraleFailure>},
    {CMessageSetSequence::kSubType, &Make<CMessageSetSequence>},
    {CMessageCastSpellAtObject::kSubType, &Make<CMessageCastSpellAtObject>},
    {CMessageSetFamiliarMaster::kSubType, &Make<CMessageSetFamiliarMaster>},
    {CMessageAttachVisualEffect::kSubType, &Make<CMessageAttachVisualEffect>},
    {CMessageRemoveAttachedVisualEffect::kSubType, &Make<CMessageRemoveAttachedVisualEffect>},
    {CMessageRegisterScriptName::kSubType, &Make<CMessageRegisterScriptName>},
    {CMessageLeaveParty::kSubType, &Make<CMessageLeaveParty>},
    {CMessageSetHappiness::kSubType, &Make<CMessageSetHappiness>},
    {CMessageBeginDialogue::kSubType, &Make<CMessageBeginDialogue>},
    {CMessageDialogueReply::kSubType, &Make<CMessageDialogueReply>},
    {CMessageSaveGame::kSubType, &Make<CMessageSaveGame>},
    {CMessageSetVariableRecord::kSubType, &Make<CMessageSetVariableRecord>},
    {CMessageStorePartyLocations::kSubType, &Make<CMessageStorePartyLocations>},
    {CMessageSetTravelDestination::kSubType, &Make<CMessageSetTravelDestination>},
    {CMessageLoadWorldMap::kSubType, &Make<CMessageLoadWorldMap>},
    {CMessageStartCampaign::kSubType, &Make<CMessageStartCampaign>},
    {CMessageSetWorldMapAreaFlags::kSubType, &Make<CMessageSetWorldMapAreaFlags>},
    {CMessageCutsceneMode::kSubType, &Make<CMessageCutsceneMode>},
    {CMessageDeleteGameTableEntry::kSubType, &Make<CMessageDeleteGameTableEntry>},
    {CMessageSetAreaValue::kSubType, &Make<CMessageSetAreaValue>},
    {CMessageExploreArea::kSubType, &Make<CMessageExploreArea>},
    {CMessageSetAreaScript::kSubType, &Make<CMessageSetAreaScript>},
    {CMessageAddTimedViewer::kSubType, &Make<CMessageAddTimedViewer>},
    {CMessageSetObjectActive::kSubType, &Make<CMessageSetObjectActive>},
    {CMessageSetSpawnPointEnabled::kSubType, &Make<CMessageSetSpawnPointEnabled>},
    {CMessageSpawnPointSpawn::kSubType, &Make<CMessageSpawnPointSpawn>},
    {CMessageSetStaticAnimationPlaying::kSubType, &Make<CMessageSetStaticAnimationPlaying>},
    {CMessageSetStaticAnimationSequence::kSubType, &Make<CMessageSetStaticAnimationSequence>},
    {CMessageSetStaticAnimationPalette::kSubType, &Make<CMessageSetStaticAnimationPalette>},
    {CMessageSetAreaFlags::kSubType, &Make<CMessageSetAreaFlags>},
    {CMessageSetLeaving::kSubType, &Make<CMessageSetLeaving>},
    {CMessageClearLeavingFlag::kSubType, &Make<CMessageClearLeavingFlag>},
    {CMessageSetFacing::kSubType, &Make<CMessageSetFacing>},
    {CMessageRefreshColors::kSubType, &Make<CMessageRefreshColors>},
    {CMessagePlayVisualEffect::kSubType, &Make<CMessagePlayVisualEffect>},
    {CMessageFadeScreen::kSubType, &Make<CMessageFadeScreen>},
    {CMessageShowChapterText::kSubType, &Make<CMessageShowChapterText>},
    {CMessageSetTimeStop::kSubType, &Make<CMessageSetTimeStop>},
    {CMessageShakeScreen::kSubType, &Make<CMessageShakeScreen>},
    {CMessageSetChatterTimer::kSubType, &Make<CMessageSetChatterTimer>},
    {CMessageSetChatterBlock::kSubType, &Make<CMessageSetChatterBlock>},
    {CMessageSetWorldModeTimer::kSubType, &Make<CMessageSetWorldModeTimer>},
    {CMessageSetWorldMode::kSubType, &Make<CMessageSetWorldMode>},
    {CMessageSetInterfaceHidden::kSubType, &Make<CMessageSetInterfaceHidden>},
    {CMessagePlayBattleSong::kSubType, &Make<CMessagePlayBattleSong>},
    {CMessageSetAreaSong::kSubType, &Make<CMessageSetAreaSong>},
    {CMessagePlaySong::kSubType, &Make<CMessagePlaySong>},
    {CMessageSpriteStateChange::kSubType, &Make<CMessageSpriteStateChange>},
    {CMessageApplyStateEffect::kSubType, &Make<CMessageApplyStateEffect>},
};

// Turns the unordered list into a table indexed by subtype, which makes finding a maker a single
// array access. The size is kHighestMessageSubType + 1 because the highest subtype is itself
// valid: 0 to 144 makes 145 entries.
constexpr std::array<Maker, kHighestMessageSubType + 1> BuildMakerTable() {
    // The empty braces set every entry to null, and null is what marks a subtype as not buildable
    // in IsMessageClassRegistered.
    std::array<Maker, kHighestMessageSubType + 1> table{};
    // Two rows with the same subtype would not be reported; the later one would replace the
    // earlier. This is why a shared subtype such as 37 may have only one class in kMakers.
    for (const SMaker& m : kMakers) table[m.m_nSubType] = m.m_make;
    return table;
}
// The live table, and the only state in this file that changes at run time. It is not const
// because RegisterEngineMessageClass replaces entries in it. Its starting value can be computed at
// compile time, so the built-in makers are in place before initialisers that run at program start.
std::array<Maker, kHighestMessageSubType + 1> s_makers = BuildMakerTable();

// The first row of each subtype, by subtype.
constexpr std::array<uint8_t, kHighestMessageSubType + 1> BuildFirstRows() {
    // The zeros are only placeholders. IndexIsInOrder guarantees a row for each subtype, so the
    // loop overwrites every one of them; without that guarantee a missing subtype would silently
    // point at row 0, CMessageInsertAction.
    std::array<uint8_t, kHighestMessageSubType + 1> rows{};
    // Walks from the last row to the first so that the first row of a shared subtype is written
    // last and wins. For 37 the entry becomes 38 and then 37; for 130 it becomes 132 and then 131.
    // The test i-- > 0 compares before it decrements, so the body sees 146 down to 0 and the
    // unsigned counter ends the loop correctly. The cast to a byte holds as long as the table has
    // at most 256 rows.
    for (size_t i = std::size(kIndex); i-- > 0;) rows[kIndex[i].m_nSubType] = uint8_t(i);
    return rows;
}
// Needed because row number and subtype part ways after the first shared pair: subtypes 0 to 37
// sit at the row of the same number, 38 to 130 begin one row later and 131 to 144 two rows later.
// Indexing kIndex by subtype directly would return the wrong class from 38 on.
constexpr std::array<uint8_t, kHighestMessageSubType + 1> kFirstRows = BuildFirstRows();

}  // namespace

// A view of all the rows for callers that want to walk them. It includes the second rows of 37 and
// 130, CMessageSetSearchVisible and CMessageSetInventorySlot, which FindMessageClass never
// returns. It owns nothing and stays valid because kIndex has static storage.
const std::span<const SMessageClassEntry> g_messageClassIndex(kIndex);

// Looks up the description of a subtype, whether or not a maker exists for it. The result points
// into the static table, so it must not be deleted, and it is null for a subtype above the highest
// one.
const SMessageClassEntry* FindMessageClass(uint8_t subType) {
    // The range test has to come before the array access. Subtype 38 gives row 39,
    // CMessageSetUpdateMask; subtype 130 gives row 131, CMessageReplaceItem; subtype 145 gives
    // null.
    return subType <= kHighestMessageSubType ? &kIndex[kFirstRows[subType]] : nullptr;
}

// Builds an empty message of the given subtype, or returns null when the number is out of range or
// has no maker. A subtype byte taken from a packet can therefore be passed in unchecked, but the
// result has to be tested before use. The caller owns the object.
CEngineMessage* CreateEngineMessage(uint8_t subType) {
    // This one test covers both the array bound and the null maker, so the call on the next line
    // needs no check of its own.
    if (!IsMessageClassRegistered(subType)) return nullptr;
    CEngineMessage* message = s_makers[subType]();
    // Both ids start at 0 whatever the maker's constructor chose, including a maker registered
    // later. This matters for messages that carry no target: the Unmarshal of CMessageFadeScreen
    // or CMessageShakeScreen does not touch m_targetId, so it is still 0 after the read.
    message->m_targetId = 0;
    message->m_sourceId = 0;
    return message;
}

// Tells whether CreateEngineMessage can build this subtype at the moment. The answer can change,
// since it reads the live table and not kMakers.
bool IsMessageClassRegistered(uint8_t subType) {
    // The comparison must stay on the left: a subtype of 200 would otherwise read beyond the 145
    // entries.
    return subType <= kHighestMessageSubType && s_makers[subType] != nullptr;
}

// Installs a maker for a subtype and returns the one it replaces, so that a caller can put the old
// one back with a second call. Passing null takes the subtype out of use, and CreateEngineMessage
// then returns null for it. The description in kIndex is not affected, so a replacement class is
// still listed under the old name.
EngineMessageMaker RegisterEngineMessageClass(uint8_t subType, EngineMessageMaker make) {
    // An out-of-range subtype changes nothing. The null returned here looks the same as the null
    // for a subtype that had no maker, so a caller who needs to tell them apart can ask
    // IsMessageClassRegistered afterwards.
    if (subType > kHighestMessageSubType) return nullptr;
    // Read before the overwrite below, which would otherwise lose the maker that the caller may
    // want to restore.
    const EngineMessageMaker old = s_makers[subType];
    s_makers[subType] = make;
    return old;
}
