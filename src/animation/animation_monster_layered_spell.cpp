/*
 * Sets up and plays a two-layer monster that takes its values from a description or, failing that,
 * from one of four built-in rows picked by its id. Construction settles those values first and
 * then lets the shared base name the images and take the facing, so these steps cannot be swapped.
 * Afterwards SetSequence turns a sequence id into an image set and cycle group, decides whether
 * the weapon shows, and hands over to the base's StartSequence.
 */
#include "animation/animation_monster_layered_spell.h"

#include <iterator>

#include "animation/animation_description.h"
#include "core/types/random.h"
#include "resources/text/ini_reader.h"
#include "rules/table_values.h"

CAnimationMonsterLayeredSpell::CAnimationMonsterLayeredSpell(uint16_t animationId, const uint8_t* colors,
                                                             uint16_t facing) {
    m_nAnimationId = animationId;
    // The built-in row is only a fallback: once a description was read, even one that leaves keys
    // out, no row value is mixed in.
    if (!ReadIniDescription(GetDescriptionName(animationId))) ApplyIdRow();
    FinishConstruction(colors, 2, facing);
}

CAnimationMonsterLayeredSpell::~CAnimationMonsterLayeredSpell() = default;

void CAnimationMonsterLayeredSpell::ApplyIdRow() {
    struct SRow {
        const char* prefix;
        uint8_t move;
        int32_t freq;
        const char* weapon1;
        const char* weapon2;
        bool invulnerable;
        bool falseColor;
        bool dualAttack;
        const char* death;  // null: the construction's
    };
    static constexpr SRow kRows[] = {
        {"MSIR", 6, 5, "", "BW", false, true, false, nullptr},
        {"UVOL", 6, 5, "MS", "", true, false, false, nullptr},
        {"MOGM", 6, 7, "S1", "", false, true, true, "FAL_03B"},
        {"MDKN", 7, 7, "", "", false, false, true, "FAL_03B"},
    };
    // Bits 8 to 11 of the id choose the row: 0x2300 gives row 3. From 0x2400 on there is no row,
    // and the values the object was built with stay.
    const unsigned group = (m_nAnimationId >> 8) & 0xF;
    if (group >= std::size(kRows)) return;
    const SRow& row = kRows[group];
    m_resRef = row.prefix;
    m_nMoveScale = m_nCurrentMoveScale = row.move;
    m_nSoundFreq = row.freq;
    m_weapon1Code = row.weapon1;
    m_weapon2Code = row.weapon2;
    m_bInvulnerable = row.invulnerable ? 1 : 0;
    m_bFalseColor = row.falseColor ? 1 : 0;
    m_bDualAttack = row.dualAttack ? 1 : 0;
    if (row.death != nullptr) m_pDeathSound = row.death;
    if (row.dualAttack) m_nPersonalSpace = 3;
}

void CAnimationMonsterLayeredSpell::GetWalkSound(CResourceName& name, int32_t terrain) {
    switch ((m_nAnimationId >> 8) & 0xF) {
    case 0x0: GetLayeredWalkSound(name, terrain, "WAL_24 ", 4, false); break;
    case 0x1: GetLayeredWalkSound(name, terrain, nullptr, 4, true); break;
    case 0x2:
    case 0x3: GetLayeredWalkSound(name, terrain, "WAL_30 ", 4, false); break;
    // Ids without a row pass neither a prefix nor the terrain flag, so they have a walking sound
    // only if their description asks for one.
    default: GetLayeredWalkSound(name, terrain, nullptr, 0, false); break;
    }
}

// ---- sequences ----

