/*
 * Moves a projectile drawn from animation frames from its source to its target and hands over its
 * effects there. A constructor fixes looks and lifetime, then one of three launch methods gives
 * the object an id and a place in an area. From then on AIUpdate animates it, counts its lifetime
 * down and either steps it straight ahead or steers it to the target, until Arrive or Finish ends
 * the flight. Positions and steps are kept in 1/1024 units with y stretched, and m_pos is derived
 * from them. A failed launch can delete the object, so a caller must not rely on its pointer
 * afterwards.
 */
#include "projectiles/missile_bam.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "core/types/saturate.h"
#include "creature/movement/direction.h"
#include "creature/drawing/game_animation_actor.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/image/cell_image.h"
#include "media/image/cell_image_luminance.h"
#include "media/video/display_mode.h"
#include "messages/creature/message_add_effect.h"
#include "messages/world/message_play_visual_effect.h"
#include "messages/message_router.h"
#include "messages/display/message_shake_screen.h"
#include "projectiles/missile_launch.h"
#include "projectiles/missile_travel.h"
#include "projectiles/projectile_file.h"
#include "rules/duskmantle.h"
#include "world/area/game_area.h"
#include "world/objects/visuals/game_particles.h"
#include "world/objects/visuals/vef_object.h"

namespace {

// Effects with this opcode are used up by AddEffect and are not passed on to CMissile.
constexpr uint16_t kTintOpcode = 364;
constexpr uint32_t kDrawFlagsDefault = 0x20000;
// Ticks a phased projectile lives before its end sequence starts, unless Launch works out another
// lifetime.
constexpr int16_t kPhaseLifetime = 50;
constexpr int16_t kNameSpeed = 20;
constexpr int kTrailCount = 15;
constexpr int32_t kAboveHeight = 960;
// The impact visual stands this far below the point of arrival.
constexpr int32_t kImpactDrop = 90;

// Falls back to the largest frame size when there is no display to ask; the width is needed only
// to make the call.
int32_t MaxTextureHeight() {
    int width = CCellImage::kMaxFrameSize, height = CCellImage::kMaxFrameSize;
    if (const CDisplayMode* display = g_pVastelHollin != nullptr ? g_pVastelHollin->GetDisplayMode() : nullptr)
        display->GetMaxTextureSize(width, height);
    return height;
}

std::unique_ptr<CCellImage> MakeImage(const CResourceName& name, bool luminance) {
    if (luminance) return std::make_unique<CCellImageLuminance>(name);
    return std::make_unique<CCellImage>(name);
}

// Moves a value towards zero without crossing it: with a decay of 3, 10 becomes 7, 4, 1 and then
// 0. The 64-bit abs keeps the smallest int32 value from overflowing.
int32_t Decay(int32_t value, int32_t decay) {
    if (std::abs(int64_t(value)) <= decay) return 0;
    return value > 0 ? value - decay : value + decay;
}

}  // namespace

// Null while there is no game or no master palette, so callers test the result and leave the
// colour ranges alone.
CResourceBitmap* GameGradientTable() {
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    return game != nullptr && game->m_masterPalette ? game->m_masterPalette->GetBitmap() : nullptr;
}

