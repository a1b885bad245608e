/*
 * Reads and writes component lists of visual effects and plays them as area objects that own
 * animation cells. PlayVisualEffect builds an effect from a VEF's components, or wraps a single
 * VVC or animation cell in an empty one, and places it. Each AIUpdate follows the target, moves
 * the effect, updates the running cells and then starts the components that are due, as cells,
 * nested effects or sounds. Cells are listed by object id and looked up through FindCell, while
 * pending components are listed as owned pointers. An effect with both lists empty ends unless it
 * is persistent.
 */
#include "world/objects/visuals/vef_object.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <cstdlib>

#include "core/app/vastel_hollin.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "core/types/text_string.h"
#include "media/sound/sound_sample.h"
#include "messages/creature/message_visual_effect_overlay.h"
#include "messages/message_router.h"
#include "messages/world/message_play_visual_effect.h"
#include "platform/engine_log.h"
#include "creature/movement/direction.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "resources/catalog/resource_catalog.h"
#include "world/area/game_area.h"
#include "world/objects/visuals/vef_vid_cell.h"

namespace {

constexpr int kVefType = 1020;
constexpr int kVvcType = 1019;
constexpr int kAnimationType = 1000;
constexpr int kEffectSoundChannel = 2;

int64_t Stretch(int32_t y) { return int64_t(y) * 4 / 3; }

int32_t Decay(int32_t value, int32_t decay) {
    if (std::abs(value) <= decay) return 0;
    return value > 0 ? value - decay : value + decay;
}

bool Exists(const CResourceName& name, int type) {
    return name.IsSet() && dimmResourceExists(std::string(name.View()).c_str(), type);
}

// Upper case, zeros after the first NUL, as every component's name is kept.
CResourceName NormalizedName(const char (&text)[CResourceName::kLength + 1]) {
    // The array has no room for a terminator when all kLength characters are used, so the length
    // is taken with strnlen below.
    char bytes[CResourceName::kLength] = {};
    for (size_t i = 0; i < CResourceName::kLength && text[i] != 0; ++i)
        bytes[i] = char(std::toupper(static_cast<unsigned char>(text[i])));
    return CResourceName(std::string_view(bytes, strnlen(bytes, CResourceName::kLength)));
}

// The list holds pointers, so an object id is carried in the pointer's value. It must never be
// dereferenced; ItemId turns it back.
void* IdItem(int32_t id) { return reinterpret_cast<void*>(intptr_t(id)); }
int32_t ItemId(void* item) { return int32_t(reinterpret_cast<intptr_t>(item)); }

// The VVC name a cell is known by, or for a bare animation its animation's.
bool CellHolds(const CVEFVidCell& cell, const CResourceName& name) {
    // A cell without a name of its own was made by SetAnimation, and its main animation identifies
    // it.
    if (cell.GetOwnName().IsSet()) return cell.GetOwnName() == name;
    return cell.m_record.m_main == name;
}

}  // namespace

// The field order has to match the loop in CVEFFile::Read, including the four bytes after the
// start tick that Read skips.
void CVEFComponent::Write(CByteWriter& out) const {
    const size_t start = out.Size();
    out.I32(m_nStartTick);
    out.Zeros(4);
    out.I32(m_nRepeat);
    out.I32(m_nType);
    WriteResourceName(out, m_name);
    out.U32(m_dwFlags);
    // Pads the entry to kSize counted from its own start, so entries stay evenly spaced wherever
    // the writer stands.
    out.Zeros(kSize - (out.Size() - start));
}

