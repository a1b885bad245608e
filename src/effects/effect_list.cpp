/*
 * Keeps the effects on a creature in a pointer list that owns them. A processing pass runs each
 * effect and takes out those that are done, while an effect that is running may itself remove
 * others from the same list. The pass therefore keeps its place in two shared members, the next
 * and the current position, and single removals go through one routine that corrects them, unlinks
 * the node, calls the removal hook and deletes the effect. The dispel and remove calls differ in
 * which effects they pick and in where they leave the pass. The rest searches or edits effects in
 * place, or turns the list into bytes and back.
 */
#include "effects/effect_list.h"

#include <memory>

#include "core/types/byte_writer.h"
#include "core/types/rectangle.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "effects/effect_body.h"
#include "effects/effect_file_ref.h"
#include "effects/effect_services.h"
#include "effects/effect_stored_array.h"

namespace {

// Timings for which the duration is left out when two effects are compared.
bool IsLastingTiming(int32_t timing) {
    return timing == 1 || timing == 2 || timing == 7 || timing == 8 || timing == 9;
}

// Opcode, parameter 2 and resource against the removal's pattern.
bool MatchesPattern(const CEffectBody& b, int opcode, int param2, const CResourceName& resource) {
    // A parameter 2 of -1 and an unset resource match anything.
    return b.m_nOpcode == opcode && (param2 == -1 || b.m_nParam2 == param2) &&
           (!resource.IsSet() || b.m_resource == resource);
}

constexpr int kOpcodeEffectFile = 177;

}  // namespace

CEffectList::CEffectList() = default;
CEffectList::~CEffectList() { DeleteAll(); }

std::vector<CActiveEffect*> CEffectList::GetEffects() const {
    // The pointers stay owned by the list, and each is good only until its effect is removed.
    std::vector<CActiveEffect*> out;
    for (Position p = GetHeadPosition(); p;) out.push_back(static_cast<CActiveEffect*>(GetNext(p)));
    return out;
}

void CEffectList::DeleteAll() {
    // The position moves on before the effect is deleted, and the nodes go afterwards. No removal
    // hook is called, so nothing the effects did to the creature is undone here.
    for (Position p = GetHeadPosition(); p;) delete static_cast<CActiveEffect*>(GetNext(p));
    RemoveAll();
    // Clearing both positions ends a processing pass that is under way and tells it that its
    // current effect no longer exists.
    m_posNext = m_posCurrent = nullptr;
}

void CEffectList::RemoveNode(Position node, CGameSprite* creature) {
    auto* effect = static_cast<CActiveEffect*>(GetAt(node));
    // A walk never keeps a node that is gone.
    if (node == m_posNext) GetNext(m_posNext);
    // A null current position is the pass's sign that the effect it just ran has been deleted.
    if (node == m_posCurrent) m_posCurrent = nullptr;
    // Unlinking comes before the hook, so a hook that searches the list no longer finds this
    // effect. The deletion comes last because the hook still reads the effect's body.
    RemoveAt(node);
    effect->OnRemove(creature);
    delete effect;
}

bool CEffectList::ProcessEffects(CGameSprite* creature) {
    bool result = true;
    bool rerun = false;
    // No creature counts as being in an area, so everything runs.
    const bool inArea = creature == nullptr || creature->m_bActiveInArea != 0;
    m_posNext = GetHeadPosition();
    while (m_posNext) {
        m_posCurrent = m_posNext;
        auto* effect = static_cast<CActiveEffect*>(GetNext(m_posNext));
        const int opcode = effect->m_body.m_nOpcode;
        // Outside the active area only these three opcodes run. The others stay in the list
        // untouched, even if already marked done.
        if (!inArea && opcode != 212 && opcode != 213 && opcode != 233) continue;
        // After a 0 nothing more runs this pass, but flags already set are still acted on.
        if (result) result = effect->Process(creature) != 0;
        // The running effect may have been taken out by another one's removal (or the list
        // emptied): then it is gone and there is nothing of it left to look at.
        if (m_posCurrent == nullptr) continue;
        if (effect->m_bRerun) rerun = true;
        if (effect->m_bDone) RemoveNode(m_posCurrent, creature);
    }
    m_posNext = m_posCurrent = nullptr;
    // Set afresh on each pass: true if an effect that ran or was looked at asked for another pass.
    m_bRerun = rerun;
    return result;
}

