/*
 * Runs and draws one visual effect made of a body image and, for some, a shadow image. The
 * constructor takes the settings from an INI description or, failing that, from defaults built in
 * for the animation id. NextFrame then moves the effect through its cycles, hides and shows it at
 * random and lets it fall; Render and the geometry methods read the state this leaves, such as
 * visibility, fall height and facing. The shadow takes part where m_pShadowImage is set. Group()
 * selects the behaviour both in the defaults and in NextFrame, so the two switches have to stay in
 * step.
 */
#include "animation/animation_effect.h"

#include <algorithm>

#include "animation/animation_description.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "game/vel_game.h"
#include "media/image/bitmap_image.h"
#include "media/image/resource_bitmap.h"
#include "resources/text/ini_reader.h"
#include "rules/table_values.h"
#include "world/view/velmora.h"

namespace {

// Odds from one draw each: (r x 3) < 32768 is one in three, its complement two in three.
bool OneInThree() { return EngineRand() * 3 < 32768; }
bool TwoInThree() { return EngineRand() * 3 >= 32768; }
bool OneInTwo() { return EngineRand() * 2 < 32768; }

CResourceName Name(const char* text) { return CResourceName(text); }

// Names stay with their images even before the catalog has the resource, so that they can be
// reported and written back.
void SetCellName(CCellImage& image, const CResourceName& name) {
    image.m_animation.SetNameCreating(name, CCellAnimationRef::kType);
}
void SetBitmapName(CBitmapImage& image, const CResourceName& name) {
    image.m_bitmap.SetNameCreating(name, CBitmapFileRef::kType);
}

}  // namespace

CAnimationEffect::CAnimationEffect(uint16_t animationId, const uint8_t* colors, uint16_t facing) {
    m_nAnimationId = animationId;
    m_nColorChunks = 255;
    m_pDeathSound = "";
    m_bMultiplyBlend = 0;
    m_bNewPalette = 0;
    m_nFacing = int16_t(facing);
    m_pCurrentImage = &m_body;
    // false also comes back when only the [effect] section is missing; the general keys have then
    // been read already, and the defaults are applied on top of them.
    if (!ReadIniDescription(GetDescriptionName(animationId))) ApplyBuiltInDefaults(colors);
    m_pCurrentImage = &m_body;
    m_nLastUnmirroredFacing = 8;
    // The limit of 8 is stored after a cycle has already been chosen, so the direction is set last
    // to work the cycle out again with it.
    SetDirection(int16_t(facing));
}

CAnimationEffect::~CAnimationEffect() = default;

// ---- construction ----

void CAnimationEffect::ApplyColors(const uint8_t* colors) {
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    CResourceBitmap* gradient =
        game != nullptr && game->m_masterPalette ? game->m_masterPalette->GetBitmap() : nullptr;
    // colors must hold kRangeCount bytes. Without colours, game or master palette the ranges stay
    // as they are, and the body is still given m_palette.
    if (colors != nullptr && gradient != nullptr)
        for (int range = 0; range < kRangeCount; ++range) m_palette.SetRange(range, colors[range], *gradient);
    m_body.SetPalette(m_palette);
}

// The pointer is also the sign that there is a shadow: stepping, measuring and drawing all test
// it.
void CAnimationEffect::UseShadow() {
    SetCellName(m_shadow, Name("SPSHADOW"));
    m_pShadowImage = &m_shadow;
}

void CAnimationEffect::RandomStartFrame() {
    m_body.SetFrame(RandomBelow(m_body.GetSequenceFrameCount(m_body.GetSequence())));
}