bool CVEFFile::Read(std::span<const uint8_t> file, std::string_view name, std::vector<CVEFComponent>& out,
                    std::string& error) {
    CByteReader r(file, name);
    uint32_t offsets[2] = {}, counts[2] = {};
    r.Skip(8);
    r.U32(offsets[0]);
    r.U32(counts[0]);
    r.U32(offsets[1]);
    r.U32(counts[1]);
    // Both tables are checked before anything is taken: a table past the end refuses the file.
    for (int t = 0; t < 2 && !r.Failed(); ++t) r.CheckTable(offsets[t], counts[t], CVEFComponent::kSize, "component table");
    if (r.Failed()) {
        error = r.Error();
        return false;
    }
    // Cleared only after the header and both tables have passed, so a file refused there leaves
    // the caller's list as it was.
    out.clear();
    // Both tables end up in one list, the first table's components ahead of the second's; which
    // table a component came from is not kept.
    for (int t = 0; t < 2; ++t) {
        r.Seek(offsets[t]);
        for (uint32_t i = 0; i < counts[t]; ++i) {
            const size_t start = r.Offset();
            CVEFComponent c;
            char text[CResourceName::kLength + 1] = {};
            r.I32(c.m_nStartTick);
            r.Skip(4);
            r.I32(c.m_nRepeat);
            r.I32(c.m_nType);
            r.Text(text, CResourceName::kLength);
            r.U32(c.m_dwFlags);
            c.m_name = NormalizedName(text);
            // Jumps to the next entry by its fixed size, past the bytes that are not read.
            r.Seek(start + CVEFComponent::kSize);
            out.push_back(c);
        }
    }
    if (r.Failed()) {
        error = r.Error();
        return false;
    }
    return true;
}

std::vector<uint8_t> CVEFFile::Write(const std::vector<CVEFComponent>& first, const std::vector<CVEFComponent>& second) {
    CByteWriter out;
    out.Text("VEF V1.0", 8);
    const uint32_t firstOffset = uint32_t(kHeaderSize);
    // The second table follows the first directly, so its offset is known before any component is
    // written.
    const uint32_t secondOffset = firstOffset + uint32_t(first.size() * CVEFComponent::kSize);
    out.U32(firstOffset);
    out.U32(uint32_t(first.size()));
    out.U32(secondOffset);
    out.U32(uint32_t(second.size()));
    for (const CVEFComponent& c : first) c.Write(out);
    for (const CVEFComponent& c : second) c.Write(out);
    return out.Take();
}

CVEFObject::CVEFObject() : CGameEntity(ObjectKind::kPlain) { m_updateMask = 0; }

// Owns what both lists refer to. Each entry is taken off before its object is deleted, and an id
// that no longer finds a cell yields null, which delete accepts.
CVEFObject::~CVEFObject() {
    while (!m_lActiveCells.IsEmpty()) delete FindCell(ItemId(m_lActiveCells.RemoveHead()));
    while (!m_lPending.IsEmpty()) delete static_cast<CVEFComponent*>(m_lPending.RemoveHead());
    CGameEntity::RemoveFromArea();
}

// Null both for an id that finds nothing and for one that belongs to another kind of object, so
// callers need a single test.
CVEFVidCell* CVEFObject::FindCell(int32_t id) { return dynamic_cast<CVEFVidCell*>(FindObjectById(id)); }

// On false the object no longer exists, whether the id or the area was refused; callers must drop
// their pointer.
bool CVEFObject::Place(CGameArea* area, const CPosition& point, int32_t height, uint8_t layer) {
    int32_t id = -1;
    if (GetObjectIdTable().Add(id, this) != CObjectIdTable::kDone) {
        delete this;
        return false;
    }
    if (!AddToArea(area, point, height, layer)) {
        RemoveAndDelete();
        return false;
    }
    // The fixed-point position starts at the same point as m_pos, with y stretched; Move adds to
    // it and derives m_pos from it.
    m_nFixedX = int32_t(int64_t(point.x) << 10);
    m_nFixedY = int32_t(Stretch(point.y) << 10);
    m_ptPrevious = point;
    return true;
}

