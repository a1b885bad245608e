/*
 * Plays and draws creatures cut into several parts from two sets of cell images, with nine cycles
 * a group and the remaining facings mirrored. The constructor reads a description or takes the
 * built-in creature, then makes and names both sets. SetSequence looks up the row for a sequence,
 * chooses the set and group and, for split files, renames the set's parts; SetDirection then picks
 * the cycle for the facing. The frame tests, the extent and Render all work from
 * m_pCurrentPartImages, which SetDirection keeps equal to m_pSequencePartImages. Colour effects go
 * to the images of both sets, colour ranges to the one body palette.
 */
#include "animation/animation_multi_new.h"

#include <SDL_log.h>

#include "animation/animation_description.h"
#include "animation/character_animation_common.h"
#include "animation/monster_animation_render.h"
#include "animation/monster_animation_sequences.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "game/vel_game.h"
#include "media/image/draw_flags.h"
#include "media/image/resource_bitmap.h"
#include "resources/text/ini_reader.h"
#include "rules/rule_book.h"
#include "rules/table_values.h"
#include "world/view/velmora.h"

using characteranimation::GradientBitmap;
using characteranimation::NameOf;
using characteranimation::SetCellName;

namespace {

constexpr uint32_t kMultiNewMultiply = 0x2000;
// Two flag bits that Render clears together for creatures that are drawn untinted.
constexpr uint32_t kMultiNewTints = 0x30000;

// The built-in creature every id of the type has without a description.
struct SMultiNewBuiltIn {
    const char* prefix;
    int32_t pathSmooth;
    uint8_t chunks, move, space, parts;
    int32_t soundFreq;
    int16_t castFrame;
    int32_t split;
};
// The values are matched by position: path smoothing on, 255 chunks, move 10, space 5, 4 parts,
// sound frequency 8, cast frame 9, split files on. Reordering the fields above would silently
// reassign them.
constexpr SMultiNewBuiltIn kMultiNewBuiltIn{"MDEM", 1, 255, 10, 5, 4, 8, 9, 1};

}  // namespace

// The description must be read before the block is made, because it decides the number of parts.
// The sets must be named and the last unmirrored facing set before the closing SetDirection, which
// selects a cycle on them.
CAnimationMultiNew::CAnimationMultiNew(uint16_t animationId, const uint8_t* colors, uint16_t facing) {
    m_nAnimationId = animationId;
    SetDirectionTable(kStandardDirections);
    m_bNewPalette = 0;
    // During construction this virtual call reaches this class's own version, not one of a further
    // derived class.
    if (!ReadIniDescription(GetDescriptionName(animationId))) ApplyDefaults();
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    // The rule book gets the described scale and its answer replaces it, narrowed to eight bits.
    // Without a game the described scale stands.
    if (game != nullptr) {
        const uint8_t scale = uint8_t(game->GetRuleBook().GetExtSpeed(animationId, int32_t(m_nMoveScale)));
        m_nMoveScale = m_nCurrentMoveScale = scale;
    }
    // The sounds go by the image prefix unless the description named a reference of its own, so
    // this has to wait until m_resRef is known.
    if (!m_soundRef.IsSet()) m_soundRef = CResourceName(m_resRef);
    CalculateEllipse();
    m_block.Make(2, m_nQuadrants);
    m_pPartImagesG1 = m_block.Set(0);
    m_pPartImagesG2 = m_block.Set(1);
    // Both sets begin with names without a split suffix. With split files, SetSequence renames a
    // set when it is about to be shown.
    NameSet(false, 0);
    NameSet(true, 0);
    m_pCurrentPartImages = m_pSequencePartImages = m_pPartImagesG1;
    if (m_bFalseColor) {
        CResourceBitmap* gradient = GradientBitmap();
        if (colors != nullptr && gradient != nullptr)
            for (int range = 0; range < kRangeCount; ++range) m_bodyPalette.SetRange(range, colors[range], *gradient);
        for (CCellImage* image : m_block.Images()) image->SetPalette(m_bodyPalette);
    }
    m_nCycleGroup = 1;
    // Facings 0 to 8 have cycles of their own, which is why SetDirection counts nine a group.
    m_nLastUnmirroredFacing = 8;
    SetDirection(int16_t(facing));
}

CAnimationMultiNew::~CAnimationMultiNew() = default;

// Used only when no description was read. False colour is switched off here, so the built-in
// creature keeps its image files' own colours.
void CAnimationMultiNew::ApplyDefaults() {
    const SMultiNewBuiltIn& row = kMultiNewBuiltIn;
    m_resRef = row.prefix;
    m_bPathSmooth = row.pathSmooth;
    m_nColorChunks = row.chunks;
    m_nMoveScale = m_nCurrentMoveScale = row.move;
    m_bFalseColor = 0;
    m_nSoundFreq = row.soundFreq;
    m_nPersonalSpace = row.space;
    m_pDeathSound = "FAL_03B";
    m_nCastFrame = row.castFrame;
    m_bSplitBams = row.split;
    m_nQuadrants = row.parts;
}

