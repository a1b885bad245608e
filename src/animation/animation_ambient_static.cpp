/*
 * Animates and draws a creature from one body cell image, plus an east image that is used only
 * while sprite mirroring is off. The constructor takes its settings from the INI description or
 * else from a row chosen by id bits, then colours the images and selects a facing. SetSequence
 * turns a sequence into a cycle group and hands over to SetDirection, which picks the current
 * image and its cycle; the frame, extent and render methods work on that image. Colour changes
 * reach the palette and images through ColoredOf.
 */
#include "animation/animation_ambient_static.h"

#include "animation/animation_description.h"
#include "animation/character_animation_common.h"
#include "animation/scenery_animation_common.h"
#include "core/app/vastel_hollin.h"
#include "game/game_options.h"
#include "game/vel_game.h"
#include "resources/text/ini_reader.h"
#include "rules/table_values.h"

namespace {

using namespace sceneryanimation;
using characteranimation::NameOf;
using characteranimation::SetCellName;

}  // namespace

CAnimationAmbientStatic::CAnimationAmbientStatic(uint16_t animationId, const uint8_t* colors, uint16_t facing) {
    m_nAnimationId = animationId;
    SetDirectionTable(kStandardDirections);
    m_pBodyImage = &m_body;
    m_pEastImage = &m_east;
    m_pCurrentImage = &m_body;
    if (!ReadIniDescription(GetDescriptionName(animationId))) ApplyBuiltInRow();
    m_nCurrentMoveScale = m_nMoveScale;
    CalculateEllipse();
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    // The gore option overrides whichever source set the flag, so this must come after the
    // description or the built-in row has been applied.
    if (game != nullptr && game->GetOptions().m_gore) m_bInvulnerable = 0;
    const bool mirror = g_nSpriteMirror != 0;
    m_pCurrentImage = &m_body;
    if (m_bFalseColor) {
        SetCreatureColors(m_palette, colors);
        m_body.SetPalette(m_palette);
        // The east image is named only while mirroring is off, so only then does it take the
        // palette.
        if (!mirror) m_east.SetPalette(m_palette);
    }
    m_nCycleGroup = 0;
    if (mirror) HideShadowEntry(m_body, m_palette, m_bFalseColor);
    // SetDirection compares against this limit, so it is set first: facings 0 to 7 show the body
    // image as it is, 8 to 15 the east image or the mirrored body.
    m_nLastUnmirroredFacing = 7;
    SetDirection(int16_t(facing));
}

CAnimationAmbientStatic::~CAnimationAmbientStatic() = default;

// The prefix ACOW gives ACOWG1 for the body and, with mirroring off, ACOWG1E for the east image.
void CAnimationAmbientStatic::NameImages(const CTextString& prefix) {
    SetCellName(m_body, CTextString::ConcatStringText(prefix, "G1"));
    if (g_nSpriteMirror == 0) SetCellName(m_east, CTextString::ConcatStringText(prefix, "G1E"));
}

// Bits 8 to 11 of the id pick the row; in rows 2 to 6, bits 4 to 7 being zero or not pick one of
// two prefixes. Low bits 0x310 give n = 3 and b = true, so NGRLL. Rows 8 to 15 name no image here.
void CAnimationAmbientStatic::ApplyBuiltInRow() {
    const int n = (m_nAnimationId >> 8) & 0xF;
    const bool b = ((m_nAnimationId >> 4) & 0xF) != 0;
    const char* prefix = nullptr;
    switch (n) {
    case 0:
    case 1:
        prefix = n == 0 ? "ACOW" : "AHRS";
        m_nColorChunks = 255, m_bFalseColor = 0, m_nPersonalSpace = 5, m_pDeathSound = "FAL_03B";
        break;
    case 2: prefix = b ? "NPROL" : "NBEGL"; break;
    case 3:
        prefix = b ? "NGRLL" : "NBOYL";
        m_bInvulnerable = 1, m_pDeathSound = "FAL_01B";
        break;
    case 4: prefix = b ? "NFAWL" : "NFAML"; break;
    case 5: prefix = b ? "NSIWL" : "NSIML"; break;
    case 6: prefix = b ? "NNOWL" : "NNOML"; break;
    case 7: prefix = "NSLVL"; break;
    default: break;
    }
    if (prefix != nullptr) NameImages(CTextString(prefix));
}