// The switch notes most choices in locals; they are applied after it in the order they depend on
// each other: image, palette, cycle, frame, shadow, visibility. An id that matches nothing leaves
// body null, and the image is given no name.
void CAnimationEffect::ApplyBuiltInDefaults(const uint8_t* colors) {
    const int n = Group(), b = Bits4(), l = Low();
    const char* body = nullptr;
    bool colored = false, shadow = false, randomGroup = false, randomFrame = false;
    int group = 0;
    // The odds of starting hidden: 0 never, else drawn after the cycle and frame.
    enum class EHidden { kNever, kOneInThree, kTwoInThree, kOneInTwo } hidden = EHidden::kNever;
    bool light = false;
    const char* soundRef = nullptr;
    const char* replacement = nullptr;
    switch (n) {
    case 0:
        light = true;
        switch (l) {
        case 0: body = "SPRING", colored = true, randomFrame = true, soundRef = "SPRI"; break;
        case 1: body = "SPFLAMES", soundRef = "SPFL"; break;
        case 2: body = "sprdrasi"; break;
        case 3: body = "SPFLAMES", replacement = "SPFlameB", soundRef = "SPFL"; break;
        case 4: body = "sprdrasi", replacement = "SPGDRASI"; break;
        default: light = false; break;
        }
        break;
    case 1: body = "SPCHUNKS", shadow = colored = randomGroup = randomFrame = true; break;
    case 2:
        body = "SPBLOOD", shadow = randomFrame = true;
        group = b <= 4 ? b : 0;
        break;
    case 3:
        body = "SPSMPUFF", colored = true, group = l;
        m_bTranslucent = 1;
        break;
    case 4:
        // The commas keep all these assignments under the one if, so another b leaves the shadow
        // and the random start off as well.
        if (b <= 1) body = b == 0 ? "SKLH" : "GLPHWRDH", shadow = randomGroup = randomFrame = true;
        break;
    case 5:
        if (b == 0) body = "STNKCLDD", colored = light = true, group = 1;
        else if (b == 1) body = "STNKCLDD", colored = light = true, hidden = EHidden::kOneInThree;
        else if (b == 2) body = "SPHORPUF", light = randomFrame = true, hidden = EHidden::kOneInTwo;
        break;
    case 6:
    case 9:
        if (b == 0) {
            // In group 9 other values of l get no body, yet the light, the colours and the cycle
            // group are still set.
            body = n == 6 || l == 0 ? "STNKCLDD" : nullptr, colored = light = true, group = 1;
        } else if (b == 1) {
            body = n == 6 ? "SPIceStm" : (l == 0 ? "SPMetSwm" : nullptr);
            light = true, hidden = EHidden::kTwoInThree;
            // 200 is ten steps of 20, the same ten that a restart in NextFrameFalling gives.
            m_nFallHeight = 200;
            m_nDeltaZ = 20;
        }
        break;
    case 7:
        if (b <= 1) body = b == 0 ? "GREASEH" : "GREASED";
        break;
    case 8:
        if (b <= 1) body = b == 0 ? "WEBENTH" : "WEBENTD", colored = true;
        if (b == 1) hidden = EHidden::kOneInThree;
        break;
    case 10: {
        static constexpr const char* kFirst[5] = {"SPHORPUF", "SPWRDFLD", "SPEntaAI", "Sphlysm2", "SPUNHBL2"};
        if (b <= 1 && l <= 4) {
            body = kFirst[l], randomGroup = true;
            if (b == 1) hidden = EHidden::kOneInTwo;
        } else if (b == 2 && (l == 3 || l == 4)) {
            body = l == 3 ? "Sphlysm3" : "Spunhbl3", randomGroup = true, hidden = EHidden::kOneInTwo;
        }
        break;
    }
    case 11: {
        static constexpr const char* kNames[5] = {"SPCSPRA2", "SPCColdL", "SPPRISM2", "SPCSPRA3", "SPPRISM3"};
        if (l <= 4) body = kNames[l], randomFrame = light = true;
        break;
    }
    case 12:
        if (b <= 1 && l == 0) {
            body = OneInTwo() ? "SPSTRMVA" : "SPSTRMVB", light = true;
            if (b == 1) hidden = EHidden::kTwoInThree;
        }
        break;
    case 15:
        body = "ISTORMA";
        m_nFallHeight = uint16_t(10 * m_nDeltaZ);
        break;
    default: break;  // 13 and 14 draw nothing
    }
    // The image must be named before anything below asks it for sequence or frame counts.
    if (body != nullptr) SetCellName(m_body, Name(body));
    if (replacement != nullptr) {
        SetBitmapName(m_newPalette, Name(replacement));
        m_bNewPalette = 1;
    }
    if (soundRef != nullptr) m_soundRef = Name(soundRef);
    if (light) m_bLightSource = 1;
    if (colored) ApplyColors(colors);
    if (randomGroup) group = RandomBelow(m_body.GetSequenceCount());
    SetGroup(group, false);
    // Comes after SetGroup, which puts the frame back to 0 and picks the sequence whose frames are
    // counted.
    if (randomFrame) RandomStartFrame();
    if (shadow) {
        UseShadow();
        m_shadow.SetSequence(0);
        m_shadow.SetFrame(m_body.GetFrame());
    }
    switch (hidden) {
    case EHidden::kNever: break;
    case EHidden::kOneInThree: m_bVisible = OneInThree() ? 0 : 1; break;
    case EHidden::kTwoInThree: m_bVisible = TwoInThree() ? 0 : 1; break;
    case EHidden::kOneInTwo: m_bVisible = OneInTwo() ? 0 : 1; break;
    }
}

