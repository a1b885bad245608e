/*
 * Animates a creature drawn from one body image, with a second image for the east facings when
 * g_nSpriteMirror is zero. The constructor takes its settings from a description or, failing that,
 * from a built-in row chosen by the animation id, then loads the cells and colours. After that,
 * SetSequence chooses a cycle group and SetDirection turns group and facing into a current image
 * and its cycle. Frame stepping, measuring and drawing all work on that current image. Colour
 * changes go through one bundle of the images and their shared palette.
 */
#include "animation/animation_ambient.h"

#include "animation/animation_description.h"
#include "animation/character_animation_common.h"
#include "animation/scenery_animation_common.h"
#include "core/app/vastel_hollin.h"
#include "game/game_options.h"
#include "game/vel_game.h"
#include "resources/text/ini_reader.h"
#include "rules/rule_book.h"
#include "rules/table_values.h"

namespace {

using namespace sceneryanimation;
using characteranimation::NameOf;
using characteranimation::SetCellName;

// The walking sound of the townsfolk without a terrain table: one prefix on every terrain.
const char* const kTownsfolkWalkSounds[16] = {
    "WAL_24 ", "WAL_24 ", "WAL_24 ", "WAL_24 ", "WAL_24 ", "WAL_24 ", "WAL_24 ", "WAL_24 ",
    "WAL_24 ", "WAL_24 ", "WAL_24 ", "WAL_24 ", "WAL_24 ", "WAL_24 ", "WAL_24 ", "WAL_24 ",
};

}  // namespace

CAnimationAmbient::CAnimationAmbient(uint16_t animationId, const uint8_t* colors, uint16_t facing) {
    m_nAnimationId = animationId;
    SetDirectionTable(kStandardDirections);
    m_pBodyImage = &m_body;
    m_pEastImage = &m_east;
    m_pCurrentImage = &m_body;
    // The id must be stored before this, because the built-in row is picked from its digits. The
    // row is used only when reading the description returns false.
    if (!ReadIniDescription(GetDescriptionName(animationId))) ApplyBuiltInRow();
    m_nCurrentMoveScale = m_nMoveScale;
    // Without a sound reference of its own, the creature uses its image prefix for sounds too, so
    // this has to follow the step that sets m_resRef.
    if (!m_soundRef.IsSet()) m_soundRef = CResourceName(m_resRef);
    // The application or its game may not exist yet. The speed from the description or row then
    // stands, and the gore option is not consulted.
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game != nullptr) {
        m_nMoveScale = m_nCurrentMoveScale =
            uint8_t(game->GetRuleBook().GetExtSpeed(animationId, int32_t(m_nCurrentMoveScale)));
    }
    // This comes after the description or row, since a row may set m_rEllipse.right.
    CalculateEllipse();
    // The gore option overrides an invulnerability set just before, for example by row 7.
    if (game != nullptr && game->GetOptions().m_gore) m_bInvulnerable = 0;
    const bool mirror = g_nSpriteMirror != 0;
    // With the prefix "ACAT" the cells are "ACATG1" and "ACATG1E". In mirror mode the east image
    // gets no cell, because those facings are drawn by flipping the body image.
    SetCellName(m_body, CTextString::ConcatStringText(m_resRef, "G1"));
    if (!mirror) SetCellName(m_east, CTextString::ConcatStringText(m_resRef, "G1E"));
    m_pCurrentImage = &m_body;
    if (m_bFalseColor) {
        SetCreatureColors(m_palette, colors);
        m_body.SetPalette(m_palette);
        if (!mirror) m_east.SetPalette(m_palette);
    }
    m_nCycleGroup = 1;
    if (mirror || animationId == kUntintedId) {
        HideShadowEntry(m_body, m_palette, m_bFalseColor);
        if (!mirror && !m_bFalseColor) m_east.SetShadow(false);
    }
    // Facings up to 9 use the body image as it is; higher ones use the east image or mirroring.
    // SetDirection reads both this limit and the cycle group, so it must come last.
    m_nLastUnmirroredFacing = 9;
    SetDirection(int16_t(facing));
}

