/*
 * Plays and draws creatures whose frames are cut into several parts, held as three sets of cell
 * images and, when asked for, three more for the facings above a test facing. The constructor
 * takes its settings from a description or the built-in table, then makes, names and colours the
 * sets. SetSequence turns a sequence id into a set and a cycle group, and SetDirection combines
 * these with the facing to choose m_pCurrentPartImages and its cycle. The frame tests, the extent
 * and Render then read that pointer. IsEastInUse decides between east images and mirroring in
 * SetDirection, IsMirroredDirection and Render alike, which keeps the three in agreement.
 */
#include "animation/animation_monster_quadrant.h"

#include <SDL_log.h>

#include <cstring>

#include "animation/animation_description.h"
#include "animation/character_animation_common.h"
#include "animation/monster_animation_render.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "game/game_options.h"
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

using A = CCreatureAnimation;

constexpr int kQuadrantFiles = 3;
constexpr uint32_t kQuadrantWorldPoint = 0x80;
// The shadow entry's colour when it is to vanish: the transparent green of entry 0.
constexpr uint32_t kQuadrantHiddenShadow = 0x00FF00;

// The file (1 to 3) and group each sequence plays and the id reported back; the casters' cast and
// jab rows stand apart. Ids without a row keep what shows.
struct SQuadrantRow {
    // The id is what SetSequence is asked for and reported is what it answers: shooting, emerging,
    // hiding and the combat stance come back as SEQ_READY, the three swings as SEQ_ATTACK.
    uint16_t id;
    uint8_t file;
    uint8_t group;
    uint16_t reported;
    bool randomStart;
};
constexpr SQuadrantRow kQuadrantRows[] = {
    {A::SEQ_AWAKE, 2, 3, A::SEQ_AWAKE, false},
    {A::SEQ_CAST, 2, 1, A::SEQ_CAST, false},
    {A::SEQ_CONJURE, 2, 1, A::SEQ_CONJURE, false},
    {A::SEQ_DAMAGE, 2, 2, A::SEQ_DAMAGE, false},
    {A::SEQ_DIE, 2, 3, A::SEQ_DIE, false},
    {A::SEQ_PAUSE, 2, 0, A::SEQ_PAUSE, true},
    {A::SEQ_READY, 2, 1, A::SEQ_READY, false},
    {A::SEQ_SHOOT, 2, 1, A::SEQ_READY, false},
    {A::SEQ_TWITCH, 2, 4, A::SEQ_TWITCH, false},
    {A::SEQ_WALK, 1, 0, A::SEQ_WALK, false},
    {A::SEQ_ATTACK_SLASH, 3, 0, A::SEQ_ATTACK, false},
    {A::SEQ_ATTACK_BACKSLASH, 3, 1, A::SEQ_ATTACK, false},
    {A::SEQ_ATTACK_JAB, 3, 2, A::SEQ_ATTACK, false},
    {A::SEQ_EMERGE, 2, 1, A::SEQ_READY, false},
    {A::SEQ_HIDE, 2, 1, A::SEQ_READY, false},
    {A::SEQ_SLEEP, 2, 3, A::SEQ_SLEEP, false},
    {A::SEQ_COMBAT_STANCE, 2, 1, A::SEQ_READY, false},
};
// For casters group 2 of file 3 holds the cast, which other creatures use for the jab. Their jab
// therefore falls back on group 0, the one the slash plays.
constexpr SQuadrantRow kQuadrantCasterCast{A::SEQ_CAST, 3, 2, A::SEQ_CAST, false};
constexpr SQuadrantRow kQuadrantCasterJab{A::SEQ_ATTACK_JAB, 3, 0, A::SEQ_ATTACK, false};

// The caster rows are tried before the table, since the table has rows for the same two ids and
// would otherwise win. Null means the id has no row.
const SQuadrantRow* FindQuadrantRow(uint16_t id, bool caster) {
    if (caster && id == A::SEQ_CAST) return &kQuadrantCasterCast;
    if (caster && id == A::SEQ_ATTACK_JAB) return &kQuadrantCasterJab;
    for (const SQuadrantRow& row : kQuadrantRows)
        if (row.id == id) return &row;
    return nullptr;
}