// ---- facings and frames ----

bool CAnimationAmbientStatic::UsesEastImage() const {
    return g_nSpriteMirror == 0 && m_nFacing > m_nLastUnmirroredFacing;
}

int32_t CAnimationAmbientStatic::IsMirroredDirection() {
    // Cannot be true together with UsesEastImage, as the two test g_nSpriteMirror in opposite
    // ways: facing 12 is a flipped body image with mirroring on and an unflipped east image with
    // it off.
    return g_nSpriteMirror != 0 && m_nFacing > m_nLastUnmirroredFacing ? 1 : 0;
}

void CAnimationAmbientStatic::SetDirection(int16_t facing) {
    m_nFacing = facing;
    m_pCurrentImage = UsesEastImage() ? m_pEastImage : m_pBodyImage;
    // The cycle is set on the image chosen just above, so the choice has to come first.
    m_pCurrentImage->SetSequence(EightCycle(m_nCycleGroup, m_nFacing, IsMirroredDirection() != 0, 15));
}

bool CAnimationAmbientStatic::IsFirstFrame() { return IsFirstFrameOf(*m_pCurrentImage); }
bool CAnimationAmbientStatic::IsLastFrame() { return IsLastFrameOf(*m_pCurrentImage); }
bool CAnimationAmbientStatic::IsFrameInSequence() { return IsFrameInSequenceOf(*m_pCurrentImage); }
void CAnimationAmbientStatic::NextFrame() {
    NextFrameOf(*m_pCurrentImage);
    // Stepping past the end wraps to frame 0, so the sequence loops.
    if (!m_pCurrentImage->IsFrameInSequence()) m_pCurrentImage->SetFrame(0);
}
void CAnimationAmbientStatic::PreviousFrame() { PreviousFrameOf(*m_pCurrentImage); }

int32_t CAnimationAmbientStatic::SetSequence(uint16_t sequence) {
    const SGroupChoice choice = ChooseGroup(sequence, false);
    // A negative group means there is nothing to switch to: the answer goes back and the current
    // group, image and frame stay as they were.
    if (choice.m_nGroup < 0) return choice.m_nAnswer;
    // Compared before the group is overwritten, because ApplyFrameStart needs to know whether the
    // group really changed.
    const bool same = choice.m_nGroup == m_nCycleGroup;
    m_nCycleGroup = int16_t(choice.m_nGroup);
    m_pBodyImage = &m_body;
    m_pEastImage = &m_east;
    SetDirection(m_nFacing);
    CCellImage& image = *m_pCurrentImage;
    // Works on the image and cycle that SetDirection has just selected, hence the order.
    ApplyFrameStart(image, choice.m_start, same);
    return choice.m_nAnswer;
}

bool CAnimationAmbientStatic::GetSequenceAndFrame(int32_t& cycle, int32_t& frame) {
    return GetSequenceAndFrameOf(*m_pCurrentImage, cycle, frame);
}

bool CAnimationAmbientStatic::GetCurrentResRefs(CTextString& first, CTextString& second, CTextString& third,
                                                CTextString& fourth) {
    return GetCurrentResRefsOf(*m_pCurrentImage, first, second, third, fourth);
}

// ---- geometry and drawing ----

int32_t CAnimationAmbientStatic::GetFrameExtent(CRectangle& rect, CPosition& centre, int32_t) {
    return GetFrameExtentOf(*m_pCurrentImage, rect, centre);
}

void CAnimationAmbientStatic::GetBoundingRect(CRectangle& rect, const CPosition& position, const CPosition& centre,
                                              int32_t heightOffset, int32_t width, int32_t height) {
    // A mirrored frame has its centre measured from the right edge. With position.x 100, centre.x
    // 10 and width 40, the plain rectangle spans 90 to 130 and the mirrored one 70 to 110.
    rect.left = IsMirroredDirection() ? position.x + centre.x - width : position.x - centre.x;
    rect.top = heightOffset + position.y - centre.y;
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
}

// Bits are only added, so the caller's flags survive. Mirroring on adds 0x82 with alpha or 0x1
// without; mirroring off adds 0x84 in both cases and kDrawAlpha on top for alpha.
uint32_t CAnimationAmbientStatic::RenderFlags(uint32_t flags, int32_t translucency) const {
    const bool alpha = translucency != 0;
    if (g_nSpriteMirror != 0) {
        if (m_nFacing > m_nLastUnmirroredFacing) flags |= kDrawMirrored;
        flags |= alpha ? 0x82u : 0x1u;
    } else {
        flags |= 0x84;
        if (alpha) flags |= kDrawAlpha;
    }
    return flags;
}