// ---- cycles and frames ----

bool CAnimationEffect::HasDirections() const {
    const int n = Group();
    return n == 0 || (n == 11 && Low() == 1) || (n == 15 && (m_nAnimationId & 2) != 0);
}

// With directions, a sequence is group x 9 plus the source facing: group 2 at facing 12 with a
// limit of 8 uses 16 - 12 = 4 and gives 22. Without them the group is the sequence itself.
int CAnimationEffect::CycleOf(int group) const {
    if (!HasDirections()) return group;
    const int facing = m_nFacing > m_nLastUnmirroredFacing ? 16 - m_nFacing : m_nFacing;
    return group * 9 + facing;
}

void CAnimationEffect::SetGroup(int group, bool shadowToo) {
    m_nCycleGroup = int16_t(group);
    m_body.SetSequence(CycleOf(group));
    m_body.SetFrame(0);
    if (shadowToo && m_pShadowImage != nullptr) {
        m_pShadowImage->SetSequence(CycleOf(group));
        m_pShadowImage->SetFrame(0);
    }
}

void CAnimationEffect::SetRandomGroup(bool shadowToo) { SetGroup(RandomBelow(m_body.GetSequenceCount()), shadowToo); }

void CAnimationEffect::Step(CCellImage& image) {
    // A frame outside the sequence is put to 0 and not advanced; otherwise a sequence of three
    // frames runs 0, 1, 2, 0.
    if (!image.IsFrameInSequence()) {
        image.SetFrame(0);
        return;
    }
    image.NextFrame();
    if (!image.IsFrameInSequence()) image.SetFrame(0);
}

void CAnimationEffect::StepBodyAndShadow() {
    Step(m_body);
    if (m_pShadowImage != nullptr) Step(*m_pShadowImage);
}

void CAnimationEffect::SetDirection(int16_t facing) {
    m_nFacing = facing;
    // The frame is not put back to 0 here, unlike in SetGroup.
    if (HasDirections()) m_body.SetSequence(CycleOf(m_nCycleGroup));
}

void CAnimationEffect::NextFrameFalling() {
    // The falling visuals: hidden until shown at random, then group 0, group 1 while the height
    // drops, group 2 once, hidden again.
    if (!m_bVisible) {
        // Draws of 0 to 1092 pass, about one call in thirty.
        if (EngineRand() * 30 < 32768) {
            m_bVisible = 1;
            SetGroup(0, false);
            m_nFallHeight = uint16_t(10 * m_nDeltaZ);
        }
        return;
    }
    switch (m_nCycleGroup) {
    case 0:
        if (m_body.IsLastFrame()) SetGroup(1, false);
        else Step(m_body);
        break;
    case 1:
        // The strict test keeps the unsigned height from wrapping below 0. From 200 with steps of
        // 20, nine calls bring it to 20; the tenth sets 0 and starts group 2.
        if (m_nDeltaZ < m_nFallHeight) {
            m_nFallHeight = uint16_t(m_nFallHeight - m_nDeltaZ);
            Step(m_body);
        } else {
            m_nFallHeight = 0;
            SetGroup(2, false);
        }
        break;
    case 2:
        if (m_body.IsLastFrame()) {
            m_bVisible = 0;
            m_body.SetFrame(0);
        } else {
            Step(m_body);
        }
        break;
    default: Step(m_body); break;
    }
}

