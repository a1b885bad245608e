/*
 * Reads, writes, runs and draws one animated cell of a visual effect, built from a VVC record or a
 * bare animation name. CVVCFileRef turns a resource name into a record and that into a cell; Place
 * then gives the cell an id, joins it to an area and starts its sound. Update moves sounds,
 * sequences and frames along by tick and raises m_bFinished at the end, while UpdateDirection sets
 * the direction that UpdatePosition and Render work from. They share m_nCurrentSequence, which
 * counts from 1 while the images' sequences count from 0.
 */
#include "world/objects/visuals/vef_vid_cell.h"

#include <algorithm>
#include <string>

#include "core/app/vastel_hollin.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/image/bitmap_image.h"
#include "media/image/cell_image.h"
#include "media/image/cell_image_luminance.h"
#include "media/image/color_palette.h"
#include "media/image/resource_bitmap.h"
#include "media/sound/sound_sample.h"
#include "media/video/render.h"
#include "creature/movement/direction.h"
#include "platform/engine_log.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/names/resource_name_hash.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"

namespace {

constexpr int kCellSoundChannel = 2;
// Indexes of the detail switches of the automatic performance adjustment.
constexpr int kDetailCellsOff = 6;
constexpr int kDetailSoundsOff = 12;
constexpr int kGreyscaleDrawMode = 1;
// Render adds this to the flags of the main and third pictures in both of its paths; the shadow
// gets it only when no light spot is drawn.
constexpr uint32_t kComposeFlag = 0x80;

bool NameEmpty(const CResourceName& name) { return !name.IsSet(); }

// An empty name gives null, so a null image pointer means the cell has no such picture and the
// users of the three images test for it.
std::unique_ptr<CCellImage> MakeImage(const CResourceName& name, bool luminance) {
    if (NameEmpty(name)) return nullptr;
    if (luminance) return std::make_unique<CCellImageLuminance>(name);
    return std::make_unique<CCellImage>(name);
}


}  // namespace

// The fields are read strictly in file order, the same order Write uses. They go into a local
// record, so out keeps its old contents when the data is too short.
bool CVVCRecord::Read(std::span<const uint8_t> file, std::string_view name, CVVCRecord& out, std::string& error) {
    CByteReader r(file, name);
    CVVCRecord v;
    r.Skip(kHeaderSize);
    ReadResourceName(r, v.m_main);
    ReadResourceName(r, v.m_shadow);
    r.U32(v.m_dwDisplayFlags);
    r.Skip(4);
    r.U32(v.m_dwSequenceFlags);
    r.Skip(4);
    r.I32(v.m_nXOffset);
    r.I32(v.m_nYOffset);
    r.U32(v.m_dwOffsetFlags);
    r.I32(v.m_nFrameRate);
    r.I32(v.m_nDirectionCount);
    r.I32(v.m_nDirection);
    r.U32(v.m_dwOrientationFlags);
    ReadResourceName(r, v.m_paletteBitmap);
    r.I32(v.m_nZOffset);
    r.I32(v.m_nLightWidth);
    r.I32(v.m_nLightHeight);
    r.I32(v.m_nLightIntensity);
    r.I32(v.m_nDuration);
    // Write puts m_ownName here. It belongs to the running cell, so the file's value is passed
    // over.
    r.Skip(8);
    r.I32(v.m_nFirstSequence);
    r.I32(v.m_nLoopSequence);
    r.I32(v.m_nCurrentSequence);
    // The place of m_dwContinuous, likewise a run-time value that is not taken from the file.
    r.Skip(4);
    ReadResourceName(r, v.m_startSound);
    ReadResourceName(r, v.m_loopSound);
    ReadResourceName(r, v.m_third);
    r.I32(v.m_nEndSequence);
    ReadResourceName(r, v.m_endSound);
    if (r.Failed()) {
        error = r.Error();
        return false;
    }
    // The pacing divides by the rate and by 30 minus it.
    v.m_nFrameRate = std::clamp(v.m_nFrameRate, 1, 29);
    out = v;
    return true;
}

