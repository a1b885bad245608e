/*
 * Connects effects to the running game: it answers questions about time, mode and party
 * membership, and tells the world about hits, hostility, sounds and deaths. News for other objects
 * travels as heap-allocated messages through EffectSendMessage, which takes over ownership.
 * Starting the area's song and creating a missing global variable are done directly instead.
 * RecordCreatureDeath is the largest path: it sends the triggers and leaves the counters to
 * CountTheDeath, which uses AddToGlobalVariable for the global ones.
 */
#include "effects/effect_services.h"

#include <vector>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/settings/options_store.h"
#include "resources/names/resource_helpers.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "game/game_options.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/world/message_add_trigger.h"
#include "messages/display/message_dialogue.h"
#include "messages/world/message_play_sound.h"
#include "messages/world/message_script_state.h"
#include "messages/world/message_set_variable.h"
#include "resources/names/variable_hash.h"
#include "messages/message_router.h"
#include "world/area/game_area.h"

namespace {

constexpr int16_t kTriggerAttackedBy = 2;
constexpr int16_t kTriggerHitBy = 32;
constexpr int16_t kDeathEventDied = 37;
constexpr int16_t kDeathEventWitnessed = 74;
constexpr int16_t kDeathEventKilled = 75;
constexpr int16_t kDeathEventMemberDied = 136;
constexpr uint8_t kDeathGeneral = 3;
// Dead already, or turned to stone or ice: no kill is counted.
constexpr uint32_t kDeathStatesWithoutKill = 0x800 | 0x40 | 0x80;
// Allegiances up to this one are the party's side.
constexpr uint8_t kLastPartyAllegiance = 30;

}  // namespace

// The caller gives the pointer up on both branches, so it must not use the message after this
// call.
void EffectSendMessage(CEngineMessage* message) {
    if (g_pVastelHollin != nullptr)
        g_pVastelHollin->GetMessageRouter().SendMessage(message, 0);
    else
        delete message;
}

uint32_t EffectGameTime() {
    CVelGame* game = Game();
    return game != nullptr ? game->GetWorldTimer().GetCurrentTime() : 0;
}

int EffectEngineMode() { return g_nEngineMode; }

int EffectRoundLength() { return GetRoundLength(); }

bool EffectTargetIsMarker(CGameSprite* target) {
    if (target == nullptr) return false;
    const CObjectSpecifier& s = target->GetObjectSpecifier();
    // The eight fields must match together; a creature that shares just some of these values is an
    // ordinary target. The id is compared as unsigned because the pattern 0x80000000 is a negative
    // number in a signed 32-bit id.
    return s.m_EA == 127 && s.m_general == 255 && s.m_race == 255 && s.m_class == 255 && s.m_specific == 255 &&
           s.m_gender == 255 && s.m_alignment == 255 && uint32_t(s.m_instanceID) == 0x80000000u;
}

bool EffectIsPartyMember(int32_t id) {
    CVelGame* game = Game();
    // Slot 0 is a valid place in the party, so the test is for a negative slot, not for zero.
    return game != nullptr && id != -1 && game->GetPortraitSlotOfId(id) >= 0;
}

int32_t EffectRollSum(int count, int sides, int bias) {
    int32_t sum = 0;
    // The index counts from 0, hence the added 1: indexes 3 and 5 on two rolls give 4 + 6 = 10. A
    // count of 0 or less gives 0.
    for (int i = 0; i < count; ++i) sum += RandomBiasedIndex(sides, bias) + 1;
    return sum;
}

void EffectSendHitTriggers(int32_t sourceId, CGameSprite& target, int32_t hitValue) {
    CGameEntity* source = FindObjectById(sourceId);
    // A source that can no longer be found does not stop the triggers: they go out with a default
    // specifier and still carry the source id.
    const CObjectSpecifier who = source != nullptr ? source->GetObjectSpecifier() : CObjectSpecifier();
    EffectSendMessage(new CMessageAddTrigger(CScriptTrigger(kTriggerHitBy, who, hitValue), sourceId, target.m_id));
    EffectSendMessage(new CMessageAddTrigger(CScriptTrigger(kTriggerAttackedBy, who), sourceId, target.m_id));
}

