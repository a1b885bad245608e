#include "projectiles/special/missile_beams.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/types/saturate.h"
#include "creature/game_sprite.h"
#include "creature/movement/direction.h"
#include "effects/active_effect.h"
#include "media/image/cell_image.h"
#include "messages/creature/message_add_effect.h"
#include "messages/message_router.h"
#include "projectiles/missile_launch.h"
#include "projectiles/special/missile_in_place_visuals.h"
#include "world/area/game_area.h"

namespace {

constexpr uint32_t kExtCasterEffectsToAll = 0x80000000;
constexpr uint32_t kBeamMirrorX = 0x10;
constexpr uint32_t kBeamMirrorY = 0x20;
constexpr uint32_t kBeamWorldPoint = 0x80;
constexpr uint32_t kBeamScreen = 0x8;
constexpr uint32_t kBeamKeyed = 0x1;
constexpr int32_t kRoleMain = 1;
constexpr int32_t kRoleBystander = 2;
constexpr int32_t kMaxSegments = 255;

// The band's half-width offsets by direction, as the beams have always swept them.
constexpr std::array<CPosition, 16> kBand = {{{-20, 0}, {25, 8}, {19, 14}, {10, 18}, {0, 20}, {-10, 18}, {-19, 14},
                                              {-25, 8}, {-27, 0}, {-25, -8}, {-19, -14}, {-10, -18}, {0, -20},
                                              {-10, 18}, {-19, 14}, {-24, 8}}};

// The beam's and the ray's shared steps 3 to 5 of the update: the destination and the height
// delta from the target, the caster turned toward it, the beam at the caster's rim. False when
// nothing more happens this tick: the target left (the projectile has finished and is gone) or
// the caster is gone.
bool Aim(CMissileBam& beam, int32_t& heightDelta) {
    if (beam.m_nTargetId == -1) {
        heightDelta = 0;
    } else {
        const CGameEntity* target = FindObjectById(beam.m_nTargetId);
        if (target == nullptr || target->m_pArea != beam.m_pArea) {
            beam.Finish();
            return false;
        }
        beam.m_nTargetX = target->m_pos.x;
        beam.m_nTargetY = target->m_pos.y;
        heightDelta = target->m_posZ - beam.m_posZ;
    }
    // A caster that is gone freezes the beam where it is.
    CGameEntity* caster = FindObjectById(beam.m_nSourceId);
    if (caster == nullptr) return false;
    const CPosition destination{beam.m_nTargetX, beam.m_nTargetY};
    if (CGameSprite* creature = CreatureOf(caster)) {
        const int16_t direction = creature->GetDirectionTo(destination);
        creature->TurnToward(direction);
        beam.m_nDirection = uint16_t(direction & 15);
    } else {
        beam.m_nDirection = uint16_t(GetDirection(CPosition{beam.m_pos.x, int32_t(StretchY(beam.m_pos.y))},
                                                  CPosition{destination.x, int32_t(StretchY(destination.y))}) &
                                     15);
    }
    beam.UpdateShownDirection();
    CPosition at = beam.m_pos;
    GetObjectPositionById(beam.m_nSourceId, at, true);
    beam.m_pos = at;
    return true;
}

// Step 7: the copies of the frame along the line, a speed apart (one for a speed of 0 or below,
// at most 255); 0 when the caster and the destination coincide.
uint8_t LayOut(CMissileBam& beam) {
    beam.SetPosition(beam.m_pos.x, beam.m_pos.y);
    const int64_t dx = int64_t(beam.m_nTargetX) - beam.m_pos.x;
    const int64_t dy = StretchY(beam.m_nTargetY) - StretchY(beam.m_pos.y);
    const int64_t m = int64_t(std::sqrt(double(dx * dx + dy * dy)) + 0.5);
    if (m == 0) return 0;
    const int64_t speed = beam.m_nSpeed;
    const int64_t segments = speed > 0 ? std::min<int64_t>((m + speed - 1) / speed, kMaxSegments) : 1;
    beam.m_nStepX = SaturateToInt32(dx * 1024 / segments);
    beam.m_nStepY = SaturateToInt32(dy * 1024 / segments);
    return uint8_t(segments);
}

// The mirror flags of the direction shown: the east half mirrored, and directions 5 to 11 of a
// five-direction image flipped.
uint32_t MirrorFlags(const CMissileBam& beam) {
    uint32_t flags = 0;
    if (beam.m_nShownDirection > 8) flags |= kBeamMirrorX;
    if (beam.m_nDirectionCount == 5 && beam.m_nShownDirection >= 5 && beam.m_nShownDirection <= 11) flags |= kBeamMirrorY;
    return flags;
}

// The frame's copies from the beam's position along its step, each raised toward the target by
// at most its index; a copy shows only over explored ground inside the view.
void RenderSegments(CMissileBam& beam, CGameArea& area, int segments, int32_t heightDelta, uint32_t flags) {
    const int32_t ground = area.GetHeightOffset(beam.m_pos, beam.m_nDrawLayer);
    const CSightMap& sight = area.m_cSightMap;
    for (int i = 0; i < segments; ++i) {
        CPosition at{beam.m_pos.x, ground + beam.m_pos.y - beam.m_posZ};
        if (i >= 1) {
            at.x = SaturateToInt32((int64_t(beam.m_nFixedX) + int64_t(i) * beam.m_nStepX) >> 10);
            at.y = SaturateToInt32(int64_t(ground) +
                                   (((int64_t(beam.m_nFixedY) + int64_t(i) * beam.m_nStepY) * 3 / 4) >> 10) - beam.m_posZ);
            if (heightDelta > 0) at.y -= std::min(i, heightDelta);
            if (heightDelta < 0) at.y += std::min(int64_t(i), -int64_t(heightDelta));
        }
        if (!sight.IsCellExplored(sight.GetCellIndex(at))) continue;
        DrawFrameInView(area, *beam.m_pImage, at, flags, 0);
    }
}

}  // namespace