// Measures from the position where the record starts, so it can be appended to a writer that
// already holds data. A field added here must be matched in Read at the same place.
void CVVCRecord::Write(CByteWriter& out) const {
    const size_t start = out.Size();
    out.Text("VVC V1.0", kHeaderSize);
    WriteResourceName(out, m_main);
    WriteResourceName(out, m_shadow);
    out.U32(m_dwDisplayFlags);
    out.Zeros(4);
    out.U32(m_dwSequenceFlags);
    out.Zeros(4);
    out.I32(m_nXOffset);
    out.I32(m_nYOffset);
    out.U32(m_dwOffsetFlags);
    out.I32(m_nFrameRate);
    out.I32(m_nDirectionCount);
    out.I32(m_nDirection);
    out.U32(m_dwOrientationFlags);
    WriteResourceName(out, m_paletteBitmap);
    out.I32(m_nZOffset);
    out.I32(m_nLightWidth);
    out.I32(m_nLightHeight);
    out.I32(m_nLightIntensity);
    out.I32(m_nDuration);
    WriteResourceName(out, m_ownName);
    out.I32(m_nFirstSequence);
    out.I32(m_nLoopSequence);
    out.I32(m_nCurrentSequence);
    out.U32(m_dwContinuous);
    WriteResourceName(out, m_startSound);
    WriteResourceName(out, m_loopSound);
    WriteResourceName(out, m_third);
    out.I32(m_nEndSequence);
    WriteResourceName(out, m_endSound);
    // Pads the record to exactly kFileSize. The subtraction is unsigned, so the fields above must
    // not add up to more than that.
    out.Zeros(kFileSize - (out.Size() - start));
}

// Stretches y by 4/3 before asking for the direction, which makes a 16 by 12 step count as a true
// diagonal: 12 * 4 / 3 = 16. The product is formed in 64 bits so that large coordinates cannot
// overflow it. Equal points have no direction, so the current one is kept.
int16_t GetDirectionBetween(const CPosition& from, const CPosition& to, int16_t current) {
    if (from.x == to.x && from.y == to.y) return current;
    return GetDirection(CPosition{from.x, int32_t(int64_t(from.y) * 4 / 3)},
                        CPosition{to.x, int32_t(int64_t(to.y) * 4 / 3)});
}

CVEFVidCell::CVEFVidCell()
    : CGameEntity(ObjectKind::kPlain),
      m_pPalette(std::make_unique<CColorPalette>()),
      m_pPaletteBitmap(std::make_unique<CBitmapImage>()),
      m_pSound(std::make_unique<CSoundSample>()) {
    // Render passes this table to the search map and skips drawing when the answer is 255, the
    // value given to entries 0, 10 and 13.
    std::fill(std::begin(m_aTerrainTable), std::end(m_aTerrainTable), uint8_t(5));
    m_aTerrainTable[0] = m_aTerrainTable[10] = m_aTerrainTable[13] = 255;
}

CVEFVidCell::~CVEFVidCell() {
    // An id of -1 means the cell holds none, so there is nothing to take out of the table.
    if (m_id != -1) GetObjectIdTable().Remove(m_id);
    m_pMain.reset();
    m_pShadow.reset();
    m_pThird.reset();
    if (m_pSound) m_pSound->Stop();
}

// Fills in the refusal text but still returns true; a caller has to go by the return value, not by
// the text.
bool CVEFVidCell::PermitsSaving(int32_t& refusalText, bool, bool) {
    refusalText = kSavingRefusedText;
    return true;
}

// Either the player's option or the detail switch is enough. Without a game object the cells count
// as on.
bool CVEFVidCell::CellsOff() {
    const CVelGame* game = ::Game();
    return game != nullptr && (game->m_options.m_bDisableVEFVidCells != 0 || game->m_aDetailFlags[kDetailCellsOff] != 0);
}

bool CVEFVidCell::SoundsOff() {
    const CVelGame* game = ::Game();
    return game != nullptr && (game->m_options.m_bDisableVVCSounds != 0 || game->m_aDetailFlags[kDetailSoundsOff] != 0);
}

// The number of stored sequences that make up one step of m_nCurrentSequence. Mirroring and
// flipping each drop the directions that can be shown reflected: 16 directions take 9 sequences
// with mirroring (0 to 8) and 5 with both (0 to 4).
int32_t CVEFVidCell::GetBlockSize() const {
    int32_t size = m_record.m_nDirectionCount;
    if (m_record.m_dwDisplayFlags & CVVCRecord::kMirror) size = size / 2 + 1;
    if (m_record.m_dwDisplayFlags & CVVCRecord::kFlip) size = size / 2 + 1;
    return size;
}