// Compares the high byte alone: 0x10A3 passes, 0x1100 does not.
bool IsId10xx(uint16_t id) { return (id & 0xFF00) == 0x1000; }

// The built-in creatures of the ids 0x10xx and 0x11xx, and what both share.
struct SQuadrantBuiltIn {
    const char* prefix;
    int32_t extendDirection;
    int32_t pathSmooth;
    int32_t caster;
};
// Index 0 serves the ids 0x10xx and index 1 any other id, as ApplyDefaults picks them.
constexpr SQuadrantBuiltIn kQuadrantBuiltIns[2] = {{"MWYV", 0, 1, 0}, {"MTAN", 1, 0, 1}};
constexpr uint8_t kQuadrantChunks = 255, kQuadrantMove = 8, kQuadrantParts = 4, kQuadrantSpace = 5;
constexpr int32_t kQuadrantSoundFreq = 8;

}  // namespace

// The order matters: the description sets the part count and the east switch before the blocks are
// made, the images are named before SetDirection selects a cycle on them, and the sequence set is
// chosen before SetDirection copies it into the current pointer.
CAnimationMonsterQuadrant::CAnimationMonsterQuadrant(uint16_t animationId, const uint8_t* colors, uint16_t facing) {
    m_nAnimationId = animationId;
    SetDirectionTable(kStandardDirections);
    // Virtual calls made during construction stop at this class, so a further derived class cannot
    // supply its own ReadIniDescription or ReadTypeKey here.
    if (!ReadIniDescription(GetDescriptionName(animationId))) ApplyDefaults();
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    // Without a running game the move scale stays as described. With one, the rule book is given
    // that value and its answer, cut to eight bits, replaces both scales.
    if (game != nullptr) {
        const uint8_t scale = uint8_t(game->GetRuleBook().GetExtSpeed(animationId, int32_t(m_nMoveScale)));
        m_nMoveScale = m_nCurrentMoveScale = scale;
    }
    if (!m_soundRef.IsSet()) m_soundRef = CResourceName(m_resRef);
    CalculateEllipse();
    m_block.Make(kQuadrantFiles, m_nQuadrants);
    m_pPartImagesG1 = m_block.Set(0);
    m_pPartImagesG2 = m_block.Set(1);
    m_pPartImagesG3 = m_block.Set(2);
    // The east images are made only if "Sprite Mirror" is off at this moment. Turning it off later
    // does not create them, and such an object goes on mirroring.
    if (m_bExtendDirection && g_nSpriteMirror == 0) {
        m_eastBlock.Make(kQuadrantFiles, m_nQuadrants);
        m_pPartImagesG1E = m_eastBlock.Set(0);
        m_pPartImagesG2E = m_eastBlock.Set(1);
        m_pPartImagesG3E = m_eastBlock.Set(2);
    }
    // NameSet is called for the east block even if it was not made; it leaves on a null set.
    for (int file = 1; file <= kQuadrantFiles; ++file) {
        NameSet(m_block, file, false);
        NameSet(m_eastBlock, file, true);
    }
    m_pCurrentPartImages = m_pSequencePartImages = m_pPartImagesG1;
    m_pSequenceEastImages = m_pPartImagesG1E;
    if (m_bFalseColor) {
        CResourceBitmap* gradient = GradientBitmap();
        if (colors != nullptr && gradient != nullptr)
            for (int range = 0; range < kRangeCount; ++range) m_bodyPalette.SetRange(range, colors[range], *gradient);
        for (CCellImage* image : m_block.Images()) image->SetPalette(m_bodyPalette);
        for (CCellImage* image : m_eastBlock.Images()) image->SetPalette(m_bodyPalette);
    }
    if (!m_bExtendDirection && m_nExtendDirectionTest != 8) {
        // Mirrored facings would show the shadow entry: it is made to vanish.
        if (m_bFalseColor) m_bodyPalette.SetEntry(1, kQuadrantHiddenShadow);
        else
            for (CCellImage* image : m_block.Images()) image->SetShadow(false);
    }
    // Until the first SetSequence the creature shows group 1 of G1: facing 3 gives cycle 16 * 1 +
    // 3 = 19.
    m_nCycleGroup = 1;
    SetDirection(int16_t(facing));
}

