/*
 * Carries out messages about doors, outline flashes, item charges and string lines with sound.
 * Each looks up its objects by id when it runs and leaves without effect when one it needs is
 * gone; a string line can still reach the message window without its target. A spent charge is
 * followed by a further message with the creature's equipment, sent through the router.
 */
#include "messages/world/message_door.h"

#include <algorithm>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/drawing/float_over_object.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/creature/message_sprite_equipment.h"
#include "messages/message_router.h"
#include "media/sound/sound_sample.h"
#include "resources/text/string_table.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "screens/world/screen_world.h"
#include "world/objects/game_container.h"
#include "world/objects/game_door.h"
#include "world/objects/game_floating_text.h"
#include "world/objects/game_trigger.h"

namespace {

// True only during the SetFlashTimer calls made by CMessageSetFlashTimer::Run, so that code
// reached from them can tell through IsApplying that the countdown came by message.
bool s_bApplyingFlashTimer = false;

// The private conversation's interface state, which keeps these lines out of the message window.
constexpr int32_t kStringRefSoundPrivateState = 1282;
constexpr int kStringRefSoundChannel = 15;
constexpr int32_t kStringRefSoundDuration = 52;
constexpr int32_t kStringRefSoundFloatTicks = 20;

}  // namespace

void CMessageOpenDoor::Run() {
    CGameDoor* door = FindDoorById(m_targetId);
    // The open flag is bit 0, so the masked word is 0 or 1 and compares directly with the wanted
    // state. A door already in that state is left alone.
    if (door == nullptr || (door->m_dwFlags & CGameDoor::kFlagOpen) == m_nWantedOpen) return;
    CGameEntity* actor = FindObjectById(m_sourceId);
    // Opening needs an actor to name as the opener; if it is gone, the door stays as it is.
    if (actor == nullptr) return;
    const CObjectSpecifier opener = actor->GetObjectSpecifier();
    door->SetOpen(opener, false);
}

void CMessageDoorState::Run() {
    if (CGameDoor* door = FindDoorById(m_targetId)) door->ApplyState(m_bOpen != 0, uint32_t(m_dwFlags), m_nTrapped, m_nTrapDetected);
}

// ---- CMessageSetFlashTimer ----

bool CMessageSetFlashTimer::IsApplying() { return s_bApplyingFlashTimer; }

void CMessageSetFlashTimer::Run() {
    CGameEntity* object = FindObjectById(m_targetId);
    if (object == nullptr) return;
    s_bApplyingFlashTimer = true;
    switch (object->GetObjectType()) {
    case ObjectKind::kDoor: static_cast<CGameDoor*>(object)->SetFlashTimer(m_nCountdown); break;
    case ObjectKind::kTrigger: static_cast<CGameTrigger*>(object)->SetFlashTimer(m_nCountdown); break;
    case ObjectKind::kContainer: static_cast<CGameContainer*>(object)->SetFlashTimer(m_nCountdown); break;
    default: break;
    }
    // Each case has to break and not return, or the flag would stay set after the message is done.
    s_bApplyingFlashTimer = false;
}

void CMessageSetItemCharges::Run() {
    const CRuleBook* rules = GetActiveRuleBook();
    int slots = rules != nullptr ? rules->GetItemSlotCount(CRuleBook::kAllItemSlotGroups) : 0;
    // Rules without a slot table: the fixed slots a creature then has.
    if (slots <= 0) slots = CGameSprite::kInventorySlots;
    // Both numbers come from the message, so they are checked before they index anything; usages
    // run from 0 to 2.
    if (m_nSlot < 0 || m_nSlot >= slots || m_nUsage < 0 || m_nUsage > 2) return;
    CGameSprite* creature = FindCreatureById(m_targetId);
    if (creature == nullptr || !creature->m_inventory.IsSlot(m_nSlot)) return;
    if (CItemInstance* item = creature->m_inventory[m_nSlot].get()) {
        // The count stops at 0: 2 charges less 5 leave 0, not -3. It is lowered before
        // UseItemCharge, which then sees the new count.
        item->SetUsageCount(m_nUsage, std::max(0, item->GetUsageCount(m_nUsage) - m_nAmount));
        // The item decides what a spent charge does to it (gone, replaced, kept).
        creature->UseItemCharge(m_nSlot, m_nUsage);
    }
    // Reached for an empty slot too: the equipment is sent whether or not a charge was taken.
    SendToRouter(new CMessageSpriteEquipment(creature, creature->m_id, creature->m_id));
}

void CMessageDisplayStringRefSound::Run() {
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game == nullptr) return;
    // 1: -2 to -7 name a portrait slot; every other value is only ever a string reference.
    CTextString name;
    // The slot is -2 less the value: -2 gives slot 0, -5 gives 3 and -7 gives 5. If no creature is
    // found for the slot, the name stays empty.
    if (m_nSpeaker <= -2 && m_nSpeaker >= -7) {
        if (CGameSprite* member = FindCreatureById(game->GetCharacterIdBySlot(-2 - m_nSpeaker))) name = member->GetName();
    } else {
        name = FetchString(m_nSpeaker);
    }
    // 2
    CStringFetchResult line;
    // The pointer needs no second test: a game was found above only because it is set.
    g_pVastelHollin->GetStringTable().Fetch(m_nText, line);
    CGameEntity* target = FindObjectById(m_targetId);
    // 3
    if (target != nullptr && line.m_sound.m_name.IsSet()) {
        // The sound is placed at the target, so without one the line stays silent. This comes
        // before the display tests, so the sound plays even when the text is not shown.
        CSoundSample sound;
        sound.SetResource(line.m_sound.m_name);
        sound.SetChannel(kStringRefSoundChannel, target->m_pArea);
        if (!sound.IsLooping()) sound.SetFireAndForget(true);
        sound.PlayAt(target->m_pos.x, target->m_pos.y, 0, false);
    }
    // 4: engine mode 3 never floats here, so its lines always reach the message window; there they
    // show over the target, which needs it as the speaker.
    const bool modeThree = g_nEngineMode == 3;
    if (game->m_nInterfaceState != kStringRefSoundPrivateState &&
        (m_bFloat == 0 || game->m_options.m_bDuplicateFloatingText != 0 || modeThree)) {
        if (CScreenWorld* world = EngineWorld())
            world->AddMessageText(name, line.m_text, m_nNameColour, m_nTextColour, m_nDisplayValue, m_nDisplayByte, 0, 0,
                                  0, modeThree ? m_targetId : -1, 0, kStringRefSoundDuration);
    }
    // 5
    if (m_bFloat == 0 || modeThree || target == nullptr) return;
    // The target can be dereferenced here because the test above has already left when it is null.
    FloatMessageOverObject(*target, line.m_text, kStringRefSoundFloatTicks, false);
}
