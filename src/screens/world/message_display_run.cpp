#include "messages/display/message_display.h"

#include "core/app/vastel_hollin.h"
#include "animation/creature_animation.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/sound/sound_sample.h"
#include "resources/text/string_table.h"
#include "world/objects/game_floating_text.h"
#include "screens/world/screen_world.h"

namespace {

constexpr int32_t kPrivateConversation = 1282;

// Step 1 of both runs: the message area, unless hidden by a private conversation or, for a text
// that also floats, by the duplicate option.
bool ShowsInMessageArea(bool showInPrivate, bool overObject) {
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game == nullptr) return false;
    if (!showInPrivate && game->m_nInterfaceState == kPrivateConversation) return false;
    if (overObject && !game->m_options.m_bDuplicateFloatingText) return false;
    return true;
}

constexpr int32_t kFloatTicks = 20;
constexpr uint16_t kFloatFadeTicks = 7;

// The text over the object, reusing the one it still shows in its area; a voiced line floats
// while its sound plays.
void FloatOverObject(CGameScriptedObject& object, const CStringFetchResult& fetched, bool voiced) {
    if (object.m_pArea == nullptr || fetched.m_text.IsEmpty()) return;
    int32_t height = object.m_posZ;
    if (CGameSprite* creature = CGameScriptedObject::AsCreature(&object))
        if (creature->m_animation.m_pAnimation) height += creature->m_animation.m_pAnimation->GetHeight();
    int32_t duration = kFloatTicks;
    if (voiced) {
        CSoundSample sound;
        sound.SetResource(fetched.m_sound.m_name);
        duration = sound.GetDurationMs() / 60 + 15;
    }
    auto* shown = dynamic_cast<CGameFloatingText*>(
        object.m_nFloatingTextId != -1 ? FindObjectById(object.m_nFloatingTextId) : nullptr);
    if (shown != nullptr && shown->m_pArea == object.m_pArea) {
        shown->SetText(object.m_pos, height, duration, kFloatFadeTicks, fetched.m_text, voiced);
        return;
    }
    if (CGameFloatingText* made = CGameFloatingText::Create(object.m_pArea, object.m_pos, height, duration,
                                                            kFloatFadeTicks, fetched.m_text, voiced, object.m_id, 0,
                                                            0xFFFFFF))
        object.m_nFloatingTextId = made->m_id;
}

}  // namespace

void CMessageDisplayStringRef::Run() {
    if (m_nFloatMode != 0 && g_pVastelHollin != nullptr) {
        if (auto* object = dynamic_cast<CGameScriptedObject*>(m_targetId != -1 ? FindObjectById(m_targetId) : nullptr)) {
            CStringFetchResult fetched;
            g_pVastelHollin->GetStringTable().Fetch(m_nTextRef, fetched);
            FloatOverObject(*object, fetched, fetched.m_sound.m_name.IsSet());
        }
    }
    CScreenWorld* world = EngineWorld();
    if (world == nullptr || m_nFloatMode == 2 || !ShowsInMessageArea(m_bShowInPrivate != 0, m_nFloatMode != 0))
        return;
    CTextString name;
    if (m_nSpeaker <= -2 && m_nSpeaker >= -7) {
        const CVelGame* game = g_pVastelHollin->GetGame();
        if (CGameSprite* member = game != nullptr ? FindCreatureById(game->GetCharacterIdBySlot(-2 - m_nSpeaker))
                                                  : nullptr)
            name = member->GetName();
    } else {
        name = FetchString(m_nSpeaker);
    }
    world->AddMessageText(name, FetchString(m_nTextRef), m_nNameColour, m_nTextColour, m_nStringRef, m_nFlag, 0, 1,
                          0, m_sourceId, 0, 52);
}
