/*
 * Runs what acts on a creature over time: damage, healing and resource effects by the second, a
 * colour pulse, a fade, an aura in front of the bearer and a double that fights it. A CTimerList
 * owns its timers. Update advances a timer's own counters and raises m_bFinished at the end;
 * EndTimersOfKind raises m_bCancelled, and neither takes a timer out of the list. The per-second
 * timers share one Update that works out the seconds to act and calls Act, which hands a new
 * effect to the creature's timed list.
 */
#include "effects/effect_timer.h"

#include <algorithm>
#include <vector>

#include "animation/creature_animation.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "effects/effect_file_ref.h"
#include "effects/effect_services.h"
#include "effects/opcodes/hit_point_services.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "rules/creature_stats.h"
#include "projectiles/missile_travel.h"
#include "script/object_specifier.h"
#include "script/script_action.h"
#include "world/area/game_area.h"
#include "world/objects/visuals/vef_vid_cell.h"

CEffectTimer::CEffectTimer() = default;
CEffectTimer::~CEffectTimer() = default;

void CEffectTimer::Update(CGameSprite*, int32_t) {}
CEffectTimer* CEffectTimer::Copy() const { return nullptr; }

// Makes a timer act less often: amount 6 every 2 seconds with factor 2 becomes 3 every 4 seconds,
// the amount never going below 1. Type 2 turns into type 3, so a second scaling takes the other
// branch. Factor 0 skips the division but sets the period to 0.
int CEffectTimer::ScaleRate(int factor) {
    if (m_nType == 2) {
        m_nCount = int16_t(std::max(1, factor != 0 ? m_nCount / factor : int(m_nCount)));
        m_nType = 3;
    } else {
        m_nAmount = int16_t(std::max(1, factor != 0 ? m_nAmount / factor : int(m_nAmount)));
    }
    m_nPeriod = int16_t(m_nPeriod * factor);
    return m_nType;
}

void CEffectTimer::SetPhase(uint32_t startTick) {
    if (m_nPeriod == 0) {
        m_nPhase = 0;
        return;
    }
    // Whole seconds since startTick within the period: 150 ticks with a period of 4 give 10 % 4 =
    // 2. A period of 0 has to be caught above, as the remainder would divide by zero.
    m_nPhase = int16_t(int64_t((EffectGameTime() - startTick) / 15) % m_nPeriod);
}

CTimerList::CTimerList() = default;
CTimerList::~CTimerList() { DeleteAll(); }

void CTimerList::DeleteAll() {
    for (Position p = GetHeadPosition(); p;) delete static_cast<CEffectTimer*>(GetNext(p));
    RemoveAll();
}

void CTimerList::EndTimersOfKind(int kind) {
    for (Position p = GetHeadPosition(); p;) {
        auto* timer = static_cast<CEffectTimer*>(GetNext(p));
        if (timer->m_nKind == kind) timer->m_bCancelled = 1;
    }
}

// Answers the type of the last timer scaled, or the given kind when nothing matched or the kind is
// not one of the four that can be scaled.
int CTimerList::ScaleTimers(int kind, int factor) {
    int answer = kind;
    if (kind != 3 && kind != 4 && kind != 5 && kind != 7) return answer;
    for (Position p = GetHeadPosition(); p;) {
        auto* timer = static_cast<CEffectTimer*>(GetNext(p));
        if (timer->m_nKind == kind && !timer->m_bFinished) answer = timer->ScaleRate(factor);
    }
    return answer;
}

// ---- the per-second stepping ----

namespace {

constexpr int32_t kStatTranslucency = 60;
constexpr uint32_t kInterfaceHeld = 0x1016E;
constexpr uint32_t kInterfaceHeldCutscene = 0x3016E;
constexpr int32_t kDamagePoison = 0x200000;
constexpr int32_t kDamageMagic = 0x400000;
constexpr int kTicksPerSecond = 15;

bool HeldByExclusiveCreature(const CGameSprite& creature) {
    const CVelGame* game = Game();
    return game != nullptr && game->m_nTimeStopTicks > 0 && game->m_nTimeStopActorId != creature.m_id &&
           creature.GetActiveStats().GetStat(CCreatureStats::kStatTimeStopImmune) == 0;
}

bool InGameOverInterface() {
    const CVelGame* game = Game();
    if (game == nullptr) return false;
    const uint32_t state = game->GetInterfaceState();
    return state == kInterfaceHeld || state == kInterfaceHeldCutscene;
}

// A new effect of the record from the source at the creature, added to its timed list and applied
// now.
void HandEffect(CGameSprite& creature, CEffectBlock& record, int32_t sourceId) {
    CActiveEffect* effect = CActiveEffect::Create(record, CActiveEffect::kNoPoint, sourceId,
                                                  CActiveEffect::kNoPoint, creature.m_id);
    if (effect == nullptr) return;
    effect->m_nOriginTargetId = creature.m_id;
    creature.AddEffect(effect, CGameSprite::kTimedEffects, 0, 1);
}

}  // namespace