// The extended flags and the speed are read here before this body sets either, so the base
// constructor has to fill them from the record first.
CMissileBam::CMissileBam(const CProjectileFile& pro) : CMissile(pro) {
    m_nSourceId = m_nTargetId = 0;
    m_nTicksLeft = (m_nExtFlags & kExtPhases) ? kPhaseLifetime : kNoLifetime;
    // Limits of the random push that SteerTowards adds to each step, in 1/1024 units. A speed of
    // 10 gives 10240 as the upper limit and -20480 as the lower one.
    if (m_nExtFlags & kExtWobble) {
        const int32_t range = SaturateToInt32(int64_t(m_nSpeed) << 10);
        m_nWobbleMaxX = m_nWobbleMaxY = range;
        m_nWobbleMinX = m_nWobbleMinY = SaturateToInt32(-2 * int64_t(range));
    }
    const uint32_t bam = pro.m_nBamFlags;
    m_nDrawFlags = (bam & kBamLuminance) ? kDrawFlagLuminance : kDrawFlagsDefault;
    if (bam & kBamAddDrawFlag8) m_nDrawFlags |= 0x8;
    if (bam & kBamAddDrawFlag200) m_nDrawFlags |= 0x200;
    m_nHeightOffset = 0;

    m_bGlowTint = (bam & kBamGlowTint) ? 1 : 0;
    m_bFollowGround = (bam & kBamFollowGround) ? 1 : 0;
    m_bLightSpot = (bam & kBamLightSpot) ? 1 : 0;
    m_nSpotWidth = pro.m_nSpotWidth;
    m_nSpotHeight = pro.m_nSpotHeight;
    m_nSpotIntensity = pro.m_nSpotIntensity;
    m_bHasShadow = (bam & kBamShadow) ? 1 : 0;
    m_bImpactVisual = (bam & kBamImpactVisual) ? 1 : 0;
    // The record has one name for both uses, so the impact visual and the shadow image share the
    // same animation.
    if (m_bImpactVisual) m_impactVisual = pro.m_shadowAnimation;
    m_nDirectionCount = pro.m_nDirectionCount;
    m_bSmoke = (bam & kBamSmoke) ? 1 : 0;
    m_nSmokePeriod = pro.m_nSmokePeriod;
    std::copy(std::begin(pro.m_smokeColors), std::end(pro.m_smokeColors), m_aSmokeColors);
    m_nSmokeAnimation = pro.m_nSmokeAnimation;
    m_trail1 = pro.m_trail1;
    m_trail2 = pro.m_trail2;
    m_trail3 = pro.m_trail3;
    m_nTrailPeriod1 = pro.m_nTrailPeriod1;
    m_nTrailPeriod2 = pro.m_nTrailPeriod2;
    m_nTrailPeriod3 = pro.m_nTrailPeriod3;
    m_nTrailFlags = pro.m_nTrailFlags;
    if (g_nEngineMode == 3) m_nParticleCount = pro.m_nParticleCount;
    // Until Launch runs, this field is only a mark that the lifetime must be worked out from the
    // distance. Launch reads it and then clears it, after which it really means arrived.
    m_bArrived = (m_nExtFlags & kExtLifetimeFromDistance) ? 1 : 0;

    CResourceName main = pro.m_mainAnimation;
    // Without a main animation a stand-by image is still loaded, because later code asks m_pImage
    // for sequences and frame counts; only the drawing is switched off.
    if (!main.IsSet()) {
        main = CResourceName("SPMAGMIS");
        m_bDrawImage = 0;
    }
    // The image class depends on the luminance bit, so m_nDrawFlags has to be complete before this
    // point.
    m_pImage = MakeImage(main, (m_nDrawFlags & kDrawFlagLuminance) != 0);
    m_pImage->SetSequence(pro.m_nMainSequence);
    if (m_bHasShadow) {
        m_pShadowImage = MakeImage(pro.m_shadowAnimation, false);
        m_pShadowImage->SetSequence(pro.m_nShadowSequence);
    }
    // Colour ranges win over a palette bitmap: when the record has both, the bitmap is ignored.
    if (bam & kBamColorRanges) {
        m_pImage->SetPalette(m_palette);
        if (CResourceBitmap* gradient = GameGradientTable())
            for (int range = 0; range < kColorRanges; ++range) m_palette.SetRange(range, pro.m_colorRanges[range], *gradient);
    } else if (pro.m_paletteBitmap.IsSet()) {
        m_paletteBitmap.SetName(pro.m_paletteBitmap);
        m_bUsePaletteBitmap = 1;
    }
}

// No record stands behind this form, so it sets the few values flight needs itself: one direction,
// no lifetime limit, and the same number for speed and width.
CMissileBam::CMissileBam(const CResourceName& animation) : CMissile() {
    m_nSpeed = kNameSpeed;
    m_nWidth = kNameSpeed;
    m_nDirectionCount = 1;
    m_bGlowTint = 1;
    m_nDrawFlags = kDrawFlagsDefault;
    m_nParentId = -1;
    m_nVisualId = -1;
    m_nTicksLeft = kNoLifetime;
    m_pImage = std::make_unique<CCellImage>(animation);
}

CMissileBam::~CMissileBam() = default;

// Takes ownership of the effect. A tint effect is deleted here even when it changes nothing, and
// anything else, null included, goes to the base class.
void CMissileBam::AddEffect(CActiveEffect* effect) {
    if (effect != nullptr && effect->m_body.m_nOpcode == kTintOpcode) {
        const CEffectBody& b = effect->m_body;
        // The colour grows with the caster's level: parameter 1 of 100, a special value of 5 and
        // level 10 give 150. The sum is made in 64 bits and then cut to 32.
        if (b.m_nParam2 == 2 && m_pImage)
            m_pImage->SetColorEffect(0, uint32_t(int64_t(b.m_nParam1) + int64_t(b.m_nSpecial) * b.m_nCasterLevel), 1);
        delete effect;
        return;
    }
    CMissile::AddEffect(effect);
}

// ---- launch ----

