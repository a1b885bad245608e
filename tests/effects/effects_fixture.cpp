/*
 * Brings up a started game for the effect tests and builds the records, effects and effect files
 * they use.
 */
#include "effects/effects_fixture.h"

#include "core/types/byte_writer.h"
#include "writers/effect_writer.h"

namespace test {

void EffectsTest::SetUp() {
    GameTest::SetUp();
    // The files have to be in place before Start runs.
    InstallFiles();
    Start();
}

void EffectsTest::InstallEffectFile(const char* name, const CEffectBody& body) {
    Install(std::string("override/") + name + ".eff", Text(WriteEffectFile(body)));
}

CEffectBlock EffectsTest::Record(uint16_t opcode, uint16_t timing, int32_t duration) {
    CEffectBlock record;
    // Comes before the assignments below, which replace its timing and duration.
    InitEffectRecord(record, opcode);
    record.m_nTiming = timing;
    record.m_nDuration = duration;
    return record;
}

// The caller owns the result.
CActiveEffect* EffectsTest::Make(CEffectBlock record) { return CActiveEffect::Create(record, kNone, -1, kNone, -1); }

// Covers the body alone; m_nSourceId, for one, is left out.
std::vector<uint8_t> EffectsTest::BodyBytes(const CActiveEffect& effect) {
    CByteWriter writer;
    effect.m_body.Write(writer);
    return writer.Take();
}

}  // namespace test
