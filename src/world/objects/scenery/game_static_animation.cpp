/*
 * Runs decoration in an area, shown as cell frames, a texture page or a movie; the constructor
 * picks the form from the record's flags and the engine mode. Create then gives the object its id,
 * chooses its layer, adds it to the area and may start it. After that IsUpdateDue lets AIUpdate
 * advance the frames, and Render draws the form that was picked. m_bPlaying ties the two sides
 * together: AIUpdate sets it when a loop starts, and Render shows nothing while it is 0.
 */
#include "world/objects/scenery/game_static_animation.h"

#include <algorithm>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "game/object_id_table.h"
#include "game/progress/timer_world.h"
#include "game/vel_game.h"
#include "media/image/bitmap_image.h"
#include "media/image/cell_image.h"
#include "media/image/cell_image_luminance.h"
#include "media/image/color_palette.h"
#include "media/image/resource_bitmap.h"
#include "media/image/resource_texture_page.h"
#include "media/movie/resource_movie.h"
#include "media/video/draw_primitives.h"
#include "media/video/render.h"
#include "resources/catalog/resource_catalog.h"
#include "world/area/game_area.h"
#include "world/velmora_game.h"

namespace {

constexpr uint32_t kDrawStart = 0x8000000;
constexpr uint32_t kDrawTinted = 0x30000;
// Serves both as the neutral tint and as the mask that cuts a light colour to 24 bits, so that
// DrawCells can compare the two.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int kBlendSourceAlpha = 770, kBlendOneMinusSourceAlpha = 771, kTexture2D = 0x0DE1, kBlend = 0x0BE2;

CResourceName ReadName(const CStaticAnimationRecord& record, size_t offset) {
    return CResourceName(std::string(record.GetText(offset, 8)).c_str());
}

uint32_t ScheduleGameTime() {
    const CVelGame* game = Game();
    return game != nullptr ? game->GetGameTime() : 0;
}

// The hour's bit of a schedule: bit (h + 23) mod 24 stands for hour h.
bool ScheduleHas(uint32_t schedule, uint32_t time) {
    const uint32_t hour = CTimerWorld::HourOfDayAt(time);
    return (schedule >> ((hour + 23) % 24) & 1) != 0;
}

// Gives 0 to 99, so a loop chance of 100 always passes; the constructor turns a stored 0 into 100
// to mean the same.
int RollPercent() { return (EngineRand() & 0x7FFF) * 100 >> 15; }

}  // namespace