bool EffectMakeHostile(const CActiveEffect& effect, CGameSprite& target) {
    const int32_t sourceId = effect.m_nSourceId;
    CGameEntity* source = sourceId != -1 ? FindObjectById(sourceId) : nullptr;
    const bool sourceIsCreature = source != nullptr && source->GetObjectType() == CGameEntity::kTypeCreature;
    // In engine mode 3 the music needs a creature as source; in other modes an effect without a
    // source can start it too. The target must be in an area, since that area plays the song.
    if ((EffectEngineMode() != 3 || sourceIsCreature) && target.IsInArea() && target.m_pArea != nullptr) {
        const bool partyTarget = EffectIsPartyMember(target.m_id);
        const bool partySource = source != nullptr && source != &target && EffectIsPartyMember(sourceId);
        // A fight between two creatures outside the party leaves the music alone.
        if (partyTarget || partySource) target.m_pArea->PlaySong(3, 3, 1);
    }
    // An effect with no source, or one a creature put on itself, succeeds here without triggers,
    // so the target is not told that it attacked itself.
    if (sourceId == -1 || sourceId == target.m_id) return true;
    // The id names a source that is gone. The music above may have started already; the triggers
    // and the interrupt are not sent.
    if (source == nullptr) return false;
    EffectSendHitTriggers(sourceId, target, 0);
    EffectSendDialogueInterrupt(sourceId, target);
    return true;
}

void EffectSendDialogueInterrupt(int32_t sourceId, CGameSprite& target) {
    CGameEntity* source = FindObjectById(sourceId);
    // Allegiance 30 still passes and 31 stops here.
    if (source == nullptr || source->GetObjectSpecifier().m_EA > kLastPartyAllegiance) return;
    if (!target.IsInProtectedAction() && !target.IsInConversation()) return;
    // Addressed to the target, whose conversation it breaks off: the source takes no part in it.
    EffectSendMessage(new CMessageInterruptDialog(0, sourceId, target.m_id));
}

void EffectSendSound(const char* sound, CGameSprite& target) {
    EffectSendMessage(new CMessagePlaySound(CResourceName(sound), true, target.m_id, target.m_id));
}

void AddToGlobalVariable(CGameSprite& creature, const char* name, int32_t amount, bool negate) {
    if (negate) amount = -amount;
    // Stays the bare amount when there is no game or the variable is new. With a stored 5 and an
    // amount of 2, negate gives 5 - 2 = 3.
    int32_t value = amount;
    CVelGame* game = Game();
    if (game != nullptr && game->m_globalVariables != nullptr) {
        CVariableHash& globals = *game->m_globalVariables;
        if (const CVariableRecord* found = globals.Find(name)) {
            // The message changes the record; only the value it will carry is worked out here.
            value = found->m_nValue + amount;
        } else {
            // The new record already holds the amount, and the message carries that same total
            // rather than a step, so a new variable given 3 ends at 3, not 6.
            CVariableRecord record;
            record.SetName(name);
            record.m_nValue = amount;
            globals.Add(record);
        }
    }
    EffectSendMessage(new CMessageSetVariable(CTextString(name), CTextString("GLOBAL"), value, 0, creature.m_id,
                                              creature.m_id));
}