// Replaces the whole record but carries the cell's own name and continuous setting across, since
// Read leaves both unset. The images are then rebuilt from the new names.
void CVEFVidCell::LoadFromData(const CVVCRecord& record) {
    const CResourceName ownName = m_record.m_ownName;
    const uint32_t continuous = m_record.m_dwContinuous;
    m_record = record;
    m_record.m_ownName = ownName;
    m_record.m_dwContinuous = continuous;
    m_pMain = MakeImage(m_record.m_main, (m_record.m_dwSequenceFlags & CVVCRecord::kLuminance) != 0);
    m_pShadow = MakeImage(m_record.m_shadow, false);
    m_pThird = MakeImage(m_record.m_third, false);
    if (!NameEmpty(m_record.m_paletteBitmap)) m_pPaletteBitmap->m_bitmap.SetName(m_record.m_paletteBitmap);
    for (CCellImage* image : {m_pMain.get(), m_pShadow.get(), m_pThird.get()}) {
        if (image == nullptr || m_record.m_nFirstSequence <= 0 || m_record.m_nCurrentSequence > 0) continue;
        // The first sequence counts from 1: with a first sequence of 2 and a block of 9, the
        // images start at sequence 9.
        image->SetSequence((m_record.m_nFirstSequence - 1) * GetBlockSize());
    }
    // Done after the loop because the loop skips the images once the current sequence is above 0.
    if (m_record.m_nFirstSequence > 0 && m_record.m_nCurrentSequence <= 0 &&
        (m_pMain || m_pShadow || m_pThird))
        m_record.m_nCurrentSequence = m_record.m_nFirstSequence;
}

// Makes a cell without a VVC file: just the main picture is replaced, and the rest of the record
// stays as it was.
void CVEFVidCell::SetAnimation(const CResourceName& name) {
    m_record.m_main = name;
    m_pMain = std::make_unique<CCellImage>(name);
    m_nKind = kKindAnimation;
}

// Looks the cell up by m_ownName, so that name has to be set first. The values are cleared
// beforehand and stay 0 when there is no table or no entry.
void CVEFVidCell::ReadOverlayInfo() {
    m_nOverlayFlags = 0;
    m_nOverlayMask = 0;
    m_nOverlayLevel = 0;
    const CVelGame* game = ::Game();
    if (game == nullptr || game->m_overlayAnimations == nullptr) return;
    if (const CResourceNameRecord* found = game->m_overlayAnimations->Find(m_record.m_ownName)) {
        m_nOverlayLevel = found->m_nLevel;
        m_nOverlayFlags = found->m_nA;
        m_nOverlayMask = uint32_t(found->m_nB);
    }
}

// Call it once per cell, as the duration is turned from a length into an end tick: length 30
// placed at tick 100 becomes 130, and Update finishes the cell at tick 131. A duration of 0 or
// less means no limit and is left alone. On false the cell has deleted itself, so the caller must
// drop its pointer.
bool CVEFVidCell::Place(CGameArea* area, const CPosition& point, int32_t height, uint8_t layer, int32_t startTick) {
    if (m_record.m_nDuration > 0) m_record.m_nDuration += startTick;
    int32_t id = -1;
    if (GetObjectIdTable().Add(id, this) != CObjectIdTable::kDone) {
        delete this;
        return false;
    }
    AddToArea(area, point, height, layer);
    if (!NameEmpty(m_record.m_startSound)) {
        // Phase 0 tells Update to go over to the loop sound once the start sound has stopped.
        m_nSoundPhase = 0;
        // With a loop sound to follow, the start sound must play once and stay under the cell's
        // control; otherwise it may loop itself and is set to fire and forget.
        const bool noLoopSound = NameEmpty(m_record.m_loopSound);
        PlaySound(m_record.m_startSound, (m_record.m_dwSequenceFlags & CVVCRecord::kLooping) && noLoopSound,
                  noLoopSound);
    }
    return true;
}