CActiveEffect* CEffectList::FindByOpcode(int opcode, int param2) const {
    for (Position p = GetHeadPosition(); p;) {
        auto* effect = static_cast<CActiveEffect*>(GetNext(p));
        if (effect->m_body.m_nOpcode == opcode && (param2 == -1 || effect->m_body.m_nParam2 == param2))
            return effect;
    }
    return nullptr;
}

bool CEffectList::ContainsOpcode(int opcode, int param2) const { return FindByOpcode(opcode, param2) != nullptr; }

bool CEffectList::SetParameterOfOpcode(int opcode, int32_t value, bool add, int32_t param2, bool matchParam2,
                                       bool timing9Only) {
    bool any = false;
    for (Position p = GetHeadPosition(); p;) {
        CEffectBody& b = static_cast<CActiveEffect*>(GetNext(p))->m_body;
        if (b.m_nOpcode != opcode || (matchParam2 && b.m_nParam2 != param2) || (timing9Only && b.m_nTiming != 9))
            continue;
        // Every matching effect is changed, not just the first. The sum is made in unsigned
        // arithmetic so that it wraps instead of overflowing.
        b.m_nParam1 = add ? int32_t(uint32_t(b.m_nParam1) + uint32_t(value)) : value;
        any = true;
    }
    return any;
}

void CEffectList::SetSpecialOfOpcode(int opcode, Position except, int32_t value) {
    for (Position p = GetHeadPosition(); p;) {
        const Position at = p;
        CEffectBody& b = static_cast<CActiveEffect*>(GetNext(p))->m_body;
        // The excepted node is normally the caller's own, which keeps its value while the others
        // with the opcode get the new one.
        if (at != except && b.m_nOpcode == opcode) b.m_nSpecial = value;
    }
}

// Removes every effect the test accepts, except the given node. The test runs once per effect,
// just before a possible removal, so it may also collect facts about what is being removed.
template <class TTest>
bool CEffectList::RemoveWhere(CGameSprite* creature, Position except, TTest test) {
    bool metExcept = false;
    bool any = false;
    for (Position p = GetHeadPosition(); p;) {
        const Position at = p;
        auto* effect = static_cast<CActiveEffect*>(GetNext(p));
        if (at == except) {
            metExcept = true;
            continue;
        }
        if (!test(*effect)) continue;
        RemoveNode(at, creature);
        any = true;
    }
    // If the excepted node was met, the processing pass is set to continue right after it, so
    // effects behind the running one still get their turn.
    if (metExcept) {
        Position after = except;
        GetNext(after);
        m_posNext = after;
    }
    return any;
}

// Removes only the first equal effect and reports whether there was one. Strict also compares
// where the effect came from: position, source id, source type and source resource.
bool CEffectList::RemoveEquivalent(const CActiveEffect& effect, CGameSprite* creature, bool strict) {
    const CEffectBody& a = effect.m_body;
    for (Position p = GetHeadPosition(); p;) {
        const Position at = p;
        auto* other = static_cast<CActiveEffect*>(GetNext(p));
        const CEffectBody& b = other->m_body;
        // Durations count only for timings that run out: two timing 1 effects with durations 0 and
        // 500 are equal, two timing 0 effects are not.
        if (a.m_nOpcode != b.m_nOpcode || a.m_nParam1 != b.m_nParam1 || a.m_nParam2 != b.m_nParam2 ||
            a.m_nTiming != b.m_nTiming || a.m_nTargetType != b.m_nTargetType ||
            a.m_nProbability1 != b.m_nProbability1 || a.m_nProbability2 != b.m_nProbability2 ||
            a.m_nPower != b.m_nPower || (!IsLastingTiming(a.m_nTiming) && a.m_nDuration != b.m_nDuration))
            continue;
        if (strict && (a.m_nSourceX != b.m_nSourceX || a.m_nSourceY != b.m_nSourceY ||
                       effect.m_nSourceId != other->m_nSourceId || a.m_nSourceType != b.m_nSourceType ||
                       !(a.m_sourceResource == b.m_sourceResource)))
            continue;
        RemoveNode(at, creature);
        return true;
    }
    return false;
}

