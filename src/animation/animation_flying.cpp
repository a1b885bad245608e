/*
 * Animates a flying creature from a single body image whose cycles lie in groups of nine facings.
 * The constructor reads the description, or falls back to a built-in row, then settles speed,
 * colours and the first cycle. After that SetSequence and SetDirection pick the cycle from
 * m_nCycleGroup and m_nFacing, NextFrame loops it and Render draws it, mirrored for facings above
 * m_nLastUnmirroredFacing. Colour changes are handed to the shared scenery helpers together with
 * the body and its palette.
 */
#include "animation/animation_flying.h"

#include "animation/animation_description.h"
#include "animation/character_animation_common.h"
#include "animation/scenery_animation_common.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "game/vel_game.h"
#include "resources/text/ini_reader.h"
#include "rules/rule_book.h"
#include "rules/table_values.h"

namespace {

using namespace sceneryanimation;
using characteranimation::NameOf;
using characteranimation::SetCellName;

}  // namespace

CAnimationFlying::CAnimationFlying(uint16_t animationId, const uint8_t* colors, uint16_t facing) {
    // Must come first, because ApplyBuiltInRow takes the group from the stored id.
    m_nAnimationId = animationId;
    SetDirectionTable(kStandardDirections);
    m_pBodyImage = &m_body;
    m_pCurrentImage = &m_body;
    if (!ReadIniDescription(GetDescriptionName(animationId))) ApplyBuiltInRow();
    m_nCurrentMoveScale = m_nMoveScale;
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game != nullptr) {
        // The rule book is given the scale found so far and its answer replaces both scales, cut
        // to 8 bits. Without a game object the described or built-in speed stays.
        m_nMoveScale = m_nCurrentMoveScale =
            uint8_t(game->GetRuleBook().GetExtSpeed(animationId, int32_t(m_nCurrentMoveScale)));
    }
    m_pCurrentImage = &m_body;
    // Has to follow the description, which may set m_bFalseColor; without the flag the body gets
    // no palette from here.
    if (m_bFalseColor) {
        SetCreatureColors(m_palette, colors);
        m_body.SetPalette(m_palette);
    }
    m_nCycleGroup = 1;
    // Birds never show the ground shadow of entry 1.
    HideShadowEntry(m_body, m_palette, m_bFalseColor);
    // Cycle reads this bound, the facing and the group, so all three are set before the first
    // cycle is chosen. Facing 4 starts on cycle 1 * 9 + 4 = 13.
    m_nLastUnmirroredFacing = 8;
    m_nFacing = int16_t(facing);
    m_body.SetSequence(Cycle());
}

CAnimationFlying::~CAnimationFlying() = default;

void CAnimationFlying::ApplyBuiltInRow() {
    static constexpr const char* kPrefixes[5] = {"AEAG", "AGUL", "AVUL", "ABIR", "ABIR"};
    // Group 1 gives the cell name AGULG1, and groups 3 and 4 share one prefix. From group 5 on
    // there is no row, and the move scale and colour flag keep their values.
    const int n = (m_nAnimationId >> 8) & 0xF;
    CTextString prefix;
    if (n < 5) {
        prefix = kPrefixes[n];
        m_nMoveScale = m_nCurrentMoveScale = 8;
        m_bFalseColor = 0;
    }
    SetCellName(m_body, CTextString::ConcatStringText(prefix, "G1"));
}

// ---- facings and frames ----

int CAnimationFlying::Cycle() const {
    // Facings past the bound reuse the cycle of their mirror image. With the bound at 8, facing 12
    // becomes 16 - 12 = 4, so in group 1 it plays cycle 13 just as facing 4 does, and RenderFlags
    // adds the mirroring.
    const int d = m_nFacing > m_nLastUnmirroredFacing ? 16 - m_nFacing : m_nFacing;
    return m_nCycleGroup * 9 + d;
}

// Expects 0 to 15, as Cycle folds only by subtracting from 16.
void CAnimationFlying::SetDirection(int16_t facing) {
    m_nFacing = facing;
    m_pCurrentImage->SetSequence(Cycle());
}

bool CAnimationFlying::IsFirstFrame() { return IsFirstFrameOf(*m_pCurrentImage); }
bool CAnimationFlying::IsLastFrame() { return IsLastFrameOf(*m_pCurrentImage); }
bool CAnimationFlying::IsFrameInSequence() { return IsFrameInSequenceOf(*m_pCurrentImage); }
void CAnimationFlying::NextFrame() {
    NextFrameOf(*m_pCurrentImage);
    // Stepping past the last frame starts the cycle again at 0, so the movement loops without a
    // new SetSequence call.
    if (!m_pCurrentImage->IsFrameInSequence()) m_pCurrentImage->SetFrame(0);
}
void CAnimationFlying::PreviousFrame() { PreviousFrameOf(*m_pCurrentImage); }

void CAnimationFlying::ChooseWalkGroup() {
    // Gives 0 to 32767. The number is drawn before the switch, so each walk uses one even for
    // groups whose cycle does not depend on it.
    const int r = EngineRand() & 0x7FFF;
    switch ((m_nAnimationId >> 8) & 0xF) {
    // The quotient is 0 for r below 10923, so one walk in three uses cycle group 0.
    case 0: m_nCycleGroup = r / 10923 == 0 ? 0 : 1; break;
    // Group 0 for r up to 6553, about one walk in five.
    case 1: m_nCycleGroup = r > 6553 ? 1 : 0; break;
    // Both tested bits are clear only for r below 8192, which makes cycle group 0 a one in four
    // chance.
    case 2: m_nCycleGroup = (r & 0x6000) != 0 ? 1 : 0; break;
    // Group 0 for r up to 5461, about one walk in six.
    case 3: m_nCycleGroup = r > 5461 ? 1 : 0; break;
    case 4: m_nCycleGroup = 1; break;
    default: break;
    }
}