void CAnimationEffect::NextFrame() {
    const int n = Group(), b = Bits4();
    // Taken before anything moves. The branches that may first set the frame to 0 ask the image
    // again instead.
    const bool last = m_body.IsLastFrame();
    switch (n) {
    case 0:
        if (m_nCycleGroup == 0 && last) SetGroup(1, false);
        else Step(m_body);
        break;
    case 1:
    case 2:
    case 3:
    case 4:
    case 11: StepBodyAndShadow(); break;
    case 12:
        // Draws from 6554 upward pass, so about one call in five leaves the frame standing.
        if (EngineRand() * 5 >= 32768) StepBodyAndShadow();
        break;
    case 13:
    case 14: break;
    case 5:
    case 7:
    case 8:
        if (b == 0) {
            Step(m_body);
        } else if (b == 1) {
            // Group 0 plays once and group 1 repeats; at each end of group 1 about one draw in
            // sixty (0 to 546) starts group 2.
            if (!last) Step(m_body);
            else if (m_nCycleGroup == 0) SetGroup(1, false);
            else if (m_nCycleGroup == 1) {
                if (EngineRand() * 15 < 8192) SetGroup(2, false);
                else Step(m_body);
            } else if (m_nCycleGroup == 2) {
                // The frame stays on the last one while hidden, so each call comes back here until
                // the draw of about one in thirty restarts at group 0.
                if (EngineRand() * 30 < 32768) {
                    m_bVisible = 1;
                    SetGroup(0, false);
                } else {
                    m_bVisible = 0;
                }
            } else {
                Step(m_body);
            }
        } else if (b == 2) {
            if (!m_bVisible && EngineRand() * 500 < 32768) {
                m_bVisible = 1;
                m_body.SetFrame(0);
            }
            // An even group repeats, with about one chance in sixty at its end to flip visibility.
            // An odd one plays once and drops to the even group before it, 3 to 2, flipping
            // visibility each time.
            if (m_body.IsLastFrame() && (m_nCycleGroup & 1) == 0) {
                if (EngineRand() * 15 < 8192) m_bVisible ^= 1;
                m_body.SetFrame(0);
            } else if (m_body.IsLastFrame()) {
                SetGroup(m_nCycleGroup - 1, false);
                m_bVisible ^= 1;
            } else {
                Step(m_body);
            }
        }
        break;
    case 6:
    case 9:
        if (b == 0) Step(m_body);
        else if (b == 1) NextFrameFalling();
        break;
    case 10: {
        const int L = m_nAnimationId & 0xFF;
        if (L == 0x12) {
            if (!m_bVisible && EngineRand() * 15 < 8192) m_body.SetFrame(0);
            if (!m_body.IsLastFrame()) {
                Step(m_body);
            } else if (OneInTwo()) {
                m_bVisible ^= 1;
                SetRandomGroup(false);
                // A hidden pass starts at a random frame, so its length varies.
                if (!m_bVisible) RandomStartFrame();
            } else {
                m_body.SetFrame(0);
            }
            break;
        }
        if (L == 0x10) {
            if (!m_bVisible && EngineRand() * 15 < 8192) {
                m_bVisible = 1;
                m_body.SetFrame(0);
            }
        } else if (L != 0x11) {
            if (b == 0) {
                Step(m_body);
                break;
            }
            if (b > 2) break;
            if (!m_bVisible && EngineRand() * 30 < 32768) {
                m_bVisible = 1;
                m_body.SetFrame(0);
            }
        }
        // The cycle also runs while hidden and visibility flips at its end, so shown and hidden
        // passes alternate; the draws above can cut a hidden pass short.
        if (!m_body.IsLastFrame()) {
            Step(m_body);
        } else {
            m_bVisible ^= 1;
            SetRandomGroup(false);
        }
        break;
    }
    case 15:
        if (!m_bVisible) {
            if (EngineRand() * 30 < 32768) {
                m_bVisible = 1;
                SetGroup(0, false);
                m_nFallHeight = uint16_t(10 * m_nDeltaZ);
            }
        } else if (!last) {
            StepBodyAndShadow();
        } else if ((m_nAnimationId & 1) == 0) {
            m_bVisible = 0;
        } else if (m_nAnimationId & 0x10) {
            if (OneInTwo()) m_bVisible ^= 1;
            // The shadow is moved to the new group as well, unlike in the other groups' random
            // changes.
            SetRandomGroup(true);
        } else if (m_nDeltaZ < m_nFallHeight) {
            // Reached only on the last frame, so the height drops once per pass of the cycle, not
            // at every call as in NextFrameFalling.
            m_nFallHeight = uint16_t(m_nFallHeight - m_nDeltaZ);
            Step(m_body);
        } else {
            // max turns an image without sequences into group 0 instead of -1; min stops the group
            // at that last value.
            const int lastGroup = std::max(0, m_body.GetSequenceCount() - 1);
            m_nFallHeight = 0;
            SetGroup(std::min(m_nCycleGroup + 1, lastGroup), true);
        }
        break;
    }
}

bool CAnimationEffect::IsLastFrame() { return m_pCurrentImage != nullptr && m_pCurrentImage->IsLastFrame(); }
bool CAnimationEffect::IsFrameInSequence() {
    return m_pCurrentImage != nullptr && m_pCurrentImage->IsFrameInSequence();
}

