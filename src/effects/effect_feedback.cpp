// The lines an effect prints when it takes hold, and the small shared operations of the effect
// bodies: estimates, alignment and class tests, hit visuals and effect sounds.
#include <cstdio>
#include <cstdlib>

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "effects/opcodes/effect_identity.h"
#include "effects/opcodes/effect_state_overlays.h"
#include "effects/opcodes/effect_states.h"
#include "effects/opcodes/effect_summons.h"
#include "effects/effect_services.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/sound/sound_sample.h"
#include "messages/display/message_display.h"
#include "messages/message_router.h"
#include "resources/media/resource_sound.h"
#include "messages/world/message_play_sound.h"
#include "rules/duskmantle.h"
#include "rules/rule_book.h"

namespace {

constexpr uint32_t kEffectLineColour = 0xBED7D7;
// The text level is a set of bits and not a scale, so this is tested with AND: a level of 8 or 15
// shows the lines, a level of 7 does not.
constexpr uint32_t kFeedbackOn = 0x08;
constexpr int32_t kMatchText = 0xF00023;
constexpr int kSpecialAreaFeedback = 86;
constexpr int kEffectSoundChannel = 15;

// Passes string references and not finished text. The target's id fills both id arguments, and the
// new message is handed to EffectSendMessage without being kept.
void SendFeedbackLine(CGameSprite& target, int32_t text) {
    EffectSendMessage(new CMessageDisplayStringRef(target.GetNameStrRef(), text, target.GetNameColour(),
                                                   kEffectLineColour, -1, target.m_id, target.m_id));
}

}  // namespace

// Without a game the result is 0, which has no bits set, so feedback counts as switched off.
uint32_t EffectTextLevel() {
    const CVelGame* game = Game();
    return game != nullptr ? game->m_options.m_nEffectTextLevel : 0;
}

// The opcode in decimal is the row key. No game, or a cell that does not begin with a number,
// gives -1, which ShowFeedback takes as no line to print.
int32_t EffectTextReference(int32_t opcode) {
    const CVelGame* game = Game();
    if (game == nullptr) return -1;
    CTextString row;
    row.Format("%d", opcode);
    const CTextString cell = game->GetRuleBook().m_tabEFFTEXT.GetAt(CTextString("STRREF"), row);
    int value = -1;
    if (std::sscanf(cell.c_str(), "%d", &value) != 1) return -1;
    return value;
}

void CActiveEffect::ShowFeedback(CGameSprite* target) {
    if (target == nullptr || EffectEngineMode() == 3 || (EffectTextLevel() & kFeedbackOn) == 0) return;
    const int32_t text = EffectTextReference(m_body.m_nOpcode);
    if (text == -1) return;
    SendFeedbackLine(*target, text);
}

void CEffectUnsummon::ShowFeedback(CGameSprite* target) {
    if (m_body.m_nParam1 == 1) CActiveEffect::ShowFeedback(target);
}

void CEffectCharm::ShowFeedback(CGameSprite* target) {
    if (target == nullptr) return;
    const CEffectBody& b = m_body;
    // A first parameter of 0 admits any creature; otherwise it must equal the target's m_general.
    if ((b.m_nParam1 != 0 && b.m_nParam1 != target->GetObjectSpecifier().m_general) || b.m_nParam2 >= 1000) return;
    int32_t text = -1;
    switch (b.m_nParam2) {
    case 0:
    case 1:
    case 5: text = 0xF0001F; break;
    case 2:
    case 3: text = 0xF00020; break;
    case 4: text = 0xF00025; break;
    default: return;
    }
    if (EffectTextLevel() & kFeedbackOn) SendFeedbackLine(*target, text);
}

// The line and the glow go together: a dead target, a failed match or a cleared feedback bit ends
// the method before either. The glow is a second effect with opcode 50, built without positions or
// ids, which are then filled in from the target and from this effect before AddEffect.
void CEffectHoldIfMatch::ShowFeedback(CGameSprite* target) {
    if (target == nullptr || target->IsDead()) return;
    const CEffectBody& b = m_body;
    const bool shows = EffectIdentityMatches(*this, *target, false);
    if (!shows || (EffectTextLevel() & kFeedbackOn) == 0) return;
    SendFeedbackLine(*target, kMatchText);
    CEffectBlock record;
    InitEffectRecord(record, 50);
    record.m_nParam1 = int32_t(0x5DC6ED00u);
    record.m_nParam2 = 0x2D0000;
    CActiveEffect* glow = Create(record, kNoPoint, -1, kNoPoint, -1);
    if (glow == nullptr) return;
    glow->m_body.m_nSourceX = target->m_pos.x;
    glow->m_body.m_nSourceY = target->m_pos.y;
    glow->m_nSourceId = target->m_id;
    glow->m_nOriginTargetId = -1;
    glow->m_body.m_nTargetX = b.m_nTargetX;
    glow->m_body.m_nTargetY = b.m_nTargetY;
    target->AddEffect(glow, CGameSprite::kTimedEffects, 1, 1);
}