// ---- the beam ----

CMissileBeam::CMissileBeam(const CProjectileFile& record) : CMissileBam(record) {
    m_nParentId = -1;
    m_nTicksLeft = kLifetime;
}

CPosition CMissileBeam::BandOffset(int direction) { return kBand[size_t(direction & 15)]; }

void CMissileBeam::Launch(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX, int32_t targetY,
                          int32_t height, int32_t extra) {
    // Set first: the launch may delete the beam, and its delivery does nothing.
    m_nMainTargetId = targetId;
    CMissileBam::Launch(area, sourceId, targetId, targetX, targetY, height, extra);
}

bool CMissileBeam::IsHit(int32_t id) const {
    return std::find(m_aHitIds, m_aHitIds + m_nHitCount, id) != m_aHitIds + m_nHitCount;
}

void CMissileBeam::HitObject(int32_t id, bool main) {
    CGameEntity* object = FindObjectById(id);
    if (object == nullptr || !object->IsScripted()) return;
    if (FindObjectById(m_nSourceId) == nullptr) return;
    for (CPointerList::Position p = m_lEffects.GetHeadPosition(); p;) {
        const auto* effect = static_cast<const CActiveEffect*>(m_lEffects.GetNext(p));
        if ((m_nExtFlags & kExtCasterEffectsToAll) == 0 && effect->m_body.m_nTargetType == kTargetCaster && !main)
            continue;
        CActiveEffect* copy = effect->Copy();
        if (copy == nullptr) continue;
        copy->m_body.m_nTargetRole = main ? kRoleMain : kRoleBystander;
        SendToRouter(new CMessageAddEffect(copy, m_nSourceId, id));
    }
}

