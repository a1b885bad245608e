/*
 * Places spell animations in an area and draws them there, without any flight. The launches
 * deliver the effects first, then take an id and enter the area; AIUpdate advances the frame and
 * decides when the visual ends, and Render only draws while the area is given. Single frames go
 * through DrawFrameInView, which relies on FrameMeetsView for the rectangle, and DrawColumn stacks
 * several such frames for the two column classes. The boom is placed by ShowAt instead, which
 * delivers no effects.
 */
#include "projectiles/special/missile_in_place_visuals.h"

#include <algorithm>

#include "core/types/random.h"
#include "game/object_id_table.h"
#include "media/image/resource_bitmap.h"
#include "projectiles/projectile_file.h"
#include "world/area/game_area.h"

namespace {

constexpr uint32_t kDrawMirrorX = 0x10;
constexpr uint32_t kDrawMirrorY = 0x20;
constexpr uint32_t kDrawWorldPoint = 0x80;
constexpr uint32_t kDrawNearest = 0x8000000;
// The flame column's flags: brightened (screen blend at the world point) or plain (keyed).
constexpr uint32_t kColumnBright = 0x8020088;
// Both column values carry kDrawNearest (0x8000000); only the bright one also carries
// kDrawWorldPoint (0x80).
constexpr uint32_t kColumnPlain = 0x8020001;
// The flame column stands this far below the target's position.
constexpr int32_t kColumnDrop = 13;
constexpr uint32_t kExtRandomFrame = 0x40;
constexpr int16_t kColumnPhaseLifetime = 45;
constexpr int kBoomGradient = 67;

}  // namespace

bool FrameMeetsView(const CGameArea& area, CCellImage& image, const CPosition& at, uint32_t flags, CRectangle& onWorld) {
    int w = 0, h = 0, cx = 0, cy = 0;
    if (!image.GetFrameSize(w, h) || !image.GetFrameCenter(cx, cy) || w <= 0 || h <= 0) return false;
    // Mirroring swaps the side of the frame on which the centre lies. With x 100, width 40 and
    // centre 10 the frame covers 90 to 130 unmirrored, and 70 to 110 mirrored (100 + 10 - 40).
    const int32_t left = (flags & kDrawMirrorX) ? at.x + cx - w : at.x - cx;
    const int32_t top = (flags & kDrawMirrorY) ? at.y + cy - h : at.y - cy;
    onWorld = CRectangle{left, top, left + w, top + h};
    CRectangle met;
    return met.IntersectRect(onWorld, area.m_cViewport.GetVisibleWorldRect()) && !met.IsEmpty();
}

bool DrawFrameInView(CGameArea& area, CCellImage& image, const CPosition& at, uint32_t flags, int32_t drawParam,
                     CBitmapFileRef* paletteBitmap) {
    CRectangle onWorld;
    // Success here also means that the size is positive and the centre could be read, so the
    // centre is fetched again below without a check.
    if (!FrameMeetsView(area, image, at, flags, onWorld)) return false;
    CVelmora& view = area.m_cViewport;
    const int32_t w = onWorld.right - onWorld.left, h = onWorld.bottom - onWorld.top;
    int cx = 0, cy = 0;
    image.GetFrameCenter(cx, cy);
    const CRectangle frame{0, 0, w, h};
    if (!view.BeginCellDraw(frame, flags, at, CPosition{cx, cy}) || !view.SetDrawClip(frame, flags)) return false;
    // The palette bitmap stands in for the image's palette for this draw only.
    bool borrowed = false;
    if (paletteBitmap != nullptr) {
        CResource* resource = paletteBitmap->GetResource();
        // The cast gives null for a missing resource as well as for one of another type, so Demand
        // runs only on a bitmap. If one of these steps fails, the frame is still drawn, with the
        // image's own palette.
        if (auto* bitmap = dynamic_cast<CResourceBitmap*>(resource); bitmap != nullptr && resource->Demand()) {
            image.SetPaletteColors(bitmap->GetPalette(), bitmap->GetColorCount(), kPaletteBorrowed);
            borrowed = true;
        }
    }
    view.DrawCell(image, cx, cy, flags, drawParam);
    if (borrowed) image.SetPaletteColors(nullptr, 0, kPaletteBorrowed);
    view.EndCellDraw(flags, nullptr, CPosition{});
    view.DrawImage(onWorld.left, onWorld.top, w, h, flags);
    return true;
}