CAnimationMonsterQuadrant::~CAnimationMonsterQuadrant() = default;

// Runs only when no description was read, so it does not fill in keys that a description leaves
// out. The test facing is not touched and keeps its initial 9.
void CAnimationMonsterQuadrant::ApplyDefaults() {
    const SQuadrantBuiltIn& row = kQuadrantBuiltIns[IsId10xx(m_nAnimationId) ? 0 : 1];
    m_resRef = row.prefix;
    m_bExtendDirection = row.extendDirection;
    m_bPathSmooth = row.pathSmooth;
    m_bCaster = row.caster;
    m_nColorChunks = kQuadrantChunks;
    m_nMoveScale = m_nCurrentMoveScale = kQuadrantMove;
    m_bFalseColor = 0;
    m_nQuadrants = kQuadrantParts;
    m_nSoundFreq = kQuadrantSoundFreq;
    m_nPersonalSpace = kQuadrantSpace;
    m_pDeathSound = "FAL_03B";
}

// File 2 of "MWYV" lands in set 1, and its parts are named "MWYVG2", then the part's character,
// then "E" for the east block.
void CAnimationMonsterQuadrant::NameSet(multipart::CPartBlock& block, int file, bool east) {
    CCellImage* set = block.Set(file - 1);
    if (set == nullptr) return;
    for (int part = 0; part < block.Parts(); ++part) {
        CTextString name = m_resRef;
        name += 'G';
        name += char('0' + file);
        name += multipart::PartCharacter(part);
        if (east) name += 'E';
        SetCellName(set[part], name);
    }
}

// The option is looked at on every call, so a change takes effect for drawing at once, but the
// current set and cycle follow only at the next SetDirection.
bool CAnimationMonsterQuadrant::IsEastInUse() const {
    return m_bExtendDirection && m_eastBlock.IsMade() && g_nSpriteMirror == 0;
}

// ---- sequences and facings ----

int32_t CAnimationMonsterQuadrant::SetSequence(uint16_t sequence) {
    const SQuadrantRow* row = FindQuadrantRow(sequence, m_bCaster != 0);
    // An id without a row leaves set and group alone, rewinds to frame 0 and is answered with
    // itself.
    if (row == nullptr) {
        SetDirection(m_nFacing);
        multipart::SetFrame(m_pCurrentPartImages, m_block.Parts(), 0);
        return int32_t(sequence);
    }
    // Both are noted before they are overwritten, for the test below of whether the animation
    // really changes.
    const CCellImage* previousSet = m_pCurrentPartImages;
    const uint16_t previousGroup = m_nCycleGroup;
    m_pSequencePartImages = m_block.Set(row->file - 1);
    m_pSequenceEastImages = m_eastBlock.Set(row->file - 1);
    m_nCycleGroup = row->group;
    // Must follow the new set and group and precede the frame choice: it moves the current
    // pointer, possibly to the east images, and the random frame is drawn from the cycle it
    // selects.
    SetDirection(m_nFacing);
    int frame = 0;
    // The random start applies only when set or group differs from before. Asking for SEQ_PAUSE
    // again while it shows starts at frame 0.
    if (row->randomStart && !(previousSet == m_pCurrentPartImages && previousGroup == row->group) &&
        m_pCurrentPartImages != nullptr)
        frame = RandomBelow(m_pCurrentPartImages[0].GetSequenceFrameCount(m_pCurrentPartImages[0].GetSequence()));
    multipart::SetFrame(m_pCurrentPartImages, m_block.Parts(), frame);
    // The step back has to come after SetFrame, which would otherwise undo it.
    if (sequence == SEQ_AWAKE) PreviousFrame();
    return int32_t(row->reported);
}