int32_t CAnimationEffect::SetSequence(uint16_t) { return SEQ_READY; }

// ---- geometry ----

int32_t CAnimationEffect::GetFrameExtent(CRectangle& rect, CPosition& centre, int32_t) {
    int w = 0, h = 0, cx = 0, cy = 0;
    m_body.GetFrameSize(w, h);
    m_body.GetFrameCenter(cx, cy);
    // Placed by the body's centre point; a drawn shadow lies the fall height below it.
    CRectangle whole{-cx, -cy, w - cx, h - cy};
    if (m_pShadowImage != nullptr) {
        int sw = 0, sh = 0, sx = 0, sy = 0;
        m_pShadowImage->GetFrameSize(sw, sh);
        m_pShadowImage->GetFrameCenter(sx, sy);
        const int32_t drop = m_nFallHeight;
        const CRectangle shadow{-sx, -sy + drop, sw - sx, sh - sy + drop};
        whole.left = std::min(whole.left, shadow.left);
        whole.top = std::min(whole.top, shadow.top);
        whole.right = std::max(whole.right, shadow.right);
        whole.bottom = std::max(whole.bottom, shadow.bottom);
    }
    // The corner moves to 0,0 and the centre takes up the shift. A 40 by 50 body centred at 20,45
    // spans -20,-45 to 20,5; a 30 by 10 shadow centred at 15,5 with a drop of 100 spans -15,95 to
    // 15,105. Together they give 40 by 150 with the centre at 20,45.
    rect = CRectangle{0, 0, whole.right - whole.left, whole.bottom - whole.top};
    centre = CPosition{-whole.left, -whole.top};
    return WidenForOutline(rect, centre);
}

void CAnimationEffect::GetBoundingRect(CRectangle& rect, const CPosition& position, const CPosition& centre,
                                       int32_t heightOffset, int32_t width, int32_t height) {
    // Render picks its height the same way: a height passed in wins, and 0 means raised by the
    // fall height. The two have to agree, or the rectangle misses the picture.
    const int32_t h = heightOffset != 0 ? heightOffset : -int32_t(m_nFallHeight);
    // A flipped frame reaches centre.x to the right of the position: with position 100, centre 20
    // and width 50 it starts at 70 instead of 80.
    rect.left = IsMirroredDirection() ? position.x + centre.x - width : position.x - centre.x;
    rect.top = position.y - centre.y + h;
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
}

void CAnimationEffect::GetPartResRef(CTextString& name, int32_t) { name = m_body.m_animation.GetName().GetText(); }
bool CAnimationEffect::CanLieDown() { return true; }
bool CAnimationEffect::IsDetectedByInfravision() { return false; }
int32_t CAnimationEffect::GetListType() { return m_nListType; }
void CAnimationEffect::SetListType(int32_t value) { m_nListType = uint8_t(value); }
// Goes by the facing alone, so effects without directions are flipped too.
int32_t CAnimationEffect::IsMirroredDirection() { return m_nFacing > m_nLastUnmirroredFacing ? 1 : 0; }

void CAnimationEffect::SetPartResource(const CResourceName& name, int32_t, int32_t withPalette) {
    SetCellName(m_body, name);
    if (withPalette) m_body.SetPalette(m_palette);
    // The new image may have fewer sequences than the old one, so a group past its count falls
    // back to 0.
    if (m_nCycleGroup >= m_body.GetSequenceCount()) {
        m_nCycleGroup = 0;
        m_body.SetSequence(CycleOf(0));
    }
    m_body.SetFrame(0);
    m_pCurrentImage = &m_body;
    SetDirection(m_nFacing);
}

// ---- drawing ----