void DrawColumn(CGameArea& area, CCellImage& image, const CPosition& at, int first, int last, uint32_t flags) {
    const int32_t areaHeight = area.m_cViewport.m_nAreaHeight;
    int32_t base = area.GetHeightOffset(at, 0) + at.y;
    // A ground line below the area's bottom edge is pulled up to the last row, so the cell lookup
    // in the loop starts inside the area's height.
    if (base >= areaHeight) base = areaHeight - 1;
    const int start = image.GetSequence();
    const CSightMap& sight = area.m_cSightMap;
    for (int sequence = first; sequence < last; ++sequence) {
        // The test for a negative base must come first, as it keeps a point above the area out of
        // the cell lookup.
        if (base < 0 || !sight.IsCellExplored(sight.GetCellIndex(CPosition{at.x, base}))) break;
        image.SetSequence(sequence);
        int w = 0, h = 0;
        if (!image.GetFrameSize(w, h)) break;
        if (!DrawFrameInView(area, image, CPosition{at.x, base}, flags, 0)) break;
        // The next frame stands where this one ended: from a base of 300 with two frames 64 high,
        // the bases are 300, 236 and 172.
        base -= h;
    }
    // The owner's AIUpdate steps through the current sequence, and the BAM column takes that
    // sequence as its first. Left on the last one drawn, the next draw would start higher up the
    // animation.
    image.SetSequence(start);
}

// ---- the target visual ----

CMissileTargetVisual::CMissileTargetVisual(const CResourceName& visual, const CResourceName& sound,
                                           const CResourceName& paletteBitmap, uint32_t blendFlags, uint8_t drawParam)
    : m_image(visual), m_nBlendFlags(blendFlags), m_nDrawParam(drawParam) {
    if (paletteBitmap.IsSet()) {
        m_paletteBitmap.SetName(paletteBitmap);
        m_bHasPaletteBitmap = 1;
    }
    m_image.SetSequence(0);
    m_image.SetFrame(0);
    m_travelSound = sound;
    m_bFromCasterHeight = 1;
}

CMissileTargetVisual::~CMissileTargetVisual() = default;

// On false the object no longer exists, so a caller must return at once without touching a member.
// The effects have been delivered by then in either case.
bool CMissileTargetVisual::DeliverAndRegister(int32_t sourceId, int32_t targetId) {
    m_nSourceId = sourceId;
    m_nTargetId = targetId;
    DeliverEffects();
    int32_t id = -1;
    if (GetObjectIdTable().Add(id, this) != CObjectIdTable::kDone) {
        delete this;
        return false;
    }
    return true;
}

void CMissileTargetVisual::Launch(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX,
                                  int32_t targetY, int32_t height, int32_t) {
    if (!DeliverAndRegister(sourceId, targetId)) return;
    // A target that no longer resolves leaves the visual at the area's corner, where it plays out.
    CPosition point{0, 0};
    if (targetId == -1)
        point = CPosition{targetX, targetY};
    else
        GetObjectPositionById(targetId, point, false);
    // The step of one pixel applies to a given point too: (100, 200) becomes (100, 201).
    point.y += 1;
    if (!AddToArea(area, point, height, m_nDrawLayer)) ReleaseId();
}

void CMissileTargetVisual::AIUpdate() {
    if (IsHeldByTimeStop()) return;
    // The last frame stays for one tick before the visual arrives: with 5 frames, four updates go
    // from 0 to 4 and the fifth ends it.
    if (m_image.IsLastFrame()) {
        Arrive();
        return;
    }
    m_image.NextFrame();
    m_sound.SetPosition(m_pos.x, m_pos.y, m_posZ);
}