// Stops what the cell was playing before starting the new sound, so an empty name simply silences
// it. It uses m_pArea and m_pos, which is why Place joins the area first.
void CVEFVidCell::PlaySound(const CResourceName& name, bool loop, bool fireAndForget) {
    if (SoundsOff()) return;
    m_pSound->Stop();
    if (NameEmpty(name)) return;
    m_pSound->SetResource(name);
    if (loop) m_pSound->SetLooping(1);
    if (fireAndForget) m_pSound->SetFireAndForget(true);
    m_pSound->SetChannel(kCellSoundChannel, m_pArea);
    m_pSound->PlayAt(m_pos.x, m_pos.y, 0, false);
}

// Spreads the frame rate over 30 ticks. Up to 15 it advances on one tick in 30 / r: rate 10 gives
// every third tick. Above 15 it skips one tick in 30 / (30 - r): rate 20 skips every third and
// advances on 20 of 30. The divisions are whole, so some rates are rounded: 16 skips every second
// tick and runs like 15. The clamp keeps both divisors above zero.
bool CVEFVidCell::AdvancesOnTick(int32_t frameRate, int32_t tick) {
    const int32_t r = std::clamp(frameRate, 1, 29);
    if (r > 15) return tick % (30 / (30 - r)) != 0;
    return tick % (30 / r) == 0;
}

void CVEFVidCell::Update(int32_t tick) {
    // 1
    if (CellsOff()) {
        // The cell is marked as finished rather than left waiting, so switching the cells off ends
        // those already running.
        m_bFinished = 1;
        return;
    }
    // 2
    if (m_nSoundPhase == 0 && !NameEmpty(m_record.m_loopSound) && !m_pSound->IsPlaying(false)) {
        // Set even if PlaySound then starts nothing because sounds are off, so the change to the
        // loop sound is made once and not again on later ticks.
        m_nSoundPhase = 1;
        PlaySound(m_record.m_loopSound, (m_record.m_dwSequenceFlags & CVVCRecord::kLooping) != 0, false);
    }
    // 3, 4
    if (m_pMain != nullptr && AdvancesOnTick(m_record.m_nFrameRate, tick)) {
        // Frames fold back into their sequence when locked; a cell never drawn folds them here.
        for (CCellImage* image : {m_pMain.get(), m_pShadow.get(), m_pThird.get()})
            if (image != nullptr && image->LockFrame()) image->ClearLock();
        // Taken before NextFrame, so it is about the frame shown until now. The cases below are
        // tried in order and one at most applies: a continuous cell steps through the sequences,
        // otherwise the first sequence leads to the loop sequence, that to the end sequence, and
        // the last frame after that finishes the cell.
        const bool last = m_pMain->IsLastFrame();
        const bool looping = (m_record.m_dwSequenceFlags & CVVCRecord::kLooping) != 0;
        int32_t& current = m_record.m_nCurrentSequence;
        if (IsContinuous() && last && m_pMain->GetSequenceCount() > current) {
            // The current sequence counts from 1, so with three sequences it goes 1, 2, 3 and then
            // falls through to the cases below.
            ++current;
            SetDirection(m_record.m_nDirection);
        } else if (m_record.m_nLoopSequence > 0 && current == m_record.m_nFirstSequence && last) {
            current = m_record.m_nLoopSequence;
            SetDirection(m_record.m_nDirection);
        } else if (m_record.m_nEndSequence > 0 && current == m_record.m_nLoopSequence && last) {
            // A looping cell stays in its loop sequence. This branch has already been taken, so
            // the finishing case below is not reached, and the duration or a cleared kLooping has
            // to end it.
            if (!looping) {
                current = m_record.m_nEndSequence;
                SetDirection(m_record.m_nDirection);
                if (!NameEmpty(m_record.m_endSound)) {
                    // Leaving phase 0 keeps the loop sound from starting after the end sound when
                    // the start sound was still playing.
                    m_nSoundPhase = 2;
                    if (!SoundsOff()) {
                        m_pSound->Stop();
                        m_pSound->SetResource(m_record.m_endSound);
                        m_pSound->SetChannel(kCellSoundChannel, m_pArea);
                        m_pSound->PlayAt(m_pos.x, m_pos.y, 0, false);
                    }
                }
            }
        } else if (!looping && last) {
            // Also reached from the loop sequence when there is no end sequence and the cell does
            // not loop.
            m_bFinished = 1;
        }
        for (CCellImage* image : {m_pMain.get(), m_pShadow.get(), m_pThird.get()})
            if (image != nullptr) image->NextFrame();
    }
    // 5
    if (m_record.m_nDuration > 0 && tick > m_record.m_nDuration) m_bFinished = 1;
}