// Keeps the frame across a turn: it is read from the old images before the pointer moves and
// handed to the new cycle.
void CAnimationMonsterQuadrant::SetDirection(int16_t facing) {
    const int frame = multipart::FrameOf(m_pCurrentPartImages);
    // The mask wraps any input into 0 to 15, negative ones too: -1 becomes 15 and 17 becomes 1.
    m_nFacing = int16_t(facing & 15);
    const int f = m_nFacing, t = m_nExtendDirectionTest;
    int c = f;
    if (IsEastInUse()) {
        // East images use the facing itself as cycle offset, so c stays f; only the set changes.
        m_pCurrentPartImages = f > t ? m_pSequenceEastImages : m_pSequencePartImages;
    } else {
        m_pCurrentPartImages = m_pSequencePartImages;
        // Walking and the test facing 8 mirror about the north-south line, the rest one facing on.
        const bool walking = m_pSequencePartImages == m_pPartImagesG1 && m_nCycleGroup == 0;
        // With the test facing at 9, facing 12 borrows cycle 16 - 12 = 4 while walking but 17 - 12
        // = 5 otherwise. The remainder matters only for a very low test facing: with 0, facing 1
        // gives 17 - 1 = 16, which wraps to 0.
        if (f > t) c = (walking || t == 8) ? (16 - f) % 16 : (17 - f) % 16;
    }
    multipart::SetCycle(m_pCurrentPartImages, m_block.Parts(), 16 * m_nCycleGroup + c, frame);
}

// Must hold for the same facings for which SetDirection borrows a cycle, since Render and
// GetBoundingRect flip by this answer.
int32_t CAnimationMonsterQuadrant::IsMirroredDirection() {
    return !IsEastInUse() && m_nFacing > m_nExtendDirectionTest ? 1 : 0;
}

// ---- frames ----

bool CAnimationMonsterQuadrant::IsFirstFrame() {
    // The parts are moved together, so part 0 speaks for the whole set in the frame tests.
    return m_pCurrentPartImages != nullptr && IsFirstFrameOf(m_pCurrentPartImages[0]);
}
bool CAnimationMonsterQuadrant::IsLastFrame() {
    // Unlike the other two tests this one answers true without images, so a caller waiting for the
    // last frame is not held up.
    return m_pCurrentPartImages == nullptr || IsLastFrameOf(m_pCurrentPartImages[0]);
}
bool CAnimationMonsterQuadrant::IsFrameInSequence() {
    return m_pCurrentPartImages != nullptr && IsFrameInSequenceOf(m_pCurrentPartImages[0]);
}
void CAnimationMonsterQuadrant::NextFrame() { multipart::NextFrame(m_pCurrentPartImages, m_block.Parts()); }
void CAnimationMonsterQuadrant::PreviousFrame() { multipart::PreviousFrame(m_pCurrentPartImages, m_block.Parts()); }

bool CAnimationMonsterQuadrant::GetSequenceAndFrame(int32_t& cycle, int32_t& frame) {
    // Without images both outputs are set to zero, and the answer is still true.
    if (m_pCurrentPartImages == nullptr) {
        cycle = frame = 0;
        return true;
    }
    return GetSequenceAndFrameOf(m_pCurrentPartImages[0], cycle, frame);
}

// Only the first part's name is given; the other three strings are emptied so that no old text
// stays in them.
bool CAnimationMonsterQuadrant::GetCurrentResRefs(CTextString& first, CTextString& second, CTextString& third,
                                                  CTextString& fourth) {
    first = NameOf(m_pCurrentPartImages);
    second.Empty();
    third.Empty();
    fourth.Empty();
    return true;
}

// There is one palette for all parts, reached as part 0. Without false colour the answer is null,
// so callers must test it.
CColorPalette* CAnimationMonsterQuadrant::GetPartPalette(int32_t part) {
    return part == 0 && m_bFalseColor ? &m_bodyPalette : nullptr;
}

void CAnimationMonsterQuadrant::GetPartResRef(CTextString& name, int32_t part) {
    GetPartResRefOf(m_resRef, name, part);
}

// ---- extent and drawing ----

int32_t CAnimationMonsterQuadrant::GetFrameExtent(CRectangle& rect, CPosition& centre, int32_t) {
    int32_t firstHeight = 0;
    multipart::FrameExtent(m_pCurrentPartImages, m_block.Parts(), rect, centre, firstHeight);
    // The height is taken from the first extent measured while it is still 0 and is not altered by
    // later frames.
    if (GetHeight() == 0) m_nHeight = firstHeight;
    return 0;
}

