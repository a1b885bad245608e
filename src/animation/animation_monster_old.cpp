/*
 * Builds a one-body creature picture and keeps its file, cycle and frame in step. The constructor
 * takes the settings from a description or else from the id table, names the cell images and
 * selects a first cycle. SetSequence picks the file and cycle group, then calls SetDirection,
 * which turns group and facing into m_pCurrentBodyImage and its cycle; the frame methods and
 * resource queries work on that image. The code relies on g_nSpriteMirror keeping its value for
 * the object's life, because the east images are named only in the constructor.
 */
#include "animation/animation_monster_old.h"

#include "animation/animation_description.h"
#include "animation/character_animation_common.h"
#include "animation/monster_animation_sequences.h"
#include "animation/monster_animation_table.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "game/game_options.h"
#include "game/vel_game.h"
#include "media/image/resource_bitmap.h"
#include "resources/text/ini_reader.h"
#include "rules/rule_book.h"
#include "rules/table_values.h"

using characteranimation::GradientBitmap;
using characteranimation::NameOf;
using characteranimation::SetCellName;

// Order matters here: the names, the sound fallback and the palette are made from settings read
// first, and SetDirection comes last because it reads the image pointers, the group and the facing
// limit.
CAnimationMonsterOld::CAnimationMonsterOld(uint16_t animationId, const uint8_t* colors, uint16_t facing) {
    m_nAnimationId = animationId;
    m_nSoundFreq = -1;
    SetDirectionTable(kStandardDirections);
    // The table is used only when the description read fails, so keys missing from a description
    // that was read are not filled in from the table.
    if (!ReadIniDescription(GetDescriptionName(animationId))) {
        monsteranimation::STypeSettings settings;
        monsteranimation::ApplyIdTable(animationId, false, *this, settings);
        m_resRef = settings.prefix != nullptr ? settings.prefix : "";
        m_bFalseColor = settings.falseColor ? 1 : 0;
        m_bTranslucent = settings.translucent ? 1 : 0;
        m_bDetectedByInfravision = settings.detected ? 1 : 0;
    }
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game != nullptr) {
        // The rule book receives the scale found so far, and its answer is cut to eight bits;
        // without a game both scales stay as they were.
        const uint8_t scale = uint8_t(game->GetRuleBook().GetExtSpeed(animationId, int32_t(m_nMoveScale)));
        m_nMoveScale = m_nCurrentMoveScale = scale;
    }
    if (!m_soundRef.IsSet()) m_soundRef = CResourceName(m_resRef);
    CalculateEllipse();
    const bool east = g_nSpriteMirror == 0;
    SetCellName(m_bodyImageG1, CTextString::ConcatStringText(m_resRef, "G1"));
    SetCellName(m_bodyImageG2, CTextString::ConcatStringText(m_resRef, "G2"));
    if (east) {
        SetCellName(m_bodyImageG1E, CTextString::ConcatStringText(m_resRef, "G1E"));
        SetCellName(m_bodyImageG2E, CTextString::ConcatStringText(m_resRef, "G2E"));
    }
    m_pCurrentBodyImage = m_pSequenceBodyImage = &m_bodyImageG1;
    m_pSequenceEastImage = &m_bodyImageG1E;
    if (m_bFalseColor) {
        CResourceBitmap* gradient = GradientBitmap();
        // colors must hold kRangeCount entries. When it is null the ranges are left alone, yet the
        // images still get the palette below.
        if (colors != nullptr && gradient != nullptr)
            for (int range = 0; range < kRangeCount; ++range) m_bodyPalette.SetRange(range, colors[range], *gradient);
        CCellImage* images[4];
        for (int i = 0, n = BodyImages(images); i < n; ++i) images[i]->SetPalette(m_bodyPalette);
    }
    if (!east) {
        // The mirrored east facings are drawn from palettes whose shadow entry is kept.
        if (m_bFalseColor) {
            m_bodyPalette.SetEntry(1, 0x00FF00);
        } else {
            // Without false colour the images never receive m_bodyPalette, so the shadow is set on
            // the images themselves.
            m_bodyImageG1.SetShadow(false);
            m_bodyImageG2.SetShadow(false);
        }
    }
    m_nCycleGroup = 1;
    m_nLastUnmirroredFacing = 9;
    SetDirection(int16_t(facing));
}

CAnimationMonsterOld::~CAnimationMonsterOld() = default;