void CEffectList::DispelWith(CGameSprite* creature, Position except, bool magicalOnly, bool levelTest, int roll,
                             int dispelLevel, bool importRule) {
    for (Position p = GetHeadPosition(); p;) {
        const Position at = p;
        auto* effect = static_cast<CActiveEffect*>(GetNext(p));
        if (at == except) continue;
        const CEffectBody& b = effect->m_body;
        // The same resistance bit that opens an effect to magic resistance marks it as magical
        // here.
        if (magicalOnly && !(b.m_nResistanceFlags & 1)) continue;
        if (importRule && b.m_nTiming == 9) continue;
        if (levelTest) {
            const int caster = b.m_nCasterLevel;
            // With a dispel level of 10, a caster of 5 gives 25 and one of 10 gives 50. A caster
            // of 12 gives 70 by the steeper rule, or 60 under the import rule, which has no
            // steeper part.
            const int threshold = (!importRule && caster > dispelLevel) ? (caster - dispelLevel + 5) * 10
                                                                        : (caster - dispelLevel + 10) * 5;
            // The roll must beat the threshold. Outside the import rule 0 always fails and 100
            // always succeeds, which matters for a caster of 17 against 10, where the threshold is
            // 120.
            const bool removed = importRule ? roll > threshold : roll != 0 && (roll > threshold || roll >= 100);
            if (!removed) continue;
        }
        RemoveNode(at, creature);
    }
    // Ends the processing pass after the running effect. What is left in the list waits for the
    // next pass.
    m_posNext = nullptr;
}

void CEffectList::DispelMagic(CGameSprite* creature, Position except, bool magicalOnly, bool levelTest, int roll,
                              int dispelLevel) {
    DispelWith(creature, except, magicalOnly, levelTest, roll, dispelLevel, false);
}

// Differs from the call above by the import rule: timing 9 effects are spared, and the threshold
// and the roll follow the plainer formula.
void CEffectList::Dispel(CGameSprite* creature, Position except, bool magicalOnly, bool levelTest, int roll,
                         int dispelLevel) {
    DispelWith(creature, except, magicalOnly, levelTest, roll, dispelLevel, true);
}

// The name is compared again after each removal, so it must not be a reference into an effect that
// this call deletes.
void CEffectList::RemoveBySourceResource(CGameSprite* creature, Position except, const CResourceName& resource) {
    for (Position p = GetHeadPosition(); p;) {
        const Position at = p;
        auto* effect = static_cast<CActiveEffect*>(GetNext(p));
        if (at != except && effect->m_body.m_sourceResource == resource) RemoveNode(at, creature);
    }
    m_posNext = nullptr;
}

// Returns whether an opcode 112 effect was among those removed. The last argument is only ever set
// to true, so a caller can gather the answer over several calls if it starts it at false.
bool CEffectList::RemoveByGroup(CGameSprite* creature, int value, bool secondary, Position except,
                                int highestPower, bool& removed) {
    bool dispelled112 = false;
    const bool any = RemoveWhere(creature, except, [&](const CActiveEffect& e) {
        const CEffectBody& b = e.m_body;
        const bool hit = (secondary ? b.m_nSecondaryType : b.m_nSchool) == value && b.m_nPower <= highestPower &&
                         b.m_nTiming != 9;
        if (hit && b.m_nOpcode == 112) dispelled112 = true;
        return hit;
    });
    if (any) removed = true;
    return dispelled112;
}

bool CEffectList::RemoveBySchool(CGameSprite* creature, int school, Position except, int highestPower,
                                 bool& removed) {
    return RemoveByGroup(creature, school, false, except, highestPower, removed);
}

