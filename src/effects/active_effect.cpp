/*
 * Builds timed effects from records, loose values or other bodies, copies them, steps them against
 * the game clock and writes them back as records. The constructors split the record's packed
 * timing word into timing and resistance flags, and MakeEffectRecord joins the two again. Process
 * is the driver: it rewrites the body's timing and duration as the effect moves from waiting to
 * running to done, so both fields change meaning during an effect's life. The virtual methods here
 * are mostly neutral defaults that an opcode's class overrides.
 */
#include "effects/active_effect.h"

#include <cstring>

#include "core/types/rectangle.h"
#include "effects/effect_block.h"
#include "effects/effect_services.h"
#include "media/sound/sound_sample.h"

namespace {

// A record's 16-bit timing word: bits 8 and 9 are resistance flags, every other bit is timing.
void SetTimingWord(CEffectBody& b, uint16_t word) {
    // The flags are only ever switched on here, so the body must be reset first. A word of 0x201
    // gives resistance flag 2 and timing 1.
    if (word & 0x100) b.m_nResistanceFlags |= 1;
    if (word & 0x200) b.m_nResistanceFlags |= 2;
    b.m_nTiming = word & ~0x300;
}

}  // namespace

CActiveEffect::CActiveEffect() { m_body.Reset(); }

// The origin target id keeps its default of -1, and both level limits stay as Reset leaves them,
// because the dice arguments go to the dice fields whatever the opcode.
CActiveEffect::CActiveEffect(int32_t opcode, int32_t param1, int32_t param2, int32_t timing, int32_t duration,
                             const CPosition& source, int32_t sourceId, int32_t targetType, uint16_t probability1,
                             uint16_t probability2, int32_t power, const CResourceName& resource,
                             int32_t diceCount, int32_t diceSides, int32_t saveType, int32_t saveBonus,
                             int32_t special) {
    m_body.Reset();
    CEffectBody& b = m_body;
    b.m_nOpcode = opcode & 0xFFFF;
    b.m_nParam1 = param1;
    b.m_nParam2 = param2;
    SetTimingWord(b, uint16_t(timing));
    b.m_nDuration = duration;
    b.m_nSourceX = source.x;
    b.m_nSourceY = source.y;
    m_nSourceId = sourceId;
    b.m_nTargetType = targetType & 0xFF;
    b.m_nProbability1 = probability1;
    b.m_nProbability2 = probability2;
    b.m_nPower = power & 0xFF;
    b.m_resource = resource;
    b.m_nDiceCount = diceCount;
    b.m_nDiceSides = diceSides;
    b.m_nSaveType = saveType;
    b.m_nSaveBonus = saveBonus;
    b.m_nSpecial = special;
    // Kept apart from the body because Process overwrites m_nDuration with an expiry tick.
    m_nInitialDuration = duration;
}

CActiveEffect::CActiveEffect(const CEffectBlock& r, const CPosition& source, int32_t sourceId, int32_t targetX,
                             int32_t targetY, bool dice, int32_t originId) {
    m_body.Reset();
    CEffectBody& b = m_body;
    b.m_nOpcode = r.m_nOpcode;
    b.m_nTargetType = r.m_nTargetType;
    b.m_nPower = r.m_nPower;
    b.m_nParam1 = r.m_nParam1;
    b.m_nParam2 = r.m_nParam2;
    SetTimingWord(b, r.m_nTiming);
    b.m_nDuration = r.m_nDuration;
    b.m_nProbability1 = r.m_nProbability1;
    b.m_nProbability2 = r.m_nProbability2;
    b.m_resource = r.m_resource;
    if (dice) {
        b.m_nDiceCount = r.m_nDiceCount;
        b.m_nDiceSides = r.m_nDiceSides;
    } else {
        // Without dice the same two record fields are a level range, the upper limit first.
        // MakeEffectRecord writes them back in this order.
        b.m_nMaxLevel = r.m_nDiceCount;
        b.m_nMinLevel = r.m_nDiceSides;
    }
    b.m_nSaveType = r.m_nSaveType;
    b.m_nSaveBonus = r.m_nSaveBonus;
    b.m_nSpecial = r.m_nSpecial;
    b.m_nSourceX = source.x;
    b.m_nSourceY = source.y;
    b.m_nTargetX = targetX;
    b.m_nTargetY = targetY;
    m_nSourceId = sourceId;
    m_nOriginTargetId = originId;
    m_nInitialDuration = b.m_nDuration;
}