void CVEFObject::Move(const CPosition& target) {
    // Updated before the distance test, so the effect turns toward its target even when it is too
    // close to take a step.
    m_nDirection = GetDirectionBetween(m_pos, target, m_nDirection);
    const int64_t dx = int64_t(target.x) - m_pos.x, dy = Stretch(target.y) - Stretch(m_pos.y);
    // With speed -1 the reach is 0, so only an effect already at its target returns here; with
    // speed 5, one 6 pixels to the side stays put.
    const int64_t reach = int64_t(m_nSpeed) + 1;
    if (dx * dx + dy * dy * 16 / 9 <= reach * reach) return;
    const int d = m_nDirection & 15;
    // The tables hold values times 1000, hence the division. The drift is relative to the
    // direction and is turned into map axes here.
    const int64_t rx = (int64_t(kVisualCos[d]) * m_nDriftX - int64_t(kVisualSin[d]) * m_nDriftY) / 1000;
    const int64_t ry = (int64_t(kVisualSin[d]) * m_nDriftX + int64_t(kVisualCos[d]) * m_nDriftY) / 1000;
    if (m_nSpeed == -1) {
        m_pos = target;
        // The fixed-point position is reset with the jump; otherwise a later step at another speed
        // would start from the old place.
        m_nFixedX = int32_t(int64_t(target.x) << 10);
        m_nFixedY = int32_t(Stretch(target.y) << 10);
        m_nVelocityX = m_nVelocityY = 0;
        return;
    }
    const int64_t length = std::llround(std::sqrt(double(dx * dx + dy * dy)));
    if (length == 0) {
        m_nVelocityX = m_nVelocityY = 1;
    } else {
        // The shift comes before the division to keep the fraction: dx 10, dy 0, speed 3 and
        // length 10 give 3072, or 3 pixels.
        m_nVelocityX = int32_t((dx << 10) * m_nSpeed / length + rx);
        m_nVelocityY = int32_t((dy << 10) * m_nSpeed / length + ry);
    }
    m_nFixedX += m_nVelocityX;
    m_nFixedY += m_nVelocityY;
    // Faded after the step, so this tick still used the full drift.
    m_nDriftX = Decay(m_nDriftX, m_nDriftDecay);
    m_nDriftY = Decay(m_nDriftY, m_nDriftDecay);
    // Multiplies by 3/4 in 64 bits to undo the stretch; the fraction stays in m_nFixedY and
    // carries into the next step.
    m_pos = CPosition{m_nFixedX >> 10, int32_t((int64_t(m_nFixedY) * 3 / 4) >> 10)};
}