// A texture page wins over a movie when both flags are set, and mode 3 shows cells where other
// modes show a movie. m_pCell is made in all cases, so the page and movie forms have one too.
CGameStaticAnimation::CGameStaticAnimation(CGameArea* area, const CStaticAnimationRecord& record)
    : CGameEntity(ObjectKind::kStaticAnimation), m_record(record) {
    const uint32_t flags = GetFlags();
    const bool mode3 = g_nEngineMode == 3;
    const CResourceName resource = ReadName(m_record, kResourceOffset);
    // 1
    const bool cells = (flags & kFlagTexturePage) == 0 && (mode3 || (flags & kFlagSync) == 0);
    const CResourceName cellName = cells ? resource : CResourceName("");
    // In mode 3 the luminance image builds its table from its own palette.
    if (mode3 && (flags & kFlagLuminance) != 0)
        m_pCell = std::make_unique<CCellImageLuminance>(cellName);
    else
        m_pCell = std::make_unique<CCellImage>(cellName);
    // Moves y down by the height: a stored y of 300 with a height of 40 becomes 340, DrawCells
    // takes the height off again, and Marshal writes 300. The 16-bit sums wrap, so adding and
    // subtracting cancel exactly.
    m_record.SetField(kYOffset, 2, uint16_t(m_record.GetField(kYOffset, 2) + uint16_t(GetHeight())));
    if (m_record.GetField(kLoopChanceOffset, 1) == 0) m_record.SetField(kLoopChanceOffset, 1, 100);
    m_nDrawWidth = uint16_t(m_record.GetField(kDrawWidthOffset, 2));
    m_nDrawHeight = uint16_t(m_record.GetField(kDrawHeightOffset, 2));
    m_pArea = area;
    // 5
    const bool movie = !mode3 && (flags & kFlagSync) != 0;
    if ((flags & kFlagTexturePage) != 0) {
        m_pTexturePage = dynamic_cast<CResourceTexturePage*>(dimmFindResource(resource, CResourceTexturePage::kType, false));
        if (m_pTexturePage != nullptr) m_pTexturePage->DemandTexture();
    } else if (movie) {
        m_pMovie = dynamic_cast<CResourceMovie*>(dimmFindResource(resource, kMovieType, false));
        if (m_pMovie != nullptr && m_pMovie->Demand() != nullptr) {
            m_pMovie->SetLooping(true);
            m_pMovie->Update();
            // With a mask of 0 both sides of the phase test in IsUpdateDue are 0, so the movie
            // passes that test at every tick.
            if ((flags & kFlagMovieEveryTick) != 0) m_updateMask = 0;
        }
    } else {
        m_pCell->SetSequence(int(m_record.GetField(kSequenceOffset, 2)));
        if ((flags & kFlagPalette) != 0 && !m_record.GetText(kPaletteOffset, 8).empty())
            SetPalette(m_record.GetText(kPaletteOffset, 8));
        int frame = 0;
        if ((flags & kFlagFirstFrame) == 0) {
            const uint32_t range = m_record.GetField(kStartRangeOffset, 2);
            // A start range of 0 means the whole sequence. With 10 frames a random value of 16384
            // gives 16384 * 10 >> 15 = 5.
            const int frames = range != 0 ? int(range) : m_pCell->GetSequenceFrameCount(m_pCell->GetSequence());
            frame = (EngineRand() & 0x7FFF) * frames >> 15;
        }
        m_pCell->SetFrame(frame);
        // The main cell holds the recorded sequence and the extras those from 1 up, all on the
        // same frame, so that AIUpdate can step them together.
        if ((flags & kFlagAllSequences) != 0)
            for (int sequence = 1; sequence < m_pCell->GetSequenceCount(); ++sequence) {
                auto extra = std::make_unique<CCellImage>(resource);
                extra->SetSequence(sequence);
                extra->SetFrame(frame);
                m_extraCells.push_back(std::move(extra));
            }
    }
    m_pArea = nullptr;
}

CGameStaticAnimation::~CGameStaticAnimation() = default;

// OnSkipPhase reads m_id, so the start is decided only after the id is given and the object is in
// the area.
CGameStaticAnimation* CGameStaticAnimation::Create(CGameArea* area, const CStaticAnimationRecord& record) {
    auto* animation = new CGameStaticAnimation(area, record);
    int32_t id = -1;
    // 2
    if (GetObjectIdTable().Add(id, animation) != CObjectIdTable::kDone) {
        delete animation;
        return nullptr;
    }
    // 3: the layer, mode 3 the main one.
    const uint32_t flags = animation->GetFlags();
    uint8_t layer = 0;
    if (g_nEngineMode != 3) {
        const bool top = (flags & kFlagLayerTop) != 0, back = (flags & kFlagLuminance) != 0;
        // Top and back give 3, top alone 2, back alone 1, neither 0. kFlagLuminance is the back
        // bit only outside mode 3; in mode 3 it selects the luminance image.
        layer = top && back ? 3 : top ? 2 : back ? 1 : 0;
    }
    const CPosition at{int32_t(animation->m_record.GetField(kXOffset, 2)), int32_t(animation->m_record.GetField(kYOffset, 2))};
    animation->AddToArea(area, at, animation->GetHeight(), layer);
    // 4: mode 3 starts whenever the phase matches.
    if (animation->OnSkipPhase() && (g_nEngineMode == 3 || animation->RollsLoopChance())) animation->m_bPlaying = 1;
    // 6
    const std::string name(animation->m_record.GetText(CStaticAnimationRecord::kNameOffset, CStaticAnimationRecord::kNameSize));
    animation->m_objectSpecifier.m_name = CTextString(name.c_str());
    if (area != nullptr && !name.empty()) area->m_cObjectNames.SetInt(name, id);
    return animation;
}

