/*
 * Animates a creature whose frames are pieced together from several part images, with five sets of
 * such parts for its sequences. SetSequence looks up the set, palette bitmap and cycle group in a
 * table, and SetDirection then makes that set current and picks the cycle from group and facing.
 * The parts step together, so the frame tests read part 0 alone. With split files the names also
 * carry group and facing, so a set is renamed whenever either is chosen. Extent, drawing and
 * colour effects are passed on to the multipart functions.
 */
#include "animation/animation_monster_multi.h"

#include <SDL_log.h>

#include "animation/animation_description.h"
#include "animation/character_animation_common.h"
#include "animation/monster_animation_render.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "game/vel_game.h"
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

constexpr int kMultiFiles = 5;

// The built-in creatures of the ids 0x12xx by the low four bits: three of their own cells and six
// colour variants of the first, each variant's files drawn with the colours of its own bitmaps
// ("MDR1_" + variant + file digit).
struct SMultiBuiltIn {
    const char* prefix;
    const char* variant;
    // Null leaves the sound reference unset, and the constructor then uses the prefix of the cells
    // for it.
    const char* soundRef;
};
// What every id 0x12xx shares.
constexpr uint8_t kMultiMove = 14, kMultiSpace = 13, kMultiParts = 9;
constexpr int32_t kMultiSoundFreq = 8;
constexpr int16_t kMultiCastFrame = 9;
constexpr SMultiBuiltIn kMultiBuiltIns[9] = {
    {"MDR1", nullptr, nullptr}, {"MDR2", nullptr, nullptr}, {"MDR3", nullptr, nullptr},
    {"MDR1", "GR", "MDR4"},     {"MDR1", "AQ", nullptr},    {"MDR1", "BL", "MDR5"},
    {"MDR1", "BR", "MDR6"},     {"MDR1", "MC", nullptr},    {"MDR1", "PU", "MDR7"},
};

// The file (1 to 5) and cycle group each sequence plays, the id reported back and whether it starts
// at a random frame. Ids without a row keep what shows.
struct SMultiRow {
    uint16_t id;
    uint8_t file;
    uint8_t group;
    // What SetSequence returns: the three attacks come back as SEQ_ATTACK, emerge and hide as
    // SEQ_READY.
    uint16_t reported;
    bool randomStart;
};
constexpr SMultiRow kMultiRows[] = {
    {A::SEQ_AWAKE, 4, 1, A::SEQ_AWAKE, false},         {A::SEQ_CAST, 5, 1, A::SEQ_CAST, false},
    {A::SEQ_CONJURE, 2, 0, A::SEQ_CONJURE, false},     {A::SEQ_DAMAGE, 4, 0, A::SEQ_DAMAGE, false},
    {A::SEQ_DIE, 4, 1, A::SEQ_DIE, false},             {A::SEQ_PAUSE, 2, 0, A::SEQ_PAUSE, true},
    {A::SEQ_READY, 2, 0, A::SEQ_READY, true},          {A::SEQ_SHOOT, 5, 1, A::SEQ_SHOOT, false},
    {A::SEQ_TWITCH, 4, 2, A::SEQ_TWITCH, false},       {A::SEQ_WALK, 1, 0, A::SEQ_WALK, false},
    {A::SEQ_ATTACK_SLASH, 3, 0, A::SEQ_ATTACK, false}, {A::SEQ_ATTACK_BACKSLASH, 3, 0, A::SEQ_ATTACK, false},
    {A::SEQ_ATTACK_JAB, 3, 0, A::SEQ_ATTACK, false},   {A::SEQ_EMERGE, 2, 0, A::SEQ_READY, true},
    {A::SEQ_HIDE, 2, 0, A::SEQ_READY, true},           {A::SEQ_SLEEP, 4, 1, A::SEQ_SLEEP, false},
};

const SMultiRow* FindMultiRow(uint16_t id) {
    for (const SMultiRow& row : kMultiRows)
        if (row.id == id) return &row;
    return nullptr;
}

// Where a projectile leaves the built-in creatures, by source facing.
constexpr int16_t kMultiAimX[9] = {12, -96, -180, -225, -233, -212, -159, -93, -13};
constexpr int16_t kMultiAimY[9] = {163, 151, 115, 59, 0, -58, -101, -128, -144};

}  // namespace