void CVEFObject::AIUpdate() {
    // 1
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    // During a time stop the whole tick is dropped, so neither the tick count nor the start of
    // components advances.
    if (game != nullptr && game->m_nTimeStopTicks != 0 && game->m_nTimeStopActorId != m_id) return;
    // 2
    CPosition target = m_ptTarget;
    int32_t targetFacing = 0;
    CGameEntity* object = m_nTargetId != -1 ? FindObjectById(m_nTargetId) : nullptr;
    if (object != nullptr) {
        auto* creature = object->GetObjectType() == kTypeCreature ? dynamic_cast<CGameSprite*>(object) : nullptr;
        // A creature carries one following effect at a time: the first to arrive stores its id
        // there, and a later one that finds a different id ends itself.
        if (m_bFollow && creature != nullptr) {
            if (creature->m_overlayObjectId == -1) {
                creature->m_overlayObjectId = m_id;
            } else if (creature->m_overlayObjectId != m_id) {
                RemoveAndDelete();
                return;
            }
        }
        // Also kept in m_ptTarget, which serves as the aim if the object cannot be found later.
        if (m_bFollow) target = m_ptTarget = object->m_pos;
        if (creature != nullptr) targetFacing = creature->m_nWantedFacing;
    }
    // 3
    if ((m_dwFlags & kEndsWithTarget) && object == nullptr) {
        RemoveAndDelete();
        return;
    }
    // 4
    Move(target);
    // 5
    for (CPointerList::Position at = m_lActiveCells.GetHeadPosition(); at != nullptr;) {
        // GetNext moves on before the cell is handled, so removing the entry at the kept position
        // does not disturb the loop.
        const CPointerList::Position here = at;
        const int32_t id = ItemId(m_lActiveCells.GetNext(at));
        CVEFVidCell* cell = FindCell(id);
        if (cell == nullptr) continue;
        // The mark comes from MarkAllComponentsEnded, and AttachComponent may have lifted it
        // since. What still carries it is dropped here.
        if (cell->m_record.m_dwSequenceFlags & CVVCRecord::kEndedByOwner) {
            // The message reads the cell's name and kind, so it has to be made before the delete.
            if (cell->m_nKind == CVEFVidCell::kKindVVC || cell->m_nKind == CVEFVidCell::kKindAnimation)
                SendToRouter(new CMessageRemoveAttachedVisualEffect(
                    cell->m_nKind == CVEFVidCell::kKindVVC ? cell->GetOwnName() : cell->m_record.m_main, cell->m_nKind, id,
                    m_nTargetId));
            m_lActiveCells.RemoveAt(here);
            delete cell;
            continue;
        }
        // Runs after Move, so the cell gets both the new position and the one from the previous
        // tick.
        cell->UpdateDirection(m_pos, m_ptPrevious, target, targetFacing);
        cell->UpdatePosition(m_pos);
        // The height follows the effect only when the effect's flag and the cell's own flag are
        // both set.
        if ((m_dwFlags & kCellsTakeHeight) && (cell->m_record.m_dwSequenceFlags & CVVCRecord::kHeightMap))
            cell->m_posZ = m_posZ + cell->m_record.m_nZOffset;
        cell->Update(m_nTicks);
        if (cell->m_bFinished) {
            m_lActiveCells.RemoveAt(here);
            delete cell;
        }
    }
    // 6
    for (CPointerList::Position at = m_lPending.GetHeadPosition(); at != nullptr;) {
        const CPointerList::Position here = at;
        auto* component = static_cast<CVEFComponent*>(m_lPending.GetNext(at));
        // A start tick of 0 is due on the first tick, because m_nTicks is raised only after this
        // loop.
        if (component->m_nStartTick > m_nTicks) continue;
        if (component->m_nType == CVEFComponent::kTypeCell) {
            // Cells started here join the list after the cell loop has run, so the effect first
            // updates them on its next tick.
            StartCell(component->m_name, (component->m_dwFlags & 1) != 0, true);
        } else if (component->m_nType == CVEFComponent::kTypeEffect) {
            const CTextString name(std::string(component->m_name.View()).c_str());
            // The nested effect is neither attached nor tracked: with speed -1 it jumps to the
            // target point and ends by its own rules.
            PlayVisualEffect(name, m_pArea, m_pos, m_nTargetId, m_ptTarget, m_posZ, false, -1);
            // The message names the area, so it is sent only when there is one.
            if (m_pArea != nullptr)
                SendToRouter(new CMessagePlayVisualEffect(name, m_pArea->m_resName, m_pos, m_ptTarget,
                                                          int16_t(m_posZ), m_id, m_nTargetId));
        } else if (!CVEFVidCell::SoundsOff()) {
            // Reached for every type that is neither a cell nor an effect.
            CSoundSample sound;
            sound.SetResource(component->m_name);
            sound.SetFireAndForget(true);
            sound.SetChannel(kEffectSoundChannel, m_pArea);
            sound.PlayAt(m_pos.x, m_pos.y, 0, false);
        }
        if (component->m_nRepeat > 0) {
            // Counted from the planned tick, not the current one, so the rhythm holds: start 5
            // with repeat 15 plays at 5, 20 and 35.
            component->m_nStartTick += component->m_nRepeat;
        } else {
            m_lPending.RemoveAt(here);
            delete component;
        }
    }
    // 7
    ++m_nTicks;
    // Becomes the old position that the cells' UpdateDirection receives on the next tick.
    m_ptPrevious = m_pos;
    // 8
    if (m_nDuration > 0 && m_nTicks > m_nDuration) {
        // With a duration of 10 this is reached on the 11th tick. Nothing may touch the object
        // afterwards, hence the return.
        RemoveAndDelete();
        return;
    }
    // 9
    if (m_lActiveCells.IsEmpty() && m_lPending.IsEmpty() && !(m_dwFlags & kPersistent)) RemoveAndDelete();
}