// Returns 2 or 4, and leaves the rest of the array unset, so callers must go by the count.
int CAnimationMonsterOld::BodyImages(CCellImage* out[4]) {
    int n = 0;
    out[n++] = &m_bodyImageG1;
    out[n++] = &m_bodyImageG2;
    if (g_nSpriteMirror == 0) {
        out[n++] = &m_bodyImageG1E;
        out[n++] = &m_bodyImageG2E;
    }
    return n;
}

// ---- sequences and facings ----

int32_t CAnimationMonsterOld::SetSequence(uint16_t sequence) {
    const monstersequences::SRow* row = monstersequences::FindOld(sequence);
    // An unknown sequence keeps the present file and group, restarts the cycle at frame 0 and
    // hands back the number it was given.
    if (row == nullptr) {
        SetDirection(m_nFacing);
        if (m_pCurrentBodyImage != nullptr) m_pCurrentBodyImage->SetFrame(0);
        return int32_t(sequence);
    }
    // Both old values must be taken before the pointers and the group change, as the random start
    // below compares against them.
    const uint16_t previousGroup = m_nCycleGroup;
    const bool wasG1 = m_pSequenceBodyImage == &m_bodyImageG1;
    const bool g2 = row->file == 2;
    m_pSequenceBodyImage = g2 ? &m_bodyImageG2 : &m_bodyImageG1;
    m_pSequenceEastImage = g2 ? &m_bodyImageG2E : &m_bodyImageG1E;
    m_nCycleGroup = row->group;
    // Has to follow the new group and pointers and precede the roll, since it selects the cycle
    // whose frames are counted.
    SetDirection(m_nFacing);
    int frame = 0;
    // A random start is skipped when the creature was already on G1 with the same group number;
    // coming from G2 with that number still rolls.
    if ((row->flags & monstersequences::kRandomStart) && !(wasG1 && previousGroup == row->group) &&
        m_pCurrentBodyImage != nullptr)
        frame = RandomBelow(m_pCurrentBodyImage->GetSequenceFrameCount(m_pCurrentBodyImage->GetSequence()));
    if (m_pCurrentBodyImage != nullptr) m_pCurrentBodyImage->SetFrame(frame);
    // Steps back from the start frame, so it must come after SetFrame, which would otherwise undo
    // it.
    if (sequence == SEQ_AWAKE) PreviousFrame();
    return int32_t(row->reported);
}

// Wraps the facing to 0 to 15 (16 becomes 0, -1 becomes 15) and carries the frame over to the
// newly chosen image, so turning does not restart the cycle.
void CAnimationMonsterOld::SetDirection(int16_t facing) {
    const int frame = m_pCurrentBodyImage != nullptr ? m_pCurrentBodyImage->GetFrame() : 0;
    m_nFacing = int16_t(facing & 15);
    int c = m_nFacing;
    if (g_nSpriteMirror == 0) {
        m_pCurrentBodyImage = m_nFacing > m_nLastUnmirroredFacing ? m_pSequenceEastImage : m_pSequenceBodyImage;
    } else {
        m_pCurrentBodyImage = m_pSequenceBodyImage;
        // Facings 10 to 15 become 7 to 2, which folds the pairs 10/11, 12/13 and 14/15 onto cycles
        // 3, 2 and 1 of the group.
        if (m_nFacing > m_nLastUnmirroredFacing) c = (17 - m_nFacing) % 16;
    }
    if (m_pCurrentBodyImage == nullptr) return;
    // In group 1, facing 12 gives 8 + 6 = 14 in the east file; mirrored, c is 5 and the cycle is 8
    // + 2 = 10, shared with facings 4 and 5.
    m_pCurrentBodyImage->SetSequence(m_nCycleGroup * 8 + c / 2);
    m_pCurrentBodyImage->SetFrame(frame);
}

int32_t CAnimationMonsterOld::IsMirroredDirection() {
    // East files are already drawn facing east, so only the mirror option makes a facing count as
    // mirrored.
    return g_nSpriteMirror != 0 && m_nFacing > m_nLastUnmirroredFacing ? 1 : 0;
}

// ---- frames ----