// Asked before each step, so the steps left in an update are dropped once the creature has no hit
// points.
bool CEffectTimerPerSecond::MayAct(CGameSprite& creature) const { return creature.GetStoredHitPoints() > 0; }

// Returns before any counter moves while a time stop holds the creature or, unless
// RunsWhileGameOver(), while the interface is in a held state. The timer thus pauses instead of
// losing time.
void CEffectTimerPerSecond::Update(CGameSprite* creature, int32_t ticks) {
    if (creature == nullptr || HeldByExclusiveCreature(*creature)) return;
    if (!RunsWhileGameOver() && InGameOverInterface()) return;
    m_nStepCounter += StepCounterGrowth();
    const int32_t before = m_nRemainingTicks;
    m_nRemainingTicks -= ticks;
    // Updates shorter than 15 ticks give 0 here; their seconds come from m_nStepCounter, which
    // adds one each time it reaches a multiple of 15.
    int32_t seconds = ticks / kTicksPerSecond;
    if (m_nRemainingTicks <= 0) {
        // The last update acts the whole seconds the timer still had.
        m_bFinished = 1;
        // Uses the time left before this update: with 40 ticks left and an update of 60, 2 seconds
        // are acted instead of 4.
        seconds = before / kTicksPerSecond;
    }
    const bool extraSecond = m_nStepCounter % kTicksPerSecond == 0;
    if (seconds == 0 && !extraSecond) return;
    if (extraSecond) {
        m_nStepCounter = 0;
        ++seconds;
    }
    const int32_t steps = std::min(seconds, MaxSteps());
    for (int32_t step = 0; step < steps && MayAct(*creature); ++step) {
        // Type 0 acts with 1 per second while m_nCount is positive, type 2 with m_nAmount per
        // second, and type 3 with m_nAmount once per m_nPeriod seconds. Subclasses take further
        // types through ActOtherType.
        switch (m_nType) {
        case 0:
            if (m_nCount <= 0) {
                m_bFinished = 1;
                return;
            }
            Act(*creature, 1);
            break;
        case 2: Act(*creature, m_nAmount); break;
        case 3:
            if (++m_nSecondCounter >= m_nPeriod) {
                m_nSecondCounter = 0;
                Act(*creature, m_nAmount);
            }
            break;
        default: ActOtherType(*creature); break;
        }
    }
}

// Copies the state the per-second timers share, so a copy goes on mid-period. What a subclass adds
// must be copied in its own Copy; a new shared field belongs here as well.
void CEffectTimerPerSecond::CopyInto(CEffectTimer& copy) const {
    copy.m_bFinished = m_bFinished;
    copy.m_bCancelled = m_bCancelled;
    copy.m_nStepLength = m_nStepLength;
    copy.m_nKind = m_nKind;
    copy.m_nSourceId = m_nSourceId;
    copy.m_nPeriod = m_nPeriod;
    copy.m_nSecondCounter = m_nSecondCounter;
    copy.m_nStepCounter = m_nStepCounter;
    copy.m_nType = m_nType;
    copy.m_nCount = m_nCount;
    copy.m_nAmount = m_nAmount;
    copy.m_nRemainingTicks = m_nRemainingTicks;
    copy.m_nPhase = m_nPhase;
    copy.m_resource = m_resource;
}

void CEffectTimerPerSecond::HandDamage(CGameSprite& creature, int32_t amount, int32_t param2, int32_t diceCount,
                                       int32_t diceSides) {
    CEffectBlock record = EffectDefaultRecord(CActiveEffect::kOpcodeDamage);
    record.m_nParam1 = amount;
    record.m_nParam2 = param2;
    record.m_nDiceCount = int16_t(diceCount);
    record.m_nDiceSides = int16_t(diceSides);
    HandEffect(creature, record, m_nSourceId);
}