// The steps depend on each other: the description or the defaults fix the resource prefix, part
// count and naming scheme, the block is then made to that size, and only with images, sequence set
// and cycle group in place can SetDirection choose a cycle.
CAnimationMonsterMulti::CAnimationMonsterMulti(uint16_t animationId, const uint8_t* colors, uint16_t facing) {
    m_nAnimationId = animationId;
    SetDirectionTable(kStandardDirections);
    m_nColorChunks = 255;
    m_bNewPalette = 0;
    if (!ReadIniDescription(GetDescriptionName(animationId))) ApplyDefaults();
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game != nullptr) {
        const uint8_t scale = uint8_t(game->GetRuleBook().GetExtSpeed(animationId, int32_t(m_nMoveScale)));
        m_nMoveScale = m_nCurrentMoveScale = scale;
    }
    // Built from the defaults, id 0x1203 already has MDR4 here, while 0x1200 falls back on its
    // cell prefix MDR1.
    if (!m_soundRef.IsSet()) m_soundRef = CResourceName(m_resRef);
    CalculateEllipse();
    m_block.Make(kMultiFiles, m_nQuadrants);
    m_pPartImagesG1 = m_block.Set(0);
    m_pPartImagesG2 = m_block.Set(1);
    m_pPartImagesG3 = m_block.Set(2);
    m_pPartImagesG4 = m_block.Set(3);
    m_pPartImagesG5 = m_block.Set(4);
    // Split files are named when a sequence selects their set.
    if (m_bSplitBams) NameSet(2);
    else
        for (int file = 1; file <= kMultiFiles; ++file) NameSet(file);
    // Set 2 is the one pause and ready play, so a new creature stands before a sequence was asked
    // for. SetDirection reads the current pointer for its frame, so it is filled before that call.
    m_pCurrentPartImages = m_pSequencePartImages = m_pPartImagesG2;
    m_pSequencePalette = &m_paletteBitmap2;
    if (m_bFalseColor) {
        CResourceBitmap* gradient = GradientBitmap();
        // Null colours leave the ranges as the palette was made, but the images are still given
        // that palette; it is handed over after the ranges are filled.
        if (colors != nullptr && gradient != nullptr)
            for (int range = 0; range < kRangeCount; ++range) m_bodyPalette.SetRange(range, colors[range], *gradient);
        for (CCellImage* image : m_block.Images()) image->SetPalette(m_bodyPalette);
    }
    m_nCycleGroup = 0;
    SetDirection(int16_t(facing));
}

CAnimationMonsterMulti::~CAnimationMonsterMulti() = default;

bool CAnimationMonsterMulti::IsBuiltInCreature() const {
    // Bits 4 to 7 are not looked at: 0x1213 counts as creature 3, while 0x1209 is past the nine
    // rows and does not count.
    return (m_nAnimationId & 0xFF00) == 0x1200 && (m_nAnimationId & 0xF) <= 8;
}

void CAnimationMonsterMulti::ApplyDefaults() {
    // The other ids of the type live by their descriptions alone.
    if ((m_nAnimationId & 0xFF00) != 0x1200) return;
    m_nMoveScale = m_nCurrentMoveScale = kMultiMove;
    m_nSoundFreq = kMultiSoundFreq;
    m_pDeathSound = "FAL_03B";
    m_nPersonalSpace = kMultiSpace;
    m_nCastFrame = kMultiCastFrame;
    m_bSplitBams = 1;
    m_nQuadrants = kMultiParts;
    const int b = m_nAnimationId & 0xF;
    if (b > 8) return;
    const SMultiBuiltIn& row = kMultiBuiltIns[b];
    m_resRef = row.prefix;
    if (row.variant != nullptr) {
        m_bNewPalette = 1;
        CBitmapImage* bitmaps[kMultiFiles] = {&m_paletteBitmap1, &m_paletteBitmap2, &m_paletteBitmap3, &m_paletteBitmap4,
                                         &m_paletteBitmap5};
        for (int file = 1; file <= kMultiFiles; ++file) {
            CTextString name;
            // Id 0x1204 gives MDR1_AQ1 to MDR1_AQ5, one bitmap for each file, in step with
            // FilePalette.
            name.Format("MDR1_%s%d", row.variant, file);
            bitmaps[file - 1]->m_bitmap.SetName(CResourceName(name));
        }
    }
    if (row.soundRef != nullptr) m_soundRef = CResourceName(row.soundRef);
}

// ---- files and names ----

CCellImage* CAnimationMonsterMulti::FileSet(int file) const { return m_block.Set(file - 1); }

CBitmapImage* CAnimationMonsterMulti::FilePalette(int file) {
    switch (file) {
    case 1: return &m_paletteBitmap1;
    case 2: return &m_paletteBitmap2;
    case 3: return &m_paletteBitmap3;
    case 4: return &m_paletteBitmap4;
    default: return &m_paletteBitmap5;
    }
}