CAnimationAmbient::~CAnimationAmbient() = default;

void CAnimationAmbient::ApplyBuiltInRow() {
    // Bits 8 to 11 of the id choose the row and bits 4 to 7 the variant. An id ending in 0x710
    // gives n = 7 and b true, so its prefix is "NGRLH".
    const int n = (m_nAnimationId >> 8) & 0xF;
    const bool b = ((m_nAnimationId >> 4) & 0xF) != 0;
    auto move = [this](uint8_t scale) { m_nMoveScale = m_nCurrentMoveScale = scale; };
    switch (n) {
    case 0:
    case 5:
        m_resRef = "ABAT";
        move(8);
        m_nColorChunks = 255, m_bFalseColor = 0, m_bPathSmooth = 1, m_pDeathSound = "";
        // The two ids share everything else. List type 2 matters later: SetSequence then allows
        // only walking and standing ready.
        if (n == 0) m_nPersonalSpace = 0;
        else m_nListType = 2;
        break;
    case 1:
    case 2:
    case 3:
    case 4:
        m_resRef = n == 1 ? "ACAT" : n == 2 ? "ACHK" : n == 3 ? "ARAT" : "ASQU";
        move(n == 2 ? 3 : 4);
        m_nColorChunks = 255, m_rEllipse.right = 12, m_bFalseColor = 0, m_pDeathSound = "FAL_01B";
        break;
    // The comma ends the conditional expression, so move and the sound frequency are applied for
    // both variants.
    case 6: m_resRef = b ? "NPROH" : "NBEGH", move(6), m_nSoundFreq = 5; break;
    case 7:
        m_resRef = b ? "NGRLH" : "NBOYH", move(5), m_nSoundFreq = 4;
        m_bInvulnerable = 1, m_pDeathSound = "FAL_01B";
        break;
    case 8: m_resRef = b ? "NFAWH" : "NFAMH", move(5), m_nSoundFreq = 5; break;
    case 9: m_resRef = b ? "NSIWH" : "NSIMH", move(6), m_nSoundFreq = 5; break;
    case 10: m_resRef = b ? "NNOWH" : "NNOMH", move(6), m_nSoundFreq = 5; break;
    case 11: m_resRef = "NSLVH", move(6), m_nSoundFreq = 5; break;
    // Digits 12 to 15 have no row and leave the fields at the values they already had.
    default: break;
    }
}

// ---- facings and frames ----

bool CAnimationAmbient::UsesEastImage() const { return g_nSpriteMirror == 0 && m_nFacing > m_nLastUnmirroredFacing; }

int CAnimationAmbient::Cycle() const {
    // A facing counts as mirrored only in mirror mode. With the east image in use, the same facing
    // is passed on as unmirrored.
    const bool mirrored = g_nSpriteMirror != 0 && m_nFacing > m_nLastUnmirroredFacing;
    return EightCycle(m_nCycleGroup, m_nFacing, mirrored, 17);
}

// The facing is stored first because the choice of image and the cycle both depend on it. Facing
// 12 selects the east image with mirroring off, and the body image, to be drawn flipped, with
// mirroring on.
void CAnimationAmbient::SetDirection(int16_t facing) {
    m_nFacing = facing;
    m_pCurrentImage = UsesEastImage() ? m_pEastImage : m_pBodyImage;
    m_pCurrentImage->SetSequence(Cycle());
}

int32_t CAnimationAmbient::IsMirroredDirection() {
    return g_nSpriteMirror != 0 && m_nFacing > m_nLastUnmirroredFacing ? 1 : 0;
}

bool CAnimationAmbient::IsFirstFrame() { return IsFirstFrameOf(*m_pCurrentImage); }
bool CAnimationAmbient::IsLastFrame() { return IsLastFrameOf(*m_pCurrentImage); }
bool CAnimationAmbient::IsFrameInSequence() { return IsFrameInSequenceOf(*m_pCurrentImage); }
void CAnimationAmbient::NextFrame() {
    NextFrameOf(*m_pCurrentImage);
    // Stepping past the last frame starts the sequence again at frame 0.
    if (!m_pCurrentImage->IsFrameInSequence()) m_pCurrentImage->SetFrame(0);
}
void CAnimationAmbient::PreviousFrame() { PreviousFrameOf(*m_pCurrentImage); }

