/*
 * Gives a creature made of a body and an optional weapon its own data and its table of sequences,
 * on top of the shared layered base. Construction takes the data from a named description or,
 * failing that, from a row chosen by the animation id, and then lets the base name the images and
 * set the facing. SetSequence turns a game sequence into a file, G1 or G2, and a cycle group,
 * after which the base's StartSequence points both layers at it. The body image is the reference
 * for cycle and frame.
 */
#include "animation/animation_monster_layered.h"

#include <iterator>

#include "animation/animation_description.h"
#include "animation/character_animation_common.h"
#include "core/types/random.h"
#include "resources/text/ini_reader.h"
#include "rules/table_values.h"

using characteranimation::NameOf;

// The id is stored first because both ApplyIdRow and FinishConstruction read it. The creature
// begins in group 1, the group SetSequence uses for standing ready.
CAnimationMonsterLayered::CAnimationMonsterLayered(uint16_t animationId, const uint8_t* colors, uint16_t facing) {
    m_nAnimationId = animationId;
    if (!ReadIniDescription(GetDescriptionName(animationId))) ApplyIdRow();
    FinishConstruction(colors, 1, facing);
}

CAnimationMonsterLayered::~CAnimationMonsterLayered() = default;

void CAnimationMonsterLayered::ApplyIdRow() {
    struct SRow {
        const char* prefix;
        uint8_t move;
        int32_t freq;
        const char* weapon1;
        const char* weapon2;
        const char* death;  // null: the construction's
    };
    static constexpr SRow kRows[] = {
        {"MGNL", 5, 7, "S1", "HB", "FAL_03B"},
        {"MHOB", 5, 7, "S1", "BW", nullptr},
        {"MKOB", 6, 9, "SS", "BW", "FAL_01B"},
    };
    // Bits 8 to 11 of the id choose the row: 0x8100 gives 1, the "MHOB" row. From 0x8300 on there
    // is no row, and the fields keep the values they had.
    const unsigned group = (m_nAnimationId >> 8) & 0xF;
    if (group >= std::size(kRows)) return;
    const SRow& row = kRows[group];
    m_resRef = row.prefix;
    m_nMoveScale = m_nCurrentMoveScale = row.move;
    m_nSoundFreq = row.freq;
    m_weapon1Code = row.weapon1;
    m_weapon2Code = row.weapon2;
    if (row.death != nullptr) m_pDeathSound = row.death;
}

// ---- names ----

CColorPalette* CAnimationMonsterLayered::GetPartPalette(int32_t part) {
    if (part == kPartBody) return &m_bodyPalette;
    // The weapon's palette is offered only while a weapon is held; callers must expect null for it
    // and for unknown parts.
    if (part == kPartWeapon && m_pCurrentWeaponImage != nullptr) return &m_weaponPalette;
    return nullptr;
}

void CAnimationMonsterLayered::GetPartResRef(CTextString& name, int32_t part) {
    GetPartResRefOf(m_resRef, name, part);
    // A described prefix can be longer than a resource name; the name callers build from it is not.
    name = CTextString(CResourceName(name).GetText().c_str());
}

bool CAnimationMonsterLayered::GetCurrentResRefs(CTextString& first, CTextString& second, CTextString& third,
                                                 CTextString& fourth) {
    first = NameOf(m_pCurrentBodyImage);
    second = NameOf(m_pCurrentWeaponImage);
    third.Empty();
    fourth.Empty();
    return true;
}

bool CAnimationMonsterLayered::GetSequenceAndFrame(int32_t& cycle, int32_t& frame) {
    // Without a body the answer is cycle 0, frame 0, and still counts as a success.
    if (m_pCurrentBodyImage == nullptr) {
        cycle = frame = 0;
        return true;
    }
    return GetSequenceAndFrameOf(*m_pCurrentBodyImage, cycle, frame);
}

void CAnimationMonsterLayered::GetWalkSound(CResourceName& name, int32_t terrain) {
    // The prefix and count given here matter only when the description names no walking sound; in
    // the default case the null prefix then leaves the name empty.
    switch ((m_nAnimationId >> 8) & 0xF) {
    case 0x0: GetLayeredWalkSound(name, terrain, "WAL_28 ", 4, false); break;
    case 0x1: GetLayeredWalkSound(name, terrain, "WAL_29 ", 4, false); break;
    case 0x2: GetLayeredWalkSound(name, terrain, "WAL_26 ", 2, false); break;
    default: GetLayeredWalkSound(name, terrain, nullptr, 0, false); break;
    }
}