// The suffix is a character code, not a number: '1' turns "MDEMG2" plus the part's character into
// the same name with "1" at the end, and 0 adds nothing.
void CAnimationMultiNew::NameSet(bool g2, uint8_t split) {
    CCellImage* set = g2 ? m_pPartImagesG2 : m_pPartImagesG1;
    if (set == nullptr) return;
    for (int part = 0; part < m_block.Parts(); ++part) {
        CTextString name = CTextString::ConcatStringText(m_resRef, g2 ? "G2" : "G1");
        name += multipart::PartCharacter(part);
        if (split != 0) name += char(split);
        SetCellName(set[part], name);
    }
}

// ---- sequences and facings ----

int32_t CAnimationMultiNew::SetSequence(uint16_t sequence) {
    // The combat stance has no row here: it keeps what shows, as unknown ids do.
    const monstersequences::SRow* row = sequence == SEQ_COMBAT_STANCE ? nullptr : monstersequences::FindNew(sequence);
    // Without a row the set, group and names stay, the frame goes back to 0 and the id is returned
    // as it came.
    if (row == nullptr) {
        SetDirection(m_nFacing);
        multipart::SetFrame(m_pCurrentPartImages, m_block.Parts(), 0);
        return int32_t(sequence);
    }
    // Kept from before the change, to tell below whether the animation is a new one.
    const CCellImage* previousSet = m_pCurrentPartImages;
    const uint16_t previousGroup = m_nCycleGroup;
    uint16_t group = row->group;
    uint8_t split = uint8_t(row->digit);
    // For shooting the row's group is only a marker. The real group and suffix come from the
    // members, and the marker must not reach SetDirection, where it would be multiplied into a
    // cycle number.
    if (row->group == monstersequences::kShootGroup) {
        group = m_nShootCycleGroup;
        split = m_nShootSplitSuffix;
    }
    const bool g2 = row->file == 2;
    m_pSequencePartImages = g2 ? m_pPartImagesG2 : m_pPartImagesG1;
    m_nCycleGroup = group;
    // The parts are renamed before SetDirection, so that the cycle is selected on the file that
    // holds it. Only the set about to be shown is renamed; the other keeps its earlier suffix
    // until its turn.
    if (m_bSplitBams) {
        m_nSplitSuffix = split;
        NameSet(g2, split);
    }
    SetDirection(m_nFacing);
    int frame = 0;
    // A random frame is drawn only when set or group changes; repeating the running sequence
    // begins at frame 0. The group compared is the one after the shooting marker was replaced.
    if ((row->flags & monstersequences::kRandomStart) && !(previousSet == m_pSequencePartImages && previousGroup == group) &&
        m_pCurrentPartImages != nullptr)
        frame = RandomBelow(m_pCurrentPartImages[0].GetSequenceFrameCount(m_pCurrentPartImages[0].GetSequence()));
    multipart::SetFrame(m_pCurrentPartImages, m_block.Parts(), frame);
    // Comes after SetFrame because that call would overwrite the step back.
    if (sequence == SEQ_AWAKE) PreviousFrame();
    return int32_t(row->reported);
}

// Turning does not restart the sequence: the frame is read first and passed on to the new cycle.
// Group 2 with source facing 4 gives cycle 9 * 2 + 4 = 22.
void CAnimationMultiNew::SetDirection(int16_t facing) {
    const int frame = multipart::FrameOf(m_pCurrentPartImages);
    m_nFacing = int16_t(facing & 15);
    m_pCurrentPartImages = m_pSequencePartImages;
    multipart::SetCycle(m_pCurrentPartImages, m_block.Parts(), 9 * m_nCycleGroup + SourceFacing(), frame);
}

// ---- frames ----

bool CAnimationMultiNew::IsFirstFrame() {
    return m_pCurrentPartImages != nullptr && IsFirstFrameOf(m_pCurrentPartImages[0]);
}
// True without images, where the first-frame test is false, so a wait for the end of the sequence
// finishes.
bool CAnimationMultiNew::IsLastFrame() { return m_pCurrentPartImages == nullptr || IsLastFrameOf(m_pCurrentPartImages[0]); }
bool CAnimationMultiNew::IsFrameInSequence() {
    return m_pCurrentPartImages != nullptr && IsFrameInSequenceOf(m_pCurrentPartImages[0]);
}
void CAnimationMultiNew::NextFrame() { multipart::NextFrame(m_pCurrentPartImages, m_block.Parts()); }
void CAnimationMultiNew::PreviousFrame() { multipart::PreviousFrame(m_pCurrentPartImages, m_block.Parts()); }