void CMissileTargetVisual::Render(CGameArea* area, CDisplayMode*) {
    if (area == nullptr) return;
    const CSightMap& sight = area->m_cSightMap;
    if (!sight.IsCellExplored(sight.GetCellIndex(m_pos))) return;
    const CPosition at{m_pos.x, area->GetHeightOffset(m_pos, m_nDrawLayer) + m_pos.y - m_posZ};
    CRectangle onWorld;
    // Tested ahead of the flag change, so that the stored flags move on only once the frame meets
    // the view. Starting from 0 they become 1, then 0x81 at the next such draw, and stay there.
    if (!FrameMeetsView(*area, m_image, at, 0, onWorld)) return;
    // A visual made with 0 draws its first frame keyed, every later one keyed at the world point.
    m_nBlendFlags = m_nBlendFlags != 0 ? m_nBlendFlags | kDrawWorldPoint : 1;
    DrawFrameInView(*area, m_image, at, m_nBlendFlags, m_nDrawParam, m_bHasPaletteBitmap ? &m_paletteBitmap : nullptr);
}

void CMissileTargetVisualSound::Launch(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX,
                                       int32_t targetY, int32_t height, int32_t) {
    if (!DeliverAndRegister(sourceId, targetId)) return;
    // The target id serves the effects alone here; the position is not looked up from it and gets
    // no one-pixel step.
    if (!AddToArea(area, CPosition{targetX, targetY}, height, m_nDrawLayer)) {
        ReleaseId();
        return;
    }
    PlaySound(m_travelSound, m_bTravelSoundLoops != 0, false);
}

// ---- the flame column ----

CMissileFlameStrike::CMissileFlameStrike(const CResourceName& visual, const CResourceName& sound, uint8_t colour,
                                         int32_t brighten, int16_t ticksToLive)
    : m_image(visual), m_bBrighten(brighten), m_nTicksToLive(ticksToLive) {
    // With kNoColour the image keeps its own palette. Any other value sets range 0 of m_palette
    // from the gradient table and puts that palette on the image.
    if (colour != kNoColour) {
        if (CResourceBitmap* gradient = GameGradientTable()) m_palette.SetRange(0, colour, *gradient);
        m_image.SetPalette(m_palette);
    }
    m_image.SetFrame(0);
    m_travelSound = sound;
}

CMissileFlameStrike::~CMissileFlameStrike() = default;

void CMissileFlameStrike::Launch(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX,
                                 int32_t targetY, int32_t, int32_t) {
    m_nSourceId = sourceId;
    m_nTargetId = targetId;
    DeliverEffects();
    int32_t id = -1;
    if (GetObjectIdTable().Add(id, this) != CObjectIdTable::kDone) {
        delete this;
        return;
    }
    CPosition point{targetX, targetY};
    if (targetId != -1) {
        const CGameEntity* target = FindObjectById(targetId);
        // Never shown: nothing holds it but its id.
        if (target == nullptr) {
            ReleaseId();
            return;
        }
        point = CPosition{target->m_pos.x, target->m_pos.y + kColumnDrop};
    }
    if (!AddToArea(area, point, 0, m_nDrawLayer)) {
        ReleaseId();
        return;
    }
    PlaySound(m_travelSound, m_bTravelSoundLoops != 0, false);
    // The parent hears of the arrival as soon as the column stands, not when it burns out, since
    // the effects have already been delivered. The cast skips a parent that is gone or is no
    // missile.
    if (m_nParentId != -1)
        if (auto* parent = dynamic_cast<CMissile*>(FindObjectById(m_nParentId))) parent->OnChildArrived();
}

