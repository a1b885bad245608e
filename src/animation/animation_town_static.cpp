/*
 * Draws a standing creature from one cell image. The constructor names that image from the
 * description or, failing that, from the id's digits, then derives the ellipse and palette from
 * what was read. SetSequence turns a sequence into a cycle for the stored facing, and the frame,
 * extent and drawing methods then work on the image m_pCurrentImage points at. Colour changes go
 * through ColoredOf to the shared scenery helpers, which get the body and its palette together.
 */
#include "animation/animation_town_static.h"

#include "animation/animation_description.h"
#include "animation/character_animation_common.h"
#include "animation/scenery_animation_common.h"
#include "resources/text/ini_reader.h"
#include "rules/table_values.h"

namespace {

using namespace sceneryanimation;
using characteranimation::NameOf;
using characteranimation::SetCellName;

}  // namespace

CAnimationTownStatic::CAnimationTownStatic(uint16_t animationId, const uint8_t* colors, uint16_t facing) {
    m_nAnimationId = animationId;
    SetDirectionTable(kStandardDirections);
    m_pBodyImage = &m_body;
    m_pCurrentImage = &m_body;
    // The row is only the fallback, as both write the same fields. This call comes from the
    // constructor, so virtual calls inside it reach this class's overrides and not those of a
    // derived class.
    if (!ReadIniDescription(GetDescriptionName(animationId))) ApplyBuiltInRow();
    m_nCurrentMoveScale = m_nMoveScale;
    // Has to follow the reading above, because the ellipse comes from m_nPersonalSpace: the 5 of
    // row 3 gives a starting half width of 8 * 5 - 8 = 32.
    CalculateEllipse();
    m_pCurrentImage = &m_body;
    // The flag may have been cleared by the description or the row; the creature's colours are
    // then not laid out and the body gets no palette from here.
    if (m_bFalseColor) {
        SetCreatureColors(m_palette, colors);
        m_body.SetPalette(m_palette);
    }
    m_nCycleGroup = 0;
    // SetDirection is not overridden in this class and the base's body is empty, so calling it
    // leaves this facing as it is.
    m_nFacing = int16_t(facing);
}

CAnimationTownStatic::~CAnimationTownStatic() = default;

// Splits the id into digits and picks the image name from them. 0x4012 gives n = 0, b = true, l =
// 2 and so "SNOWM"; 0x4410 gives n = 4, b = true and so "LHFC", which may lie down.
void CAnimationTownStatic::ApplyBuiltInRow() {
    const int n = (m_nAnimationId >> 8) & 0xF;
    const bool b = ((m_nAnimationId >> 4) & 0xF) != 0;
    const int l = m_nAnimationId & 0xF;
    const char* cells = nullptr;
    bool chunks = false, keepsLying = false;
    switch (n) {
    case 0:
        // The comma makes both assignments one statement, so chunks is set only when this branch
        // is taken.
        if (l == 0) cells = b ? "SNOWC" : "SNOMC", chunks = true;
        else if (l == 2) cells = b ? "SNOWM" : "SNOMM";
        break;
    case 1:
        if (l == 0) cells = b ? "SSIWC" : "SSIMC", chunks = true;
        else if (l == 1) cells = "SSIMS", chunks = true;
        else if (l == 2) cells = b ? "SSIWM" : "SSIMM";
        break;
    case 2: cells = "SHMCM"; break;
    case 3:
        cells = "MSPLG1", chunks = true;
        m_bFalseColor = 0, m_nPersonalSpace = 5, m_nColorBlood = 45;
        break;
    case 4: cells = b ? "LHFC" : "LHMC", keepsLying = true; break;
    case 5: cells = "LFAM", keepsLying = true; break;
    case 6: cells = "LDMF", keepsLying = true; break;
    case 7: cells = b ? "LEFF" : "LEMF", keepsLying = true; break;
    case 8: cells = "LIMC", keepsLying = true; break;
    default: return;  // 9 to 15: nothing, the death sound kept
    }
    // Stands before the null test on purpose of order: 0x4003 matches no name, yet still loses
    // lying down, while its image name and death sound stay as they were.
    if (!keepsLying) m_bCanLieDown = 0;
    if (cells == nullptr) return;
    SetCellName(m_body, CTextString(cells));
    m_pDeathSound = "";
    if (chunks) m_nColorChunks = 255;
}

// ---- frames ----

bool CAnimationTownStatic::IsFirstFrame() { return IsFirstFrameOf(*m_pCurrentImage); }
bool CAnimationTownStatic::IsLastFrame() { return IsLastFrameOf(*m_pCurrentImage); }
bool CAnimationTownStatic::IsFrameInSequence() { return IsFrameInSequenceOf(*m_pCurrentImage); }
void CAnimationTownStatic::NextFrame() {
    NextFrameOf(*m_pCurrentImage);
    // Stepping past the end starts the cycle again at frame 0, so the animation loops without the
    // caller's help. PreviousFrame has no such wrap.
    if (!m_pCurrentImage->IsFrameInSequence()) m_pCurrentImage->SetFrame(0);
}
void CAnimationTownStatic::PreviousFrame() { PreviousFrameOf(*m_pCurrentImage); }