// Tries the name as a VVC first and as a bare animation second. Returns the new cell's id, or -1
// when neither exists, the cell cannot be made or it cannot be placed.
int32_t CVEFObject::StartCell(const CResourceName& name, bool continuous, bool takeOverlayMask) {
    CVEFVidCell* cell = nullptr;
    if (Exists(name, kVvcType)) {
        cell = CVVCFileRef(name).CreateVidCell();
        // Masks of several cells add up; only VVC cells contribute here.
        if (cell != nullptr && takeOverlayMask) m_nOverlayMask |= cell->m_nOverlayMask;
    } else if (Exists(name, kAnimationType)) {
        cell = new CVEFVidCell();
        cell->SetAnimation(name);
    }
    if (cell == nullptr) return -1;
    if (continuous) cell->SetContinuous(true);
    const CPosition at{m_pos.x + cell->m_record.m_nXOffset, m_pos.y + cell->m_record.m_nYOffset};
    if (!cell->Place(m_pArea, at, cell->m_record.m_nZOffset, 0, m_nTicks)) return -1;
    // Listed only after placing, and by the id the cell then has.
    m_lActiveCells.AddTail(IdItem(cell->m_id));
    return cell->m_id;
}

int32_t CVEFObject::AttachComponent(const CResourceName& name) {
    // 1
    for (CPointerList::Position at = m_lActiveCells.GetHeadPosition(); at != nullptr;) {
        CVEFVidCell* cell = FindCell(ItemId(m_lActiveCells.GetNext(at)));
        if (cell == nullptr || !CellHolds(*cell, name)) continue;
        // The cell is already running, so it is spared from the coming clean-up instead of being
        // started a second time.
        cell->m_record.m_dwSequenceFlags &= ~CVVCRecord::kEndedByOwner;
        m_nOverlayMask |= cell->m_nOverlayMask;
        return 1;
    }
    // 2
    if (m_pArea == nullptr) return 1;
    // 3
    StartCell(name, false, true);
    // 0 tells that a start was tried, 1 that the cell was already there or that the effect has no
    // area.
    return 0;
}

void CVEFObject::RemoveComponent(const CResourceName& name, uint8_t kind) {
    for (CPointerList::Position at = m_lActiveCells.GetHeadPosition(); at != nullptr;) {
        const CPointerList::Position here = at;
        CVEFVidCell* cell = FindCell(ItemId(m_lActiveCells.GetNext(at)));
        if (cell == nullptr) continue;
        // The kind decides which name counts: a VVC goes by its own name, an animation by its main
        // resource. Only the first match is removed.
        const bool match = (kind == CVEFVidCell::kKindVVC && cell->GetOwnName() == name) ||
                           (kind == CVEFVidCell::kKindAnimation && cell->m_record.m_main == name);
        if (!match) continue;
        m_lActiveCells.RemoveAt(here);
        delete cell;
        return;
    }
}

// First half of a refresh: everything is marked, AttachComponent then unmarks what should stay,
// and the next AIUpdate deletes the rest. With cells A and B running and only A attached again, B
// goes.
void CVEFObject::MarkAllComponentsEnded() {
    for (CPointerList::Position at = m_lActiveCells.GetHeadPosition(); at != nullptr;)
        if (CVEFVidCell* cell = FindCell(ItemId(m_lActiveCells.GetNext(at))))
            cell->m_record.m_dwSequenceFlags |= CVVCRecord::kEndedByOwner;
    // Emptied so that the AttachComponent calls that follow rebuild it from the cells that stay.
    m_nOverlayMask = 0;
}