bool CEffectList::RemoveBySecondaryType(CGameSprite* creature, int type, Position except, int highestPower,
                                        bool& removed) {
    return RemoveByGroup(creature, type, true, except, highestPower, removed);
}

bool CEffectList::RemoveStrongestByGroup(CGameSprite* creature, int value, bool secondary, Position except,
                                         int highestPower, bool& removed) {
    auto inGroup = [&](const CEffectBody& b) {
        return (secondary ? b.m_nSecondaryType : b.m_nSchool) == value && b.m_nPower <= highestPower;
    };
    const CActiveEffect* strongest = nullptr;
    for (Position p = GetHeadPosition(); p;) {
        const Position at = p;
        auto* effect = static_cast<CActiveEffect*>(GetNext(p));
        const CEffectBody& b = effect->m_body;
        // Effects of power 0 cannot be chosen as the strongest, though the second walk may still
        // remove them along with it.
        if (at == except || !inGroup(b) || b.m_nPower <= 0) continue;
        // The strict comparison keeps the earliest of equals: of powers 3, 5 and 5 the first 5 is
        // chosen.
        if (strongest == nullptr || b.m_nPower > strongest->m_body.m_nPower) strongest = effect;
    }
    if (strongest == nullptr) return false;
    // Copied because the strongest effect is itself deleted during the removal below, which goes
    // on comparing against these values. Everything in the group from the same source goes with
    // it.
    const int32_t sourceType = strongest->m_body.m_nSourceType;
    const CResourceName sourceResource = strongest->m_body.m_sourceResource;
    bool dispelled112 = false;
    const bool any = RemoveWhere(creature, except, [&](const CActiveEffect& e) {
        const CEffectBody& b = e.m_body;
        const bool hit = inGroup(b) && b.m_nSourceType == sourceType && b.m_sourceResource == sourceResource;
        if (hit && b.m_nOpcode == 112) dispelled112 = true;
        return hit;
    });
    if (any) removed = true;
    return dispelled112;
}

bool CEffectList::RemoveStrongestBySchool(CGameSprite* creature, int school, Position except, int highestPower,
                                          bool& removed) {
    return RemoveStrongestByGroup(creature, school, false, except, highestPower, removed);
}

bool CEffectList::RemoveStrongestBySecondaryType(CGameSprite* creature, int type, Position except,
                                                 int highestPower, bool& removed) {
    return RemoveStrongestByGroup(creature, type, true, except, highestPower, removed);
}

void CEffectList::RemoveMatching(CGameSprite* creature, int opcode, Position except, int param2,
                                 const CResourceName& resource, bool skipTiming9) {
    RemoveWhere(creature, except, [&](const CActiveEffect& e) {
        const CEffectBody& b = e.m_body;
        // Tested first, so a timing 9 effect is spared even if it matches.
        if (skipTiming9 && b.m_nTiming == 9) return false;
        if (MatchesPattern(b, opcode, param2, resource)) return true;
        if (b.m_nOpcode != kOpcodeEffectFile) return false;
        // An effect that loads a file matches through what the file holds. The inner effect is
        // built for this test and deleted after it.
        std::unique_ptr<CActiveEffect> inner(CEffectFileRef(b.m_resource).CreateEffect());
        if (!inner || !MatchesPattern(inner->m_body, opcode, param2, resource)) return false;
        inner->OnRemove(creature);
        return true;
    });
}

bool CEffectList::RemoveMatchingEffect(CGameSprite* creature, int opcode, Position except, int param2,
                                       const CResourceName& resource) {
    bool done = false;
    RemoveWhere(creature, except, [&](const CActiveEffect& e) {
        // After the first hit the test refuses the rest, but the walk goes to its end, so the
        // excepted node is still met and the pass is set right.
        if (done) return false;
        const CEffectBody& b = e.m_body;
        bool hit = MatchesPattern(b, opcode, param2, resource);
        if (!hit && b.m_nOpcode == kOpcodeEffectFile) {
            std::unique_ptr<CActiveEffect> inner(CEffectFileRef(b.m_resource).CreateEffect());
            hit = inner && MatchesPattern(inner->m_body, opcode, param2, resource);
        }
        done = hit;
        return hit;
    });
    return done;
}