void CMissileBam::Launch(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX, int32_t targetY,
                         int32_t, int32_t) {
    // From here the projectile looks after its own life: it deletes itself when the target, a
    // needed source or a free id cannot be had.
    m_nSourceId = sourceId;
    m_nTargetId = targetId;
    CPosition aim{targetX, targetY};
    uint8_t targetType = ObjectKind::kPlain;
    CRectangle frame;
    CPosition frameOrigin;
    GetTargetFrame(nullptr, frame, frameOrigin);
    if (targetId != -1) {
        CGameEntity* target = FindObjectById(targetId);
        // Never placed, nothing would hold it: it goes.
        if (target == nullptr) {
            delete this;
            return;
        }
        targetType = target->GetObjectType();
        // A target object's present position replaces the coordinates the caller passed; those
        // count only when the id is -1.
        aim = target->m_pos;
        GetTargetFrame(target, frame, frameOrigin);
    }

    CPosition start = aim;
    int32_t height = 0;
    // These starts need no source object and keep a height of 0. The sideways shift is the view
    // width divided by speed, times the width: 800 / 20 * 5 = 200. The speed test keeps the
    // division from failing, and without a shift the start stays on the aim.
    if (m_nExtFlags & (kExtBesideViewLeft | kExtBesideView)) {
        if ((m_nExtFlags & kExtBesideView) && area != nullptr && m_nSpeed > 0) {
            const int32_t shift = area->m_cViewport.GetViewWidth() / m_nSpeed * m_nWidth;
            start.x += (m_nExtFlags & kExtBesideViewLeft) ? -shift : shift;
        }
    } else {
        CGameEntity* source = FindObjectById(sourceId);
        if (source == nullptr) {
            delete this;
            return;
        }
        height = GetLaunchHeight(source);
        // With a target id the start is looked up from that object; without one it remains the aim
        // point set above.
        if (m_nExtFlags & kExtStartAtTarget) {
            if (targetId != -1) GetObjectPositionById(targetId, start, true);
        } else {
            start = GetLaunchStart(*source, sourceId, aim);
        }
    }

    if (!m_sVisual.IsEmpty()) {
        m_nVisualId = PlayVisualEffect(m_sVisual, area, start, targetId, aim, height, false, -1);
        const CResourceName areaName = area != nullptr ? area->m_resName : CResourceName();
        SendToRouter(new CMessagePlayVisualEffect(m_sVisual, areaName, start, aim, int16_t(height), m_id, targetId));
        // The visual gets the projectile's speed so that both travel alike, and SteerTowards later
        // keeps its height in step. The cast yields null when no such object was made.
        if (auto* visual = dynamic_cast<CVEFObject*>(FindObjectById(m_nVisualId))) {
            visual->m_nSpeed = m_nSpeed;
            visual->m_dwFlags |= CVEFObject::kCellsTakeHeight;
        }
    }

    m_nArcTotal = SaturateToInt32(CorrectedDistance(start, aim));
    // Still the constructor's mark, not an arrival. The ticks must be taken from the true distance
    // now, since m_nArcTotal may be replaced by 1 just below.
    if (m_bArrived) {
        m_nTicksLeft = TicksForArc(m_nArcTotal, m_nSpeed);
    }
    // The offset is what the projectile must lose in height to end at the middle of the creature's
    // frame. Launched at 60 towards a frame 40 high, it is 60 - 20 = 40, so the flight ends at 20.
    if (targetType == ObjectKind::kCreature) {
        m_nStartHeightOffset = m_nHeightOffset = int16_t(height - (frame.bottom - frame.top) / 2);
    } else {
        // With no offset the height does not follow the arc. The total is 1 rather than 0 because
        // AIUpdate takes 0 as a reason to arrive at once.
        m_nArcTotal = 1;
        m_nStartHeightOffset = m_nHeightOffset = 0;
    }

    int32_t id = -1;
    // The id is obtained before the object enters the area and is given back when placing fails.
    if (GetObjectIdTable().Add(id, this) != CObjectIdTable::kDone) {
        delete this;
        return;
    }
    if (!AddToArea(area, start, height, m_nDrawLayer)) {
        ReleaseId();
        return;
    }
    if (m_travelSound.IsSet()) {
        m_sound.Stop();
        m_sound.SetResource(m_travelSound);
        m_sound.SetLooping(m_bTravelSoundLoops ? 1 : 0);
        m_sound.SetChannel(kSoundChannel, area);
        m_sound.PlayAt(m_pos.x, m_pos.y, 0, true);
    }
    SetPosition(start.x, start.y);
    m_nTargetX = aim.x;
    m_nTargetY = aim.y;
    // Directions are measured with y stretched, the same space in which the steps and m_nFixedY
    // are kept.
    m_nDirection = uint16_t(GetDirection(CPosition{start.x, int32_t(StretchY(start.y))},
                                         CPosition{aim.x, int32_t(StretchY(aim.y))}));
    // The mark has served its purpose. It must be cleared before the call to Arrive below, which
    // would otherwise skip the delivery.
    m_bArrived = 0;

    if (m_nExtFlags & kExtStartAtTarget) {
        // Gives the image time to be seen when no lifetime is set: a sequence of 10 frames yields
        // 10 * 15 + 1 = 151 ticks. Arrive does not end a projectile with this flag, so the
        // lifetime has to.
        if (m_nTicksLeft == kNoLifetime) m_nTicksLeft = int16_t(m_pImage->GetSequenceFrameCount(m_pImage->GetSequence()) * 15 + 1);
        m_nArcTotal = 1;
        m_nStartHeightOffset = m_nHeightOffset = 0;
        Arrive();
        return;
    }
    // The step is fixed once and not aimed again by StepStraight. For dx 30, stretched dy 40 and
    // speed 10 the distance is 50, giving steps of 6144 and 8192, or 6 and 8 units a tick. A zero
    // distance cannot be divided by, so the lifetime is set to run out instead.
    if (m_nExtFlags & kExtStraight) {
        const int64_t dx = int64_t(aim.x) - start.x, dy = StretchY(aim.y) - StretchY(start.y);
        const int64_t d = std::llround(std::sqrt(double(dx * dx + dy * dy)));
        if (d == 0) {
            m_nTicksLeft = 0;
        } else {
            m_nStepX = SaturateToInt32((dx << 10) * m_nSpeed / d);
            m_nStepY = SaturateToInt32((dy << 10) * m_nSpeed / d);
        }
    }
}