bool CGameStaticAnimation::InScheduleHour() const { return ScheduleHas(m_record.GetField(kScheduleOffset, 4), ScheduleGameTime()); }

// Always true for a skip of 0, else at one moment per period: a skip of 2 gives 30, and id 47
// matches at game times 17, 47 and 77. The id spreads objects with equal skips over the period.
bool CGameStaticAnimation::OnSkipPhase() const {
    const uint32_t skip = m_record.GetField(kSkipOffset, 1);
    if (skip == 0) return true;
    const uint32_t period = skip * 15;
    return ScheduleGameTime() % period == uint32_t(m_id) % period;
}

bool CGameStaticAnimation::RollsLoopChance() const { return RollPercent() < int(m_record.GetField(kLoopChanceOffset, 1)); }

int CGameStaticAnimation::GetFrame() const { return m_pCell != nullptr ? m_pCell->GetFrame() : 0; }

void CGameStaticAnimation::SetFrame(int frame) {
    if (m_pCell != nullptr) m_pCell->SetFrame(frame);
    for (auto& extra : m_extraCells) extra->SetFrame(frame);
}

void CGameStaticAnimation::SetSequence(uint16_t sequence) {
    m_record.SetField(kSequenceOffset, 2, sequence);
    if (m_pCell == nullptr) return;
    m_pCell->SetSequence(sequence);
    m_pCell->SetFrame(0);
}

// Under the very low performance option only animations with kFlagLowEnd remain. IsUpdateDue and
// Render both ask, so a hidden one also stops advancing.
bool CGameStaticAnimation::LowEndHidden() const {
    const CVelGame* game = Game();
    return game != nullptr && game->m_options.m_bVeryLowPerformance != 0 && (GetFlags() & kFlagLowEnd) == 0;
}

bool CGameStaticAnimation::IsUpdateDue(bool active, uint32_t counter) {
    if (LowEndHidden()) return false;
    if (!active || (counter & m_updateMask) != (uint32_t(m_id) & m_updateMask)) return false;
    if ((GetFlags() & kFlagEnabled) == 0 || !InScheduleHour()) return false;
    // A follower is never due by itself; in mode 3 its leader pushes frames into it from AIUpdate.
    return m_bFollower == 0;
}

void CGameStaticAnimation::AIUpdate() {
    // 1
    const CVelGame* game = Game();
    if (game != nullptr && game->m_nTimeStopTicks > 0 && game->m_nTimeStopActorId != m_id) return;
    const uint32_t flags = GetFlags();
    if (g_nEngineMode == 3 && m_bFollower) return;
    if ((flags & kFlagFrozen) != 0 || m_pTexturePage != nullptr) return;
    if (m_pMovie != nullptr) {
        if (m_bPlaying && m_pArea != nullptr) {
            const CRectangle rect{m_pos.x, m_pos.y, m_pos.x + m_nDrawWidth, m_pos.y + m_nDrawHeight};
            CRectangle met;
            if (met.IntersectRect(rect, m_pArea->m_cViewport.GetVisibleWorldRect())) m_pMovie->Update();
        }
        return;
    }
    if (m_pCell == nullptr) return;
    // 2
    if (m_bPlaying && !m_pCell->IsLastFrame()) {
        m_pCell->NextFrame();
        for (auto& extra : m_extraCells) extra->NextFrame();
        if (g_nEngineMode == 3)
            for (int32_t id : m_followers) {
                // Followers are held by id, not by pointer, so each is looked up anew and its kind
                // checked before the cast.
                CGameEntity* object = FindObjectById(id);
                if (object != nullptr && object->GetObjectType() == ObjectKind::kStaticAnimation)
                    static_cast<CGameStaticAnimation*>(object)->SetFrame(m_pCell->GetFrame());
            }
        return;
    }
    // 3
    if (OnSkipPhase() && RollsLoopChance()) {
        // m_bPlaying is not cleared at the end of a loop: the last frame stays on screen until the
        // phase and the roll both pass. An animation that has not yet started stays hidden until
        // then.
        m_bPlaying = 1;
        SetFrame(0);
    }
}

