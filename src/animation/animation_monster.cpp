/*
 * Sets up a monster's body, glow and weapon images and plays sequences on them. The constructor
 * takes its settings from the ini description or, failing that, from the id table, then names the
 * image files. SetSequence turns a sequence id into a file, a cycle group and perhaps a split
 * file, and points the sequence images there; SetDirection then makes these the current images and
 * selects group * 9 + facing. The frame methods work on the current images, so a change of the
 * sequence pointers shows only after SetDirection has run.
 */
#include "animation/animation_monster.h"

#include <algorithm>

#include "animation/animation_description.h"
#include "animation/character_animation_common.h"
#include "animation/monster_animation_sequences.h"
#include "animation/monster_animation_table.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "game/vel_game.h"
#include "media/image/resource_bitmap.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/image/cell_animation.h"
#include "resources/text/ini_reader.h"
#include "rules/rule_book.h"
#include "rules/table_values.h"
#include "world/area/game_area.h"

using characteranimation::GradientBitmap;
using characteranimation::NameOf;
using characteranimation::SetCellName;

namespace {

// Facings 9 to 15 use the cycle of their mirror image: 9 reads 7 and 15 reads 1. The result stays
// within 0 to 8, the nine cycles of a group, as long as the facing is 0 to 15.
int MonsterSourceFacing(int facing) { return facing <= 8 ? facing : 16 - facing; }

void ApplyRanges(CColorPalette& palette, const uint8_t* colors) {
    CResourceBitmap* gradient = GradientBitmap();
    if (colors == nullptr || gradient == nullptr) return;
    for (int range = 0; range < kRangeCount; ++range) palette.SetRange(range, colors[range], *gradient);
}

}  // namespace

CAnimationMonster::CAnimationMonster(uint16_t animationId, const uint8_t* colors, uint16_t facing) {
    m_nAnimationId = animationId;
    m_nSoundFreq = -1;
    SetDirectionTable(kStandardDirections);
    // A description that reads successfully replaces the id table altogether; the table is applied
    // only on failure.
    if (!ReadIniDescription(GetDescriptionName(animationId))) {
        monsteranimation::STypeSettings settings;
        monsteranimation::ApplyIdTable(animationId, true, *this, settings);
        m_resRef = settings.prefix != nullptr ? settings.prefix : "";
        m_bFalseColor = settings.falseColor ? 1 : 0;
        m_bTranslucent = settings.translucent ? 1 : 0;
        m_bDetectedByInfravision = settings.detected ? 1 : 0;
        m_bSplitBams = settings.split ? 1 : 0;
        m_bPathSmooth = settings.pathSmooth ? 1 : 0;
        if (settings.glow != nullptr) {
            m_bGlow = 1;
            m_glowResRef = settings.glow;
        }
        if (settings.filePalette1 != nullptr) {
            m_bFilePalettes = 1;
            m_palette1 = CResourceName(settings.filePalette1);
            m_palette2 = CResourceName(settings.filePalette2);
        }
    }
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game != nullptr) {
        // The rule book is handed the scale read so far and its answer, cut to a byte, replaces
        // both move scales. Without a running game the earlier scale stays.
        const uint8_t scale = uint8_t(game->GetRuleBook().GetExtSpeed(animationId, int32_t(m_nMoveScale)));
        m_nMoveScale = m_nCurrentMoveScale = scale;
    }
    if (!m_soundRef.IsSet()) m_soundRef = CResourceName(m_resRef);
    CalculateEllipse();
    SetCellName(m_bodyImageG1, CTextString::ConcatStringText(m_resRef, "G1"));
    SetCellName(m_bodyImageG2, CTextString::ConcatStringText(m_resRef, "G2"));
    if (m_bGlow) {
        SetCellName(m_glowImageG1, CTextString::ConcatStringText(m_glowResRef, "G1"));
        SetCellName(m_glowImageG2, CTextString::ConcatStringText(m_glowResRef, "G2"));
        m_pCurrentGlowImage = m_pSequenceGlowImage = &m_glowImageG1;
    }
    m_pCurrentBodyImage = m_pSequenceBodyImage = &m_bodyImageG1;
    if (m_bFalseColor) {
        ApplyRanges(m_bodyPalette, colors);
        m_bodyImageG1.SetPalette(m_bodyPalette);
        m_bodyImageG2.SetPalette(m_bodyPalette);
        m_weaponImageG1.SetPalette(m_weaponPalette);
        m_weaponImageG2.SetPalette(m_weaponPalette);
    }
    m_pCurrentWeaponImage = m_pSequenceWeaponImage = nullptr;
    // SetDirection below computes its cycle from the group, so the group is set first: group 1
    // with facing 12 gives 9 + 4 = cycle 13.
    m_nCycleGroup = 1;
    m_nLastUnmirroredFacing = 8;
    if (animationId == 0x7F03 || animationId == 0x7F2D) m_walkSoundPrefix = "WAL_PS";
    SetDirection(int16_t(facing));
}