// Neither source nor target is looked up here. The drop comes from starting 960 units further up
// the map's y axis with a height of 0, not from a raised height.
void CMissileBam::LaunchFromAbove(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX,
                                  int32_t targetY) {
    m_nSourceId = sourceId;
    m_nTargetId = targetId;
    int32_t id = -1;
    if (GetObjectIdTable().Add(id, this) != CObjectIdTable::kDone) {
        delete this;
        return;
    }
    if (!AddToArea(area, CPosition{targetX, targetY - kAboveHeight}, 0, 2)) {
        ReleaseId();
        return;
    }
    m_nTargetX = targetX;
    m_nTargetY = targetY;
    SetPosition(m_pos.x, m_pos.y);
    m_nDirection = 0;
}

// Starts on the target point itself, so the first AIUpdate that gets as far as the distance test
// arrives there.
void CMissileBam::LaunchAtPoint(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX,
                                int32_t targetY) {
    int32_t id = -1;
    if (GetObjectIdTable().Add(id, this) != CObjectIdTable::kDone) {
        delete this;
        return;
    }
    if (!AddToArea(area, CPosition{targetX, targetY}, 0, 1)) {
        ReleaseId();
        return;
    }
    m_nSourceId = sourceId;
    m_nTargetId = targetId;
    m_nTargetX = targetX;
    m_nTargetY = targetY;
    SetPosition(targetX, targetY);
    // The visible area forgets what the cursor was over, so that the new visual is found again.
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (CGameArea* visible = game != nullptr ? game->GetVisibleArea() : nullptr) visible->m_bHoverFound = 0;
}

// A source that is gone or is no creature holds nothing up. Sequence 3 is never ready, sequence 2
// is ready from frame 12 on, and other sequences are ready at once. In sequence 2 without an
// animation the frame stays 0, so the answer is false.
bool CMissileBam::IsSourceReady() {
    CGameSprite* creature = CreatureOf(FindObjectById(m_nSourceId));
    if (creature == nullptr) return true;
    if (creature->m_sequence == 3) return false;
    if (creature->m_sequence != 2) return true;
    int32_t cycle = 0, frame = 0;
    if (CCreatureAnimation* animation = creature->m_animation.m_pAnimation.get())
        animation->GetSequenceAndFrame(cycle, frame);
    return frame >= 12;
}

// ---- flight ----

void CMissileBam::SteerTowards(int32_t x, int32_t y) {
    const int64_t ownY = StretchY(m_pos.y), toY = StretchY(y);
    m_nDirection = uint16_t(GetDirection(CPosition{m_pos.x, int32_t(ownY)}, CPosition{x, int32_t(toY)}));
    const int64_t dx = int64_t(x) - m_pos.x, dy = toY - ownY;
    const int64_t d = int64_t(std::sqrt(double(dx * dx + dy * dy)) + 0.5);
    // On the spot already: a step of 1/1024 avoids dividing by zero, and the stored target is left
    // as it was.
    if (d == 0) {
        m_nStepX = m_nStepY = 1;
    } else {
        m_nTargetX = x;
        m_nTargetY = y;
        // Drift is added to the aimed step, so a drifting projectile is pushed aside yet still
        // pulled towards the target; as the drift decays below, the aim takes over.
        int64_t stepX = dx * 1024 * m_nSpeed / d + m_nDriftX;
        int64_t stepY = dy * 1024 * m_nSpeed / d + m_nDriftY;
        if (m_nWobbleMaxX > m_nWobbleMinX)
            stepX += m_nWobbleMinX + ((int64_t(m_nWobbleMaxX) - m_nWobbleMinX) * EngineRand() >> 15);
        if (m_nWobbleMaxY > m_nWobbleMinY)
            stepY += m_nWobbleMinY + ((int64_t(m_nWobbleMaxY) - m_nWobbleMinY) * EngineRand() >> 15);
        m_nStepX = SaturateToInt32(stepX);
        m_nStepY = SaturateToInt32(stepY);
    }
    m_nFixedX = SaturateToInt32(int64_t(m_nFixedX) + m_nStepX);
    m_nFixedY = SaturateToInt32(int64_t(m_nFixedY) + m_nStepY);
    // Decays only after the step was made, so this tick still used the full drift.
    m_nDriftX = Decay(m_nDriftX, m_nDriftDecay);
    m_nDriftY = Decay(m_nDriftY, m_nDriftDecay);
    UpdatePositionFromFixed();
    if (CGameEntity* visual = FindObjectById(m_nVisualId)) visual->m_posZ = m_posZ;
}