void CAnimationAmbientStatic::Render(CGameArea*, CVelmora* view, const CRectangle& frame, const CPosition& point,
                                     const CPosition& centre, uint32_t flags, uint32_t tint, const CRectangle& clip,
                                     int32_t seeThrough, int32_t reportRect, int32_t height, int32_t translucency) {
    RenderImage(*this, m_pCurrentImage, view, frame, point, centre, RenderFlags(flags, translucency), tint, clip,
                seeThrough, reportRect, height, translucency, SDrawRules{});
}

// ---- names, sounds and colours ----

void CAnimationAmbientStatic::GetPartResRef(CTextString& name, int32_t) { name = NameOf(&m_body); }

void CAnimationAmbientStatic::GetWalkSound(CResourceName& name, int32_t) { name = CResourceName(); }

namespace {
SColoredImages ColoredOf(CAnimationAmbientStatic& a) {
    // The east pointer is null while mirroring is on, so users of the result must test it.
    return {&a.m_body, g_nSpriteMirror == 0 ? &a.m_east : nullptr, &a.m_palette, a.m_bFalseColor};
}
}  // namespace

void CAnimationAmbientStatic::SetColorRange(uint8_t range, uint8_t color) {
    // The namespace has to be spelled out: the plain name would find this member function instead
    // of the shared one.
    sceneryanimation::SetColorRange(ColoredOf(*this), range, color);
}
void CAnimationAmbientStatic::SetColorRangeAll(uint8_t color) {
    sceneryanimation::SetColorRangeAll(ColoredOf(*this), color);
}
void CAnimationAmbientStatic::SetColorEffect(uint8_t kind, uint8_t range, uint32_t color, uint8_t amount) {
    sceneryanimation::SetColorEffect(ColoredOf(*this), kind, range, color, amount);
}
void CAnimationAmbientStatic::SetColorEffectAll(uint8_t kind, uint32_t color, uint8_t amount) {
    sceneryanimation::SetColorEffectAll(ColoredOf(*this), kind, color, amount);
}
void CAnimationAmbientStatic::ClearColorEffect(uint8_t range) {
    sceneryanimation::ClearColorEffect(ColoredOf(*this), range);
}
void CAnimationAmbientStatic::ClearAllColorEffects() {
    const SColoredImages images = ColoredOf(*this);
    sceneryanimation::ClearAllColorEffects(images);
    // This type also drops the whole-image effects when it has ranges.
    m_body.ClearColorEffects();
    if (images.m_pEast != nullptr) images.m_pEast->ClearColorEffects();
}

// ---- description ----

bool CAnimationAmbientStatic::ReadIniDescription(const char* name) {
    CIniReader ini;
    ini.Load(name);
    return ReadTypeDescription(ini, "ambient_static");
}

void CAnimationAmbientStatic::ReadTypeKey(uint32_t code, const CTextString&, const CTextString& value) {
    switch (code) {
    // Names the images at once, so whether the east image gets a name depends on the mirroring
    // setting at the time of reading.
    case KeyCode("RESR"): NameImages(value); break;
    case KeyCode("FALS"): m_bFalseColor = TextToInt(value); break;
    case KeyCode("INVU"): m_bInvulnerable = TextToInt(value); break;
    default: break;
    }
}

void CAnimationAmbientStatic::WriteIniDescription(std::unique_ptr<char[]>& text, size_t& length) {
    CCreatureAnimation::WriteIniDescription(text, length);
    CTextString body = NameOf(&m_body);
    // Drops the G1 that NameImages added, so ACOWG1 is written as ACOW and reads back to the same
    // image. A name shorter than two characters gives an empty prefix.
    const int keep = body.GetLength() >= 2 ? body.GetLength() - 2 : 0;
    const CTextString prefix = body.Left(keep);
    CTextString lines;
    lines.Format("false_color=%d\ninvulnerable=%d\nresref=%s\n", m_bFalseColor, m_bInvulnerable, prefix.c_str());
    AppendIniSection(text, length, "ambient_static", lines);
}