void CAnimationMonsterQuadrant::GetBoundingRect(CRectangle& rect, const CPosition& position, const CPosition& centre,
                                                int32_t heightOffset, int32_t width, int32_t height) {
    monsterrender::BoundingRect(rect, position, centre, heightOffset, width, height, IsMirroredDirection() != 0);
}

void CAnimationMonsterQuadrant::GetSelectionBounds(CRectangle& rect, CPosition& centre) {
    // A fixed square with its centre in the middle, whatever frame is showing.
    rect = CRectangle{0, 0, 2048, 2048};
    centre = CPosition{1024, 1024};
}

void CAnimationMonsterQuadrant::Render(CGameArea*, CVelmora* view, const CRectangle&, const CPosition& point,
                                       const CPosition&, uint32_t flags, uint32_t tint, const CRectangle&,
                                       int32_t seeThrough, int32_t reportRect, int32_t height, int32_t translucency) {
    // The frame, centre and clip rectangles are not used: the parts are placed by the point alone.
    if (view == nullptr || m_pCurrentPartImages == nullptr) return;
    multipart::SPartDraw how;
    how.mirrored = IsMirroredDirection() != 0;
    if (how.mirrored) flags |= kDrawMirrored;
    if (IsEastInUse()) {
        flags |= kDrawAlways;
    } else {
        // Three cases without east files: test facing 8 gets the half shadow and the world point
        // flag, otherwise an opaque creature gets the transparent key, and a see-through one the
        // world point flag instead of the key.
        const bool test8 = m_nExtendDirectionTest == 8;
        if (test8) flags |= kDrawHalfShadow;
        flags |= !test8 && translucency == 0 ? kDrawTransparentKey : kQuadrantWorldPoint;
    }
    if (translucency != 0) flags |= kDrawAlpha;
    flags |= kDrawNearest;
    how.flags = flags;
    how.alpha = translucency;
    how.tint = tint;
    how.tinted = true;
    // Null leaves the parts with the colours they already have.
    how.palette = m_bNewPalette ? &m_newPalette : nullptr;
    multipart::DrawParts(*view, m_pCurrentPartImages, m_block.Parts(), point, seeThrough, reportRect, height, how);
}

// ---- colours ----

template <class F>
void CAnimationMonsterQuadrant::ForColorImages(F apply) {
    // The images are passed block by block, so an operation may run twice and must not depend on
    // seeing all images in one call.
    apply(m_block.Images());
    if (IsEastInUse()) apply(m_eastBlock.Images());
}

void CAnimationMonsterQuadrant::ClearColorEffect(uint8_t range) {
    ForColorImages([&](auto images) { multipart::ClearColorEffect(images, m_bFalseColor != 0, range); });
}
void CAnimationMonsterQuadrant::ClearAllColorEffects() {
    ForColorImages([&](auto images) { multipart::ClearAllColorEffects(images, m_bFalseColor != 0); });
}
void CAnimationMonsterQuadrant::SetColorEffect(uint8_t kind, uint8_t range, uint32_t color, uint8_t amount) {
    ForColorImages([&](auto images) { multipart::SetColorEffect(images, m_bFalseColor != 0, kind, range, color, amount); });
}
void CAnimationMonsterQuadrant::SetColorEffectAll(uint8_t kind, uint32_t color, uint8_t amount) {
    ForColorImages([&](auto images) { multipart::SetColorEffectAll(images, m_bFalseColor != 0, kind, color, amount); });
}
// Works on the shared body palette and not on the images, so no walk over the blocks is needed.
void CAnimationMonsterQuadrant::SetColorRange(uint8_t range, uint8_t color) {
    multipart::SetColorRange(m_bodyPalette, m_bFalseColor != 0, range, color);
}
void CAnimationMonsterQuadrant::SetColorRangeAll(uint8_t color) {
    multipart::SetColorRangeAll(m_bodyPalette, m_bFalseColor != 0, color);
}

// ---- sounds ----

const char* CAnimationMonsterQuadrant::GetWalkSoundPrefix() {
    // The answer points into this object and is overwritten by the next call. Clearing all eight
    // bytes supplies the terminator, since the copy below takes six letters without one.
    std::memset(m_walkSoundPrefix, 0, sizeof m_walkSoundPrefix);
    if (!IsId10xx(m_nAnimationId)) return m_walkSoundPrefix;
    std::memcpy(m_walkSoundPrefix, "WAL_77", 6);
    // Half the calls add the letter at index 6; index 7 stays zero and ends the string.
    if (RandomBelow(2) == 0) m_walkSoundPrefix[6] = 'a';
    return m_walkSoundPrefix;
}

