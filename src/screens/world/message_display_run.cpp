#include "messages/display/message_display.h"

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/sound/sound_sample.h"
#include "resources/text/string_table.h"
#include "creature/drawing/float_over_object.h"
#include "screens/world/screen_world.h"
#include "world/objects/game_entity.h"

namespace {

constexpr int32_t kPrivateConversation = 1282;
constexpr int kSpeechChannel = 7;
constexpr int32_t kFloatTicks = 20;
constexpr int32_t kMsPerFloatTick = 60;
constexpr int32_t kFloatTicksAfterSound = 15;
constexpr int32_t kFloatOnly = 2;

// Step 1 of both runs: the message area, unless hidden by a private conversation or, for a text
// that also floats, by the duplicate option.
bool ShowsInMessageArea(bool showInPrivate, bool overObject) {
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game == nullptr) return false;
    if (!showInPrivate && game->m_nInterfaceState == kPrivateConversation) return false;
    if (overObject && !game->m_options.m_bDuplicateFloatingText) return false;
    return true;
}

// -2 to -7 name the party member of slot 0 to 5; every other value is a string reference and is
// never used to index anything.
CTextString SpeakerName(int32_t speaker) {
    if (speaker > -2 || speaker < -7) return FetchString(speaker);
    const CVelGame* game = Game();
    CGameSprite* member = game != nullptr ? FindCreatureById(game->GetCharacterIdBySlot(-2 - speaker)) : nullptr;
    return member != nullptr ? member->GetName() : CTextString();
}

}  // namespace

void CMessageDisplayStringRef::Run() {
    if (g_pVastelHollin == nullptr) return;
    const CTextString name = SpeakerName(m_nSpeaker);
    CStringFetchResult fetched;
    g_pVastelHollin->GetStringTable().Fetch(m_nTextRef, fetched);
    CGameEntity* target = FindObjectById(m_targetId);
    const bool hasSound = fetched.m_sound.m_name.IsSet();
    int32_t floatTicks = kFloatTicks;
    if (hasSound) {
        auto* sample = new CSoundSample();
        sample->SetResource(fetched.m_sound.m_name);
        floatTicks = sample->GetDurationMs() / kMsPerFloatTick + kFloatTicksAfterSound;
        // A looping line would never end once let go, so only a line that ends is played.
        if (m_bPlaySound != 0 && target != nullptr && !sample->IsLooping() && sample->SetFireAndForget(true)) {
            sample->SetChannel(kSpeechChannel, target->m_pArea);
            sample->Play(false);
        }
        delete sample;
    }
    CScreenWorld* world = EngineWorld();
    if (world != nullptr && m_nFloatMode != kFloatOnly && ShowsInMessageArea(m_bShowInPrivate != 0, m_nFloatMode != 0))
        world->AddMessageText(name, fetched.m_text, m_nNameColour, m_nTextColour, m_nStringRef, m_nFlag, 0, 1, 0,
                              m_sourceId, 0, 52);
    if (m_nFloatMode != 0 && target != nullptr) FloatMessageOverObject(*target, fetched.m_text, floatTicks, hasSound);
}