// Part 0 answers for the set, as the parts change cycle and frame together. With no images the
// outputs are zeroed and the answer is true.
bool CAnimationMultiNew::GetSequenceAndFrame(int32_t& cycle, int32_t& frame) {
    if (m_pCurrentPartImages == nullptr) {
        cycle = frame = 0;
        return true;
    }
    return GetSequenceAndFrameOf(m_pCurrentPartImages[0], cycle, frame);
}

bool CAnimationMultiNew::GetCurrentResRefs(CTextString& first, CTextString& second, CTextString& third,
                                           CTextString& fourth) {
    first = NameOf(m_pCurrentPartImages);
    second.Empty();
    third.Empty();
    fourth.Empty();
    return true;
}

// A single palette serves all parts. Null is returned for other part codes and for creatures
// without false colour.
CColorPalette* CAnimationMultiNew::GetPartPalette(int32_t part) {
    return part == 0 && m_bFalseColor ? &m_bodyPalette : nullptr;
}

void CAnimationMultiNew::GetPartResRef(CTextString& name, int32_t part) { GetPartResRefOf(m_resRef, name, part); }

// ---- extent and drawing ----

int32_t CAnimationMultiNew::GetFrameExtent(CRectangle& rect, CPosition& centre, int32_t) {
    int32_t firstHeight = 0;
    multipart::FrameExtent(m_pCurrentPartImages, m_block.Parts(), rect, centre, firstHeight);
    // Recorded once from the first measured frame, so the height does not vary as the animation
    // plays.
    if (GetHeight() == 0) m_nHeight = firstHeight;
    return 0;
}

void CAnimationMultiNew::GetBoundingRect(CRectangle& rect, const CPosition& position, const CPosition& centre,
                                         int32_t heightOffset, int32_t width, int32_t height) {
    monsterrender::BoundingRect(rect, position, centre, heightOffset, width, height, IsMirroredDirection() != 0);
}

void CAnimationMultiNew::GetSelectionBounds(CRectangle& rect, CPosition& centre) {
    // Does not depend on the current frame: a fixed square with the centre in its middle.
    rect = CRectangle{0, 0, 2048, 2048};
    centre = CPosition{1024, 1024};
}

void CAnimationMultiNew::Render(CGameArea*, CVelmora* view, const CRectangle&, const CPosition& point,
                                const CPosition&, uint32_t flags, uint32_t tint, const CRectangle&, int32_t seeThrough,
                                int32_t reportRect, int32_t height, int32_t translucency) {
    // The unnamed rectangles and centre play no part; the parts are placed by the point.
    if (view == nullptr || m_pCurrentPartImages == nullptr) return;
    // Any of the three light modes rules out the tint, both in the flags and in how.tinted below.
    // The two must agree.
    const bool lit = m_bBrightest || m_bLightSource || m_bMultiplyBlend;
    if (m_bBrightest) flags |= kDrawScreenBlend;
    if (m_bMultiplyBlend) flags |= kMultiNewMultiply;
    if (lit) flags &= ~kMultiNewTints;
    multipart::SPartDraw how;
    how.mirrored = IsMirroredDirection() != 0;
    if (how.mirrored) flags |= kDrawMirrored;
    flags |= kDrawAlways;
    // Translucency by nature comes first and converts the requested value, even 0, through
    // TranslucentAlpha. Otherwise the request is used as it is, and 0 leaves the creature opaque.
    if (m_bTranslucent) {
        flags |= kDrawAlpha;
        how.alpha = monsterrender::TranslucentAlpha(translucency);
    } else if (translucency != 0) {
        flags |= kDrawAlpha;
        how.alpha = translucency;
    }
    how.flags = flags;
    how.tint = tint;
    how.tinted = !lit;
    how.palette = m_bNewPalette ? &m_newPalette : nullptr;
    multipart::DrawParts(*view, m_pCurrentPartImages, m_block.Parts(), point, seeThrough, reportRect, height, how);
}

// ---- colours ----

void CAnimationMultiNew::ClearColorEffect(uint8_t range) {
    // The whole block is passed, not the current set, so an effect still shows after a sequence
    // switches from G1 to G2.
    multipart::ClearColorEffect(m_block.Images(), m_bFalseColor != 0, range);
}
void CAnimationMultiNew::ClearAllColorEffects() { multipart::ClearAllColorEffects(m_block.Images(), m_bFalseColor != 0); }
void CAnimationMultiNew::SetColorEffect(uint8_t kind, uint8_t range, uint32_t color, uint8_t amount) {
    multipart::SetColorEffect(m_block.Images(), m_bFalseColor != 0, kind, range, color, amount);
}
void CAnimationMultiNew::SetColorEffectAll(uint8_t kind, uint32_t color, uint8_t amount) {
    multipart::SetColorEffectAll(m_block.Images(), m_bFalseColor != 0, kind, color, amount);
}
// Changes the body palette and needs false colour, unlike the effects, which are passed on for
// either kind of creature.
void CAnimationMultiNew::SetColorRange(uint8_t range, uint8_t color) {
    multipart::SetColorRange(m_bodyPalette, m_bFalseColor != 0, range, color);
}
void CAnimationMultiNew::SetColorRangeAll(uint8_t color) {
    multipart::SetColorRangeAll(m_bodyPalette, m_bFalseColor != 0, color);
}