int32_t CAnimationAmbient::SetSequence(uint16_t sequence) {
    // This replacement comes before the group is chosen, so a list type 2 creature asked for any
    // other sequence is answered as if asked for SEQ_READY.
    if (m_nListType == 2 && sequence != SEQ_WALK) sequence = SEQ_READY;
    const SGroupChoice choice = ChooseGroup(sequence, true);
    // A negative group means there is nothing to switch to: the answer is returned and the running
    // animation stays untouched.
    if (choice.m_nGroup < 0) return choice.m_nAnswer;
    // The comparison has to be made before the group is overwritten, or it would always be true.
    const bool same = choice.m_nGroup == m_nCycleGroup;
    m_nCycleGroup = int16_t(choice.m_nGroup);
    m_pBodyImage = &m_body;
    m_pEastImage = &m_east;
    // Applies the new group to the image for the current facing. The image reference is taken only
    // afterwards, since this call may change m_pCurrentImage, and the start frame is applied last,
    // within the new cycle.
    SetDirection(m_nFacing);
    CCellImage& image = *m_pCurrentImage;
    ApplyFrameStart(image, choice.m_start, same);
    return choice.m_nAnswer;
}

// ---- geometry and drawing ----

int32_t CAnimationAmbient::GetFrameExtent(CRectangle& rect, CPosition& centre, int32_t) {
    return GetFrameExtentOf(*m_pCurrentImage, rect, centre);
}

void CAnimationAmbient::GetBoundingRect(CRectangle& rect, const CPosition& position, const CPosition& centre,
                                        int32_t heightOffset, int32_t width, int32_t height) {
    // Flipping moves the centre to the other side of the frame. With position 100, centre 10 and
    // width 40, the frame spans 90 to 130 normally and 70 to 110 when mirrored.
    rect.left = IsMirroredDirection() ? position.x + centre.x - width : position.x - centre.x;
    rect.top = heightOffset + position.y - centre.y;
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
}

uint32_t CAnimationAmbient::RenderFlags(uint32_t flags, int32_t translucency) const {
    const bool mirror = g_nSpriteMirror != 0;
    const bool untinted = m_nAnimationId == kUntintedId;
    const bool alpha = translucency != 0;
    if (mirror && m_nFacing > m_nLastUnmirroredFacing) flags |= kDrawMirrored;
    if (!mirror && !untinted) flags |= 0x4;
    // Exactly one of 0x1 and 0x80 is added. An opaque image in mirror mode or with the untinted id
    // gets 0x1; anything else, including every translucent image, gets 0x80. With mirroring off,
    // an ordinary opaque creature thus adds 0x84.
    flags |= (mirror || untinted) && !alpha ? 0x1 : 0x80;
    if (alpha) flags |= kDrawAlpha;
    return flags;
}

void CAnimationAmbient::Render(CGameArea*, CVelmora* view, const CRectangle& frame, const CPosition& point,
                               const CPosition& centre, uint32_t flags, uint32_t tint, const CRectangle& clip,
                               int32_t seeThrough, int32_t reportRect, int32_t height, int32_t translucency) {
    SDrawRules rules;
    rules.m_bTintRule = m_nAnimationId != kUntintedId;
    RenderImage(*this, m_pCurrentImage, view, frame, point, centre, RenderFlags(flags, translucency), tint, clip,
                seeThrough, reportRect, height, translucency, rules);
}

// ---- names, sounds and colours ----

CColorPalette* CAnimationAmbient::GetPartPalette(int32_t part) {
    // Only part 0 has a palette, and only with false colour; otherwise the result is null, which
    // callers must expect.
    return part == 0 && m_bFalseColor ? &m_palette : nullptr;
}

void CAnimationAmbient::GetPartResRef(CTextString& name, int32_t part) { GetPartResRefOf(m_resRef, name, part); }

