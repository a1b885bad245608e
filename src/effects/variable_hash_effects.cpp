// Kept apart from the table and its records, which then stand without the creatures (the fuzz
// targets link them alone). A creature's local variables are saved as opcode-187 effects, and the
// effect stores them back when the creature is loaded.
#include "resources/names/variable_hash.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/opcodes/effect_visuals_and_movement.h"
#include "effects/effect_services.h"
#include "messages/world/message_set_variable.h"
#include "resources/names/resource_name.h"

namespace {

// A saved double may hold anything; the conversion to int is defined only inside int's range.
int32_t DoubleToInt(double value) {
    if (!(value == value)) return 0;  // NaN
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace

void CVariableHash::ApplyAsEffects(CGameSprite* creature) const {
    if (!creature) return;
    constexpr int kOpcodeVariable = 187;
    constexpr int kTimingMode = 9;
    creature->m_timedEffects.RemoveMatching(creature, kOpcodeVariable, nullptr, -1, CResourceName());
    for (int i = 0; i < m_nSlots; ++i) {
        const CVariableRecord& record = m_records[i];
        if (record.IsFree()) continue;
        CEffectBody body;
        body.m_nOpcode = kOpcodeVariable;
        std::memcpy(body.m_variableName, record.m_name, sizeof body.m_variableName);
        body.m_nResistanceFlags = record.m_nType;
        body.m_nParam3 = record.m_nField2;
        body.m_nParam2 = record.m_nInteger;
        body.m_nParam1 = record.m_nValue;
        body.m_nParam4 = DoubleToInt(record.m_dValue);
        body.m_nTiming = kTimingMode;
        const std::string_view text = record.GetText();
        body.m_resource = CResourceName(text.substr(0, std::min<size_t>(8, text.size())));
        if (text.size() > 8) body.m_resource2 = CResourceName(text.substr(8, 8));
        if (text.size() > 16) body.m_resource3 = CResourceName(text.substr(16, 8));
        body.m_nSpecial = 1;
        body.m_nSourceX = creature->m_pos.x;
        body.m_nSourceY = creature->m_pos.y;
        // The opcode's own class, as a loaded creature file makes it.
        CActiveEffect* effect = CActiveEffect::CreateFromBody(body);
        if (effect == nullptr) continue;
        effect->m_nSourceId = creature->m_id;
        creature->AddEffect(effect, CGameSprite::kTimedEffects, 1, 0);
    }
}

int CEffectSetLocalVariable::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    const CEffectBody& b = m_body;
    CVariableRecord record;
    record.SetName(b.GetVariableName());
    record.m_nType = uint16_t(b.m_nResistanceFlags);
    record.m_nField2 = uint16_t(b.m_nParam3);
    record.m_nInteger = b.m_nParam2;
    record.m_nValue = b.m_nParam1;
    record.m_dValue = double(b.m_nParam4);
    std::string text;
    for (const CResourceName* part : {&b.m_resource, &b.m_resource2, &b.m_resource3}) text += part->GetText().c_str();
    record.SetText(text);
    if (target->m_localVariables == nullptr) target->m_localVariables = std::make_unique<CVariableHash>(16);
    // With special the first value stays: the effect only puts the variable back while it is missing.
    if (b.m_nSpecial != 0 && target->m_localVariables->Find(record.GetName()) != nullptr) return 1;
    target->m_localVariables->Add(record);
    EffectSendMessage(new CMessageSetVariable(CTextString(std::string(record.GetName()).c_str()), CTextString("LOCALS"),
                                              b.m_nParam1, 0, target->m_id, target->m_id));
    m_bDone = b.m_nSpecial == 0 ? 1 : 0;
    return 1;
}