// Sets just the wanted direction; Render applies it to the images. The bits are tested in order:
// 0x1 faces the target point, 0x2 copies the target's facing, 0x8 leaves the direction alone, and
// with none of them the cell faces the way its owner moved. An owner that stood still gives two
// equal points, so the old direction stays.
void CVEFVidCell::UpdateDirection(const CPosition& ownerPosition, const CPosition& previousOwnerPosition,
                                  const CPosition& targetPoint, int32_t targetFacing) {
    const uint32_t flags = m_record.m_dwOrientationFlags;
    if (flags & 0x1)
        m_nWantedDirection = GetDirectionBetween(m_pos, targetPoint, int16_t(m_nWantedDirection));
    else if (flags & 0x2)
        m_nWantedDirection = targetFacing;
    else if (!(flags & 0x8))
        m_nWantedDirection = GetDirectionBetween(previousOwnerPosition, ownerPosition, int16_t(m_nWantedDirection));
}

// Places the cell at its offset from the base. With offset flag 1 the offset turns with the wanted
// direction, so UpdateDirection has to run first for the two to agree.
void CVEFVidCell::UpdatePosition(const CPosition& base) {
    int64_t x = m_record.m_nXOffset, y = m_record.m_nYOffset;
    if (m_record.m_dwOffsetFlags & 1) {
        // Keeps the table index within 0 to 15, for negative directions too. The tables are scaled
        // by 1000: where cosine is 0 and sine is 1000, the offset (10, 0) becomes (0, 10).
        const int d = m_nWantedDirection & 15;
        const int64_t tx = (x * kVisualCos[d] - y * kVisualSin[d]) / 1000;
        const int64_t ty = (x * kVisualSin[d] + y * kVisualCos[d]) / 1000;
        x = tx;
        y = ty;
    }
    m_pos = CPosition{int32_t(base.x + x), int32_t(base.y + y)};
    // The sound is moved along with the cell, so a playing sound follows it.
    m_pSound->SetPosition(m_pos.x, m_pos.y, m_posZ);
}

void CVEFVidCell::SetSequenceOnImages(int sequence) {
    for (CCellImage* image : {m_pMain.get(), m_pShadow.get(), m_pThird.get()})
        if (image != nullptr) image->SetSequence(sequence);
}

// Directions fold onto the stored block: with mirroring 9-15 show 16 - d, with flipping 5-11 show
// 8 - d. Flipping alone would give 9-11 a negative offset, so those take the mirrored direction
// first (16 - d, that is 7-5) and then fold as any other flipped direction.
void CVEFVidCell::SetDirection(int32_t direction) {
    // A reference into the record: the defaults chosen below are stored and later seen by Update.
    int32_t& current = m_record.m_nCurrentSequence;
    // 1
    if (current <= 0) current = m_record.m_nFirstSequence;
    if (current <= 0) current = 1;
    const int32_t count = m_record.m_nDirectionCount;
    int32_t plain = 0;
    // 2
    if (count == 0 || count == 1) {
        // With a single direction the sequence follows from the current one alone: current 3 shows
        // sequence 2.
        plain = current - 1;
        if (m_pMain != nullptr && m_pMain->GetSequence() != plain) SetSequenceOnImages(plain);
    }
    // 3
    if (direction == m_record.m_nDirection && m_pMain != nullptr && m_pMain->GetSequence() == plain) return;
    const uint32_t display = m_record.m_dwDisplayFlags;
    // Mirroring comes first, bringing 9 to 15 down to 7 to 1, so that flipping can then bring 5 to
    // 8 down to 3 to 0. With both set, direction 10 becomes 6 and then 2.
    auto fold = [display](int32_t v) {
        if ((display & CVVCRecord::kMirror) && v > 8) v = 16 - v;
        if ((display & CVVCRecord::kFlip) && !(display & CVVCRecord::kMirror) && v > 8 && v <= 11) v = 16 - v;
        if ((display & CVVCRecord::kFlip) && v >= 5 && v <= 11) v = 8 - v;
        return v;
    };
    int32_t sequence = -1;
    if (count == 16) {
        // With mirroring, current sequence 2 and direction 10, this is 6 + 1 * 9 = 15.
        sequence = fold(direction & 15) + (current - 1) * GetBlockSize();
    } else if (count == 8) {
        // Eight-way cells use the even directions: 7 is taken as 6 and gives place 3 in the block.
        sequence = (current - 1) * GetBlockSize() + fold(direction & 14) / 2;
    } else if (count > 1) {
        // 6
        m_record.m_nDirection = direction;
        return;
    }
    if (sequence >= 0) SetSequenceOnImages(sequence);
    // The direction is stored unfolded, because Render decides from it whether the picture must be
    // mirrored or flipped.
    m_record.m_nDirection = direction;
}