void CAnimationEffect::Render(CGameArea*, CVelmora* view, const CRectangle& frame, const CPosition& point,
                              const CPosition& centre, uint32_t flags, uint32_t tint, const CRectangle&, int32_t,
                              int32_t, int32_t height, int32_t translucency) {
    if (!m_bVisible || view == nullptr) return;
    const int32_t heightOffset = height != 0 ? height : -int32_t(m_nFallHeight);
    const bool shadow = m_pShadowImage != nullptr;
    const bool alpha = translucency != 0;
    if (IsMirroredDirection()) flags |= 0x10;
    if (m_bBrightest) flags |= 0x8;
    if (m_bMultiplyBlend) flags |= 0x2200;
    flags |= (shadow || m_bTranslucent || alpha || m_bBrightest) ? 0x80 : 0x1;
    if (shadow) flags |= 0x4;
    if (m_bTranslucent || alpha) flags |= 0x2;
    // The last test is reached only with m_bBrightest at 0 and is then true for a nonzero
    // m_bMultiplyBlend, so any of the three clears the bits. The same three flags keep the tint
    // off below.
    if (m_bLightSource || m_bBrightest || m_bBrightest != m_bMultiplyBlend) flags &= ~0x30000u;

    if (!view->BeginCellDraw(frame, flags, point, centre)) return;
    if (!view->SetDrawClip(frame, flags)) return;
    if (!m_bLightSource && !m_bBrightest && !m_bMultiplyBlend) m_body.SetTintColor(tint);
    if (m_bNewPalette) {
        if (CResourceBitmap* bitmap = m_newPalette.GetBitmap())
            m_body.SetPaletteColors(bitmap->GetPalette(), bitmap->GetColorCount(), kPaletteBorrowed);
    }
    // The body is drawn at the composition's centre, which is put at the foot point raised by the
    // height; the shadow goes back down onto the ground.
    if (shadow) view->DrawCell(*m_pShadowImage, centre.x, centre.y - heightOffset, flags, 0);
    int32_t bodyAlpha = translucency;
    // Translucency 64 gives 128 + 32 = 160; 255 would give 256 and is cut to 255. With none passed
    // in it is 128.
    if (m_bTranslucent) bodyAlpha = !alpha ? 128 : std::min(255, 128 + translucency * 128 / 255);
    view->DrawCell(m_body, centre.x, centre.y, flags, bodyAlpha);
    if (m_nListType != 2)
        view->DrawCellClipped(point.x, point.y + heightOffset, heightOffset, centre, frame, 0, flags);
    view->EndCellDraw(flags, nullptr, CPosition{});
    const int32_t inset = m_bOutline ? 4 : 1;
    CRectangle inner = frame;
    inner.left += inset;
    inner.top += inset;
    inner.right -= inset;
    inner.bottom -= inset;
    view->DrawImageMirrored(frame, point.x, point.y + heightOffset, centre.x, centre.y, flags, inner);
}

// ---- description ----

bool CAnimationEffect::ReadIniDescription(const char* name) {
    CIniReader ini;
    ini.Load(name);
    if (!ReadGeneralIni(ini.FindSection("general"))) return false;
    const CIniSection* section = ini.FindSection("effect");
    if (section == nullptr) return false;
    bool random = false;
    for (const CIniPair& pair : section->GetPairs()) {
        // Only the first four characters count, so any key beginning "resr" in either case names
        // the body.
        switch (PackFourCharsUpper(pair.m_key.c_str())) {
        case KeyCode("RESR"): SetCellName(m_body, CResourceName(pair.m_value)); break;
        case KeyCode("SHAD"): SetCellName(m_shadow, CResourceName(pair.m_value)); break;
        case KeyCode("TRAN"): m_bTranslucent = uint8_t(TextToInt(pair.m_value)); break;
        case KeyCode("DELT"): m_nDeltaZ = uint16_t(TextToInt(pair.m_value)); break;
        case KeyCode("RAND"): random = true; break;
        case KeyCode("NEW_"): SetBitmapName(m_newPalette, CResourceName(pair.m_value)); break;
        default: break;
        }
    }
    // Waits until all pairs are read, because the draw needs the sequences of the body image,
    // whose key may come after the random one.
    if (random) {
        SetRandomGroup(false);
        RandomStartFrame();
    }
    return true;
}

// The base class writes its part first; the [effect] section is then added to the same text.
void CAnimationEffect::WriteIniDescription(std::unique_ptr<char[]>& text, size_t& length) {
    CCreatureAnimation::WriteIniDescription(text, length);
    CTextString lines;
    lines.Format("resref=%s\nshadow=%s\npalletized=%d\ntranslucent=%d\nrandom_render=%d\ndelta_z=%d\nalt_palette=%s\n",
                 m_body.m_animation.GetName().GetText().c_str(), m_shadow.m_animation.GetName().GetText().c_str(),
                 m_palette.m_nCount > 0 ? 1 : 0, int(m_bTranslucent), 0, int(m_nDeltaZ),
                 m_newPalette.m_bitmap.GetName().GetText().c_str());
    AppendIniSection(text, length, "effect", lines);
}
