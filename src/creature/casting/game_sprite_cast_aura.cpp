// A spell's look and sound while it is cast: the casting voice and sound, the school's aura as an
// effect on the caster, the spell's casting effects, and the completion sound at the release.
#include <cstring>
#include <memory>
#include <string>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/settings/options_store.h"
#include "creature/actions/sprite_action_services.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "effects/effect_services.h"
#include "game/vel_game.h"
#include "messages/creature/message_add_effect.h"
#include "messages/world/message_play_sound.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"
#include "rules/spell_file.h"
#include "world/area/game_area.h"

namespace {

// The creature's sound objects of the casting sound (also the aura sound and, outside engine
// mode 3, the completion sound) and of the completion sound in engine mode 3.
constexpr int kCastingSoundObject = 2;
constexpr int kCompletionSoundObject = 3;
constexpr int kCastingChannel = 5;
constexpr int kCompletionChannel = 2;
constexpr int kSoundSetCasting = 11;
// The detail flag the automatic speed adjustment sets to spare the casting glows.
constexpr int kCastingGlowDetailFlag = 5;
// Set in an effect's resistance-flag word when it goes to a group.
constexpr int32_t kGroupMark = 4;

// The two digits that end a casting sound's name. Graphics 9 gives index 0 and "07", 16 gives
// index 7 and "04"; values outside that range give "05" without touching the table.
const char* SchoolDigits(int graphics) {
    static constexpr const char* kDigits[] = {"07", "08", "05", "02", "01", "03", "06", "04"};
    return graphics >= 9 && graphics <= 16 ? kDigits[graphics - 9] : "05";
}

// The aura's opcode, parameters, timing, fixed duration (-1: by the casting time), resource and
// sound by casting graphics; false: the graphics show no aura.
struct SAura {
    uint16_t m_opcode;
    int32_t m_param1;
    int32_t m_param2;
    uint16_t m_timing;
    int32_t m_duration;
    const char* m_resource;
    const char* m_sound;
};

// Splits the graphics number into three bands: 9 to 16 pass the number itself as the second
// parameter, 17 to 34 choose a sparkle colour, and 35 to 44 take a row of the fixed table. Other
// numbers leave aura as it was.
bool AuraOf(int g, SAura& aura) {
    if (g >= 9 && g <= 16) {
        aura = {140, 0, g, CActiveEffect::kTimingAbsolute, -1, "", ""};
        return true;
    }
    if (g >= 17 && g <= 34) {
        // Both runs of the sparkles share one colour order.
        static constexpr int32_t kSparkle[] = {2, 1, 2, 4, 5, 11, 6, 7, 8};
        // The second run starts over at 26, so 20 and 29 both give index 3 and colour 4.
        const int i = g <= 25 ? g - 17 : g - 26;
        aura = {41, kSparkle[i], 3, CActiveEffect::kTimingAbsolute, -1, "", ""};
        return true;
    }
    struct SFixed {
        int32_t m_param2;
        int32_t m_duration;
        const char* m_resource;
        const char* m_sound;
    };
    static constexpr SFixed kFixed[] = {
        {0x331000, 3, "A001ABJN", "AURA01"}, {0x331000, 3, "A002AALT", "AURA02"},
        {0x331000, 0, "A008CNJR", "AURA07"}, {0x331000, 3, "A004ENCH", "AURA04"},
        {0x321000, 3, "A005LDIV", "AURA06"}, {0x331000, 3, "A006ILLU", "AURA05"},
        {0x321000, 3, "A003INTR", "AURA03"}, {0x331000, 3, "A009NECR", "AURA08"},
        {0x321000, 3, "A005LDIV", "AURA06"}, {0x331000, 0, "A009SKIL", "AURA09"},
    };
    // The table has ten rows for 35 to 44, so this test must come before the lookup. Graphics 41,
    // for example, takes row 6, "A003INTR" with the sound "AURA03".
    if (g < 35 || g > 44) return false;
    const SFixed& f = kFixed[g - 35];
    aura = {373, 0, f.m_param2, 4, f.m_duration, f.m_resource, f.m_sound};
    return true;
}

// Either the player's option or the detail flag is enough. The flag needs a running game; without
// one only the option counts.
bool CastingGlowsSuppressed() {
    if (GetOptionInt("Game Options", "Disable Casting Glows", 0) != 0) return true;
    const CVelGame* game = Game();
    return game != nullptr && game->m_aDetailFlags[kCastingGlowDetailFlag] != 0;
}

// The message is handed to the router, and nothing here deletes it. The creature's id is passed
// for both id arguments.
void SendSound(const CResourceName& name, int32_t id, uint8_t channel) {
    auto* message = new CMessagePlaySound(name, false, id, id);
    message->m_nChannel = channel;
    SendToRouter(message);
}

}  // namespace