// Finds a box, and the centre within it, that holds the main picture together with its shadow and
// light spot. An all-zero box means there is nothing to draw, and Render stops on it.
void CVEFVidCell::GetDrawExtent(CRectangle& rect, CPosition& centre) {
    rect = CRectangle{0, 0, 0, 0};
    centre = CPosition{0, 0};
    if (m_pMain == nullptr) return;
    int w = 0, h = 0, cx = 0, cy = 0;
    if (!m_pMain->GetFrameSize(w, h) || !m_pMain->GetFrameCenter(cx, cy)) return;
    const bool shadow = (m_record.m_dwDisplayFlags & CVVCRecord::kDrawShadow) && m_pShadow != nullptr;
    const bool light = (m_record.m_dwSequenceFlags & CVVCRecord::kLightSpot) != 0;
    if (!shadow && !light) {
        centre = CPosition{cx, cy};
        rect = CRectangle{0, 0, w, h};
        return;
    }
    // The centre is now the ground point, with the picture m_posZ above it. A 40 by 60 frame
    // centred at (20, 50) and raised by 30 gets centre (20, 80), right 20 and bottom -20. A light
    // of 64 by 48 widens this to centre (64, 80), right 64 and bottom 48, a box of 128 by 128.
    centre = CPosition{cx, cy + m_posZ};
    int right = w - cx, bottom = h - cy - m_posZ;
    if (shadow) {
        int sw = 0, sh = 0, scx = 0, scy = 0;
        if (m_pShadow->GetFrameSize(sw, sh) && m_pShadow->GetFrameCenter(scx, scy)) {
            centre.x = std::max(centre.x, scx);
            centre.y = std::max(centre.y, scy);
            right = std::max(right, sw - scx);
            bottom = std::max(bottom, sh - scy);
        }
    }
    if (light) {
        centre.x = std::max(centre.x, m_record.m_nLightWidth);
        centre.y = std::max(centre.y, m_record.m_nLightHeight);
        right = std::max(right, m_record.m_nLightWidth);
        bottom = std::max(bottom, m_record.m_nLightHeight);
    }
    rect = CRectangle{0, 0, centre.x + right, centre.y + bottom};
}

