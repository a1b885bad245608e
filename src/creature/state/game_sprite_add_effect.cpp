// Effects reaching a creature: interception, the landing test, the effect applied at once and
// the list that keeps it.
#include <string_view>

#include "core/app/vastel_hollin.h"
#include "creature/drawing/feedback_table.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "effects/effect_services.h"
#include "game/vel_game.h"
#include "messages/display/message_display.h"
#include "messages/message_router.h"
#include "messages/creature/message_sprite_state.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "rules/table_values.h"

namespace {

constexpr int kOpcodeInterceptSetup = 335;
constexpr int kOpcodeInterceptedSpell = 206;
constexpr int kOpcodeVariable = 187;
constexpr int kOpcodeKill = 13;
constexpr int kOpcodeWhileAbsent = 212;
constexpr int kStatKillImmunity = 83;

bool IsDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// One pattern cell of "7EYES": "*" or empty for none, an opcode, an opcode with "*" and a second
// parameter, or a source resource name.
bool PatternFits(const CTextString& cell, const CActiveEffect& effect) {
    const std::string_view text(cell.c_str());
    if (text.empty() || text == "*") return false;
    const CEffectBody& b = effect.m_body;
    const size_t star = text.find('*');
    if (star != std::string_view::npos && IsDigits(text.substr(0, star)) && IsDigits(text.substr(star + 1)))
        return b.m_nOpcode == TextToInt(CTextString(std::string(text.substr(0, star)).c_str())) &&
               b.m_nParam2 == TextToInt(CTextString(std::string(text.substr(star + 1)).c_str()));
    if (IsDigits(text)) return b.m_nOpcode == TextToInt(cell);
    return b.m_sourceResource == CResourceName(cell.c_str());
}

void SendSpecifierList(CGameSprite& creature) {
    std::vector<CObjectSpecifier> specifiers;
    const CObjectSpecifierList& list = creature.GetActiveStats().m_specifiers;
    for (CPointerList::Position p = list.GetHeadPosition(); p;) specifiers.push_back(*list.Next(p));
    SendToRouter(new CMessageSpriteSpecifierList(specifiers, creature.m_id, creature.m_id));
}

}  // namespace

bool CGameSprite::AcceptsEffect(const CActiveEffect& effect) const {
    const int opcode = effect.m_body.m_nOpcode;
    if (opcode == kOpcodeKill && GetActiveStats().GetStat(kStatKillImmunity) > 0) return false;
    if (!m_bPresent && opcode != kOpcodeWhileAbsent) return false;
    return true;
}

CActiveEffect* CGameSprite::InterceptEffect(CActiveEffect* effect) {
    const CRuleBook* rules = GetActiveRuleBook();
    if (rules == nullptr) return effect;
    const CTextTable& table = rules->m_tab7EYES;
    for (int row = table.GetRowCount() - 1; row >= 0; --row) {
        if (!GetActiveStats().TestStateBit(TextToInt(table.GetAtIndex(0, row)))) continue;
        bool fits = false;
        for (int column = 2; column < table.GetColumnCount() && !fits; ++column)
            fits = PatternFits(table.GetAtIndex(column, row), *effect);
        if (!fits) continue;
        SendToRouter(new CMessageDisplayStringRef(GetNameStrRef(), TextToInt(table.GetAtIndex(1, row)),
                                                  GetNameColour(), feedback::kTextColour, -1, m_id, m_id));
        const CResourceName none;
        m_timedEffects.RemoveMatching(this, kOpcodeInterceptSetup, nullptr, row, none);
        m_equippedEffects.RemoveMatching(this, kOpcodeInterceptSetup, nullptr, row, none);
        CEffectBlock record;
        InitEffectRecord(record, kOpcodeInterceptedSpell);
        record.m_resource = effect->m_body.m_sourceResource;
        delete effect;
        return CActiveEffect::Create(record, m_pos, m_id, CPosition{-1, -1}, -1);
    }
    return effect;
}

void CGameSprite::AddEffect(CActiveEffect* effect, int list, int checkMode, int refresh) {
    if (effect == nullptr) return;
    if (EffectTargetIsMarker(this)) {
        delete effect;
        return;
    }
    effect = InterceptEffect(effect);
    if (effect == nullptr) return;
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    const auto refreshIfTimeStands = [&] {
        if (refresh && !(game != nullptr && game->IsGameTimeRunning())) RefreshState(0);
    };

    if (!effect->CheckImmunity(this, std::span<uint8_t, 6>(m_rolls, 6), m_rolls[6], checkMode)) {
        if (checkMode == 0) {
            delete effect;
            refreshIfTimeStands();
            return;
        }
        effect->OnAdd(this);
        effect->ShowFeedback(this);
    }
    m_bEffectsChanged = 1;

    if (refresh) {
        m_tempStats->Assign(*m_derivedStats);
        effect->Process(this);
        if (effect->m_bDone) {
            delete effect;
            return;
        }
        if (!CObjectSpecifierList::Equals(m_derivedStats->m_specifiers, m_tempStats->m_specifiers))
            SendSpecifierList(*this);
    }

    if (list != kTimedEffects || effect->m_body.m_nTiming == 2) {
        m_equippedEffects.AddTail(effect);
    } else if (IsDead() && effect->m_body.m_nOpcode != kOpcodeVariable) {
        delete effect;
    } else {
        m_timedEffects.AddTail(effect);
    }
    refreshIfTimeStands();
}