CEffectTimer* CEffectTimerRepeatingDamage::Copy() const {
    auto* copy = new CEffectTimerRepeatingDamage();
    CopyInto(*copy);
    return copy;
}

void CEffectTimerRepeatingDamage::Act(CGameSprite& creature, int32_t amount) {
    HandDamage(creature, amount, kDamagePoison, 0, 0);
}

CEffectTimer* CEffectTimerAffliction::Copy() const {
    auto* copy = new CEffectTimerAffliction();
    CopyInto(*copy);
    return copy;
}

void CEffectTimerAffliction::Act(CGameSprite& creature, int32_t amount) {
    HandDamage(creature, amount, kDamagePoison, 0, 0);
}

void CEffectTimerAffliction::ActOtherType(CGameSprite& creature) {
    if (m_nType != 11 && m_nType != 12) return;
    if (++m_nSecondCounter < m_nPeriod) return;
    m_nSecondCounter = 0;
    // One die more for each full 90 ticks left, so the damage falls as the timer runs out: 900
    // ticks left give 11 dice of m_nCount sides, fewer than 90 give 1.
    HandDamage(creature, 0, kDamageMagic, m_nRemainingTicks / 90 + 1, m_nCount);
    CGameSprite* caster = FindCreatureById(m_nSourceId);
    if (caster == nullptr) caster = &creature;
    caster->CastSpellAtObject(m_resource, &creature, false, -1, nullptr, false, true);
}

CEffectTimer* CEffectTimerRepeatingHealing::Copy() const {
    auto* copy = new CEffectTimerRepeatingHealing();
    CopyInto(*copy);
    return copy;
}

// Replaces the test for positive hit points: healing goes on at 0 or less and stops at the
// maximum.
bool CEffectTimerRepeatingHealing::MayAct(CGameSprite& creature) const {
    return creature.GetStoredHitPoints() < creature.m_derivedStats->GetStat(CCreatureStats::kStatMaxHitPoints);
}

void CEffectTimerRepeatingHealing::Act(CGameSprite& creature, int32_t amount) {
    CEffectBlock record = EffectDefaultRecord(CActiveEffect::kOpcodeHealing);
    record.m_nParam1 = amount;
    HandEffect(creature, record, m_nSourceId);
}

CEffectTimerRepeatingResource::CEffectTimerRepeatingResource() { m_nKind = 7; }
CEffectTimerRepeatingResource::~CEffectTimerRepeatingResource() = default;

CEffectTimer* CEffectTimerRepeatingResource::Copy() const {
    auto* copy = new CEffectTimerRepeatingResource();
    CopyInto(*copy);
    if (m_making) copy->SetMakingEffect(*m_making);
    return copy;
}

void CEffectTimerRepeatingResource::SetMakingEffect(const CActiveEffect& effect) {
    m_making.reset(CActiveEffect::CreateFromBody(effect.m_body));
    m_making->m_nSourceId = effect.m_nSourceId;
    m_making->m_nOriginTargetId = effect.m_nOriginTargetId;
}

void CEffectTimerRepeatingResource::Act(CGameSprite& creature, int32_t) {
    // Builds a fresh effect from the resource each time, because AddEffect takes it over; m_making
    // lends it points and ids, and the amount is not used.
    CActiveEffect* effect = CEffectFileRef(m_resource).CreateEffect();
    if (effect == nullptr) return;
    if (m_making) {
        const CEffectBody& from = m_making->m_body;
        effect->m_body.m_nSourceX = from.m_nSourceX;
        effect->m_body.m_nSourceY = from.m_nSourceY;
        effect->m_body.m_nTargetX = from.m_nTargetX;
        effect->m_body.m_nTargetY = from.m_nTargetY;
        effect->m_nSourceId = m_making->m_nSourceId;
        effect->m_nOriginTargetId = m_making->m_nOriginTargetId;
    }
    creature.AddEffect(effect, CGameSprite::kTimedEffects, 0, 1);
}

// ---- the colour pulse and the fade ----