CAnimationMonster::~CAnimationMonster() = default;

// ---- sequences and facings ----

void CAnimationMonster::NameSplitFiles(bool g2, char digit) {
    // A split file's name is the prefix, the file and the digit, so prefix ABCD with G2 and digit
    // 1 gives ABCDG21. The image object itself is renamed, so the pointers to it stay valid.
    CTextString name = CTextString::ConcatStringText(m_resRef, g2 ? "G2" : "G1");
    if (digit != 0) name += digit;
    SetCellName(g2 ? m_bodyImageG2 : m_bodyImageG1, name);
    if (m_bGlow) {
        CTextString glow = CTextString::ConcatStringText(m_glowResRef, g2 ? "G2" : "G1");
        if (digit != 0) glow += digit;
        SetCellName(g2 ? m_glowImageG2 : m_glowImageG1, glow);
    }
    m_nSplitSuffix = digit;
}

int32_t CAnimationMonster::SetSequence(uint16_t sequence) {
    // Set again for every request, so a weapon hidden by one sequence comes back with the next
    // unless that row hides it too.
    m_bShowWeapon = 1;
    const monstersequences::SRow* row = monstersequences::FindNew(sequence);
    if (row == nullptr) {
        // Unknown ids keep the file and group and restart the cycle.
        SetDirection(m_nFacing);
        for (CCellImage* image : {m_pCurrentBodyImage, m_bGlow ? m_pCurrentGlowImage : nullptr,
                                  m_bShowWeapon ? m_pCurrentWeaponImage : nullptr})
            if (image != nullptr) image->SetFrame(0);
        return int32_t(sequence);
    }
    // Both are read before the pointers and the group change, since the random start below
    // compares the old state with the new.
    const uint16_t previousGroup = m_nCycleGroup;
    const bool wasG1 = !IsG2Sequence();
    uint16_t group = row->group;
    char digit = row->digit;
    // kShootGroup only marks a shooting row; the group and digit used are the stored ones, which
    // SetWeaponCode sets to 3 or 4.
    if (row->group == monstersequences::kShootGroup) {
        group = m_nShootCycleGroup;
        digit = m_nShootSplitSuffix;
    }
    if (m_nAnimationId == kFinalFoe) {
        if (sequence == SEQ_AWAKE) group = 7, digit = '7';
        else if (sequence == SEQ_SLEEP) group = 6, digit = '6';
        else if (sequence == SEQ_DIE) {
            const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
            CGameArea* area = game != nullptr ? game->GetVisibleArea() : nullptr;
            const CVariableRecord* fight = area != nullptr ? area->m_cVariables.Find("FINALFIGHT") : nullptr;
            // From 8 upwards the variable selects group 4; a lower value, or no game, area or
            // variable, gives group 6, the same as sleep.
            const bool final = fight != nullptr && fight->m_nInteger >= 8;
            group = final ? 4 : 6;
            digit = final ? '4' : '6';
        }
    }
    const bool g2 = row->file == 2;
    m_pSequenceBodyImage = g2 ? &m_bodyImageG2 : &m_bodyImageG1;
    if (m_bGlow) m_pSequenceGlowImage = g2 ? &m_glowImageG2 : &m_glowImageG1;
    if (m_pCurrentWeaponImage != nullptr) m_pSequenceWeaponImage = g2 ? &m_weaponImageG2 : &m_weaponImageG1;
    if (row->flags & monstersequences::kWeaponHidden) m_bShowWeapon = 0;
    m_nCycleGroup = group;
    if (m_bSplitBams) {
        // The file is renamed before SetDirection, which selects the cycle in whatever file the
        // image then names.
        NameSplitFiles(g2, digit);
        // File palettes switch only together with split files.
        if (m_bFilePalettes) {
            m_bNewPalette = 1;
            m_newPalette.m_bitmap.SetName(g2 ? m_palette2 : m_palette1);
        }
    }
    SetDirection(m_nFacing);
    int frame = 0;
    // A random-start row begins at a random frame unless the same G1 group was already playing, in
    // which case it restarts at 0. SetDirection has run by now, so the frame count is that of the
    // new cycle.
    if ((row->flags & monstersequences::kRandomStart) && !(wasG1 && previousGroup == group) &&
        m_pCurrentBodyImage != nullptr)
        frame = RandomBelow(m_pCurrentBodyImage->GetSequenceFrameCount(m_pCurrentBodyImage->GetSequence()));
    // Replaces the frame SetDirection carried over from the old sequence; body, glow and weapon
    // get the same number so the layers stay in step.
    if (m_pCurrentBodyImage != nullptr) m_pCurrentBodyImage->SetFrame(frame);
    if (m_bGlow && m_pCurrentGlowImage != nullptr) m_pCurrentGlowImage->SetFrame(frame);
    if (m_bShowWeapon && m_pCurrentWeaponImage != nullptr) m_pCurrentWeaponImage->SetFrame(frame);
    // These are the ids for which IsAwakeReversed answers 1: their awake cycle is stepped back
    // once straight after being set to frame 0.
    if (sequence == SEQ_AWAKE && m_nAnimationId != kFinalFoe) PreviousFrame();
    return int32_t(row->reported);
}