// The record's count applies in engine mode 3 only; a zero or negative count falls back to the
// default.
int CMissileBam::ParticleCount() const {
    return g_nEngineMode == 3 && m_nParticleCount > 0 ? m_nParticleCount : kTrailCount;
}

void CMissileBam::AddParticles(int count) {
    auto* particles = new CGameParticles(m_nPaletteValue, 1, 25, count, 1000, 10, 10);
    // The cloud deletes itself when it cannot be placed.
    particles->AddToArea(m_pArea, m_pos, m_posZ, m_nDrawLayer);
}

void CMissileBam::MakeSmokePuffs() {
    for (int puff = 0; puff < 3; ++puff) {
        // The two draws scatter each puff by up to 2 units either way around a point behind the
        // projectile. Their order is part of the random sequence.
        const int ry = RandomBelow(5), rx = RandomBelow(5);
        // The first puff furthest behind: 4/3 of a step, then one step, then 2/3.
        const auto back = [puff](int32_t step) -> int64_t {
            return puff == 0 ? int64_t(step) * 4 / 3 : puff == 1 ? step : int64_t(step) * 2 / 3;
        };
        const CPosition position{SaturateToInt32((int64_t(m_pos.x) - 2 + rx) * 1024 - back(m_nStepX)),
                                 SaturateToInt32((int64_t(m_pos.y) - 2 + ry) * 1024 - back(m_nStepY))};
        auto actor = std::make_unique<CGameAnimationActor>(m_nSmokeAnimation, int16_t(m_nProjectileId), m_aSmokeColors,
                                                           CResourceName(), m_pArea, position, -m_posZ, CPosition{}, 0,
                                                           0, CGameAnimationActor::kBlockedDisappear, false, m_nDrawLayer);
        // Puffs inherit the projectile's flag that it never blocks saving.
        if (m_nFlags & kFlagNeverBlocksSaving) actor->m_bPersistent2 = 1;
        CGameAnimationActor::Create(std::move(actor));
    }
}

void CMissileBam::HitObjectsInRange() {
    std::vector<int32_t> ids;
    // The projectile's width serves as the hit radius, less one and never below 0.
    const int32_t radius = std::max<int32_t>(m_nWidth - 1, 0);
    const CObjectSpecifier any;
    m_pArea->GetObjectsInRange(m_pos, any, radius, m_aTerrainTable, ids, false, false);
    m_pArea->GetBackObjectsInRange(m_pos, any, radius, m_aTerrainTable, ids, false, false);
    // Effects meant for the caster go out with the first object hit in a pass and not with the
    // others: three objects hit still give the source one copy. Skipped objects do not use up that
    // turn.
    bool first = true;
    for (int32_t id : ids) {
        CGameEntity* object = FindObjectById(id);
        if (object == nullptr || !object->IsScripted() || IsImmuneCreature(*object)) continue;
        for (CPointerList::Position p = m_lEffects.GetHeadPosition(); p;) {
            const auto* effect = static_cast<const CActiveEffect*>(m_lEffects.GetNext(p));
            const bool toCaster = effect->m_body.m_nTargetType == kTargetCaster;
            if (toCaster && !first) continue;
            // Copies are sent because the originals must stay in the list for the next object and
            // for later passes.
            if (CActiveEffect* copy = effect->Copy()) SendEffect(copy, toCaster ? m_nSourceId : id);
        }
        first = false;
    }
}