// ---- sounds ----

void CAnimationMultiNew::GetWalkSound(CResourceName& name, int32_t terrain) {
    // Cleared before any test, so each silent way out leaves an empty name.
    name = CResourceName();
    if (m_walkSound == "-") return;
    // The terrain table is used for "*" and also for a named sound with a count of 0, so the
    // variant draw further down is not reached with zero variants.
    const bool terrainTable = m_walkSound == "*" || (!m_walkSound.IsEmpty() && m_nWalkSoundCount == 0);
    if (terrainTable) {
        // Terrains without a name of their own walk silently.
        if (terrain < 0 || terrain >= 16 || kStandardWalkSounds[terrain] == nullptr) return;
        MakeWalkSoundVariant(kStandardWalkSounds[terrain], 4, RandomBelow(4), name);
        return;
    }
    if (!m_walkSound.IsEmpty()) {
        MakeWalkSoundVariant(m_walkSound.c_str(), m_nWalkSoundCount, RandomBelow(m_nWalkSoundCount), name);
        return;
    }
    // Reached only when the description names no sound: one of four built-in variants, whatever
    // the terrain.
    MakeWalkSoundVariant("WAL_30 ", 4, RandomBelow(4), name);
}

// ---- description ----

bool CAnimationMultiNew::ReadIniDescription(const char* name) {
    // The loading itself is not tested. ReadDescription's false is what sends the constructor to
    // the built-in creature.
    CIniReader ini;
    ini.Load(name);
    return ReadDescription(ini, name);
}

bool CAnimationMultiNew::ReadDescription(CIniReader& ini, const char* name) {
    // Held only while the keys are read, because the text belongs to the caller. It is never null,
    // so the log can print it as it stands.
    m_pReading = name != nullptr ? name : "";
    const bool read = ReadTypeDescription(ini, "multi_new");
    m_pReading = "";
    return read;
}

void CAnimationMultiNew::ReadTypeKey(uint32_t code, const CTextString&, const CTextString& value) {
    // The first four letters tell these keys apart, so the full key is not looked at. A new key
    // that shares its first four letters with one of these would need that comparison.
    switch (code) {
    case KeyCode("CAN_"): m_bCanLieDown = TextToInt(value); break;
    case KeyCode("DETE"): m_bDetectedByInfravision = uint8_t(TextToInt(value)); break;
    case KeyCode("FALS"): m_bFalseColor = TextToInt(value); break;
    case KeyCode("PATH"): m_bPathSmooth = TextToInt(value); break;
    case KeyCode("QUAD"): {
        // Narrowed first and tested afterwards: 260 is taken as 4, while 256 becomes 0 and is
        // refused with the old count kept.
        const uint8_t parts = uint8_t(TextToInt(value));
        // No parts would leave the frame tests nothing to read.
        if (parts == 0) {
            SDL_Log("animation description %s: [multi_new] quadrants=%s refused, keeping %u parts", m_pReading,
                    value.c_str(), unsigned(m_nQuadrants));
            break;
        }
        m_nQuadrants = parts;
        break;
    }
    case KeyCode("RESR"): m_resRef = value; break;
    case KeyCode("SPLI"): m_bSplitBams = TextToInt(value); break;
    case KeyCode("TRAN"): m_bTranslucent = TextToInt(value); break;
    default: break;
    }
}

void CAnimationMultiNew::WriteIniDescription(std::unique_ptr<char[]>& text, size_t& length) {
    // The base part comes first and the type's section is appended to the same text. The eight
    // keys match the cases of ReadTypeKey, so what is written can be read back; keep the two in
    // step.
    CCreatureAnimation::WriteIniDescription(text, length);
    CTextString lines;
    lines.Format("can_lie_down=%d\ndetected_by_infravision=%d\nfalse_color=%d\npath_smooth=%d\nquadrants=%d\n"
                 "resref=%s\nsplit_bams=%d\ntranslucent=%d\n",
                 m_bCanLieDown, int(m_bDetectedByInfravision), m_bFalseColor, m_bPathSmooth, int(m_nQuadrants),
                 m_resRef.c_str(), m_bSplitBams, m_bTranslucent);
    AppendIniSection(text, length, "multi_new", lines);
}