void CEffectList::RemoveExpiring(CGameSprite* creature, int32_t ticksAhead) {
    // Worked out in 64 bits so that the sum cannot wrap. At time 1000 with 500 ahead, an expiry of
    // 1500 goes and 1501 stays.
    const int64_t limit = int64_t(EffectGameTime()) + ticksAhead;
    if (limit < 0) return;
    for (Position p = GetHeadPosition(); p;) {
        const Position at = p;
        const CEffectBody& b = static_cast<CActiveEffect*>(GetNext(p))->m_body;
        // Only timings that hold an absolute expiry are compared. The duration is read as
        // unsigned, like the clock.
        if ((b.m_nTiming == 6 || b.m_nTiming == CActiveEffect::kTimingAbsolute) && int64_t(uint32_t(b.m_nDuration)) <= limit)
            RemoveNode(at, creature);
    }
}

// Turns relative durations into expiry times on the game clock. It returns true at the first
// effect found already expired, without going on to those behind it, and false when it reached the
// end.
bool CEffectList::MakeDurationsAbsolute() {
    const uint32_t now = EffectGameTime();
    for (Position p = GetHeadPosition(); p;) {
        CEffectBody& b = static_cast<CActiveEffect*>(GetNext(p))->m_body;
        switch (b.m_nTiming) {
        case 0:
            b.m_nTiming = CActiveEffect::kTimingAbsolute;
            // Timing 0 counts in seconds and is converted to ticks. Timing 10 below is added as it
            // stands.
            b.m_nDuration = int32_t(now + uint32_t(EffectSecondsToTicks(b.m_nDuration)));
            break;
        case 10:
            b.m_nTiming = CActiveEffect::kTimingAbsolute;
            b.m_nDuration = int32_t(now + uint32_t(b.m_nDuration));
            break;
        case 6:
        case 7:
        case 8:
        case CActiveEffect::kTimingAbsolute:
            if (uint32_t(b.m_nDuration) <= now) return true;
            break;
        default: break;
        }
    }
    return false;
}

std::vector<uint8_t> CEffectList::WriteBodies(bool timing9Only, bool skipTiming2) const {
    CByteWriter writer;
    for (Position p = GetHeadPosition(); p;) {
        const CEffectBody& b = static_cast<const CActiveEffect*>(GetNext(p))->m_body;
        // The first flag wins: when only timing 9 is asked for, the second has no influence.
        if (timing9Only ? b.m_nTiming != 9 : (skipTiming2 && b.m_nTiming == 2)) continue;
        b.Write(writer);
    }
    return writer.Take();
}

// Adds the stored effects to the end of the list in their stored order. The result tells whether
// all the data could be read; whatever was read before a failure is added all the same.
bool CEffectList::UnmarshalBodies(std::span<const uint8_t> data, CGameSprite* creature, bool bodies) {
    const CPosition none{-1, -1};
    if (bodies) {
        std::vector<CEffectBody> read;
        const bool whole = ReadEffectBodies(data, read);
        for (const CEffectBody& body : read) AddTail(CActiveEffect::CreateFromBody(body));
        return whole;
    }
    std::vector<CEffectBlock> read;
    const bool whole = ReadEffectRecords(data, read);
    for (CEffectBlock& record : read) {
        CActiveEffect* effect = CActiveEffect::Create(record, none, -1, none, -1);
        AddTail(effect);
        // Only the record form is re-applied, and only with a creature given. The effect is
        // already in the list by then.
        if (creature != nullptr) effect->ReApply(creature);
    }
    return whole;
}

void CEffectList::RemoveAllButTiming9(CGameSprite* creature, Position except) {
    // Clears the list down to its timing 9 effects and the excepted one, calling the removal hook
    // for each effect that goes.
    RemoveWhere(creature, except, [](const CActiveEffect& e) { return e.m_body.m_nTiming != 9; });
}