bool CMissileBam::StepStraight() {
    const CPosition old = m_pos;
    // Summed in 64 bits and tested before storing, so leaving the map at the top or left, or
    // passing the int32 range, ends the flight instead of wrapping. A false result makes AIUpdate
    // call Finish.
    const int64_t fixedX = int64_t(m_nFixedX) + m_nStepX, fixedY = int64_t(m_nFixedY) + m_nStepY;
    if (fixedX < 0 || fixedY < 0 || fixedX > std::numeric_limits<int32_t>::max() ||
        fixedY > std::numeric_limits<int32_t>::max())
        return false;
    m_nFixedX = int32_t(fixedX);
    m_nFixedY = int32_t(fixedY);
    UpdatePositionFromFixed();
    if (m_pos.x >= m_pArea->m_cViewport.m_nAreaWidth || m_pos.y >= m_pArea->m_cViewport.m_nAreaHeight) return false;

    const CPosition oldCell = CPathGrid::CellOfPoint(old);
    CPosition cell = CPathGrid::CellOfPoint(m_pos);
    // The line of sight is asked for only when the step enters another search-map cell; moves
    // within one cell are not tested.
    if ((cell.x != oldCell.x || cell.y != oldCell.y) && !m_pArea->HasLineOfSight(old, m_pos, m_aTerrainTable, 0)) {
        if ((m_nExtFlags & kExtBounce) == 0) return false;
        // Clearing the flag allows a single bounce; the next obstacle ends the flight.
        m_nExtFlags &= ~kExtBounce;
        // A reversal goes back two steps on its axis; the first axis tried is the one the flight
        // moves along more, and is taken only when its cell is open.
        const auto reverse = [&](bool yAxis, bool check) {
            // The blocked step is already in the position, so two steps back land one step before
            // the old place: from 100 with step 6 to 106, then to 94.
            int64_t x = m_nFixedX, y = m_nFixedY;
            (yAxis ? y : x) -= 2 * int64_t(yAxis ? m_nStepY : m_nStepX);
            if (check) {
                // Turns stretched fixed-point y back into map y before the cell lookup: 409600 * 3
                // / 4 >> 10 is 300.
                const CPosition at{SaturateToInt32(x >> 10), SaturateToInt32((y * 3 / 4) >> 10)};
                int16_t usedClass = 0;
                if (at.x < 0 || at.y < 0 ||
                    m_pArea->m_cSearchMap.GetCellCost(CPathGrid::CellOfPoint(at), m_aTerrainTable, usedClass, false) ==
                        CPathGrid::kImpassable)
                    return false;
            }
            if (yAxis) {
                m_nStepY = -m_nStepY;
                m_nFixedY = SaturateToInt32(y);
            } else {
                m_nStepX = -m_nStepX;
                m_nFixedX = SaturateToInt32(x);
            }
            return true;
        };
        const bool yFirst = std::abs(int64_t(m_nStepX)) < std::abs(int64_t(m_nStepY));
        // The second axis is reversed without a test, so the flight always turns on one axis.
        if (!reverse(yFirst, true)) reverse(!yFirst, false);
        UpdatePositionFromFixed();
        // The steps are already in stretched space, so no StretchY is applied here, unlike in the
        // other direction calls.
        m_nDirection = uint16_t(GetDirection(CPosition{}, CPosition{m_nStepX, m_nStepY}));
        cell = CPathGrid::CellOfPoint(m_pos);
    }
    if ((cell.x != oldCell.x || cell.y != oldCell.y) && m_bPaletteValueSet) AddParticles(kTrailCount);
    // Strikes on odd tick counts, which means every second tick while the lifetime counts down.
    if (m_nTicksLeft & 1) HitObjectsInRange();
    m_sound.SetPosition(m_pos.x, m_pos.y, 0);
    return true;
}