// Turns a set pointer back into its file number, which SetDirection needs for naming; 0 stands for
// null or a pointer that is not the start of a set.
int CAnimationMonsterMulti::FileOf(const CCellImage* set) const {
    for (int file = 1; file <= kMultiFiles; ++file)
        if (set != nullptr && set == FileSet(file)) return file;
    return 0;
}

// Names the parts of one set from the stored group and facing characters, so callers must store
// those first. In split form a four-character prefix plus file digit, part, group and facing fills
// the eight characters exactly. In the other form the name holds no group or facing and stays
// valid as the creature turns.
void CAnimationMonsterMulti::NameSet(int file) {
    CCellImage* set = FileSet(file);
    if (set == nullptr) return;
    const char digit = char('0' + file);
    for (int part = 0; part < m_block.Parts(); ++part) {
        CTextString name = m_resRef;
        if (m_bSplitBams) {
            // Built from its pieces: a long prefix loses the last characters to the eight-character cut.
            name += digit;
            name += multipart::PartCharacter(part);
            name += char(m_nSplitGroupChar);
            name += char(m_nSplitFacingChar);
        } else {
            name += 'G';
            name += digit;
            name += multipart::PartCharacter(part);
        }
        SetCellName(set[part], name);
    }
}

// ---- sequences and facings ----

int32_t CAnimationMonsterMulti::SetSequence(uint16_t sequence) {
    const SMultiRow* row = FindMultiRow(sequence);
    // An id without a row changes neither set nor group: the cycle is restarted at frame 0 and the
    // id goes back as it came.
    if (row == nullptr) {
        SetDirection(m_nFacing);
        multipart::SetFrame(m_pCurrentPartImages, m_block.Parts(), 0);
        return int32_t(sequence);
    }
    const CCellImage* previousSet = m_pCurrentPartImages;
    const uint16_t previousGroup = m_nCycleGroup;
    m_pSequencePartImages = FileSet(row->file);
    m_pSequencePalette = FilePalette(row->file);
    m_nCycleGroup = row->group;
    if (m_bSplitBams) {
        m_nSplitGroupChar = uint8_t('0' + row->group);
        NameSet(row->file);
    }
    SetDirection(m_nFacing);
    int frame = 0;
    // A random frame is drawn only when the set or group changed: pause followed by ready, both
    // file 2 group 0, starts at frame 0, while walk followed by ready may start anywhere in the
    // cycle. The frame count is read after SetDirection because that call selects the cycle.
    if (row->randomStart && !(previousSet == m_pSequencePartImages && previousGroup == row->group) &&
        m_pCurrentPartImages != nullptr)
        frame = RandomBelow(m_pCurrentPartImages[0].GetSequenceFrameCount(m_pCurrentPartImages[0].GetSequence()));
    multipart::SetFrame(m_pCurrentPartImages, m_block.Parts(), frame);
    // Awake shares file 4 and group 1 with die and sleep. The step back has to follow SetFrame,
    // which would otherwise undo it.
    if (sequence == SEQ_AWAKE) PreviousFrame();
    return int32_t(row->reported);
}

// Turns the creature without restarting it. The frame is read from the old set before the pointer
// moves to the sequence's set and is then handed to the new cycle, so a walk that turns at frame 5
// asks for frame 5 again.
void CAnimationMonsterMulti::SetDirection(int16_t facing) {
    const int frame = multipart::FrameOf(m_pCurrentPartImages);
    // Wraps into 0 to 15: 16 becomes 0 and -1 becomes 15.
    m_nFacing = int16_t(facing & 15);
    m_pCurrentPartImages = m_pSequencePartImages;
    const int s = SourceFacing();
    if (m_bSplitBams) {
        m_nSplitFacingChar = uint8_t('0' + s);
        NameSet(FileOf(m_pCurrentPartImages));
    }
    // A group holds nine cycles, one for each source facing, so group 2 with source facing 3 is
    // cycle 9 * 2 + 3 = 21.
    multipart::SetCycle(m_pCurrentPartImages, m_block.Parts(), 9 * m_nCycleGroup + s, frame);
}

// ---- frames ----