int32_t CActiveEffect::EstimateAmount(int32_t value) const {
    const CEffectBody& b = m_body;
    const uint32_t param2 = uint32_t(b.m_nParam2);
    if ((param2 >> 16) == 1) return 0;
    // Counts each die as half its sides plus one, in unsigned arithmetic so that large values wrap
    // in a defined way. Three dice of 6 sides with a first parameter of 2 give (3 + 1) * 3 + 2 =
    // 14.
    const int32_t amount = int32_t((uint32_t(b.m_nDiceSides) / 2 + 1) * uint32_t(b.m_nDiceCount)) + b.m_nParam1;
    switch (param2 & 0xFFFF) {
    case 0:
    case 1: return amount;
    // The amount is a percentage here: a value of 50 with amount 14 gives 7. The 64-bit product
    // avoids overflow before the division.
    case 2: return int32_t(int64_t(value) * amount / 100);
    default: return 0;
    }
}

bool CActiveEffect::TargetClassMatches(const CObjectSpecifier& specifier) const {
    if (m_body.m_nParam1 == 0) return true;
    int classId = specifier.m_class;
    int first = 0;
    int second = 0;
    specifier.GetClassComponents(first, second);
    // If the two components differ and the second does not count as held, only the first is
    // compared.
    if (first != second && !specifier.HasClass(second)) classId = first;
    CObjectSpecifier own;
    // Zeroed in both specifiers, as wanted is copied from own, so they differ only in class.
    own.m_EA = own.m_general = own.m_race = own.m_specific = own.m_gender = own.m_alignment = 0;
    own.m_class = uint8_t(classId);
    own.m_instanceID = -1;
    CObjectSpecifier wanted = own;
    wanted.m_class = uint8_t(m_body.m_nParam1 & 0xFF);
    return own.MatchesObjectType(wanted);
}

uint8_t CActiveEffect::InvertAlignment(uint8_t alignment) {
    // Good and evil, and law and chaos, trade places; the neutral middles stay.
    const uint8_t high = alignment >> 4;
    const uint8_t low = alignment & 0x0F;
    // 0 and values outside the nine alignments stay as they are.
    if (high < 1 || high > 3 || low < 1 || low > 3) return alignment;
    // Subtracting from 4 swaps 1 and 3 and keeps 2, so 0x13 becomes 0x31 and 0x22 is unchanged.
    // Applying it twice restores the value.
    return uint8_t((4 - high) << 4 | (4 - low));
}

int32_t ColourLuminance(uint32_t colour) {
    const uint32_t red = colour & 0xFF;
    const uint32_t green = (colour >> 8) & 0xFF;
    const uint32_t blue = (colour >> 16) & 0xFF;
    // The weights add up to 1000, so dividing by 2550 scales the result to 0 through 100: white
    // gives 100, pure red 29.
    return int32_t((green * 587 + blue * 114 + red * 299) / 2550);
}

int CActiveEffect::PlayHitVisual(CGameSprite* target, int32_t value, int32_t hitPointsBefore) {
    if (target == nullptr) return 0;
    int32_t kind = -1;
    // Exact powers of two from 64 to 8192 select kinds 10 to 17, so 256 gives 12. Combined bits
    // match nothing and fall through to the hit point test.
    for (int32_t special = 64, k = 10; special <= 8192; special <<= 1, ++k)
        if (m_body.m_nSpecial == special) kind = k;
    int answer = 1;
    if (kind == -1) {
        const int32_t lost = hitPointsBefore - target->GetStoredHitPoints();
        if (lost <= 0) {
            kind = 9;
            answer = 0;
        } else {
            // A loss of 5 gives kind 3 and a loss of 6 gives kind 4.
            kind = lost <= 5 ? 3 : 4;
        }
    }
    target->PlayBloodEffect(0, int16_t(value), kind);
    return answer;
}

void CActiveEffect::PlayEffectSound(const CResourceName& sound, CGameSprite* target) {
    if (target == nullptr) return;
    CSoundSample& sample = GetSound();
    sample.Stop();
    // Flag 0: the other machines play it; this one plays the sample below.
    EffectSendMessage(new CMessagePlaySound(sound, false, target->m_id, target->m_id));
    sample.SetResource(sound);
    // Only a sound that ends by itself may be left to finish alone and have its parsed data
    // released after starting; a looping one keeps both.
    const bool loops = sample.IsLooping();
    if (!loops) sample.SetFireAndForget(true);
    sample.SetChannel(kEffectSoundChannel, target->m_pArea);
    sample.PlayAt(target->m_pos.x, target->m_pos.y, 0, false);
    if (!loops)
        if (CResourceSound* data = sample.GetResource()) data->ReleaseParsed();
}

void CActiveEffect::OnSpecialSourceSpell() {
    if (m_body.m_sourceResource != CResourceName("SPWI803")) return;
    CGameEntity* source = FindObjectById(m_nSourceId);
    if (source == nullptr || g_QRM == nullptr || !CDuskmantle::IsInSpecialAreaA(*source)) return;
    if (g_pVastelHollin != nullptr)
        g_pVastelHollin->GetMessageRouter().SendMessage(
            new CMessagePlaySound(CResourceName("MAGIC02"), true, m_nSourceId, m_nOriginTargetId), true);
    if (source->GetObjectType() == CGameEntity::kTypeCreature)
        static_cast<CGameSprite*>(source)->ShowFeedback(kSpecialAreaFeedback, 0, 0, 0, 0, 0, CTextString());
    // Power rises by one per call and stops at 127.
    if (m_body.m_nPower < 127) ++m_body.m_nPower;
}