void CMissileBam::AIUpdate() {
    // A held projectile does nothing at all: image, lifetime and position stand still together.
    if (IsHeldByTimeStop()) return;

    if (m_pImage) {
        if (m_nExtFlags & kExtPhases) {
            // The sequences form three groups for start, loop and end. With 24 sequences split in
            // thirds, the loop is sequence 8 and the end is 16; otherwise they are 1 and 2.
            const int loop = (m_nExtFlags & kExtThirdSequences) ? m_pImage->GetSequenceCount() / 3 : 1;
            if (m_nTicksLeft >= 1) {
                // The current sequence plays out once before the loop starts, and the loop then
                // restarts itself in the same way.
                if (m_pImage->IsLastFrame()) {
                    m_pImage->SetSequence(loop);
                    m_pImage->SetFrame(0);
                } else {
                    m_pImage->NextFrame();
                }
            } else {
                // Raised to 1 so that the lifetime test below does not end the projectile before
                // its end sequence is shown. The countdown brings it back to 0, which leads here
                // again on the next tick.
                m_nTicksLeft = 1;
                if (m_pImage->GetSequence() != 2 * loop) {
                    m_pImage->SetSequence(2 * loop);
                    m_pImage->SetFrame(0);
                } else if (m_pImage->IsLastFrame() || m_pImage->GetSequenceFrameCount(2 * loop) == 0) {
                    Finish();
                    return;
                } else {
                    // The end sequence plays through; without this step it would hold its first
                    // frame and the projectile would never end.
                    m_pImage->NextFrame();
                }
            }
        } else {
            m_pImage->NextFrame();
        }
    }
    if (m_pShadowImage) m_pShadowImage->NextFrame();

    if (m_bSmoke) {
        // The counter runs from 0 to the period inclusive, so puffs come every period + 1 ticks: a
        // period of 3 smokes on every fourth tick, and 0 on every tick.
        const bool due = m_nSmokeCounter == m_nSmokePeriod;
        m_nSmokeCounter = due ? 0 : uint8_t(m_nSmokeCounter + 1);
        if (due) MakeSmokePuffs();
    }

    if ((m_nFlags & kFlagNoLifetime) == 0) {
        // Tested before the decrement: a lifetime of 2 allows two more moves and ends on the third
        // tick.
        if (m_nTicksLeft == 0) {
            Finish();
            return;
        }
        --m_nTicksLeft;
    }

    if (m_nExtFlags & kExtStraight) {
        if (!StepStraight()) {
            Finish();
            return;
        }
        // A purely straight flight stops here and never tests for its target point; it ends by its
        // lifetime, an obstacle or the map's edge. With wobble it goes on to be steered as well.
        if ((m_nExtFlags & kExtWobble) == 0) return;
    }

    const int64_t dx = int64_t(m_nTargetX) - m_pos.x, dy = int64_t(m_nTargetY) - m_pos.y;
    // Anything a step could reach counts as arrived, which keeps the projectile from overshooting
    // and circling. At speed 9 the reach is 10, so dx 6 and dy 8 arrive, as 100 <= 100.
    const int64_t reach = int64_t(m_nSpeed) + 1;
    if (dx * dx + dy * dy <= reach * reach) {
        // Snapped to the exact point first, so that the impact visual and the arrival work take
        // place there.
        SetPosition(m_nTargetX, m_nTargetY);
        Arrive();
        return;
    }
    // Also protects the division by m_nArcTotal further down.
    if (m_nArcTotal == 0) {
        Arrive();
        return;
    }

    if (m_nTargetId != -1) {
        CGameEntity* target = FindObjectById(m_nTargetId);
        // A target that vanished or changed area ends the flight without Arrive, so the effects
        // are not delivered from here.
        if (target == nullptr || target->m_pArea != m_pArea) {
            Finish();
            return;
        }
        if (!m_bHasDrift) {
            const int64_t now = CorrectedDistance(m_pos, CPosition{m_nTargetX, m_nTargetY});
            // The offset shrinks with the distance left: from 40 over a total of 200, it is 20 at
            // 100 left. Only the change is added to m_posZ, so other height adjustments are kept.
            // The total stays as launched, so a fleeing target can make the offset rise again.
            const int16_t offset = int16_t(int64_t(m_nStartHeightOffset) * now / m_nArcTotal);
            m_posZ += offset - m_nHeightOffset;
            m_nHeightOffset = offset;
        }
        if ((m_bLightSpot || m_bHasShadow) && m_posZ > 0) {
            CRectangle rect;
            CPosition origin;
            GetDrawRect(rect, origin, m_posZ);
            const int32_t limit = MaxTextureHeight();
            // Lowers the projectile until its rectangle fits the texture: a bottom of 520 against
            // a limit of 512 takes off 9, leaving 511. The height never falls below 0.
            if (rect.bottom >= limit) m_posZ -= std::min(rect.bottom - limit + 1, m_posZ);
        }
        const CPosition aim = target->m_pos;
        SteerTowards(aim.x, aim.y);
        // Stored again because SteerTowards leaves the target fields alone when the distance is
        // zero.
        m_nTargetX = aim.x;
        m_nTargetY = aim.y;
    } else {
        // Sinks by the speed each tick but stops short of the ground: from 25 at speed 10 it goes
        // to 15, then 5, and stays there.
        if (g_nEngineMode != 3 && m_posZ > m_nSpeed) m_posZ -= m_nSpeed;
        SteerTowards(m_nTargetX, m_nTargetY);
    }

    if (m_bPaletteValueSet) AddParticles(ParticleCount());
    m_sound.SetPosition(m_pos.x, m_pos.y, 0);

    ++m_nTrailCounter;
    const CResourceName* trails[3] = {&m_trail1, &m_trail2, &m_trail3};
    const uint16_t periods[3] = {m_nTrailPeriod1, m_nTrailPeriod2, m_nTrailPeriod3};
    // At most one trail visual per tick, and the earlier one wins: with periods 2 and 3, tick 6
    // plays only the first. A period of 0 turns a trail off, and testing it first also avoids a
    // modulo by zero.
    for (int i = 0; i < 3; ++i)
        if (periods[i] != 0 && m_nTrailCounter % periods[i] == 0) {
            PlayVisualEffect(trails[i]->GetText(), m_pArea, m_pos, m_id, CPosition{-1, -1}, m_posZ, false, -1);
            break;
        }
}

