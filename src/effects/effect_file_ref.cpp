/*
 * Builds an effect from an effect file resource by parsing its bytes into a body, and returns null
 * when the data is absent or unreadable.
 */
#include "effects/effect_file_ref.h"

#include <span>

#include "core/types/byte_reader.h"
#include "effects/active_effect.h"
#include "effects/effect_body.h"
#include "platform/engine_log.h"

CActiveEffect* CEffectFileRef::CreateEffect() const {
    const uint8_t* data = DemandData();
    if (data == nullptr) return nullptr;
    const int size = m_pResource->m_nSize;
    CByteReader reader(std::span<const uint8_t>(data, size_t(size)), m_pResource->GetFileName());
    CEffectBody body;
    // A failed parse is logged with the reader's own message, and no effect is created.
    if (!ReadEffectFile(reader, body)) {
        EngineLog("%s", reader.Error().c_str());
        return nullptr;
    }
    CActiveEffect* effect = CActiveEffect::CreateFromBody(body);
    // Resource names are upper case on assignment, so the copy above already normalised them.
    effect->m_body.m_nFirstApply = 1;
    return effect;
}