// Tests the cheap reasons for not drawing first, then composes shadow, main and third picture and
// puts the result on the view. The returns come before the grey draw mode is set, and a new one
// must not be put after it or the mode would stay on.
void CVEFVidCell::Render(CGameArea* area, CDisplayMode* surface) {
    // 1, 2
    if (area == nullptr || surface == nullptr || m_pMain == nullptr || CellsOff()) return;
    CVelmora& view = area->m_cViewport;
    if (m_pos.x < 0 || m_pos.y < 0 || m_pos.x >= view.m_nAreaWidth || m_pos.y >= view.m_nAreaHeight) return;
    if (!area->m_cSightMap.IsCellVisible(area->m_cSightMap.GetCellIndex(m_pos))) return;
    // The search map is asked in cells of 16 by 12 pixels.
    if (area->m_cSearchMap.IsFootprintBlocked(CPosition{m_pos.x / 16, m_pos.y / 12}, m_aTerrainTable, 1, false) == 255)
        return;
    if (!(m_record.m_dwSequenceFlags & CVVCRecord::kVisible)) return;
    // 3
    if (m_record.m_nDirectionCount > 1) SetDirection(m_nWantedDirection);
    // 4
    CRectangle frame;
    CPosition centre;
    // Measured after SetDirection, which can change the sequence and so the size of the frame.
    GetDrawExtent(frame, centre);
    if (frame.left == 0 && frame.top == 0 && frame.right == 0 && frame.bottom == 0) return;
    // 5
    const uint32_t display = m_record.m_dwDisplayFlags, sequenceFlags = m_record.m_dwSequenceFlags;
    const bool light = (sequenceFlags & CVVCRecord::kLightSpot) != 0;
    const bool separate = light || (display & CVVCRecord::kDrawShadow);
    // With a shadow or light the anchor stays on the ground and the shift raises just the main and
    // third pictures; otherwise the anchor itself is raised. At y 200 and height 30 the picture's
    // centre lands on 170 either way.
    int32_t anchorY = separate ? m_pos.y : m_pos.y - m_posZ;
    int32_t shift = separate ? m_posZ : 0;
    if (sequenceFlags & CVVCRecord::kHeightMap) anchorY += area->GetHeightOffset(m_pos, m_nDrawLayer);
    const CPosition anchor{m_pos.x, anchorY};
    // 6
    const int32_t direction = m_record.m_nDirection;
    // These ranges must agree with the folding in SetDirection, which chose the stored sequence to
    // be reflected.
    const bool mirrored = (display & CVVCRecord::kMirror) && direction > 8;
    const bool flipped = (display & CVVCRecord::kFlip) && direction > 4 && direction < 12;
    const int32_t width = frame.right, height = frame.bottom;
    CRectangle onWorld{anchor.x - centre.x, anchor.y - centre.y, anchor.x - centre.x + width,
                       anchor.y - centre.y + height};
    // Reflects the box about the anchor: width 40, centre 10 and anchor 100 cover 90 to 130
    // plainly and 70 to 110 mirrored.
    if (mirrored) onWorld.left = anchor.x + centre.x - width, onWorld.right = onWorld.left + width;
    if (flipped) {
        onWorld.top = anchor.y + centre.y - height, onWorld.bottom = onWorld.top + height;
        // In a picture turned upside down, up is the other way, so the shift changes sign.
        shift = -shift;
    }
    CRectangle met;
    if (!met.IntersectRect(onWorld, view.GetVisibleWorldRect())) return;
    // 7
    uint32_t colour = 0xFFFFFF;
    if ((display & CVVCRecord::kTintLight) || light) colour = area->GetLightColor(anchor, m_nDrawLayer) & 0xFFFFFF;
    // 8
    uint32_t flags = display & ~(CVVCRecord::kMirror | CVVCRecord::kFlip);
    // In the record these bits say which directions are left out of the block. For drawing they
    // are set again only when this direction needs the reflection.
    if (mirrored) flags |= CVVCRecord::kMirror;
    if (flipped) flags |= CVVCRecord::kFlip;
    // 9
    if (light) {
        // Copies the low byte of the intensity into the three colour parts: 0x80 becomes 0x808080.
        const uint32_t grey = uint32_t(m_record.m_nLightIntensity & 0xFF) * 0x010101u;
        if (!view.DrawCellTinted(frame, anchor, centre,
                                 CPosition{m_record.m_nLightWidth, m_record.m_nLightHeight}, grey, colour, flags))
            return;
    } else {
        flags |= kComposeFlag;
        if (!view.BeginCellDraw(frame, flags, anchor, centre) || !view.SetDrawClip(frame, flags)) return;
    }
    // 10
    const CVelGame* game = ::Game();
    const CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    const bool grey = game != nullptr && game->m_bPaused && world != nullptr && !world->m_bHardPaused &&
                      game->m_options.m_bGreyscaleOnPause;
    if (grey) RenderSetDrawMode(kGreyscaleDrawMode);
    // 11
    if (display & CVVCRecord::kTintLight) m_pMain->SetTintColor(colour);
    // Drawn before the main picture and without the shift, so it lies on the ground beneath a
    // raised cell.
    if ((display & CVVCRecord::kDrawShadow) && m_pShadow != nullptr) view.DrawCell(*m_pShadow, centre.x, centre.y, flags, 0);
    if (sequenceFlags & CVVCRecord::kRecolour) {
        // If the palette bitmap cannot be had, the main picture is drawn with the palette it
        // already has.
        if (CResourceBitmap* bitmap = m_pPaletteBitmap->GetBitmap()) {
            m_pPalette->SetTable(bitmap->GetPalette(), bitmap->GetColorCount(), kPaletteBorrowed);
            m_pMain->SetPalette(*m_pPalette);
        }
    }
    view.DrawCell(*m_pMain, centre.x, centre.y - shift, flags | kComposeFlag, 0);
    if (m_pThird != nullptr && m_pThird->LockFrame()) {
        // Straight through the display: the third picture keeps its colours while the world is grey.
        const CRectangle clip{0, 0, width, height};
        m_pThird->DrawLockedFrame(centre.x, centre.y - shift, clip, flags | kComposeFlag, 0, false);
        m_pThird->ClearLock();
    }
    // 12
    if (!(sequenceFlags & CVVCRecord::kNoWallOcclusion)) {
        // For a cell without shadow or light the anchor was raised by m_posZ; adding it back gives
        // the ground position for the wall test.
        const CRectangle walls{onWorld.left, onWorld.top + m_posZ, onWorld.right, onWorld.bottom + m_posZ};
        view.DrawCellClipped(anchor.x, anchor.y + m_posZ, -m_posZ, centre, walls, 0, flags);
    }
    // 13
    view.EndCellDraw(flags, nullptr, CPosition{});
    view.DrawImageMirrored(frame, anchor.x, anchor.y, centre.x, centre.y, flags, frame);
    if (grey) RenderSetDrawMode(0);
}