void CAnimationMonster::SetDirection(int16_t facing) {
    // Taken before the pointers switch, so a turn in mid-cycle goes on at the same frame in the
    // new facing.
    const int frame = m_pCurrentBodyImage != nullptr ? m_pCurrentBodyImage->GetFrame() : 0;
    m_nFacing = int16_t(facing & 15);
    const int cycle = m_nCycleGroup * 9 + MonsterSourceFacing(m_nFacing);
    auto select = [&](CCellImage*& current, CCellImage* sequence) {
        current = sequence;
        if (current == nullptr) return;
        current->SetSequence(cycle);
        current->SetFrame(frame);
    };
    select(m_pCurrentBodyImage, m_pSequenceBodyImage);
    if (m_bGlow) select(m_pCurrentGlowImage, m_pSequenceGlowImage);
    if (m_pCurrentWeaponImage != nullptr) select(m_pCurrentWeaponImage, m_pSequenceWeaponImage);
}

void CAnimationMonster::SetWeaponCode(const char* code, const uint8_t* colors, uint32_t,
                                      std::span<const uint16_t, 6> values) {
    // Runs on every path, so the effects on these three ranges are cleared when a weapon is
    // removed as well as when one is changed.
    for (uint8_t range : {uint8_t(0x15), uint8_t(0x14), uint8_t(0x10)}) ClearColorEffect(range);
    if (characteranimation::IsEmpty(code) || m_bHideWeapons) {
        m_pCurrentWeaponImage = m_pSequenceWeaponImage = nullptr;
        return;
    }
    const CTextString g1 = CTextString::ConcatStringText(CTextString::ConcatStringText(m_resRef, "G1"), code);
    // Only the G1 file is looked up; when it does not exist the creature is drawn without a
    // weapon.
    if (!dimmResourceExists(CResourceName(g1).GetText().c_str(), CCellAnimation::kType)) {
        m_pCurrentWeaponImage = m_pSequenceWeaponImage = nullptr;
        return;
    }
    SetCellName(m_weaponImageG1, g1);
    SetCellName(m_weaponImageG2, CTextString::ConcatStringText(CTextString::ConcatStringText(m_resRef, "G2"), code));
    m_pSequenceWeaponImage = IsG2Sequence() ? &m_weaponImageG2 : &m_weaponImageG1;
    const bool alternate = values[5] != 0;
    // Takes effect at the next shooting sequence; the group being played is left alone.
    m_nShootCycleGroup = alternate ? 4 : 3;
    m_nShootSplitSuffix = alternate ? '4' : '3';
    ApplyRanges(m_weaponPalette, colors);
    m_pCurrentWeaponImage = m_pSequenceWeaponImage;
    // The weapon may have been null until now and so missed earlier SetDirection calls; it is
    // placed on the body's cycle and frame by hand.
    m_pCurrentWeaponImage->SetSequence(m_nCycleGroup * 9 + MonsterSourceFacing(m_nFacing));
    m_pCurrentWeaponImage->SetFrame(m_pCurrentBodyImage != nullptr ? m_pCurrentBodyImage->GetFrame() : 0);
}