bool CAnimationMonsterMulti::IsFirstFrame() {
    return m_pCurrentPartImages != nullptr && IsFirstFrameOf(m_pCurrentPartImages[0]);
}
// Without images the last frame counts as reached, while the first-frame and in-sequence tests
// answer false; a caller waiting for the end of a sequence is then not held up.
bool CAnimationMonsterMulti::IsLastFrame() {
    return m_pCurrentPartImages == nullptr || IsLastFrameOf(m_pCurrentPartImages[0]);
}
bool CAnimationMonsterMulti::IsFrameInSequence() {
    return m_pCurrentPartImages != nullptr && IsFrameInSequenceOf(m_pCurrentPartImages[0]);
}
void CAnimationMonsterMulti::NextFrame() { multipart::NextFrame(m_pCurrentPartImages, m_block.Parts()); }
void CAnimationMonsterMulti::PreviousFrame() { multipart::PreviousFrame(m_pCurrentPartImages, m_block.Parts()); }

bool CAnimationMonsterMulti::GetSequenceAndFrame(int32_t& cycle, int32_t& frame) {
    if (m_pCurrentPartImages == nullptr) {
        cycle = frame = 0;
        return true;
    }
    return GetSequenceAndFrameOf(m_pCurrentPartImages[0], cycle, frame);
}

bool CAnimationMonsterMulti::GetCurrentResRefs(CTextString& first, CTextString& second, CTextString& third,
                                               CTextString& fourth) {
    first = NameOf(m_pCurrentPartImages);
    second.Empty();
    third.Empty();
    fourth.Empty();
    return true;
}

// ---- extent, aim and drawing ----

int32_t CAnimationMonsterMulti::GetFrameExtent(CRectangle& rect, CPosition& centre, int32_t) {
    int32_t firstHeight = 0;
    multipart::FrameExtent(m_pCurrentPartImages, m_block.Parts(), rect, centre, firstHeight);
    // The height is filled in only while it is still zero, so later frames of other sizes do not
    // change it.
    if (GetHeight() == 0) m_nHeight = firstHeight;
    return 0;
}

void CAnimationMonsterMulti::GetBoundingRect(CRectangle& rect, const CPosition& position, const CPosition& centre,
                                             int32_t heightOffset, int32_t width, int32_t height) {
    monsterrender::BoundingRect(rect, position, centre, heightOffset, width, height, IsMirroredDirection() != 0);
}

void CAnimationMonsterMulti::GetSelectionBounds(CRectangle& rect, CPosition& centre) { GetFrameExtent(rect, centre, 0); }

int32_t CAnimationMonsterMulti::GetTargetRadius() { return IsBuiltInCreature() ? 144 : 35; }

void CAnimationMonsterMulti::GetDirectionOffset(CPosition& offset) {
    offset = CPosition{};
    if (!IsBuiltInCreature()) return;
    const int s = SourceFacing();
    // The aim tables cover the nine source facings; a mirrored facing flips x and keeps y, so
    // source facing 2 gives (-180, 115) plain and (180, 115) mirrored.
    offset = CPosition{IsMirroredDirection() ? -kMultiAimX[s] : kMultiAimX[s], kMultiAimY[s]};
}

void CAnimationMonsterMulti::Render(CGameArea*, CVelmora* view, const CRectangle&, const CPosition& point,
                                    const CPosition&, uint32_t flags, uint32_t tint, const CRectangle&,
                                    int32_t seeThrough, int32_t reportRect, int32_t height, int32_t translucency) {
    if (view == nullptr || m_pCurrentPartImages == nullptr) return;
    multipart::SPartDraw how;
    how.mirrored = IsMirroredDirection() != 0;
    how.flags = flags | (how.mirrored ? kDrawMirrored : 0) | kDrawAlways | (translucency != 0 ? kDrawAlpha : 0);
    how.alpha = translucency;
    how.tint = tint;
    how.tinted = true;
    // The replacement colours follow the sequence, since SetSequence moves this pointer to the
    // bitmap of the file it plays. Null means no replacement.
    how.palette = m_bNewPalette ? m_pSequencePalette : nullptr;
    // A body this large is mostly off screen near the edges: parts out of sight are not composed.
    how.skipUnseen = true;
    multipart::DrawParts(*view, m_pCurrentPartImages, m_block.Parts(), point, seeThrough, reportRect, height, how);
}

// ---- colours ----

void CAnimationMonsterMulti::ClearColorEffect(uint8_t range) {
    // The effect operations go over the block's images, not just the set now showing, so an effect
    // holds when the sequence changes to another file.
    multipart::ClearColorEffect(m_block.Images(), m_bFalseColor != 0, range);
}
void CAnimationMonsterMulti::ClearAllColorEffects() { multipart::ClearAllColorEffects(m_block.Images(), m_bFalseColor != 0); }
void CAnimationMonsterMulti::SetColorEffect(uint8_t kind, uint8_t range, uint32_t color, uint8_t amount) {
    multipart::SetColorEffect(m_block.Images(), m_bFalseColor != 0, kind, range, color, amount);
}
void CAnimationMonsterMulti::SetColorEffectAll(uint8_t kind, uint32_t color, uint8_t amount) {
    multipart::SetColorEffectAll(m_block.Images(), m_bFalseColor != 0, kind, color, amount);
}
void CAnimationMonsterMulti::SetColorRange(uint8_t range, uint8_t color) {
    multipart::SetColorRange(m_bodyPalette, m_bFalseColor != 0, range, color);
}
void CAnimationMonsterMulti::SetColorRangeAll(uint8_t color) {
    multipart::SetColorRangeAll(m_bodyPalette, m_bFalseColor != 0, color);
}