// The same name again returns at once. A name that is not found leaves the reference empty, so
// asking for it again repeats the search.
void CVisualFileRef::SetName(const CResourceName& name, int type) {
    if (!m_name.NotEqual(name)) return;
    m_pResource = nullptr;
    m_name = CResourceName("");
    if (NameEmpty(name)) return;
    m_pResource = dimmFindResource(name, type, false);
    if (m_pResource != nullptr) m_name = name;
}

// The span points at the resource's own data and makes no copy, so it should be used up at once,
// as CreateVidCell does. On false neither output is touched, and a negative size counts as 0.
bool CVisualFileRef::Demand(std::span<const uint8_t>& bytes, std::string& fileName) const {
    if (m_pResource == nullptr) return false;
    const uint8_t* data = DemandResource(m_pResource);
    if (data == nullptr) return false;
    bytes = std::span<const uint8_t>(data, size_t(std::max(m_pResource->m_nSize, 0)));
    fileName = m_pResource->GetFileName();
    return true;
}

// Returns a new cell that the caller owns and still has to place, or null when the resource, its
// data or its main animation cannot be had.
CVEFVidCell* CVVCFileRef::CreateVidCell() const {
    std::span<const uint8_t> bytes;
    std::string fileName;
    if (!Demand(bytes, fileName)) return nullptr;
    CVVCRecord record;
    std::string error;
    if (!CVVCRecord::Read(bytes, fileName, record, error)) {
        EngineLog("Visual effect cell refused: %s", error.c_str());
        return nullptr;
    }
    // Every step and draw goes through the main image.
    if (NameEmpty(record.m_main) || !dimmResourceExists(std::string(record.m_main.View()).c_str(), 1000)) {
        EngineLog("Visual effect cell %s refused: no main animation", fileName.c_str());
        return nullptr;
    }
    auto* cell = new CVEFVidCell();
    cell->LoadFromData(record);
    // Set after LoadFromData, which keeps the cell's earlier name, and before ReadOverlayInfo,
    // which searches by it.
    cell->m_record.m_ownName = m_name;
    cell->m_nKind = CVEFVidCell::kKindVVC;
    cell->ReadOverlayInfo();
    // Render swaps the palette only when this flag is set, so naming a palette bitmap is enough to
    // turn recolouring on.
    if (!NameEmpty(record.m_paletteBitmap)) cell->m_record.m_dwSequenceFlags |= CVVCRecord::kRecolour;
    return cell;
}