// ---- arrival ----

void CMissileBam::Arrive() {
    // The arrival work runs once. A projectile that stays at its target comes through here again
    // on later ticks and must not deliver its effects twice.
    if (!m_bArrived) {
        NotifyParent();
        if (g_nEngineMode == 3 && m_bImpactVisual && m_pArea != nullptr) {
            // Placed or deleted by its own AddToArea.
            auto* impact = new CMissileTravel(m_impactVisual, 0, m_nDrawFlags, 0, 0, CMissileTravel::kPlayOnce);
            impact->AddToArea(m_pArea, CPosition{m_pos.x, m_pos.y + kImpactDrop}, 0, 2, CResourceName(), false,
                              kSoundChannel);
        }
        PlayArrivalSound();
        RemoveLaunchVisual();
        if (m_nScreenShake != 0) {
            // The whole value is the first argument, while its low byte alone serves for both
            // amplitudes: 276, which is 0x114, gives 20.
            const auto amplitude = int8_t(uint8_t(m_nScreenShake & 0xFF));
            SendToRouter(new CMessageShakeScreen(int16_t(m_nScreenShake), amplitude, amplitude, 1, m_id, m_id));
        }
        bool deliver = true;
        if (g_nEngineMode == 3 && g_QRM != nullptr && CDuskmantle::IsSpecialProjectile(m_nProjectileId)) {
            CDuskmantle::SProjectileHit roll;
            roll.m_nSourceId = m_nSourceId;
            roll.m_nTargetId = m_nTargetId;
            int32_t critical = 0;
            // Only a result of 1 lets the effects through; after any other the sound and visuals
            // have still played.
            deliver = g_QRM->RollProjectileHit(roll, critical) == 1;
        }
        if (deliver) DeliverEffects();
        m_bArrived = 1;
    }
    // With the start-at-target flag the object lives on so its image can play, and AIUpdate ends
    // it through the lifetime.
    if ((m_nExtFlags & kExtStartAtTarget) == 0) Finish();
}

// ---- drawing geometry ----

void CMissileBam::GetDrawRect(CRectangle& rect, CPosition& origin, int32_t extraHeight, CCellImage* image) {
    if (image == nullptr) image = m_pImage.get();
    int cx = 0, cy = 0, w = 0, h = 0;
    if (image != nullptr) {
        image->GetFrameCenter(cx, cy);
        image->GetFrameSize(w, h);
    }
    origin = CPosition{cx, cy};
    rect = CRectangle{0, 0, w, h};
    if (m_bHasShadow) {
        int sx = 0, sy = 0, sw = 0, sh = 0;
        if (m_pShadowImage) {
            m_pShadowImage->GetFrameCenter(sx, sy);
            m_pShadowImage->GetFrameSize(sw, sh);
        }
        // The origin is the ground point inside the rectangle, and the image sits extraHeight
        // above it. With centre y 20, height 30, image 40 tall and a shadow 10 tall centred at 5,
        // the origin is at 50 and the bottom at max(40, 55) = 55.
        origin = CPosition{std::max(cx, sx), std::max(cy + extraHeight, sy)};
        rect = CRectangle{0, 0, std::max(origin.x + w - cx, origin.x + sw - sx),
                          std::max(origin.y + h - (cy + extraHeight), origin.y + sh - sy)};
    }
    if (m_bLightSpot) {
        // With five stored directions, shown directions 5 to 11 have the image upside down, so its
        // centre is measured from the other edge: h - cy.
        const bool flipped = m_nDirectionCount == 5 && m_nShownDirection >= 5 && m_nShownDirection <= 11;
        const int32_t y0 = extraHeight + (flipped ? h - cy : cy);
        origin = CPosition{std::max(cx, m_nSpotWidth), std::max(y0, m_nSpotHeight)};
        rect = CRectangle{0, 0, std::max(origin.x + w - cx, origin.x + m_nSpotWidth),
                          std::max(origin.y + h - y0, origin.y + m_nSpotHeight)};
    }
    GrowDrawRect(rect, origin);
}

// Has no effect without an image. The palette is attached even when no gradient table exists, in
// which case the range keeps its colours.
void CMissileBam::SetColorRange(int range, int value) {
    if (!m_pImage) return;
    m_pImage->SetPalette(m_palette);
    if (CResourceBitmap* gradient = GameGradientTable()) m_palette.SetRange(range, value, *gradient);
}

// Changes only the resource name; the image class chosen in the constructor stays, even if the new
// animation would suit the other one.
void CMissileBam::SetAnimationName(const CResourceName& name) {
    if (m_pImage) m_pImage->m_animation.SetName(name);
}