void CGameStaticAnimation::Render(CGameArea* area, CDisplayMode* surface) {
    if (area == nullptr || surface == nullptr || LowEndHidden()) return;
    if ((GetFlags() & kFlagEnabled) == 0 || !m_bPlaying || !InScheduleHour()) return;
    if (m_pTexturePage != nullptr) {
        DrawTexturePage(*area);
        return;
    }
    if (m_pMovie != nullptr) {
        const CRectangle rect{m_pos.x, m_pos.y, m_pos.x + m_nDrawWidth, m_pos.y + m_nDrawHeight};
        CRectangle met;
        const CVelmora& view = area->m_cViewport;
        if (!met.IntersectRect(rect, view.GetVisibleWorldRect())) return;
        const CPosition origin = view.GetViewPosition();
        m_pMovie->SetRect(rect.left - origin.x + view.m_rScreen.left, rect.top - origin.y + view.m_rScreen.top,
                          rect.right - origin.x + view.m_rScreen.left, rect.bottom - origin.y + view.m_rScreen.top);
        m_pMovie->Render();
        return;
    }
    DrawCells(*area);
}

void CGameStaticAnimation::DrawCells(CGameArea& area) {
    CVelmora& view = area.m_cViewport;
    const int32_t height = m_posZ;
    const CPosition at{m_pos.x, m_pos.y - height};
    // Asks for explored ground, not ground in sight now, so the animation is still drawn where
    // nobody is looking.
    if (!area.m_cSightMap.IsCellExplored(area.m_cSightMap.GetCellIndex(at))) return;
    const uint32_t own = GetFlags();
    const uint32_t transparency = m_record.GetField(kTransparencyOffset, 2);
    uint32_t tint = kWhite;
    if ((own & kFlagLightTint) != 0) tint = area.GetLightColor(at, m_nDrawLayer) & kWhite;
    if (m_bPaletteOn && m_pPaletteBitmap != nullptr)
        if (CResourceBitmap* bitmap = m_pPaletteBitmap->GetBitmap()) {
            // SetPalette makes bitmap and palette together, so m_pPalette is set whenever the
            // bitmap is. The table is borrowed from the bitmap and handed to the main cell again
            // on each draw.
            m_pPalette->SetTable(bitmap->GetPalette(), bitmap->GetColorCount(), kPaletteBorrowed);
            m_pCell->SetPalette(*m_pPalette);
        }
    std::vector<CCellImage*> images{m_pCell.get()};
    for (auto& extra : m_extraCells) images.push_back(extra.get());
    for (CCellImage* image : images) {
        int w = 0, h = 0, cx = 0, cy = 0;
        if (!image->GetFrameSize(w, h) || !image->GetFrameCenter(cx, cy) || w <= 0 || h <= 0) continue;
        // Mirroring measures the centre from the right edge: with x = 100, w = 40 and cx = 10 the
        // image spans 90 to 130 plain and 70 to 110 mirrored.
        const int32_t left = (own & kFlagMirrored) != 0 ? at.x + cx - w : at.x - cx;
        const CRectangle onWorld{left, at.y - cy, left + w, at.y - cy + h};
        CRectangle met;
        if (!met.IntersectRect(onWorld, view.GetVisibleWorldRect())) continue;
        uint32_t flags = kDrawStart;
        if (tint != kWhite) flags |= kDrawTinted;
        if ((own & kFlagMirrored) != 0) flags |= 0x10;
        if ((own & kFlagBlended) != 0) flags |= 0x8;
        // Exactly one of 0x1 and 0x80 is set; 0x1 needs both no transparency and no blending.
        flags |= transparency == 0 && (own & kFlagBlended) == 0 ? 0x1 : 0x80;
        if (transparency != 0) flags |= 0x2;
        image->SetTintColor(tint);
        const CRectangle frame{0, 0, w, h};
        const CPosition centre{cx, cy};
        const bool drawn = view.BeginCellDraw(frame, flags, at, centre) && view.SetDrawClip(frame, flags);
        if (drawn) {
            view.DrawCell(*image, cx, cy, flags, int32_t(transparency & 0xFF));
            if ((own & kFlagNoClippedDraw) == 0) {
                // Walls are compared at the ground position, so the height taken off for drawing
                // is put back: drawn at y 300 with a height of 40, this uses 340.
                const CRectangle walls{onWorld.left, onWorld.top + height, onWorld.right, onWorld.bottom + height};
                view.DrawCellClipped(at.x, at.y + height, -height, centre, walls, 0, flags);
            }
            view.EndCellDraw(flags, nullptr, CPosition{});
            view.DrawImageMirrored(frame, at.x, at.y, cx, cy, flags, frame);
        }
        // Stands before the return below, so the image gets its neutral tint back after a failed
        // draw too.
        image->SetTintColor(kWhite);
        // A failed clip ends the whole render.
        if (!drawn) return;
    }
}