int32_t CAnimationFlying::SetSequence(uint16_t sequence) {
    uint16_t answer = sequence;
    switch (sequence) {
    case SEQ_WALK:
        m_pCurrentImage = &m_body;
        ChooseWalkGroup();
        break;
    case SEQ_ATTACK:
    case SEQ_CAST:
    case SEQ_CONJURE:
    case SEQ_TWITCH: break;
    default:
        // Other sequences up to SEQ_COMBAT_STANCE are answered as ready, while higher numbers come
        // back unchanged. Only a walk picks a new cycle group; the rest go on with the last one.
        if (sequence <= SEQ_COMBAT_STANCE) answer = SEQ_READY;
        break;
    }
    // Applies the cycle again because ChooseWalkGroup may have changed the group; the frame is
    // reset after that.
    SetDirection(m_nFacing);
    m_pCurrentImage->SetFrame(0);
    return answer;
}

// ---- geometry and drawing ----

int32_t CAnimationFlying::GetFrameExtent(CRectangle& rect, CPosition& centre, int32_t) {
    return GetFrameExtentOf(*m_pCurrentImage, rect, centre);
}

void CAnimationFlying::GetBoundingRect(CRectangle& rect, const CPosition& position, const CPosition& centre,
                                       int32_t heightOffset, int32_t width, int32_t height) {
    // A mirrored frame has its centre counted from the right edge. With position.x 100, centre.x
    // 10 and width 40, left is 90 unmirrored but 100 + 10 - 40 = 70 mirrored, putting the right
    // edge at 110.
    rect.left = IsMirroredDirection() ? position.x + centre.x - width : position.x - centre.x;
    rect.top = heightOffset + position.y - centre.y;
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
}

uint32_t CAnimationFlying::RenderFlags(uint32_t flags, int32_t translucency) const {
    // Must use the same test as Cycle, or a folded facing would be drawn looking the wrong way.
    if (m_nFacing > m_nLastUnmirroredFacing) flags |= kDrawMirrored;
    return flags | (translucency != 0 ? 0x82u : 0x1u);
}

void CAnimationFlying::Render(CGameArea*, CVelmora* view, const CRectangle& frame, const CPosition& point,
                              const CPosition& centre, uint32_t flags, uint32_t tint, const CRectangle& clip,
                              int32_t seeThrough, int32_t reportRect, int32_t height, int32_t translucency) {
    flags = RenderFlags(flags, translucency);
    SDrawRules rules;
    // Compares the whole id, so the tint rule applies to one id and not to its group.
    rules.m_bTintRule = m_nAnimationId == kTintedId;
    rules.m_bOutlineMode = true;
    RenderImage(*this, m_pCurrentImage, view, frame, point, centre, flags, tint, clip, seeThrough, reportRect, height,
                translucency, rules);
}

// ---- names, sounds and colours ----

void CAnimationFlying::GetPartResRef(CTextString& name, int32_t) { name = NameOf(&m_body); }

void CAnimationFlying::GetWalkSound(CResourceName& name, int32_t) { name = CResourceName(); }

namespace {
// Built anew for each call, so the helpers see the current colour flag. The second image is null
// because the body is the only one here.
SColoredImages ColoredOf(CAnimationFlying& a) { return {&a.m_body, nullptr, &a.m_palette, a.m_bFalseColor}; }
}  // namespace

void CAnimationFlying::SetColorRange(uint8_t range, uint8_t color) {
    // The namespace has to be written out, since inside a member the bare name finds the member
    // function and hides the helper.
    sceneryanimation::SetColorRange(ColoredOf(*this), range, color);
}
void CAnimationFlying::SetColorRangeAll(uint8_t color) { sceneryanimation::SetColorRangeAll(ColoredOf(*this), color); }
void CAnimationFlying::SetColorEffect(uint8_t kind, uint8_t range, uint32_t color, uint8_t amount) {
    sceneryanimation::SetColorEffect(ColoredOf(*this), kind, range, color, amount);
}
void CAnimationFlying::SetColorEffectAll(uint8_t kind, uint32_t color, uint8_t amount) {
    sceneryanimation::SetColorEffectAll(ColoredOf(*this), kind, color, amount);
}
void CAnimationFlying::ClearColorEffect(uint8_t range) { sceneryanimation::ClearColorEffect(ColoredOf(*this), range); }
void CAnimationFlying::ClearAllColorEffects() { sceneryanimation::ClearAllColorEffects(ColoredOf(*this)); }

// ---- description ----

bool CAnimationFlying::ReadIniDescription(const char* name) {
    CIniReader ini;
    ini.Load(name);
    // The result tells the constructor whether to use the built-in row. The section name must
    // match the one WriteIniDescription appends.
    return ReadTypeDescription(ini, "flying");
}

void CAnimationFlying::ReadTypeKey(uint32_t code, const CTextString&, const CTextString& value) {
    // KeyCode is evaluated at compile time to serve as a case label. Codes not listed are ignored.
    switch (code) {
    case KeyCode("RESR"): SetCellName(m_body, value); break;
    case KeyCode("FALS"): m_bFalseColor = TextToInt(value); break;
    default: break;
    }
}

void CAnimationFlying::WriteIniDescription(std::unique_ptr<char[]>& text, size_t& length) {
    // The base class writes first, and the flying section is then appended to the same text and
    // length.
    CCreatureAnimation::WriteIniDescription(text, length);
    CTextString lines;
    lines.Format("false_color=%d\nresref=%s\n", m_bFalseColor, NameOf(&m_body).c_str());
    AppendIniSection(text, length, "flying", lines);
}