// Defined here, where CSoundSample is complete; the header only declares it, and the unique_ptr
// needs the full type to delete it.
CActiveEffect::~CActiveEffect() = default;

CSoundSample& CActiveEffect::GetSound() {
    if (!m_sound) m_sound = std::make_unique<CSoundSample>();
    return *m_sound;
}

CActiveEffect* CActiveEffect::CreateFromBody(const CEffectBody& body) {
    CEffectBlock record;
    // A record holds 16 bits of opcode: a body's opcode beyond them must not pick the class of
    // its low bits, so it takes one past the table.
    const bool fits = body.m_nOpcode >= 0 && body.m_nOpcode <= 0xFFFF;
    record.m_nOpcode = fits ? uint16_t(body.m_nOpcode) : uint16_t(0xFFFF);
    record.m_nProbability1 = 0;
    const CPosition none{-1, -1};
    // The placeholder record serves only to pick the class; CopyBody then replaces its values, so
    // the new effect holds the body's full 32-bit opcode again.
    CActiveEffect* effect = Create(record, none, -1, none, -1);
    effect->CopyBody(body);
    return effect;
}

// Makes a plain CActiveEffect, so a derived class has to override this to keep its type. The
// caller owns the result.
CActiveEffect* CActiveEffect::Copy() const {
    auto* copy = new CActiveEffect();
    CopyInto(*copy);
    return copy;
}

void CActiveEffect::CopyInto(CActiveEffect& copy) const {
    // The assignment brings over the ids, flags and match integers but not the sound, so the copy
    // creates its own sample when asked for one.
    copy = *this;
    // Whole: the fields a body copy leaves out as well.
    copy.m_body = m_body;
    copy.m_nInitialDuration = m_nInitialDuration;
}

CActiveEffect& CActiveEffect::operator=(const CActiveEffect& other) {
    if (&other == this) return *this;
    m_nSourceId = other.m_nSourceId;
    m_nOriginTargetId = other.m_nOriginTargetId;
    m_bDone = other.m_bDone;
    m_bRerun = other.m_bRerun;
    // The immunity lists match by these flags, so a copied list keeps them.
    m_nMatchOpcode = other.m_nMatchOpcode;
    m_nMatchParam2 = other.m_nMatchParam2;
    m_nMatchParam1 = other.m_nMatchParam1;
    m_nMatchResource = other.m_nMatchResource;
    m_parentResource = other.m_parentResource;
    CopyBody(other.m_body);
    return *this;
}

// Copies field by field, so a field added to CEffectBody must be listed here too, or assignment
// and CreateFromBody will drop it.
void CActiveEffect::CopyBody(const CEffectBody& s) {
    CEffectBody& b = m_body;
    std::memcpy(b.m_signature, s.m_signature, sizeof b.m_signature);
    b.m_nOpcode = s.m_nOpcode;
    b.m_nTargetType = s.m_nTargetType;
    b.m_nPower = s.m_nPower;
    b.m_nParam1 = s.m_nParam1;
    b.m_nParam2 = s.m_nParam2;
    b.m_nTiming = s.m_nTiming;
    b.m_nDuration = s.m_nDuration;
    b.m_nProbability1 = s.m_nProbability1;
    b.m_nProbability2 = s.m_nProbability2;
    b.m_resource.AssignName(s.m_resource);
    b.m_nDiceCount = s.m_nDiceCount;
    b.m_nDiceSides = s.m_nDiceSides;
    b.m_nSaveType = s.m_nSaveType;
    b.m_nSaveBonus = s.m_nSaveBonus;
    b.m_nSpecial = s.m_nSpecial;
    b.m_nSchool = s.m_nSchool;
    b.m_nMinLevel = s.m_nMinLevel;
    b.m_nMaxLevel = s.m_nMaxLevel;
    b.m_nResistanceFlags = s.m_nResistanceFlags;
    b.m_nParam3 = s.m_nParam3;
    b.m_nParam4 = s.m_nParam4;
    b.m_nParam5 = s.m_nParam5;
    b.m_nCreationTime = s.m_nCreationTime;
    b.m_resource2.AssignName(s.m_resource2);
    b.m_resource3.AssignName(s.m_resource3);
    b.m_nSourceX = s.m_nSourceX;
    b.m_nSourceY = s.m_nSourceY;
    b.m_nTargetX = s.m_nTargetX;
    b.m_nTargetY = s.m_nTargetY;
    b.m_nSourceType = s.m_nSourceType;
    b.m_sourceResource.AssignName(s.m_sourceResource);
    b.m_nSourceFlags = s.m_nSourceFlags;
    b.m_nProjectile = s.m_nProjectile;
    b.m_nSlot = s.m_nSlot;
    std::memcpy(b.m_variableName, s.m_variableName, sizeof b.m_variableName);
    b.m_nCasterLevel = s.m_nCasterLevel;
    b.m_nFirstApply = s.m_nFirstApply;
    b.m_nSecondaryType = s.m_nSecondaryType;
    m_parentResource.AssignName(s.m_sourceResource);
}