void CAnimationMonsterQuadrant::GetWalkSound(CResourceName& name, int32_t) {
    // Cleared first, so that the early return for silence leaves an empty name and not the
    // caller's old one.
    name = CResourceName();
    // "*" asks for a terrain table this type does not have: as silent as "-".
    if (m_walkSound == "-" || m_walkSound == "*") return;
    if (!m_walkSound.IsEmpty()) {
        MakeWalkSoundVariant(m_walkSound.c_str(), m_nWalkSoundCount, RandomBelow(m_nWalkSoundCount), name);
        return;
    }
    // No sound in the description: the ids 0x10xx choose between two variants, the others among
    // four.
    if (IsId10xx(m_nAnimationId)) MakeWalkSoundVariant("WAL_17 ", 2, RandomBelow(2), name);
    else MakeWalkSoundVariant("WAL_09 ", 4, RandomBelow(4), name);
}

// ---- description ----

bool CAnimationMonsterQuadrant::ReadIniDescription(const char* name) {
    // Nothing here tests whether the file was loaded. ReadDescription's answer decides, and on
    // false the constructor applies the built-in values.
    CIniReader ini;
    ini.Load(name);
    return ReadDescription(ini, name);
}

bool CAnimationMonsterQuadrant::ReadDescription(CIniReader& ini, const char* name) {
    // The caller's text is only borrowed for the length of the read and is let go afterwards, so
    // the pointer never outlasts it. Null becomes an empty string because the log prints it with
    // %s.
    m_pReading = name != nullptr ? name : "";
    const bool read = ReadTypeDescription(ini, "monster_quadrant");
    m_pReading = "";
    return read;
}

void CAnimationMonsterQuadrant::ReadTypeKey(uint32_t code, const CTextString& key, const CTextString& value) {
    // The code stands for the first four letters of the key. The two extend keys share theirs, so
    // that case alone compares the whole key.
    switch (code) {
    case KeyCode("CAST"): m_bCaster = TextToInt(value); break;
    case KeyCode("EXTE"):
        // A value of 15 or more means that no facing lies above it, so nothing is mirrored or
        // taken from the east files.
        if (key == "extend_direction_test") m_nExtendDirectionTest = uint8_t(TextToInt(value));
        else if (key == "extend_direction") m_bExtendDirection = TextToInt(value);
        break;
    case KeyCode("FALS"): m_bFalseColor = TextToInt(value); break;
    case KeyCode("PATH"): m_bPathSmooth = TextToInt(value); break;
    case KeyCode("QUAD"): {
        // The cut to eight bits comes before the zero test: 256 becomes 0 and is refused, 257
        // becomes 1 and is accepted.
        const uint8_t parts = uint8_t(TextToInt(value));
        // No parts would leave the frame tests nothing to read.
        if (parts == 0) {
            SDL_Log("animation description %s: [monster_quadrant] quadrants=%s refused, keeping %u parts",
                    m_pReading, value.c_str(), unsigned(m_nQuadrants));
            break;
        }
        m_nQuadrants = parts;
        break;
    }
    case KeyCode("RESR"): m_resRef = value; break;
    default: break;
    }
}

void CAnimationMonsterQuadrant::WriteIniDescription(std::unique_ptr<char[]>& text, size_t& length) {
    // The base writes its text first and this type's section goes after it. The keys are those
    // ReadTypeKey accepts, so a new key needs a line in both places.
    CCreatureAnimation::WriteIniDescription(text, length);
    CTextString lines;
    lines.Format("caster=%d\nextend_direction=%d\nextend_direction_test=%d\nfalse_color=%d\npath_smooth=%d\n"
                 "quadrants=%d\nresref=%s\n",
                 m_bCaster, m_bExtendDirection, int(m_nExtendDirectionTest), m_bFalseColor, m_bPathSmooth,
                 int(m_nQuadrants), m_resRef.c_str());
    AppendIniSection(text, length, "monster_quadrant", lines);
}