int32_t CAnimationMonsterLayeredSpell::SetSequence(uint16_t sequence) {
    m_bShowWeapon = 1;
    const uint16_t previousGroup = m_nCycleGroup;
    const bool wasG1 = ShowsG1();
    bool randomStart = false;
    uint16_t reported = sequence;
    auto play = [&](bool g1, uint16_t group, bool random) {
        // The test uses the state saved before play overwrites it. Ready after conjure, both group
        // 2 of G1, asks for no random start; ready after an attack from group 2 of G2 does, since
        // wasG1 is false.
        randomStart = random && !(previousGroup == group && wasG1);
        ChooseFile(g1);
        m_nCycleGroup = group;
    };
    // The dual attack strikes from group 2 or 0 with even odds; it never shoots.
    auto attack = [&] {
        // RandomBelow is called only for a dual attacker; the others strike from group 0, and
        // their group 2 of G2 is left to shooting.
        play(false, m_bDualAttack && RandomBelow(2) == 0 ? 2 : 0, false);
        reported = SEQ_ATTACK;
    };
    auto ready = [&] {
        play(true, 2, true);
        reported = SEQ_READY;
    };
    switch (sequence) {
    case SEQ_AWAKE:
    case SEQ_DIE:
    case SEQ_SLEEP:
        play(true, 4, false);
        m_bShowWeapon = 0;
        break;
    case SEQ_CAST: play(false, 1, false); break;
    case SEQ_CONJURE: play(true, 2, true); break;
    case SEQ_DAMAGE: play(true, 3, false); break;
    case SEQ_PAUSE: play(true, 1, true); break;
    case SEQ_READY:
    case SEQ_EMERGE:
    case SEQ_HIDE:
    case SEQ_COMBAT_STANCE: ready(); break;
    case SEQ_SHOOT:
        if (m_bDualAttack) ready();
        else play(false, 2, false);
        break;
    case SEQ_TWITCH:
        play(true, 5, false);
        m_bShowWeapon = 0;
        break;
    case SEQ_WALK: play(true, 0, false); break;
    case SEQ_ATTACK_SLASH:
    case SEQ_ATTACK_BACKSLASH:
    case SEQ_ATTACK_JAB: attack(); break;
    // An id without a case keeps the image set and cycle group, but it still goes through
    // StartSequence with the weapon switched on and is reported back as given.
    default: break;
    }
    StartSequence(randomStart, sequence == SEQ_AWAKE);
    return int32_t(reported);
}

// ---- description ----

bool CAnimationMonsterLayeredSpell::ReadIniDescription(const char* name) {
    CIniReader ini;
    ini.Load(name);
    return ReadDescription(ini);
}

bool CAnimationMonsterLayeredSpell::ReadDescription(CIniReader& ini) {
    return ReadTypeDescription(ini, "monster_layered_spell");
}

void CAnimationMonsterLayeredSpell::ReadTypeKey(uint32_t code, const CTextString& key, const CTextString& value) {
    switch (code) {
    case KeyCode("DUAL"): m_bDualAttack = TextToInt(value); break;
    case KeyCode("HIDE"): m_bHideWeapons = TextToInt(value); break;
    case KeyCode("FALS"): m_bFalseColor = TextToInt(value); break;
    case KeyCode("INVU"): m_bInvulnerable = uint8_t(TextToInt(value)); break;
    case KeyCode("RESR"):
        // Three keys share this code, so the full key has to be compared; one that matches none of
        // them is ignored.
        if (key == "resref_weapon1") m_weapon1Code = value;
        else if (key == "resref_weapon2") m_weapon2Code = value;
        else if (key == "resref") m_resRef = value;
        break;
    default: break;
    }
}

void CAnimationMonsterLayeredSpell::WriteIniDescription(std::unique_ptr<char[]>& text, size_t& length) {
    CCreatureAnimation::WriteIniDescription(text, length);
    CTextString lines;
    lines.Format("dual_attack=%d\nfalse_color=%d\ninvulnerable=%d\nresref=%s\nresref_weapon1=%s\nresref_weapon2=%s\n",
                 m_bDualAttack, m_bFalseColor, int(m_bInvulnerable), m_resRef.c_str(), m_weapon1Code.c_str(),
                 m_weapon2Code.c_str());
    AppendIniSection(text, length, "monster_layered_spell", lines);
}
