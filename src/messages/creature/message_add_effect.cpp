/*
 * Carries one effect across the wire by flattening it to its record form plus body fields, then
 * building a new effect from those bytes. Marshal and Unmarshal must keep the same fields in the
 * same order and widths, since nothing in the payload names a field. Unmarshal first reads the
 * whole packet into a record and locals, and only then creates the effect and fills in its body.
 * The message owns the effect through m_effect.
 */
#include "messages/creature/message_add_effect.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "game/object_id_table.h"
#include "messages/message_elements.h"
#include "world/objects/scripted/game_scripted_object.h"

CMessageAddEffect::CMessageAddEffect() = default;

CMessageAddEffect::CMessageAddEffect(CActiveEffect* effect, int32_t sourceId, int32_t targetId)
    : CEngineMessage(sourceId, targetId), m_effect(effect) {}

CMessageAddEffect::~CMessageAddEffect() = default;

void CMessageAddEffect::Marshal(std::vector<uint8_t>& payload) const {
    payload.clear();
    // Without an effect the payload stays empty; the clear above also drops whatever the caller's
    // vector held.
    if (!m_effect) return;
    CByteWriter writer;
    if (!WriteTargetReference(writer, m_targetId)) return;
    const CEffectBody& body = m_effect->m_body;
    // The record form decides the timing word (with the dispel and resistance bits) and whether
    // the two values after the name are dice or level bounds.
    const CEffectBlock record = m_effect->MakeEffectRecord();
    writer.U16(record.m_nOpcode);
    writer.U8(record.m_nTargetType);
    writer.U8(record.m_nPower);
    // Signed values go out as their 32-bit pattern and come back through I32: -1 is written as
    // 0xFFFFFFFF and read as -1 again.
    writer.U32(uint32_t(record.m_nParam1));
    writer.U32(uint32_t(record.m_nParam2));
    writer.U16(record.m_nTiming);
    writer.U32(uint32_t(record.m_nDuration));
    writer.U8(record.m_nProbability1);
    writer.U8(record.m_nProbability2);
    WriteResourceNameText(writer, record.m_resource);
    writer.U32(uint32_t(record.m_nDiceCount));
    writer.U32(uint32_t(record.m_nDiceSides));
    writer.U32(uint32_t(record.m_nSaveType));
    writer.U32(uint32_t(record.m_nSaveBonus));
    writer.U32(uint32_t(record.m_nSpecial));
    writer.U32(uint32_t(body.m_nSchool));
    writer.U32(uint32_t(body.m_nResistanceFlags));
    writer.U32(uint32_t(body.m_nParam3));
    // The projectile travels in 16 bits, the caster level and secondary type in 8, and Unmarshal
    // reads them unsigned, so 0 to 65535 and 0 to 255 are the ranges that arrive unchanged.
    writer.U16(uint16_t(body.m_nProjectile));
    writer.U8(uint8_t(body.m_nCasterLevel));
    writer.U8(uint8_t(body.m_nSecondaryType));
    // This name takes a fixed 8 bytes with no length: a 5-character name is followed by three zero
    // bytes, and an 8-character one has no terminator.
    char sourceResource[8] = {};
    const std::string_view stored = body.m_sourceResource.View();
    std::copy(stored.begin(), stored.end(), sourceResource);
    writer.Bytes(sourceResource, sizeof sourceResource);
    writer.U32(uint32_t(body.m_nSourceType));
    writer.U8(m_bAddEffectFlag);
    writer.U32(uint32_t(body.m_nSourceX));
    writer.U32(uint32_t(body.m_nSourceY));
    // A source that is gone travels as the reference of no object.
    WriteTargetReference(writer, m_effect->m_nSourceId);
    writer.U32(uint32_t(body.m_nTargetX));
    writer.U32(uint32_t(body.m_nTargetY));
    payload = writer.Take();
}

bool CMessageAddEffect::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "add-effect message");
    // The target is resolved before any effect field is read, so an unknown target ends the read
    // with m_effect untouched.
    if (!AcceptRead(reader, reader.Skip(kEnvelopeSize) && ReadTargetReference(reader, m_targetId))) return false;
    CEffectBlock record;
    if (!AcceptRead(reader, reader.U16(record.m_nOpcode) && reader.U8(record.m_nTargetType) &&
                                reader.U8(record.m_nPower) && reader.I32(record.m_nParam1) &&
                                reader.I32(record.m_nParam2) && reader.U16(record.m_nTiming) &&
                                reader.I32(record.m_nDuration) && reader.U8(record.m_nProbability1) &&
                                reader.U8(record.m_nProbability2) && ReadResourceNameText(reader, record.m_resource)))
        return false;
    // These values wait in locals because the effect they belong to does not exist until the whole
    // packet has been read.
    int32_t school = 0, resistance = 0, param3 = 0, sourceType = 0, sourceId = -1;
    uint16_t projectile = 0;
    uint8_t casterLevel = 0, secondaryType = 0;
    char sourceResource[8] = {};
    CPosition source, target;
    if (!AcceptRead(reader, reader.I32(record.m_nDiceCount) && reader.I32(record.m_nDiceSides) &&
                                reader.I32(record.m_nSaveType) && reader.I32(record.m_nSaveBonus) &&
                                reader.I32(record.m_nSpecial) && reader.I32(school) && reader.I32(resistance) &&
                                reader.I32(param3) && reader.U16(projectile) && reader.U8(casterLevel) &&
                                reader.U8(secondaryType) && reader.Bytes(sourceResource, sizeof sourceResource) &&
                                reader.I32(sourceType) && reader.U8(m_bAddEffectFlag) && reader.I32(source.x) &&
                                reader.I32(source.y) && ReadOptionalTargetReference(reader, sourceId) &&
                                reader.I32(target.x) && reader.I32(target.y) && ReadPayloadEnd(reader)))
        return false;
    CActiveEffect* effect = CActiveEffect::Create(record, source, sourceId, target, -1);
    if (effect == nullptr) return false;
    // Ownership passes to the message here; the raw pointer stays valid for filling the body
    // below.
    m_effect.reset(effect);
    // Set after Create, so that the sender's values replace whatever it put in these fields.
    CEffectBody& body = effect->m_body;
    body.m_nSchool = school;
    body.m_nResistanceFlags = resistance;
    body.m_nParam3 = param3;
    body.m_nProjectile = projectile;
    body.m_nCasterLevel = casterLevel;
    body.m_nSecondaryType = secondaryType;
    // The length is capped at 8 because a full name has no zero byte to end it.
    body.m_sourceResource = CResourceName(std::string_view(sourceResource, strnlen(sourceResource, 8)));
    body.m_nSourceType = sourceType;
    return true;
}