void CAnimationAmbient::GetWalkSound(CResourceName& name, int32_t terrain) {
    if (!m_walkSound.IsEmpty()) {
        GetWalkSoundOf(name, terrain, kStandardWalkSounds);
        return;
    }
    // The same id digit that picks the built-in row picks the sounds here. Rows 6, 7 and 11 sound
    // alike on every terrain, rows 8 to 10 vary by terrain, and the rest get an empty name.
    switch ((m_nAnimationId >> 8) & 0xF) {
    case 6:
    case 7:
    case 11: GetWalkSoundOf(name, terrain, kTownsfolkWalkSounds); break;
    case 8:
    case 9:
    case 10: GetWalkSoundOf(name, terrain, kStandardWalkSounds); break;
    default: name = CResourceName(); break;
    }
}

namespace {
// Collects pointers to the animation's own members, so the result must not outlive it. The east
// image is left out in mirror mode, where it has neither cell nor palette.
SColoredImages ColoredOf(CAnimationAmbient& a) {
    return {&a.m_body, g_nSpriteMirror == 0 ? &a.m_east : nullptr, &a.m_palette, a.m_bFalseColor};
}
}  // namespace

void CAnimationAmbient::SetColorRange(uint8_t range, uint8_t color) {
    // The namespace must be spelled out in these forwarding methods, because inside the class the
    // bare name finds the member itself.
    sceneryanimation::SetColorRange(ColoredOf(*this), range, color);
}
void CAnimationAmbient::SetColorRangeAll(uint8_t color) { sceneryanimation::SetColorRangeAll(ColoredOf(*this), color); }
void CAnimationAmbient::SetColorEffect(uint8_t kind, uint8_t range, uint32_t color, uint8_t amount) {
    sceneryanimation::SetColorEffect(ColoredOf(*this), kind, range, color, amount);
}
void CAnimationAmbient::SetColorEffectAll(uint8_t kind, uint32_t color, uint8_t amount) {
    sceneryanimation::SetColorEffectAll(ColoredOf(*this), kind, color, amount);
}
void CAnimationAmbient::ClearColorEffect(uint8_t range) { sceneryanimation::ClearColorEffect(ColoredOf(*this), range); }
void CAnimationAmbient::ClearAllColorEffects() { sceneryanimation::ClearAllColorEffects(ColoredOf(*this)); }

// ---- description ----

bool CAnimationAmbient::ReadIniDescription(const char* name) {
    CIniReader ini;
    ini.Load(name);
    // A false result here is what makes the constructor fall back to the built-in row.
    return ReadTypeDescription(ini, "ambient");
}

void CAnimationAmbient::ReadTypeKey(uint32_t code, const CTextString&, const CTextString& value) {
    // The codes correspond to the first four letters of the keys that WriteIniDescription writes,
    // such as RESR for resref. Other keys are ignored.
    switch (code) {
    case KeyCode("RESR"): m_resRef = value; break;
    case KeyCode("FALS"): m_bFalseColor = TextToInt(value); break;
    case KeyCode("INVU"): m_bInvulnerable = TextToInt(value); break;
    // The value is cut to eight bits, so 258 would be stored as 2.
    case KeyCode("LIST"): m_nListType = uint8_t(TextToInt(value)); break;
    case KeyCode("PATH"): m_bPathSmooth = TextToInt(value); break;
    default: break;
    }
}

void CAnimationAmbient::WriteIniDescription(std::unique_ptr<char[]>& text, size_t& length) {
    // The base class writes its part first, and the section is then appended to that text. Its
    // name, "ambient", is the one ReadIniDescription asks for, and its five keys are those
    // ReadTypeKey handles; a new setting has to be added in both places.
    CCreatureAnimation::WriteIniDescription(text, length);
    CTextString lines;
    lines.Format("false_color=%d\ninvulnerable=%d\nlist_type=%d\npath_smooth=%d\nresref=%s\n", m_bFalseColor,
                 m_bInvulnerable, int(m_nListType), m_bPathSmooth, m_resRef.c_str());
    AppendIniSection(text, length, "ambient", lines);
}
