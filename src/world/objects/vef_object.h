#pragma once

#include <cstdint>

#include "core/types/pointer_list.h"
#include "world/objects/game_entity.h"

class CTextString;

// The run-time object of a visual effect played at a point of an area: an invisible area object
// that moves toward (or with) its target, counts its ticks and ends itself when its time is up or
// nothing is left to show. So far it carries no cells or timed components: those come with the
// visual-effect files, and until then a played effect is this object alone.
class CVEFObject : public CGameEntity {
public:
    // m_dwFlags.
    static constexpr uint32_t kPersistent = 0x1;
    static constexpr uint32_t kCellsTakeHeight = 0x2;
    static constexpr uint32_t kEndsWithTarget = 0x4;

    CVEFObject();
    ~CVEFObject() override;

    // Takes an id (the object deletes itself when the table refuses it) and joins the area; false
    // then, and the object is gone.
    bool Place(CGameArea* area, const CPosition& point, int32_t height, uint8_t layer);
    // One step toward the point: a jump with speed -1, else speed pixels with the drift turned by
    // the direction; nothing within speed + 1.
    void Move(const CPosition& targetPoint);
    // 3: one tick.
    void AIUpdate() override;
    // 9: never refuses (the refusal text is written all the same).
    bool PermitsSaving(int32_t& refusalText, bool checkSituation, bool checkBattle) override;
    // 10: unless persistent the object ends.
    bool PassTime(int32_t ticks) override;

    int32_t m_bFollow = 0;
    int32_t m_nSpeed = -1;
    int32_t m_nDuration = -1;
    int32_t m_nDriftX = 0;
    int32_t m_nDriftY = 0;
    int32_t m_nDriftDecay = 0;
    uint32_t m_dwFlags = kCellsTakeHeight;
    // The ids of the cells it started, and its pending components (none yet).
    CPointerList m_lActiveCells;
    CPointerList m_lPending;
    CPosition m_ptTarget;
    int32_t m_nTargetId = -1;
    int32_t m_nFixedX = 0;
    int32_t m_nFixedY = 0;
    CPosition m_ptPrevious;
    int32_t m_nTicks = 0;
    int16_t m_nDirection = 0;
    int32_t m_nVelocityX = 0;
    int32_t m_nVelocityY = 0;
    uint32_t m_nOverlayMask = 0;
};

// Plays the named visual effect (a VEF, else a VVC, else a bare animation) in the area at the
// point, aimed at the target point ((-1, -1): the point) and object; the new object's id, -1 when
// no resource of the name exists or the object could not be placed. attach makes it follow its
// target and end with it.
int32_t PlayVisualEffect(const CTextString& name, CGameArea* area, const CPosition& point, int32_t targetId,
                         const CPosition& targetPoint, int32_t height, bool attach, int32_t speed);