// ---- sounds ----

void CAnimationMonsterMulti::GetWalkSound(CResourceName& name, int32_t) {
    name = CResourceName();
    // "*" asks for a terrain table this type does not have: as silent as "-".
    if (m_walkSound == "-" || m_walkSound == "*") return;
    if (!m_walkSound.IsEmpty()) {
        MakeWalkSoundVariant(m_walkSound.c_str(), m_nWalkSoundCount, RandomBelow(m_nWalkSoundCount), name);
        return;
    }
    if (IsBuiltInCreature()) MakeWalkSoundVariant("WAL_09 ", 4, RandomBelow(4), name);
}

// ---- description ----

bool CAnimationMonsterMulti::ReadIniDescription(const char* name) {
    CIniReader ini;
    ini.Load(name);
    return ReadDescription(ini, name);
}

bool CAnimationMonsterMulti::ReadDescription(CIniReader& ini, const char* name) {
    // The name is kept for the log message in ReadTypeKey while the sections are read. It points
    // to the caller's text, so it is reset before returning and does not outlive it.
    m_pReading = name != nullptr ? name : "";
    const bool read = ReadTypeDescription(ini, "monster_multi");
    m_pReading = "";
    return read;
}

void CAnimationMonsterMulti::ReadTypeKey(uint32_t code, const CTextString& key, const CTextString& value) {
    switch (code) {
    case KeyCode("DOUB"): m_bDoubleBlit = TextToInt(value); break;
    case KeyCode("QUAD"): {
        // The value is cut to eight bits before the test, so 256 is refused just like 0, while 255
        // is accepted.
        const uint8_t parts = uint8_t(TextToInt(value));
        // No parts would leave the frame tests nothing to read.
        if (parts == 0) {
            SDL_Log("animation description %s: [monster_multi] quadrants=%s refused, keeping %u parts", m_pReading,
                    value.c_str(), unsigned(m_nQuadrants));
            break;
        }
        m_nQuadrants = parts;
        break;
    }
    case KeyCode("RESR"): m_resRef = value; break;
    // Read into the naming scheme, which is what the writer writes under the key.
    case KeyCode("SPLI"): m_bSplitBams = TextToInt(value); break;
    case KeyCode("PALE"): {
        CBitmapImage* bitmaps[kMultiFiles] = {&m_paletteBitmap1, &m_paletteBitmap2, &m_paletteBitmap3, &m_paletteBitmap4,
                                         &m_paletteBitmap5};
        for (int file = 1; file <= kMultiFiles; ++file) {
            // The digit overwrites index 7, giving palette1 to palette5; the key must match in
            // full, and one that matches none of them changes nothing.
            char exact[] = "palette0";
            exact[7] = char('0' + file);
            if (key == exact) bitmaps[file - 1]->m_bitmap.SetName(CResourceName(value));
        }
        break;
    }
    default: break;
    }
}

void CAnimationMonsterMulti::WriteIniDescription(std::unique_ptr<char[]>& text, size_t& length) {
    CCreatureAnimation::WriteIniDescription(text, length);
    CTextString lines;
    lines.Format("double_blit=%d\nquadrants=%d\nresref=%s\nsplit_bams=%d\n", m_bDoubleBlit, int(m_nQuadrants),
                 m_resRef.c_str(), m_bSplitBams);
    // Palette names go out only while replacement colours are on, numbered 1 to 5 as ReadTypeKey
    // expects them.
    if (m_bNewPalette) {
        const CBitmapImage* bitmaps[kMultiFiles] = {&m_paletteBitmap1, &m_paletteBitmap2, &m_paletteBitmap3,
                                               &m_paletteBitmap4, &m_paletteBitmap5};
        for (int file = 1; file <= kMultiFiles; ++file) {
            CTextString line;
            line.Format("palette%d=%s\n", file, bitmaps[file - 1]->m_bitmap.GetName().GetText().c_str());
            lines += line;
        }
    }
    AppendIniSection(text, length, "monster_multi", lines);
}
