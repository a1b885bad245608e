// A scripted object's text actions: string-table lines into the message area with a speaker,
// floating over an object or at a point, and the spoken line that holds its actor until its sound
// has played.
#include "core/app/vastel_hollin.h"
#include "creature/drawing/name_colour_table.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "media/sound/sound_mixer.h"
#include "media/sound/sound_sample.h"
#include "messages/display/message_display.h"
#include "messages/display/message_floating_string.h"
#include "messages/world/message_play_sound.h"
#include "resources/text/string_table.h"
#include "rules/item_instance.h"
#include "world/area/game_area.h"
#include "world/objects/scripted/game_scripted_object.h"

namespace {

// The allegiance of the party's members.
constexpr uint8_t kPartyAllegiance = 2;
// The voices' channel, on which a spoken line plays unplaced.
constexpr int kSpokenLineChannel = 7;
// How long a spoken line holds its actor when its sound cannot be waited for.
constexpr int16_t kSpokenLineTicks = 100;

// The defaults stand for a target that is not a creature: -1 for no speaker, no name colour and
// the plain text colour.
struct SSpeaker {
    int32_t m_nSpeaker = -1;
    uint32_t m_nNameColour = 0;
    uint32_t m_nTextColour = kOtherSpeakerTextColour;
};

// Gives a starting point that both callers then adjust: ShowTextForObject may replace or drop the
// speaker, ShowTextAndWait may change the text colour.
SSpeaker SpeakerOf(CGameEntity& target) {
    SSpeaker speaker;
    if (const CGameSprite* creature = CGameScriptedObject::AsCreature(&target)) {
        speaker.m_nSpeaker = creature->GetNameStrRef();
        speaker.m_nNameColour = creature->GetNameColour();
        speaker.m_nTextColour = kCreatureSpeakerTextColour;
    }
    return speaker;
}

// Trims the front of the line, so one made of blanks alone comes back empty and the callers can
// test IsEmpty for nothing to show. The application pointer is used unchecked, so a caller must
// have tested it first. The string's sound is handed out only when a place for it is given.
CTextString FetchStripped(int32_t reference, CStringSoundRef* sound = nullptr) {
    CStringFetchResult fetched;
    g_pVastelHollin->GetStringTable().Fetch(reference, fetched);
    fetched.m_text.TrimLeft();
    if (sound != nullptr) *sound = fetched.m_sound;
    return fetched.m_text;
}

bool FloatsOverObject(int16_t id) {
    return id == CGameScriptedObject::kActionShowTextOverObject ||
           id == CGameScriptedObject::kActionShowTextOverObject2 ||
           id == CGameScriptedObject::kActionShowTextOverObjectNoSpeaker;
}

}  // namespace

// Sends one display message and does not wait: -2 without a target or application, otherwise -1,
// also when the line turns out empty.
int16_t CGameScriptedObject::ShowTextForObject(CGameEntity* target) {
    if (target == nullptr || g_pVastelHollin == nullptr) return -2;
    const int16_t id = m_currentAction.m_actionID;
    SSpeaker speaker = SpeakerOf(*target);
    if (AsCreature(target) != nullptr) {
        if (id == kActionTextForItemHolders && !m_currentAction.m_text1.IsEmpty()) {
            // The item's unidentified name speaks.
            CItemInstance item;
            // The item is built here just to read its name reference and is gone at the end of the
            // block.
            item.ConstructFromRecord(CResourceName(m_currentAction.m_text1), 0, 0, 0, 0, 0);
            speaker.m_nSpeaker = item.GetNameStrref();
        }
        // These variants drop the name alone; the name colour and the creature's text colour stay
        // as SpeakerOf set them.
        if (id == kActionShowTextNoSpeaker || id == kActionShowTextOverObjectNoSpeaker ||
            id == kActionShowTextNoSpeakerInConversation)
            speaker.m_nSpeaker = -1;
    }
    const int32_t reference = m_currentAction.m_parameter1;
    // The text is fetched only for this test. The message carries the reference, not the text.
    if (FetchStripped(reference).IsEmpty()) return -1;
    // The first case that fits decides, so the order matters. An over-object action on a party
    // member gives 1, but on an area script runner outside the party it gives 0. A door that runs
    // a plain text action for a creature outside the party gives 1 whatever the action; a creature
    // running the same action gives 0.
    int32_t floatMode = 0;
    if (id == kActionShowTextFloatingOnly)
        floatMode = 2;
    else if (target->GetObjectSpecifier().m_EA == kPartyAllegiance)
        floatMode = FloatsOverObject(id) ? 1 : 0;
    else if (target->GetObjectType() == ObjectKind::kAreaScriptRunner)
        floatMode = 0;
    else if (GetObjectType() != ObjectKind::kCreature)
        floatMode = 1;
    else
        floatMode = FloatsOverObject(id) ? 1 : 0;
    auto* line = new CMessageDisplayStringRef(speaker.m_nSpeaker, reference, speaker.m_nNameColour,
                                              speaker.m_nTextColour, -1, m_id, target->m_id);
    line->m_nFloatMode = floatMode;
    line->m_bShowInPrivate = id == kActionShowTextNoSpeakerInConversation ? 1 : 0;
    // The message is asked to play the string's sound, unlike the one in ShowTextAndWait, which
    // starts the sound itself.
    line->m_bPlaySound = 1;
    SendActionMessage(line);
    return -1;
}

