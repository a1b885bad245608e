/*
 * Shows a spell visual at one spot by playing two animations in turn, after its effects have gone
 * out at launch. Launch delivers the effects, registers the object in the id table and puts it in
 * an area. From then on AIUpdate steps m_image through its frames and m_nState from 0 to 5, while
 * Render draws whatever frame m_image holds. ShowAnimation swaps the animation inside that one
 * image, which is why the base name is kept.
 */
#include "projectiles/special/missile_dim_door.h"

#include <string>

#include "game/object_id_table.h"
#include "projectiles/special/missile_in_place_visuals.h"
#include "world/area/game_area.h"

namespace {

constexpr uint32_t kDoorWorldPoint = 0x80;
// Also the number of the state that plays the last pass: states 1 to 4 play the middle once each,
// and 5 runs the opening backward. Another count needs the case labels 1 to 3 and the 5 set in
// AIUpdate changed with it.
constexpr uint8_t kMiddlePasses = 4;

}  // namespace

CMissileDimDoor::CMissileDimDoor(const CTextString& baseName, const CResourceName& travelSound,
                                 const CResourceName& paletteName, uint32_t blendFlags, uint8_t drawParam)
    : m_nBlendFlags(blendFlags), m_nDrawParam(drawParam), m_sBaseName(baseName) {
    ShowAnimation('2');
    if (paletteName.IsSet()) {
        m_paletteBitmap.SetName(paletteName);
        m_bHasPaletteBitmap = 1;
    }
    m_travelSound = travelSound;
}

CMissileDimDoor::~CMissileDimDoor() = default;

void CMissileDimDoor::ShowAnimation(char digit) {
    const std::string name = std::string(static_cast<const char*>(m_sBaseName)) + digit;
    m_image.m_animation.SetName(CResourceName(name));
    m_image.SetSequence(0);
    m_image.SetFrame(0);
}

void CMissileDimDoor::Launch(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX, int32_t targetY,
                             int32_t, int32_t) {
    m_nSourceId = sourceId;
    m_nTargetId = targetId;
    // Comes before the steps that can fail, so the effects go out even when the id table or the
    // area refuses the door.
    DeliverEffects();
    int32_t id = -1;
    if (GetObjectIdTable().Add(id, this) != CObjectIdTable::kDone) {
        delete this;
        return;
    }
    // A target that no longer resolves (or has no point) leaves the door at the given point.
    CPosition point{targetX, targetY};
    if (targetId != -1) GetObjectPositionById(targetId, point, false);
    point.y -= 1;
    if (!AddToArea(area, point, 0, m_nDrawLayer)) {
        ReleaseId();
        return;
    }
    PlaySound(m_travelSound, m_bTravelSoundLoops != 0, false);
}

void CMissileDimDoor::AIUpdate() {
    if (IsHeldByTimeStop()) return;
    switch (m_nState) {
    case 0:
        if (m_image.IsLastFrame()) {
            ShowAnimation('1');
            m_nState = 1;
        } else {
            m_image.NextFrame();
        }
        break;
    case 1:
    case 2:
    case 3:
        // The wrap goes from the last frame straight to frame 1: frame 0 of the middle shows only
        // at its first start.
        if (m_image.IsLastFrame()) {
            m_image.SetFrame(0);
            ++m_nState;
        }
        m_image.NextFrame();
        break;
    case kMiddlePasses:
        if (m_image.IsLastFrame()) {
            ShowAnimation('2');
            // The backward run starts on the last frame: with 8 frames it begins at 7, goes down
            // one each tick, and the tick that finds frame 0 arrives.
            m_image.SetFrame(m_image.GetSequenceFrameCount(0) - 1);
            m_nState = 5;
        } else {
            m_image.NextFrame();
        }
        break;
    default:
        if (m_image.GetFrame() <= 0) {
            Arrive();
            return;
        }
        m_image.SetFrame(m_image.GetFrame() - 1);
        break;
    }
    m_sound.SetPosition(m_pos.x, m_pos.y, m_posZ);
}

void CMissileDimDoor::Render(CGameArea* area, CDisplayMode*) {
    if (area == nullptr) return;
    const CSightMap& sight = area->m_cSightMap;
    if (!sight.IsCellExplored(sight.GetCellIndex(m_pos))) return;
    // Worked out afresh for each draw from the unchanged member: 0 gives 1, and 0x8 gives 0x88.
    const uint32_t flags = m_nBlendFlags != 0 ? m_nBlendFlags | kDoorWorldPoint : 1;
    const CPosition at{m_pos.x, area->GetHeightOffset(m_pos, m_nDrawLayer) + m_pos.y - m_posZ};
    DrawFrameInView(*area, m_image, at, flags, m_nDrawParam, m_bHasPaletteBitmap ? &m_paletteBitmap : nullptr);
}