bool CAnimationMonsterOld::IsFirstFrame() { return m_pCurrentBodyImage != nullptr && IsFirstFrameOf(*m_pCurrentBodyImage); }
// Answers true without an image, unlike its neighbours, so a caller waiting for the end is not
// held up.
bool CAnimationMonsterOld::IsLastFrame() { return m_pCurrentBodyImage == nullptr || IsLastFrameOf(*m_pCurrentBodyImage); }
bool CAnimationMonsterOld::IsFrameInSequence() {
    return m_pCurrentBodyImage != nullptr && IsFrameInSequenceOf(*m_pCurrentBodyImage);
}
void CAnimationMonsterOld::NextFrame() {
    if (m_pCurrentBodyImage != nullptr) NextFrameOf(*m_pCurrentBodyImage);
}
void CAnimationMonsterOld::PreviousFrame() {
    if (m_pCurrentBodyImage != nullptr) PreviousFrameOf(*m_pCurrentBodyImage);
}

bool CAnimationMonsterOld::GetSequenceAndFrame(int32_t& cycle, int32_t& frame) {
    if (m_pCurrentBodyImage == nullptr) {
        cycle = frame = 0;
        return true;
    }
    return GetSequenceAndFrameOf(*m_pCurrentBodyImage, cycle, frame);
}

bool CAnimationMonsterOld::GetCurrentResRefs(CTextString& first, CTextString& second, CTextString& third,
                                             CTextString& fourth) {
    first = NameOf(m_pCurrentBodyImage);
    second.Empty();
    third.Empty();
    fourth.Empty();
    return true;
}

void CAnimationMonsterOld::GetPartResRef(CTextString& name, int32_t part) {
    if (part != 0) {
        name.Empty();
        return;
    }
    monsteranimation::PartResRef(m_nAnimationId, false, m_resRef, name);
}

CColorPalette* CAnimationMonsterOld::GetPartPalette(int32_t part) {
    // Null without false colour, which turns SetColorRange into a no-op.
    return part == kPartBody && m_bFalseColor ? &m_bodyPalette : nullptr;
}

// ---- sounds ----

void CAnimationMonsterOld::GetWalkSound(CResourceName& name, int32_t terrain) {
    // Cleared first so that "-" yields no sound. "*" takes the standard terrain sounds, other text
    // is a name of its own, and an empty setting falls back to the id's group.
    name = CResourceName();
    if (m_walkSound == "-") return;
    if (m_walkSound == "*") {
        GetWalkSoundOf(name, terrain, kStandardWalkSounds);
        return;
    }
    if (!m_walkSound.IsEmpty()) {
        // The description's own name even without variants: the roll then always gives 'a'.
        const int count = m_nWalkSoundCount;
        MakeWalkSoundVariant(m_walkSound.c_str(), count, count > 0 ? RandomBelow(count) : 0, name);
        return;
    }
    const monsteranimation::SWalkSound row = monsteranimation::GroupWalkSound(m_nAnimationId, false);
    if (row.prefix != nullptr) MakeWalkSoundVariant(row.prefix, row.variants, RandomBelow(row.variants), name);
}

// ---- description ----

bool CAnimationMonsterOld::ReadIniDescription(const char* name) {
    CIniReader ini;
    ini.Load(name);
    return ReadDescription(ini);
}

bool CAnimationMonsterOld::ReadDescription(CIniReader& ini) { return ReadTypeDescription(ini, "monster_old"); }

void CAnimationMonsterOld::ReadTypeKey(uint32_t code, const CTextString&, const CTextString& value) {
    // The codes are the first four characters of the keys in upper case, as in RESR for resref;
    // other keys are ignored.
    switch (code) {
    case KeyCode("RESR"): m_resRef = value; break;
    case KeyCode("DETE"): m_bDetectedByInfravision = uint8_t(TextToInt(value)); break;
    case KeyCode("TRAN"): m_bTranslucent = TextToInt(value); break;
    case KeyCode("FALS"): m_bFalseColor = TextToInt(value); break;
    case KeyCode("NEW_"):
        m_bNewPalette = 1;
        m_newPalette.m_bitmap.SetName(CResourceName(value));
        break;
    default: break;
    }
}

void CAnimationMonsterOld::WriteIniDescription(std::unique_ptr<char[]>& text, size_t& length) {
    CCreatureAnimation::WriteIniDescription(text, length);
    CTextString lines;
    lines.Format("detected_by_infravision=%d\nfalse_color=%d\nresref=%s\ntranslucent=%d\n",
                 int(m_bDetectedByInfravision), m_bFalseColor, m_resRef.c_str(), m_bTranslucent);
    AppendIniSection(text, length, "monster_old", lines);
}