// ---- frames ----

bool CAnimationMonster::IsFirstFrame() { return m_pCurrentBodyImage != nullptr && IsFirstFrameOf(*m_pCurrentBodyImage); }
// No image counts as finished, so code waiting for the last frame does not wait for ever.
bool CAnimationMonster::IsLastFrame() { return m_pCurrentBodyImage == nullptr || IsLastFrameOf(*m_pCurrentBodyImage); }
bool CAnimationMonster::IsFrameInSequence() {
    return m_pCurrentBodyImage != nullptr && IsFrameInSequenceOf(*m_pCurrentBodyImage);
}

void CAnimationMonster::NextFrame() {
    // The weapon is stepped even while m_bShowWeapon hides it, which keeps its frame moving along
    // with the body's.
    for (CCellImage* image : {m_pCurrentBodyImage, m_bGlow ? m_pCurrentGlowImage : nullptr, m_pCurrentWeaponImage})
        if (image != nullptr) NextFrameOf(*image);
}

void CAnimationMonster::PreviousFrame() {
    for (CCellImage* image : {m_pCurrentBodyImage, m_bGlow ? m_pCurrentGlowImage : nullptr, m_pCurrentWeaponImage})
        if (image != nullptr) PreviousFrameOf(*image);
}

bool CAnimationMonster::GetSequenceAndFrame(int32_t& cycle, int32_t& frame) {
    if (m_pCurrentBodyImage == nullptr) {
        cycle = frame = 0;
        return true;
    }
    return GetSequenceAndFrameOf(*m_pCurrentBodyImage, cycle, frame);
}

bool CAnimationMonster::GetCurrentResRefs(CTextString& first, CTextString& second, CTextString& third,
                                          CTextString& fourth) {
    first = NameOf(m_pCurrentBodyImage);
    second = NameOf(m_pCurrentWeaponImage);
    third.Empty();
    fourth.Empty();
    return true;
}

void CAnimationMonster::GetSelectionBounds(CRectangle& rect, CPosition& centre) {
    rect = CRectangle{0, 0, 2048, 2048};
    centre = CPosition{1024, 1024};
}

void CAnimationMonster::GetPartResRef(CTextString& name, int32_t part) {
    if (part != 0) {
        name.Empty();
        return;
    }
    monsteranimation::PartResRef(m_nAnimationId, true, m_resRef, name);
}