void CGameStaticAnimation::DrawTexturePage(CGameArea& area) {
    const CVelmora& view = area.m_cViewport;
    const CRectangle rect{m_pos.x, m_pos.y, m_pos.x + m_nDrawWidth, m_pos.y + m_nDrawHeight};
    CRectangle met;
    if (!met.IntersectRect(rect, view.GetVisibleWorldRect()) || m_pTexturePage->DemandTexture() == nullptr) return;
    if (m_pTexturePage->m_nTexture == 0) return;
    const CPosition origin = view.GetViewPosition();
    const CRectangle onScreen{rect.left - origin.x + view.m_rScreen.left, rect.top - origin.y + view.m_rScreen.top,
                              rect.right - origin.x + view.m_rScreen.left, rect.bottom - origin.y + view.m_rScreen.top};
    RenderEnable(kTexture2D);
    RenderEnable(kBlend);
    RenderBlendFunc(kBlendSourceAlpha, kBlendOneMinusSourceAlpha);
    RenderBindTexture(m_pTexturePage->m_nTexture);
    RenderSetColor(0xFFFFFFFF);
    DrawTexturedQuad(onScreen, CRectangle{0, 0, m_pTexturePage->m_nWidth, m_pTexturePage->m_nHeight});
}

void CGameStaticAnimation::Marshal(CStaticAnimationRecord& out) const {
    out = m_record;
    out.SetField(kYOffset, 2, uint16_t(m_record.GetField(kYOffset, 2) - uint16_t(GetHeight())));
}

// Clearing drops only the flag and the use of the palette; the name stays in the record, where the
// constructor ignores it while kFlagPalette is off.
void CGameStaticAnimation::SetPalette(std::string_view name) {
    uint32_t flags = GetFlags();
    if (name.empty()) {
        SetFlags(flags & ~kFlagPalette);
        m_bPaletteOn = 0;
        if (m_pCell != nullptr) m_pCell->SetPaletteColors(nullptr, 0, 0);
        return;
    }
    SetFlags(flags | kFlagPalette);
    m_bPaletteOn = 1;
    m_record.SetText(kPaletteOffset, 8, name);
    m_pPaletteBitmap = std::make_unique<CBitmapImage>(ReadName(m_record, kPaletteOffset));
    if (m_pPalette == nullptr) m_pPalette = std::make_unique<CColorPalette>();
}