void CMissileFlameStrike::AIUpdate() {
    if (IsHeldByTimeStop()) return;
    // Tests the value before the decrement: a start of 3 lasts two updates and is removed in the
    // third. Ticks held by a time stop do not count. A start of 0 or less steps past this test, so
    // the count does not end such a column unless the 16-bit counter wraps.
    if (m_nTicksToLive-- == 1) {
        RemoveAndDelete();
        return;
    }
    if (m_nExtFlags & kExtRandomFrame) {
        m_image.SetSequence(0);
        // Scales the random number to the frame count: 10 frames and a roll of 16384 give frame 5.
        // Rolls from 0 to 32767 stay below the count, and the 64-bit product leaves room for the
        // multiplication.
        m_image.SetFrame(int(int64_t(m_image.GetSequenceFrameCount(0)) * EngineRand() / 32768));
    } else if (m_image.IsLastFrame()) {
        m_image.SetFrame(0);
    } else {
        m_image.NextFrame();
    }
    // A column at a point stands there; one on an object goes when the object does.
    if (m_nTargetId != -1) {
        const CGameEntity* target = FindObjectById(m_nTargetId);
        // The area is compared as well, because a target that has moved to another area still
        // resolves by its id.
        if (target == nullptr || target->m_pArea != m_pArea) {
            Finish();
            return;
        }
        // The same drop as in Launch; a different one would make the column jump on its first
        // update.
        SetPosition(target->m_pos.x, target->m_pos.y + kColumnDrop);
    }
    m_sound.SetPosition(m_pos.x, m_pos.y, m_posZ);
}

void CMissileFlameStrike::Render(CGameArea* area, CDisplayMode*) {
    if (area == nullptr) return;
    DrawColumn(*area, m_image, m_pos, 0, m_image.GetSequenceCount(), m_bBrighten ? kColumnBright : kColumnPlain);
}

// ---- the BAM column ----

CMissileBamColumn::CMissileBamColumn(const CProjectileFile& record) : CMissileBam(record) {
    // An image without frames gives no lifetime rather than one that wraps round.
    m_nTicksLeft = (m_nExtFlags & kExtPhases)
                       ? kColumnPhaseLifetime
                       : int16_t(std::max(0, m_pImage->GetSequenceFrameCount(m_pImage->GetSequence()) - 1));
}

void CMissileBamColumn::Render(CGameArea* area, CDisplayMode*) {
    if (area == nullptr || !m_pImage) return;
    const int first = m_pImage->GetSequence();
    const int count = m_pImage->GetSequenceCount();
    // With kExtPhases a third of the sequences makes one column: of 9 sequences, a current
    // sequence of 3 draws 3, 4 and 5. The division rounds down, so 10 sequences also give three.
    // Without the flag the column runs from the current sequence to the last.
    const int last = (m_nExtFlags & kExtPhases) ? first + count / 3 : count;
    DrawColumn(*area, *m_pImage, m_pos, first, last, GetDrawFlags() | kDrawNearest);
}

// ---- the boom ----

CMissileSpBoom::CMissileSpBoom() : CMissileBam(CResourceName("SPBOOM")) {
    // The base constructor has already run, so the values set from here on replace those it left.
    m_pImage->SetSequence(0);
    SetColorRange(0, kBoomGradient);
    m_bLightSpot = 0;
    m_bHasShadow = 0;
    m_bGlowTint = 0;
    m_bFollowGround = 0;
    m_travelSound = CResourceName();
    m_nDirectionCount = 1;
}

void CMissileSpBoom::AIUpdate() {
    if (IsHeldByTimeStop()) return;
    // Steps before testing, unlike the target visual, so the boom is removed in the update that
    // reaches the last frame. With 10 frames that is the ninth update.
    m_pImage->NextFrame();
    if (m_pImage->IsLastFrame()) {
        RemoveAndDelete();
        return;
    }
    m_sound.SetPosition(m_pos.x, m_pos.y, m_posZ);
}

void CMissileSpBoom::ShowAt(CGameArea* area, int32_t x, int32_t y) {
    SetPosition(x, y);
    int32_t id = -1;
    // A refused id deletes the object, so whoever calls ShowAt must not use the pointer afterwards
    // without knowing that it was accepted.
    if (GetObjectIdTable().Add(id, this) != CObjectIdTable::kDone) {
        delete this;
        return;
    }
    if (!AddToArea(area, CPosition{x, y}, 0, m_nDrawLayer)) {
        ReleaseId();
        return;
    }
    SetPosition(x, y);
    PlaySound(m_travelSound, m_bTravelSoundLoops != 0, false);
}