// Hands the combined mask to each cell as it stands now, so components attached later are not in
// it until this is called again.
void CVEFObject::SetOverlayMask() {
    for (CPointerList::Position at = m_lActiveCells.GetHeadPosition(); at != nullptr;)
        if (CVEFVidCell* cell = FindCell(ItemId(m_lActiveCells.GetNext(at)))) cell->m_nContainerMask = m_nOverlayMask;
}

bool CVEFObject::PermitsSaving(int32_t& refusalText, bool, bool) {
    refusalText = kSavingRefusedText;
    return true;
}

// Returns whether the object is still there; after false it has been deleted and must not be used.
bool CVEFObject::PassTime(int32_t) {
    if (m_dwFlags & kPersistent) return true;
    RemoveAndDelete();
    return false;
}

// The object comes back without an id or an area: the caller has to place it. Null when the file
// cannot be fetched or read.
CVEFObject* CVEFFileRef::CreateObject() const {
    std::span<const uint8_t> bytes;
    std::string fileName;
    if (!Demand(bytes, fileName)) return nullptr;
    std::vector<CVEFComponent> components;
    std::string error;
    if (!CVEFFile::Read(bytes, fileName, components, error)) {
        EngineLog("Visual effect refused: %s", error.c_str());
        return nullptr;
    }
    auto* object = new CVEFObject();
    // Each component is copied to the heap because the local list ends with this call; the effect
    // deletes the copies.
    for (const CVEFComponent& c : components) object->m_lPending.AddTail(new CVEFComponent(c));
    return object;
}

int32_t PlayVisualEffect(const CTextString& name, CGameArea* area, const CPosition& point, int32_t targetId,
                         const CPosition& targetPoint, int32_t height, bool attach, int32_t speed) {
    // 1
    const CPosition aim = targetPoint.x == -1 && targetPoint.y == -1 ? point : targetPoint;
    // Resource lookups below use the upper-case name, in line with the names stored by
    // NormalizedName.
    CTextString upper = name;
    upper.MakeUpper();
    const CResourceName resource(upper);
    if (!resource.IsSet()) return -1;
    CVEFObject* effect = nullptr;
    CVEFVidCell* cell = nullptr;
    if (Exists(resource, kVefType)) {
        // 2
        effect = CVEFFileRef(resource).CreateObject();
        // A VEF that cannot be read ends the call; a VVC or animation of the same name is not
        // tried.
        if (effect == nullptr) return -1;
    } else if (Exists(resource, kVvcType)) {
        // 3
        cell = CVVCFileRef(resource).CreateVidCell();
        if (cell == nullptr) return -1;
    } else if (Exists(resource, kAnimationType)) {
        // 4
        cell = new CVEFVidCell();
        cell->SetAnimation(resource);
    } else {
        // 5
        return -1;
    }
    // A lone VVC or animation gets an effect with no components, so all three kinds move and end
    // by the same code.
    if (effect == nullptr) effect = new CVEFObject();
    effect->m_nTargetId = targetId;
    effect->m_ptTarget = aim;
    if (!effect->Place(area, point, height, 0)) {
        // The effect is already gone, but the cell has not been placed or listed and still belongs
        // to this function. It is null for a VEF, which delete accepts.
        delete cell;
        return -1;
    }
    if (cell != nullptr) {
        const CPosition at{point.x + cell->m_record.m_nXOffset, point.y + cell->m_record.m_nYOffset};
        // When the cell is not placed, the effect stays with both lists empty and ends on its
        // first full tick.
        if (cell->Place(area, at, cell->m_record.m_nZOffset, 0, 0)) effect->m_lActiveCells.AddTail(IdItem(cell->m_id));
    }
    // 6
    if (attach && targetId != -1) {
        // Set only with a real target id; with -1 the flag would end the effect on its first tick.
        effect->m_dwFlags |= CVEFObject::kEndsWithTarget;
        effect->m_bFollow = 1;
    }
    // 7
    effect->m_nSpeed = speed;
    return effect->m_id;
}