// The call with m_actionTicks at 0 starts the line and returns 0. Calls with a higher count start
// nothing and only choose between 0, which holds the actor, and -1, which ends the action.
int16_t CGameScriptedObject::ShowTextAndWait(CGameEntity* target) {
    if (m_actionTicks > 0) {
        const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
        const CSoundMixer* mixer = g_pVastelHollin != nullptr ? g_pVastelHollin->GetSoundMixer() : nullptr;
        const bool heard = game != nullptr && game->m_options.m_soundDialogVolume > 0 && mixer != nullptr &&
                           mixer->IsEnabled();
        // m_parameter2 is set to 1 below when the line had a sound. With the volume at 0, the
        // mixer off or no sound, the tick count decides instead.
        if (heard && m_currentAction.m_parameter2 != 0)
            return m_pSound != nullptr && m_pSound->IsPlaying(false) ? 0 : -1;
        // Ticks 1 to 100 return 0 and tick 101 returns -1.
        return m_actionTicks <= kSpokenLineTicks ? 0 : -1;
    }
    if (target == nullptr || g_pVastelHollin == nullptr) return -2;
    SSpeaker speaker = SpeakerOf(*target);
    // Here just party members keep the creature colour, while ShowTextForObject gives it to any
    // creature.
    if (target->GetObjectSpecifier().m_EA != kPartyAllegiance) speaker.m_nTextColour = kOtherSpeakerTextColour;
    const int32_t reference = m_currentAction.m_parameter1;
    CStringSoundRef sound;
    const CTextString text = FetchStripped(reference, &sound);
    if (sound.m_name.IsSet()) {
        // The sample belongs to the object, not to this call, because later calls ask it whether
        // it is still playing.
        if (m_pSound == nullptr) m_pSound = std::make_unique<CSoundSample>();
        // The sample is reused, so an earlier line may still be sounding on it when the new
        // resource is set.
        m_pSound->Stop();
        m_pSound->SetResource(sound.m_name);
        m_pSound->SetChannel(kSpokenLineChannel, target->m_pArea);
        m_pSound->Play(true);
        m_currentAction.m_parameter2 = 1;
        SendActionMessage(new CMessagePlaySound(sound.m_name, false, m_id, target->m_id));
    }
    // A string can have a sound and no visible text; it is then heard without a line in the
    // message area.
    if (!text.IsEmpty()) {
        auto* line = new CMessageDisplayStringRef(speaker.m_nSpeaker, reference, speaker.m_nNameColour,
                                                  speaker.m_nTextColour, -1, m_id, target->m_id);
        line->m_nFloatMode = 1;
        line->m_bShowInPrivate = 0;
        line->m_bPlaySound = 0;
        SendActionMessage(line);
    }
    return 0;
}

// The floating text is addressed to the area's script runner, so an area without one (-1) gives -2
// and nothing is sent.
int16_t CGameScriptedObject::FloatTextInArea(CGameArea* area, int32_t stringRef, const CPosition& point) {
    if (area == nullptr || area->m_iAreaScript == -1) return -2;
    SendActionMessage(new CMessageDisplayFloatingString(stringRef, kOtherSpeakerTextColour, point, m_id,
                                                        area->m_iAreaScript));
    // This variant sends the same string a second time as a plain line, with no speaker and float
    // mode 0, from the object to itself.
    if (m_currentAction.m_actionID == kActionFloatTextAtPointAndLog) {
        auto* line = new CMessageDisplayStringRef(-1, stringRef, 0, kOtherSpeakerTextColour, -1, m_id, m_id);
        line->m_nFloatMode = 0;
        line->m_bShowInPrivate = 1;
        SendActionMessage(line);
    }
    return -1;
}