namespace {

// The area counter a creature's Gender selects; null for none.
const char* ExtraCountName(uint8_t gender) {
    static constexpr const char* kNames[] = {"EXTRACOUNT2", "EXTRACOUNT3", "EXTRACOUNT4", "EXTRACOUNT5",
                                             "EXTRACOUNT6", "EXTRACOUNT7", "EXTRACOUNT8", "EXTRACOUNT9",
                                             "EXTRACOUNT10"};
    if (gender == 8) return "EXTRACOUNT";
    // Genders 10..18 map to indexes 0..8, so 10 selects EXTRACOUNT2 and 18 selects EXTRACOUNT10; 9
    // selects nothing. The range must match the length of the table, or the index runs past its
    // end.
    if (gender >= 10 && gender <= 18) return kNames[gender - 10];
    return nullptr;
}

void CountTheDeath(CGameSprite& creature, bool revived) {
    const CCreatureBaseStats& data = creature.m_storedStats;
    const struct {
        const char* name;
        int8_t amount;
    } counts[] = {{"GOOD", data.m_nGoodIncrement},
                  {"LAW", data.m_nLawIncrement},
                  {"LADY", data.m_nLadyIncrement},
                  {"MURDER", data.m_nMurderIncrement}};
    // The amounts are signed bytes, so a death can also lower a count. A zero is skipped, which
    // avoids creating a variable for it. Passing revived as negate takes back what the death
    // added.
    for (const auto& count : counts)
        if (count.amount != 0) AddToGlobalVariable(creature, count.name, count.amount, revived);

    const char* counter = ExtraCountName(creature.GetObjectSpecifier().m_gender);
    CVelGame* game = Game();
    if (counter == nullptr || creature.m_pArea == nullptr || game == nullptr) return;
    CGameArea* area = game->GetAreaByResRef(creature.m_pArea->m_resName.GetText());
    // A counter the area does not keep is not made for it.
    if (area == nullptr || area->m_cVariables.Find(counter) == nullptr) return;
    // Unlike the global counts, the value here is the change itself: -1 for a death, 1 for a
    // return.
    EffectSendMessage(new CMessageSetVariable(CTextString(counter), area->m_resName.GetText(), revived ? 1 : -1, 1,
                                              creature.m_id, creature.m_id));
}

}  // namespace

void RecordCreatureDeath(CGameSprite& creature, int32_t killerId, bool revived) {
    // A copy, so the changed General and id appear in the triggers while the creature keeps its
    // own specifier.
    CObjectSpecifier dead = creature.GetObjectSpecifier();
    dead.m_general = kDeathGeneral;
    dead.m_instanceID = creature.m_id;
    // Reads the stored flags as they are at the time of the call. A death must therefore be
    // recorded before one of these bits is stored for it, and a revival after they are cleared, or
    // the counts are skipped.
    const bool counts = (creature.m_storedStats.m_nStateFlags & kDeathStatesWithoutKill) == 0;
    if (!revived) {
        if (killerId != -1) {
            if (counts) {
                EffectSendMessage(new CMessageSetTriggerObject(dead, kDeathEventKilled, killerId, killerId));
                EffectSendMessage(new CMessageAddTrigger(
                    CScriptTrigger(kDeathEventKilled, dead, int32_t(creature.m_storedStats.m_nXPValue)),
                    creature.m_id, killerId));
            }
            // Sent even when the kill does not count. The killer is the sender here; without a
            // killer the creature sends the trigger to itself.
            EffectSendMessage(new CMessageAddTrigger(CScriptTrigger(kDeathEventDied, 0), killerId, creature.m_id));
        } else {
            EffectSendMessage(new CMessageAddTrigger(CScriptTrigger(kDeathEventDied, 0), creature.m_id, creature.m_id));
        }
    }
    // Runs for deaths and revivals alike, so it has to come before the return that ends a revival.
    if (counts) CountTheDeath(creature, revived);
    if (revived) return;
    // A creature without an area has no witnesses, but the party below is still told.
    if (creature.m_pArea != nullptr) {
        std::vector<int32_t> witnesses;
        creature.m_pArea->GetObjectsInRange(creature.m_pos, CObjectSpecifier(), creature.GetAudibleRange(),
                                            creature.GetTerrainTable(), witnesses, false, false);
        for (int32_t id : witnesses)
            EffectSendMessage(new CMessageAddTrigger(CScriptTrigger(kDeathEventWitnessed, dead), creature.m_id, id));
    }
    CVelGame* game = Game();
    if (game != nullptr && game->GetPortraitSlotOfId(creature.m_id) != -1) {
        // The party's trigger carries the creature's unchanged specifier, not the copy whose
        // General was set to 3.
        const CObjectSpecifier own = creature.GetObjectSpecifier();
        // Empty slots hold -1 and are passed over. The dead member's own slot is not skipped.
        for (int32_t id : game->m_aPortraitIds)
            if (id != -1)
                EffectSendMessage(new CMessageAddTrigger(CScriptTrigger(kDeathEventMemberDied, own), creature.m_id, id));
    }
}