int32_t CAnimationTownStatic::SetSequence(uint16_t sequence) {
    // A negative group means that the sequence has no cycles to show: the answer is passed on and
    // the image, group and frame stay untouched.
    const SGroupChoice choice = ChooseGroup(sequence, false);
    if (choice.m_nGroup < 0) return choice.m_nAnswer;
    // Must be compared before the next line overwrites m_nCycleGroup, or every sequence would look
    // like a continuation of the same group.
    const bool same = choice.m_nGroup == m_nCycleGroup;
    m_nCycleGroup = int16_t(choice.m_nGroup);
    m_pCurrentImage = m_pBodyImage;
    CCellImage& image = *m_pCurrentImage;
    // Group 2 with facing 5 is cycle 2 * 16 + 5 = 37. The facing has to be 0 to 15, since 16 would
    // land in the next group.
    image.SetSequence(m_nCycleGroup * 16 + m_nFacing);
    ApplyFrameStart(image, choice.m_start, same);
    return choice.m_nAnswer;
}

bool CAnimationTownStatic::GetSequenceAndFrame(int32_t& cycle, int32_t& frame) {
    return GetSequenceAndFrameOf(*m_pCurrentImage, cycle, frame);
}

bool CAnimationTownStatic::GetCurrentResRefs(CTextString& first, CTextString& second, CTextString& third,
                                             CTextString& fourth) {
    return GetCurrentResRefsOf(*m_pCurrentImage, first, second, third, fourth);
}

// ---- geometry and drawing ----

int32_t CAnimationTownStatic::GetFrameExtent(CRectangle& rect, CPosition& centre, int32_t) {
    return GetFrameExtentOf(*m_pCurrentImage, rect, centre);
}

// Shifts the frame so that its centre falls on the position. With position (100, 200), centre (20,
// 50), offset -10 and size 40 by 60, the result runs from (80, 140) to (120, 200).
void CAnimationTownStatic::GetBoundingRect(CRectangle& rect, const CPosition& position, const CPosition& centre,
                                           int32_t heightOffset, int32_t width, int32_t height) {
    rect.left = position.x - centre.x;
    rect.top = heightOffset + position.y - centre.y;
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
}

// Only adds bits and clears none of the caller's. With flags 0 and no translucency, 0x4310 gives
// 0x84 and 0x4410 gives 0x484.
uint32_t CAnimationTownStatic::RenderFlags(uint32_t flags, int32_t translucency) const {
    flags |= m_nAnimationId < kFirstLayeredId ? 0x84u : 0x484u;
    if (translucency != 0) flags |= kDrawAlpha;
    return flags;
}

void CAnimationTownStatic::Render(CGameArea*, CVelmora* view, const CRectangle& frame, const CPosition& point,
                                  const CPosition& centre, uint32_t flags, uint32_t tint, const CRectangle& clip,
                                  int32_t seeThrough, int32_t reportRect, int32_t height, int32_t translucency) {
    flags = RenderFlags(flags, translucency);
    SDrawRules rules;
    rules.m_bOutlineMode = true;
    RenderImage(*this, m_pCurrentImage, view, frame, point, centre, flags, tint, clip, seeThrough, reportRect, height,
                translucency, rules);
}

// ---- names, sounds and colours ----

void CAnimationTownStatic::GetPartResRef(CTextString& name, int32_t) { name = NameOf(&m_body); }

void CAnimationTownStatic::GetWalkSound(CResourceName& name, int32_t) { name = CResourceName(); }

namespace {
// Built anew for each call, so the helpers get the current false colour flag. It points into the
// animation and must not outlive it.
SColoredImages ColoredOf(CAnimationTownStatic& a) { return {&a.m_body, nullptr, &a.m_palette, a.m_bFalseColor}; }
}  // namespace

void CAnimationTownStatic::SetColorRange(uint8_t range, uint8_t color) {
    // The namespace has to be spelled out here and below: inside the class the bare name finds the
    // member function first.
    sceneryanimation::SetColorRange(ColoredOf(*this), range, color);
}
void CAnimationTownStatic::SetColorRangeAll(uint8_t color) {
    sceneryanimation::SetColorRangeAll(ColoredOf(*this), color);
}
void CAnimationTownStatic::SetColorEffect(uint8_t kind, uint8_t range, uint32_t color, uint8_t amount) {
    sceneryanimation::SetColorEffect(ColoredOf(*this), kind, range, color, amount);
}
void CAnimationTownStatic::SetColorEffectAll(uint8_t kind, uint32_t color, uint8_t amount) {
    sceneryanimation::SetColorEffectAll(ColoredOf(*this), kind, color, amount);
}
void CAnimationTownStatic::ClearColorEffect(uint8_t range) {
    sceneryanimation::ClearColorEffect(ColoredOf(*this), range);
}
void CAnimationTownStatic::ClearAllColorEffects() { sceneryanimation::ClearAllColorEffects(ColoredOf(*this)); }

// ---- description ----

bool CAnimationTownStatic::ReadIniDescription(const char* name) {
    CIniReader ini;
    ini.Load(name);
    return ReadTypeDescription(ini, "town_static");
}

// Handles the same three keys that WriteIniDescription writes; other codes are ignored.
void CAnimationTownStatic::ReadTypeKey(uint32_t code, const CTextString&, const CTextString& value) {
    switch (code) {
    case KeyCode("RESR"): SetCellName(m_body, value); break;
    case KeyCode("FALS"): m_bFalseColor = TextToInt(value); break;
    case KeyCode("CAN_"): m_bCanLieDown = uint8_t(TextToInt(value)); break;
    default: break;
    }
}

void CAnimationTownStatic::WriteIniDescription(std::unique_ptr<char[]>& text, size_t& length) {
    // The base writes its text first, and this type's section is then appended to the same buffer.
    CCreatureAnimation::WriteIniDescription(text, length);
    CTextString lines;
    lines.Format("can_lie_down=%d\nfalse_color=%d\nresref=%s\n", int(m_bCanLieDown), m_bFalseColor,
                 NameOf(&m_body).c_str());
    AppendIniSection(text, length, "town_static", lines);
}