CEffectBlock CActiveEffect::MakeEffectRecord() const {
    const CEffectBody& b = m_body;
    CEffectBlock r;
    r.m_nOpcode = uint16_t(b.m_nOpcode);
    r.m_nTargetType = uint8_t(b.m_nTargetType);
    r.m_nPower = uint8_t(b.m_nPower);
    r.m_nParam1 = b.m_nParam1;
    r.m_nParam2 = b.m_nParam2;
    uint16_t timing = uint16_t(b.m_nTiming);
    // Adding sets the bit correctly as long as bits 8 and 9 of the timing are clear, as
    // SetTimingWord leaves them: timing 1 with both flags becomes 0x301.
    if (b.m_nResistanceFlags & 1) timing = uint16_t(timing + 0x100);
    if (b.m_nResistanceFlags & 2) timing = uint16_t(timing + 0x200);
    r.m_nTiming = timing;
    r.m_nDuration = b.m_nDuration;
    r.m_nProbability1 = uint8_t(b.m_nProbability1);
    r.m_nProbability2 = uint8_t(b.m_nProbability2);
    r.m_resource = b.m_resource;
    // The answer must agree with the dice argument the effect was constructed with, or the unused
    // pair of fields would be written out.
    if (UsesDice()) {
        r.m_nDiceCount = b.m_nDiceCount;
        r.m_nDiceSides = b.m_nDiceSides;
    } else {
        r.m_nDiceCount = b.m_nMaxLevel;
        r.m_nDiceSides = b.m_nMinLevel;
    }
    r.m_nSaveType = b.m_nSaveType;
    r.m_nSaveBonus = b.m_nSaveBonus;
    r.m_nSpecial = b.m_nSpecial;
    return r;
}

int CActiveEffect::ApplyEffect(CGameSprite*) { return 1; }
void CActiveEffect::OnAddExtra(CGameSprite*) {}
void CActiveEffect::ReApply(CGameSprite*) {}
bool CActiveEffect::UsesDice() const { return false; }

void CActiveEffect::OnRemove(CGameSprite*) {}

// Process rewrites timing and duration, so a running effect no longer equals a fresh one made from
// the same record. Resource, dice, save and special fields are not compared.
bool CActiveEffect::SameParameters(const CActiveEffect& other) const {
    const CEffectBody& a = m_body;
    const CEffectBody& b = other.m_body;
    return a.m_nOpcode == b.m_nOpcode && a.m_nParam1 == b.m_nParam1 && a.m_nParam2 == b.m_nParam2 &&
           a.m_nTiming == b.m_nTiming && a.m_nDuration == b.m_nDuration && a.m_nSourceX == b.m_nSourceX &&
           a.m_nSourceY == b.m_nSourceY && m_nSourceId == other.m_nSourceId && a.m_nTargetType == b.m_nTargetType &&
           a.m_nProbability1 == b.m_nProbability1 && a.m_nProbability2 == b.m_nProbability2 &&
           a.m_nPower == b.m_nPower;
}