void CEffectTimerColorPulse::Update(CGameSprite* creature, int32_t) {
    if (creature == nullptr) return;
    CCreatureAnimation* animation = creature->m_animation.m_pAnimation.get();
    if (animation != nullptr) animation->SetColorEffectAll(m_nColorKind, GetColor(), 1);
    const int32_t n = ++m_nStepCounter;
    const int period = std::max<int>(m_nPeriod, 1);
    // The step per update is fixed once, with fractions cut: for kind 1 a start of 200 over 20
    // updates gives 10, and 100 over 30 gives 3. Both halves use the same step, so the colour
    // returns to where it began.
    if (n == 1) {
        m_bFinished = 0;
        for (int c = 0; c < 3; ++c) {
            if (m_nColorKind == 0)
                m_change[c] = uint8_t((255 - m_start[c]) / period);
            else if (m_nColorKind <= 3)
                m_change[c] = uint8_t(m_start[c] / period);
        }
    }
    if (n > 2 * m_nPeriod) {
        m_bFinished = 1;
        if (m_bClearAtEnd) {
            if (animation != nullptr) animation->ClearAllColorEffects();
            creature->m_bEffectsChanged = 1;
        }
        return;
    }
    const bool brightening = m_nColorKind == 1 || m_nColorKind == 2;
    const bool darkening = m_nColorKind == 0 || m_nColorKind == 3;
    const bool firstHalf = n <= m_nPeriod;
    for (int c = 0; c < 3; ++c) {
        if ((brightening && firstHalf) || (darkening && !firstHalf))
            m_current[c] = uint8_t(m_current[c] + m_change[c]);
        else if (brightening || darkening)
            m_current[c] = uint8_t(m_current[c] - m_change[c]);
    }
}

void CEffectTimerFade::Update(CGameSprite* creature, int32_t) {
    if (creature == nullptr) return;
    // m_nType holds the present translucency here, and m_nCount the direction: 2 rises, anything
    // else falls.
    const uint8_t value = uint8_t(m_nType);
    creature->m_derivedStats->SetStat(kStatTranslucency, value);
    creature->m_storedStats.m_nTranslucency = value;
    // Worked out in 32 bits so that overshooting can be seen: 250 with a step of 10 gives 260 and
    // ends at 255. Landing exactly on 255 or 0 does not end the fade; the next step past it does.
    const int32_t next = m_nCount == 2 ? int32_t(m_nType) + m_nStep : int32_t(m_nType) - m_nStep;
    if (next >= 256) {
        m_bFinished = 1;
        m_nType = 255;
    } else if (next < 0) {
        m_bFinished = 1;
        m_nType = 0;
    } else {
        m_nType = int16_t(next);
    }
}

// ---- the aura cone ----

namespace {

constexpr uint32_t kAuraStateBit = 1u << 24;
constexpr int32_t kConeSideOffset = 60;
constexpr int32_t kConeRaise = 45;

// The creature's facings as offsets in thousandths: 0 south, 4 west, 8 north, 12 east.
int32_t FacingX(int facing) { return -kVisualSin[facing & 15]; }
int32_t FacingY(int facing) { return kVisualCos[facing & 15]; }

bool IsEvil(uint8_t alignment) { return alignment == 0x13 || alignment == 0x23 || alignment == 0x33; }

}  // namespace

CEffectTimerAuraCone::CEffectTimerAuraCone() {
    m_nKind = 9;
    m_nPeriod = kAuraPeriod;
}
CEffectTimerAuraCone::~CEffectTimerAuraCone() = default;

void CEffectTimerAuraCone::CreatePulseEffect(CGameSprite& target) {
    CEffectBlock record;
    InitEffectRecord(record, 9);
    record.m_nPower = 1;
    record.m_nParam1 = int32_t(0xAA14AA00u);
    record.m_nParam2 = 0x140014;
    record.m_nTiming = 0x100;  // seconds, dispellable
    record.m_nDuration = m_nPeriod / 15 + 6;
    m_making.reset(CActiveEffect::Create(record, target.m_pos, m_nSourceId, CActiveEffect::kNoPoint, -1));
}

// Corners 0 and 1 lie 60 to either side of the creature, 2 and 3 lie m_nReach ahead of 1 and 0, so
// the order runs round the outline. Facing south at 500, 500 on the ground, the near ones are 560,
// 545 and 440, 545, and the far ones m_nReach further south.
void CEffectTimerAuraCone::GetConeCorners(const CGameSprite& creature, CPosition (&corners)[4]) const {
    const int f = creature.m_nFacing & 15;
    const int32_t raise = kConeRaise - creature.m_posZ;
    for (int side = 0; side < 2; ++side) {
        const int d = (f + (side == 0 ? 12 : 4)) & 15;
        CPosition& near = corners[side];
        near.x = creature.m_pos.x + FacingX(d) * kConeSideOffset / 1000;
        near.y = creature.m_pos.y + FacingY(d) * kConeSideOffset / 1000 + raise;
        corners[3 - side] = {near.x + FacingX(f) * m_nReach / 1000, near.y + FacingY(f) * m_nReach / 1000};
    }
}