CColorPalette* CAnimationMonster::GetPartPalette(int32_t part) {
    // Null means there is nothing to recolour: false colour is off, the part is a weapon that is
    // not drawn, or the code is unknown.
    if (!m_bFalseColor) return nullptr;
    if (part == kPartBody) return &m_bodyPalette;
    if (part == kPartWeapon && m_pCurrentWeaponImage != nullptr) return &m_weaponPalette;
    return nullptr;
}

// ---- sounds ----

const char* CAnimationMonster::GetWalkSoundPrefix() { return m_walkSoundPrefix; }

void CAnimationMonster::GetWalkSound(CResourceName& name, int32_t terrain) {
    name = CResourceName();
    if (m_walkSound.IsEmpty()) {
        const monsteranimation::SWalkSound row = monsteranimation::GroupWalkSound(m_nAnimationId, true);
        if (row.prefix != nullptr) {
            MakeWalkSoundVariant(row.prefix, row.variants, RandomBelow(row.variants), name);
            return;
        }
        if (!row.terrain) return;
    }
    // A description's own prefix without variants walks by the terrain too.
    GetWalkSoundOf(name, terrain, kStandardWalkSounds);
}

// ---- description ----

bool CAnimationMonster::ReadIniDescription(const char* name) {
    CIniReader ini;
    ini.Load(name);
    return ReadDescription(ini);
}

bool CAnimationMonster::ReadDescription(CIniReader& ini) { return ReadTypeDescription(ini, "monster"); }

void CAnimationMonster::ReadTypeKey(uint32_t code, const CTextString& key, const CTextString& value) {
    switch (code) {
    case KeyCode("RESR"): m_resRef = value; break;
    case KeyCode("CAN_"): m_bCanLieDown = TextToInt(value); break;
    case KeyCode("DETE"): m_bDetectedByInfravision = uint8_t(TextToInt(value)); break;
    case KeyCode("FALS"): m_bFalseColor = TextToInt(value); break;
    case KeyCode("PATH"): m_bPathSmooth = TextToInt(value); break;
    case KeyCode("SPLI"): m_bSplitBams = TextToInt(value); break;
    case KeyCode("TRAN"): m_bTranslucent = TextToInt(value); break;
    // Both palette keys share this code, so the full name decides which one is stored. Either of
    // them switches the file palettes on.
    case KeyCode("PALE"):
        m_bFilePalettes = 1;
        if (key == "palette1") m_palette1 = CResourceName(value);
        else if (key == "palette2") m_palette2 = CResourceName(value);
        break;
    case KeyCode("GLOW"):
        m_bGlow = 1;
        m_glowResRef = value;
        break;
    case KeyCode("HIDE"): m_bHideWeapons = TextToInt(value); break;
    case KeyCode("NEW_"):
        m_bNewPalette = 1;
        m_newPalette.m_bitmap.SetName(CResourceName(value));
        break;
    default: break;
    }
}

void CAnimationMonster::WriteIniDescription(std::unique_ptr<char[]>& text, size_t& length) {
    // The base writes its part first and this section is appended after it. The keys written here
    // are ones ReadTypeKey reads back.
    CCreatureAnimation::WriteIniDescription(text, length);
    CTextString lines;
    lines.Format("can_lie_down=%d\ndetected_by_infravision=%d\nfalse_color=%d\npath_smooth=%d\nresref=%s\n"
                 "split_bams=%d\ntranslucent=%d\n",
                 m_bCanLieDown, int(m_bDetectedByInfravision), m_bFalseColor, m_bPathSmooth, m_resRef.c_str(),
                 m_bSplitBams, m_bTranslucent);
    // Written only when in use, because reading either palette key back turns file palettes on.
    if (m_bFilePalettes) {
        CTextString palettes;
        palettes.Format("palette1=%s\npalette2=%s\n", m_palette1.GetText().c_str(), m_palette2.GetText().c_str());
        lines += palettes;
    }
    AppendIniSection(text, length, "monster", lines);
}