namespace {

// Expiry ticks are points on the world timer's unsigned 32-bit clock: sums wrap and comparisons
// are unsigned, so a duration near 2^31 from a file lies ahead, never behind.
int32_t TickAfter(uint32_t now, int32_t ticks) { return int32_t(now + uint32_t(ticks)); }
// The expiry tick itself counts as reached.
bool Reached(uint32_t now, int32_t expiry) { return now >= uint32_t(expiry); }

}  // namespace

// Timings 0 and 10 start at once and become absolute. Timings 3, 4 and 5 turn into the waiting
// states 6, 7 and 8, which later start as absolute, 1 and 2.
int CActiveEffect::Process(CGameSprite* target) {
    if (EffectTargetIsMarker(target)) return 0;
    CEffectBody& b = m_body;
    const uint32_t now = EffectGameTime();
    const bool mode3 = EffectEngineMode() == 3;
    // Delayed effects get their OnAdd and feedback here, when the wait ends. The new timing is
    // stored first so that these calls already see the running state.
    auto start = [&](int32_t timing) {
        b.m_nTiming = timing;
        OnAdd(target);
        ShowFeedback(target);
        return ApplyEffect(target);
    };
    switch (b.m_nTiming) {
    case kTimingAbsolute:
        // An expired effect is only marked done, without a last apply; its list removes it.
        if (Reached(now, b.m_nDuration)) {
            m_bDone = 1;
            return 1;
        }
        return ApplyEffect(target);
    case 0:
        b.m_nTiming = kTimingAbsolute;
        // Converted once, since the timing changes with it: 10 seconds at tick 1000 gives expiry
        // tick 1150.
        b.m_nDuration = TickAfter(now, EffectSecondsToTicks(b.m_nDuration));
        return ApplyEffect(target);
    case 10:
        b.m_nTiming = kTimingAbsolute;
        // This duration is already in ticks, so 10 at tick 1000 expires at 1010.
        b.m_nDuration = TickAfter(now, b.m_nDuration);
        return ApplyEffect(target);
    case 3:
        b.m_nTiming = 6;
        // In mode 3 the wait is in ticks and a nonzero special field replaces the duration;
        // otherwise it is in seconds.
        if (!mode3)
            b.m_nDuration = TickAfter(now, EffectSecondsToTicks(b.m_nDuration));
        else
            b.m_nDuration = TickAfter(now, b.m_nSpecial != 0 ? b.m_nSpecial : b.m_nDuration);
        return 1;
    case 4:
        b.m_nTiming = 7;
        b.m_nDuration = TickAfter(now, mode3 ? b.m_nDuration : EffectSecondsToTicks(b.m_nDuration));
        return 1;
    case 5:
        b.m_nTiming = 8;
        b.m_nDuration = TickAfter(now, EffectSecondsToTicks(b.m_nDuration));
        return 1;
    case 6:
        if (!Reached(now, b.m_nDuration)) return 1;
        if (m_nInitialDuration > kMaxSeconds) m_nInitialDuration = kMaxSeconds;
        // m_nDuration now holds the end of the wait, so the running time comes from the initial
        // duration. Outside mode 3, 10 seconds from tick 1000 waits until 1150 and, if started on
        // that tick, runs until 1300.
        b.m_nDuration = TickAfter(now, EffectSecondsToTicks(m_nInitialDuration));
        return start(kTimingAbsolute);
    case 7:
        if (!Reached(now, b.m_nDuration)) return 1;
        // Timing 1 falls to the default case, which has no expiry check.
        return start(1);
    case 8:
        if (!Reached(now, b.m_nDuration)) return 1;
        return start(2);
    default:
        // 1, 2, 9 and every value without a meaning of its own apply on every processing.
        return ApplyEffect(target);
    }
}

void CActiveEffect::OnAdd(CGameSprite* target) {
    // A refusal from EffectMakeHostile skips the class's own OnAddExtra. A null target bypasses
    // this test, so OnAddExtra can receive null.
    if ((m_body.m_nSourceFlags & kHostileSource) && target && !EffectMakeHostile(*this, *target)) return;
    OnAddExtra(target);
}
