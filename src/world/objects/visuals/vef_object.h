#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/types/pointer_list.h"
#include "resources/objects/resource.h"
#include "world/objects/game_entity.h"
#include "world/objects/visuals/vef_vid_cell.h"

class CByteWriter;
class CTextString;

// One timed component of a VEF resource, kept in its own block of the record's size.
struct CVEFComponent {
    static constexpr size_t kSize = 224;
    static constexpr int32_t kTypeCell = 1;
    static constexpr int32_t kTypeEffect = 2;

    int32_t m_nStartTick = 0;
    int32_t m_nRepeat = 0;
    int32_t m_nType = 0;
    // Upper case, zeros after the first NUL.
    CResourceName m_name;
    uint32_t m_dwFlags = 0;
    void Write(CByteWriter& out) const;
};

// The VEF file: 8 bytes of signature and version, then two tables of components given by offset
// and count.
struct CVEFFile {
    static constexpr size_t kHeaderSize = 0x18;
    // Both tables' records, the first table's first; false, with an error naming the resource and the
    // offset, when the header or a table lies outside the data.
    static bool Read(std::span<const uint8_t> file, std::string_view name, std::vector<CVEFComponent>& out,
                     std::string& error);
    // A file with the first table holding first and the second table second.
    static std::vector<uint8_t> Write(const std::vector<CVEFComponent>& first, const std::vector<CVEFComponent>& second);
};

// The run-time object of a visual effect played at a point of an area: an invisible area object
// that moves toward (or with) its target, counts its ticks and ends itself when its time is up or
// nothing is left to show. It owns the cells it starts (by id) and its pending components.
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

    // The creature overlay path: 1 when the name is held already (its end mark cleared) or the object
    // has no area, 0 when a cell was added.
    int32_t AttachComponent(const CResourceName& name);
    // Deletes the first active cell of the name: its VVC name for kind 1, its animation for kind 2.
    void RemoveComponent(const CResourceName& name, uint8_t kind);
    void MarkAllComponentsEnded();
    void SetOverlayMask();
    // A cell of a VVC resource of the name (kind 1, its overlay mask taken in), else around an
    // animation of the name (kind 2), placed at the object with its offsets; its id, -1 when none.
    int32_t StartCell(const CResourceName& name, bool continuous, bool takeOverlayMask);
    // The active cell of the id, null when it is gone.
    static CVEFVidCell* FindCell(int32_t id);

    int32_t m_bFollow = 0;
    int32_t m_nSpeed = -1;
    int32_t m_nDuration = -1;
    int32_t m_nDriftX = 0;
    int32_t m_nDriftY = 0;
    int32_t m_nDriftDecay = 0;
    uint32_t m_dwFlags = kCellsTakeHeight;
    // The ids of the cells it started, and its pending components (CVEFComponent, owned).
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

// A reference to a VEF resource (type 1020).
class CVEFFileRef : public CVisualFileRef {
public:
    static constexpr int kType = 1020;
    CVEFFileRef() = default;
    explicit CVEFFileRef(const CResourceName& name) { SetName(name); }
    void SetName(const CResourceName& name) { CVisualFileRef::SetName(name, kType); }
    // A new object holding the resource's components; null when the reference is empty or the data
    // cannot be demanded or read (logged with the resource's name and the offset).
    CVEFObject* CreateObject() const;
};

// Plays the named visual effect (a VEF, else a VVC, else a bare animation) in the area at the
// point, aimed at the target point ((-1, -1): the point) and object; the new object's id, -1 when
// no resource of the name exists or the object could not be placed. attach makes it follow its
// target and end with it.
int32_t PlayVisualEffect(const CTextString& name, CGameArea* area, const CPosition& point, int32_t targetId,
                         const CPosition& targetPoint, int32_t height, bool attach, int32_t speed);