// ---- sequences ----

int32_t CAnimationMonsterLayered::SetSequence(uint16_t sequence) {
    // Set anew for each sequence, since the lying and twitching cases below clear it, and before
    // StartSequence, which reads it.
    m_bShowWeapon = 1;
    // The old group and file must be read before play overwrites them.
    const uint16_t previousGroup = m_nCycleGroup;
    const bool wasG1 = ShowsG1();
    bool randomStart = false;
    uint16_t reported = sequence;
    auto play = [&](bool g1, uint16_t group, bool random) {
        // A random start is dropped when the same G1 group was already playing: SEQ_READY after
        // SEQ_CONJURE starts at frame 0, while after SEQ_WALK it starts anywhere in the cycle.
        randomStart = random && !(previousGroup == group && wasG1);
        ChooseFile(g1);
        m_nCycleGroup = group;
    };
    const bool secondWeapon = m_nWeaponIndex == 1;
    switch (sequence) {
    case SEQ_AWAKE:
    case SEQ_DIE:
    case SEQ_SLEEP:
        play(true, 4, false);
        m_bShowWeapon = 0;
        break;
    case SEQ_CAST:
    case SEQ_CONJURE: play(true, 1, true); break;
    case SEQ_DAMAGE: play(true, 3, false); break;
    case SEQ_PAUSE: play(true, 2, true); break;
    case SEQ_READY:
    case SEQ_EMERGE:
    case SEQ_HIDE:
    case SEQ_COMBAT_STANCE:
        play(true, 1, true);
        // The standing variants are all reported as SEQ_READY, whereas casting shares their frames
        // but keeps its own number.
        reported = SEQ_READY;
        break;
    case SEQ_SHOOT: play(false, 2, false); break;
    case SEQ_TWITCH:
        play(true, 5, false);
        m_bShowWeapon = 0;
        break;
    case SEQ_WALK: play(true, 0, false); break;
    case SEQ_ATTACK_SLASH:
        // The first weapon has group 0 for a slash, 1 for a backslash and either at random for a
        // jab; all three are reported as SEQ_ATTACK.
        play(false, secondWeapon ? 2 : 0, false);
        reported = SEQ_ATTACK;
        break;
    case SEQ_ATTACK_BACKSLASH:
        play(false, secondWeapon ? 2 : 1, false);
        reported = SEQ_ATTACK;
        break;
    case SEQ_ATTACK_JAB:
        play(false, secondWeapon ? 2 : uint16_t(RandomBelow(2)), false);
        reported = SEQ_ATTACK;
        break;
    // An unlisted sequence keeps the file and group in use, but StartSequence still restarts them
    // at frame 0.
    default: break;
    }
    StartSequence(randomStart, sequence == SEQ_AWAKE);
    return int32_t(reported);
}

// ---- description ----

bool CAnimationMonsterLayered::ReadIniDescription(const char* name) {
    CIniReader ini;
    ini.Load(name);
    return ReadDescription(ini);
}

bool CAnimationMonsterLayered::ReadDescription(CIniReader& ini) { return ReadTypeDescription(ini, "monster_layered"); }

void CAnimationMonsterLayered::ReadTypeKey(uint32_t, const CTextString& key, const CTextString& value) {
    // Whole keys: "resref" and the two weapon keys share their first four letters.
    if (key == "resref_weapon1") m_weapon1Code = value;
    else if (key == "resref_weapon2") m_weapon2Code = value;
    else if (key == "resref") m_resRef = value;
    else if (key == "hide_weapons") m_bHideWeapons = TextToInt(value);
}

// The shared sections are written first and this type's section is appended, with keys that
// ReadTypeKey recognises.
void CAnimationMonsterLayered::WriteIniDescription(std::unique_ptr<char[]>& text, size_t& length) {
    CCreatureAnimation::WriteIniDescription(text, length);
    CTextString lines;
    lines.Format("resref=%s\nresref_weapon1=%s\nresref_weapon2=%s\n", m_resRef.c_str(), m_weapon1Code.c_str(),
                 m_weapon2Code.c_str());
    AppendIniSection(text, length, "monster_layered", lines);
}