// Works in three steps: the casting sound, the school's aura as an effect on the caster, then the
// spell's header effects sent to their targets. Without a spell or ability nothing happens.
void CGameSprite::ShowCastingAura(const CSpellFileRef* spell, const CSpellAbility* ability, const CPosition& point,
                                  CGameEntity* target) {
    if (spell == nullptr || ability == nullptr) return;
    const int graphics = spell->GetCastingGraphics();
    const int32_t modified = GetActiveStats().ApplyCastingTimeModifier(ability->m_nCastingTime);
    const uint8_t gender = m_storedStats.m_nSex;
    // A modified casting time below 3 selects 'S' before gender is considered; otherwise 2 gives
    // 'F', 3 and 4 give 'S', and the rest 'M'. A priest spell with graphics 9, time 5 and gender 2
    // becomes "CHA_FP07".
    const char size = modified < 3 ? 'S' : gender == 2 ? 'F' : gender == 3 || gender == 4 ? 'S' : 'M';
    const char type = spell->GetSpellType() == kSpellTypePriest ? 'P' : 'M';
    const std::string name = std::string("CHA_") + size + type + SchoolDigits(graphics);
    bool wanted = graphics >= 9 && graphics <= 16 && modified >= 1;

    if (g_nEngineMode == 3) {
        PlaySoundSetEntry(kSoundSetCasting, 0, 0, 0);
        if (graphics >= 35 && graphics <= 44) wanted = false;
    }
    CSoundSample& casting = m_sndEffects[kCastingSoundObject];
    if (wanted) {
        casting.SetChannel(kCastingChannel, m_pArea);
        casting.SetResource(CResourceName(name));
        casting.PlayAt(m_pos.x, m_pos.y, m_posZ, false);
        SendSound(CResourceName(name), m_id, kCastingChannel);
    }

    SAura aura{};
    const bool hasAura = AuraOf(graphics, aura);
    CEffectBlock record;
    InitEffectRecord(record, 0);
    if (hasAura) {
        record.m_nOpcode = aura.m_opcode;
        record.m_nParam1 = aura.m_param1;
        record.m_nParam2 = aura.m_param2;
        record.m_nTiming = aura.m_timing;
        // A table duration of 0 or more is used as it stands. For -1 the end is a point in game
        // time: a modified casting time of 5 adds half a round to the present, 10 a full one.
        record.m_nDuration = aura.m_duration >= 0
                                 ? aura.m_duration
                                 : int32_t(EffectGameTime() + uint32_t(modified * EffectRoundLength() / 10));
        record.m_resource = CResourceName(aura.m_resource);
    }
    if (g_nEngineMode == 3) {
        // The aura's pointers are null when no band matched, so hasAura must be tested before
        // m_sound is used.
        const CResourceName sound(hasAura ? aura.m_sound : "");
        // An empty aura sound on the same object would cut the casting sound just begun.
        if (sound.IsSet()) {
            casting.SetChannel(kCastingChannel, m_pArea);
            casting.SetResource(sound);
            casting.PlayAt(m_pos.x, m_pos.y, 0, false);
        }
        SendSound(sound, m_id, kCastingChannel);
    } else {
        // Outside engine mode 3 the aura lasts 4 longer, so a fixed duration of 3 becomes 7. This
        // has to follow the assignment above, which would otherwise overwrite it.
        record.m_nDuration += 4;
    }

    // Invisibility and the glow settings hold back only the aura effect. The sounds above and the
    // header effects below go ahead regardless.
    if (hasAura && (GetActiveStats().m_dwStateFlags & kStateInvisible) == 0 && !CastingGlowsSuppressed()) {
        if (CActiveEffect* effect = CActiveEffect::Create(record, point, m_id, CPosition{-1, -1}, -1))
            SendToRouter(new CMessageAddEffect(effect, m_id, m_id));
    }

    // A spell cast without a target creature counts the caster as its target, so an effect of
    // target type 2 then lands on the caster.
    const int32_t targetId = target != nullptr ? target->m_id : m_id;
    const bool partyMember = Game() != nullptr && Game()->GetPortraitSlotOfId(m_id) != -1;
    for (int i = 0; i < spell->GetHeaderEffectCount(); ++i) {
        std::unique_ptr<CActiveEffect> effect(spell->CreateHeaderEffect(i));
        if (!effect) continue;
        CEffectBody& body = effect->m_body;
        body.m_nSourceX = body.m_nTargetX = m_pos.x;
        body.m_nSourceY = body.m_nTargetY = m_pos.y;
        effect->m_nSourceId = m_id;
        effect->m_nOriginTargetId = targetId;
        body.m_sourceResource = spell->GetName();
        const int kind = body.m_nTargetType;
        // Target types 3 to 8 reach a group, so the mark is set before the effect is passed on.
        // Types 1, 2 and 9 go to one creature and keep their flags.
        if (kind >= 3 && kind <= 8) body.m_nResistanceFlags |= kGroupMark;
        switch (kind) {
        case 1:
        // release gives the effect to the message. The group branches pass it by reference
        // instead, and the unique_ptr frees the original at the end of the pass.
        case 9: SendToRouter(new CMessageAddEffect(effect.release(), m_id, m_id)); break;
        case 2: SendToRouter(new CMessageAddEffect(effect.release(), m_id, targetId)); break;
        case 3: ApplyEffectToParty(*effect); break;
        case 4:
        case 5:
            if (m_pArea) m_pArea->ApplyEffectToCreatures(*effect, kind == 5, 0, 0);
            break;
        case 6:
            // A caster in the party shares the effect with the party. Another caster shares it
            // through the area call with its own specific value, just as type 7 does for any
            // caster.
            if (partyMember) ApplyEffectToParty(*effect);
            else if (m_pArea) m_pArea->ApplyEffectToCreatures(*effect, 0, 1, m_objectSpecifier.m_specific);
            break;
        case 7:
            if (m_pArea) m_pArea->ApplyEffectToCreatures(*effect, 0, 1, m_objectSpecifier.m_specific);
            break;
        case 8:
            if (m_pArea) m_pArea->ApplyEffectToCreatures(*effect, 0, 0, 0, m_id);
            break;
        default: break;
        }
    }
}

// Plays the spell's completion sound. In engine mode 3 it has its own sound object and channel, so
// the casting sound is not stopped here; in other modes it takes over the casting object.
void CGameSprite::PlayCastingSound(const CSpellFileRef* spell, const CSpellAbility* ability) {
    if (spell == nullptr || ability == nullptr) return;
    const CResourceName name = spell->GetCompletionSound();
    if (g_nEngineMode == 3) {
        if (!name.IsSet()) return;
        CSoundSample& completion = m_sndEffects[kCompletionSoundObject];
        completion.SetChannel(kCompletionChannel, m_pArea);
        completion.SetResource(name);
        completion.PlayAt(m_pos.x, m_pos.y, m_posZ, false);
        SendSound(name, m_id, kCompletionChannel);
        return;
    }
    CSoundSample& casting = m_sndEffects[kCastingSoundObject];
    // Stopping comes before the new resource is set, so the casting sound ends at the release even
    // for a spell that names no completion sound.
    casting.Stop();
    casting.SetChannel(kCastingChannel, m_pArea);
    casting.SetResource(name);
    casting.PlayAt(m_pos.x, m_pos.y, m_posZ, false);
    SendSound(name, m_id, kCastingChannel);
}