void CEffectTimerAuraCone::Update(CGameSprite* creature, int32_t ticks) {
    if (creature == nullptr) return;
    creature->m_derivedStats->m_dwStateFlags |= kAuraStateBit;
    m_nRemainingTicks -= ticks;
    if (m_nRemainingTicks < 1) m_bFinished = 1;
    // Counts updates, not ticks: a period of 30 puts 30 idle updates between pulses.
    if (m_nCountdown != 0) {
        --m_nCountdown;
        return;
    }
    m_nCountdown = m_nPeriod;
    CGameArea* area = creature->m_pArea;
    if (area == nullptr || m_making == nullptr) return;
    CPosition corners[4];
    GetConeCorners(*creature, corners);
    // The search uses the upright box around the corners, so on a diagonal facing it covers more
    // ground than the cone.
    CRectangle box{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const CPosition& p : corners) {
        box.left = std::min(box.left, p.x);
        box.top = std::min(box.top, p.y);
        box.right = std::max(box.right, p.x);
        box.bottom = std::max(box.bottom, p.y);
    }
    const CPosition outline[4] = {{box.left, box.top}, {box.right, box.top}, {box.right, box.bottom},
                                  {box.left, box.bottom}};
    std::vector<int32_t> found;
    area->GetObjectsInRect(box, outline, CObjectSpecifier(), found);
    const CEffectBody& made = m_making->m_body;
    for (int32_t id : found) {
        CGameSprite* other = FindCreatureById(id);
        if (other == nullptr || !IsEvil(other->GetObjectSpecifier().m_alignment)) continue;
        // Looked up before the copy is added, or the new effect would match itself and the shine
        // would never play. The effect is handed over in either case, the shine only to creatures
        // that did not hold it.
        bool held = false;
        for (const CActiveEffect* e : other->m_timedEffects.GetEffects())
            held = held || (e->m_body.m_nOpcode == made.m_nOpcode && e->m_body.m_nParam2 == made.m_nParam2 &&
                            e->m_body.m_nParam1 == made.m_nParam1 && e->m_body.m_nPower == made.m_nPower);
        other->AddEffect(m_making->Copy(), CGameSprite::kTimedEffects, 0, 1);
        if (held) continue;
        auto* shine = new CMissileTravel(CResourceName("SP16DEVL"), 0, 0, 0, 0, CMissileTravel::kPlayOnce);
        shine->Launch(other->m_pArea, m_nSourceId, other->m_id, other->m_pos.x, other->m_pos.y, other->m_posZ, 0);
    }
}

// ---- the clone ----

namespace {

constexpr int32_t kHopOutSteps = 46;

// The squared distance in search-map cells (16 x 12 pixels).
int32_t CellDistanceSquared(const CPosition& a, const CPosition& b) {
    const int32_t dx = a.x / 16 - b.x / 16;
    const int32_t dy = a.y / 12 - b.y / 12;
    return dx * dx + dy * dy;
}

bool DeadInStore(const CGameSprite& c) { return (c.GetStoredStateFlags() & CGameSprite::kStateDead) != 0; }

}  // namespace

CEffectTimerClone::CEffectTimerClone() {
    m_nKind = 12;
    m_nCount = kReload;
}

// Finds the twin by id, so one already gone is simply passed over, and asks for its removal
// instead of deleting it.
CEffectTimerClone::~CEffectTimerClone() {
    if (CGameSprite* twin = FindCreatureById(m_nCloneId)) twin->m_bRemoveRequest = 1;
}