void CMissileBeam::Sweep() {
    if (m_pArea == nullptr) return;
    const CPosition o = BandOffset(m_nDirection);
    const std::array<CPosition, 4> band = {{{m_pos.x + o.x, m_pos.y + o.y},
                                            {m_pos.x - o.x, m_pos.y - o.y},
                                            {m_nTargetX - o.x, m_nTargetY - o.y},
                                            {m_nTargetX + o.x, m_nTargetY + o.y}}};
    CRectangle bounds{band[0].x, band[0].y, band[0].x, band[0].y};
    for (const CPosition& c : band) {
        bounds.left = std::min(bounds.left, c.x);
        bounds.top = std::min(bounds.top, c.y);
        bounds.right = std::max(bounds.right, c.x);
        bounds.bottom = std::max(bounds.bottom, c.y);
    }
    std::vector<int32_t> found;
    m_pArea->GetObjectsInRect(bounds, band, CObjectSpecifier(), found);
    m_pArea->GetBackObjectsInPolygon(bounds, band, found);
    for (int32_t id : found) {
        if (IsHit(id) || m_nHitCount >= kMaxHits || id == m_nSourceId) continue;
        HitObject(id, false);
        m_aHitIds[m_nHitCount++] = id;
    }
}

void CMissileBeam::AIUpdate() {
    if (IsHeldByTimeStop()) return;
    ++m_nTick;
    if (m_nTicksLeft == 0) {
        RemoveAndDelete();
        return;
    }
    --m_nTicksLeft;
    if (m_pImage) m_pImage->NextFrame();
    if (!Aim(*this, m_nHeightDelta)) return;

    if (m_nTick % m_nHitListReset == 1) m_nHitCount = 0;
    if (m_nTick % m_nHitInterval == 1) {
        if (!IsHit(m_nMainTargetId) && m_nHitCount < kMaxHits) {
            HitObject(m_nMainTargetId, true);
            m_aHitIds[m_nHitCount++] = m_nMainTargetId;
        }
        Sweep();
    }

    m_nSegments = LayOut(*this);
    if (m_nSegments == 0) m_nTicksLeft = 0;
    m_sound.SetPosition(m_pos.x, m_pos.y, m_posZ);
}

void CMissileBeam::Render(CGameArea* area, CDisplayMode*) {
    if (area == nullptr || m_nSegments == 0 || !m_pImage) return;
    RenderSegments(*this, *area, m_nSegments, m_nHeightDelta, m_nDrawFlags | MirrorFlags(*this));
}

// ---- the ray ----

CMissileRay::CMissileRay(const CResourceName& animation) : CMissileBam(animation) {
    m_pImage->SetFrame(0);
    m_bGlowTint = 0;
    m_bFollowGround = 0;
    m_nDirectionCount = 5;
    m_bHasShadow = 0;
    m_travelSound = CResourceName();
    int w = 0, h = 0;
    m_pImage->GetFrameSizeAt(0, 0, w, h);
    // At least one pixel a tick: a frame of height 0 or 1 would give none.
    m_nSpeed = int16_t(std::clamp(2 * h / 3, 1, 0x7FFF));
    m_nParentId = -1;
    m_sVisual.Empty();
    m_nVisualId = -1;
}

CMissileRay::~CMissileRay() = default;

void CMissileRay::Launch(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX, int32_t targetY,
                         int32_t height, int32_t extra) {
    // The BAM launch may delete the ray; only a placed one delivers.
    const CMissileWatch watch(this);
    CMissileBam::Launch(area, sourceId, targetId, targetX, targetY, height, extra);
    if (watch.Alive()) DeliverEffects();
}

void CMissileRay::AIUpdate() {
    if (IsHeldByTimeStop()) return;
    if (m_nTicksToLive == 0) {
        RemoveAndDelete();
        return;
    }
    --m_nTicksToLive;
    if (m_pImage) m_pImage->NextFrame();
    if (!Aim(*this, m_nHeightDelta)) return;
    m_nSegments = LayOut(*this);
    if (m_nSegments == 0) m_nTicksToLive = 0;
    m_sound.SetPosition(m_pos.x, m_pos.y, m_posZ);
}

void CMissileRay::Render(CGameArea* area, CDisplayMode*) {
    if (area == nullptr || m_nSegments == 0 || !m_pImage) return;
    uint32_t flags = MirrorFlags(*this);
    if (m_bBrighten)
        flags |= kBeamWorldPoint | kBeamScreen;
    else
        flags = (flags & ~kBeamScreen) | kBeamKeyed;
    RenderSegments(*this, *area, m_nSegments, m_nHeightDelta, flags);
}