// Works in three stages. With m_nPhase at kPhaseMoving and time left, the twin hops out; then
// m_nPhase holds its squared reach and it fights until m_nCountdown runs out; then m_nPhase is
// kPhaseMoving again and it merges back. The sign of m_nCountdown tells the two moving stages
// apart.
void CEffectTimerClone::Update(CGameSprite* bearer, int32_t ticks) {
    // 1
    CGameSprite* twin = FindCreatureById(m_nCloneId);
    if (bearer == nullptr || twin == nullptr) return;
    // 2
    if (bearer->m_pArea == nullptr || twin->m_pArea != bearer->m_pArea) {
        twin->RemoveFromArea();
        twin->AddToArea(bearer->m_pArea, bearer->m_pos, bearer->m_posZ, 0);
    }
    int16_t& steps = m_nType;
    const CPosition& at = bearer->m_pos;
    const auto turnOn = [twin] { twin->TurnToward(int16_t((twin->m_nFacing + 2) % 16)); };
    if (m_nPhase == kPhaseMoving) {
        if (m_nCountdown > 0) {
            // 3: hopping out in an arc beside the bearer.
            const int32_t n = steps;
            // n runs from 45 to 1: the twin starts 2 pixels left of the bearer and 4 above, is 96
            // above at n = 22, and ends 90 to the left and 4 above.
            twin->JumpToPosition({at.x + 2 * n - 92, n < 22 ? at.y - 4 * n : at.y - 4 * (kHopOutSteps - n)});
            turnOn();
            if (--steps == 0) {
                twin->MoveToMainLayer();
                steps = m_nCount;
                CCreatureAnimation* animation = bearer->m_animation.m_pAnimation.get();
                const int32_t space = animation != nullptr ? animation->GetPersonalSpace() : 3;
                // The reach is stored squared to match CellDistanceSquared: a personal space of 3
                // gives 9. A result equal to kPhaseMoving would read as still moving.
                m_nPhase = uint8_t(space * space);
            }
        } else {
            // 4: merging back.
            const int32_t n = std::max<int32_t>(1, steps);
            // Lands the twin on the other side of the bearer at 1/n of its distance: 40 to the
            // right with n = 4 becomes 10 to the left.
            twin->JumpToPosition({at.x + (at.x - twin->m_pos.x) / n, at.y + (at.y - twin->m_pos.y) / n});
            turnOn();
            steps = int16_t(steps - m_nStepLength);
            if (steps <= m_nStepLength) m_bFinished = 1;
        }
        return;
    }
    // 5: fighting, the phase byte being the reach.
    m_nCountdown -= ticks;
    if (m_nCountdown <= 0) {
        m_nPhase = kPhaseMoving;
        // The squared distance becomes the length of the merge: 15 cells give 225 steps, taken 5
        // at a time, so it is over after 44 updates.
        const int32_t d = std::max<int32_t>(1, uint16_t(CellDistanceSquared(at, twin->m_pos)));
        steps = int16_t(d);
        m_nStepLength = int16_t(std::max(1, d / 45));
        twin->MoveToMainLayer();
        auto* smoke = new CMissileTravel(CResourceName("S113SMOK"), 0, 0, 0, 0, CMissileTravel::kPlayOnce);
        smoke->AddToArea(twin->m_pArea, twin->m_pos, twin->m_posZ, 2, CResourceName("MOP902"), false, 15);
    } else if (DeadInStore(*bearer) || DeadInStore(*twin)) {
        m_bFinished = 1;
    }
    if (steps == 0) {
        if (bearer->m_pArea == nullptr) return;
        // Reloaded whether or not the twin is in reach, so a miss also waits the full m_nCount
        // updates. A merge begun above leaves steps nonzero and does not come here.
        steps = m_nCount;
        if (CellDistanceSquared(at, twin->m_pos) <= m_nPhase && m_making != nullptr) {
            twin->SetCurrentAction(CScriptAction(kActionStrike, bearer->GetObjectSpecifier(), 0, 0, 0));
            twin->m_interruptPending = 0;
            twin->TurnToward(twin->GetDirectionTo(at));
            bearer->AddEffect(m_making->Copy(), CGameSprite::kTimedEffects, 0, 1);
        }
        return;
    }
    --steps;
    // Sends the twin after the bearer unless it is already approaching, so a running approach is
    // not restarted on each update.
    if (twin->m_sequence != 0 && twin->m_currentAction.m_actionID != kActionApproach) {
        twin->SetCurrentAction(CScriptAction(kActionApproach, bearer->GetObjectSpecifier(), 0, 0, 0));
        twin->m_interruptPending = 0;
        if (CCreatureAnimation* animation = twin->m_animation.m_pAnimation.get())
            animation->SetCurrentMoveScale(uint8_t(m_nStepLength));
    }
}
