/*
 * Turns an animation's description into field values and back into text. Reading applies the
 * [general] pairs first and then hands a type's own section pair by pair to the virtual
 * ReadTypeKey, so the general fields are set by then. Writing makes the general text first, and
 * each further section is added by rebuilding the whole buffer.
 */
#include <cctype>
#include <cstring>

#include "animation/animation_description.h"
#include "animation/creature_animation.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/text/ini_reader.h"
#include "rules/table_values.h"

namespace {

constexpr int kSoundType = 4;

bool SoundExists(const char* name) { return dimmResourceExists(name, kSoundType); }

// A copy the caller owns, with its terminator.
void HandOut(const CTextString& text, std::unique_ptr<char[]>& out, size_t& length) {
    // The length leaves out the terminator, though the buffer holds it: a text of 10 characters
    // takes 11 bytes and reports 10.
    length = size_t(text.GetLength());
    out = std::make_unique<char[]>(length + 1);
    std::memcpy(out.get(), text.c_str(), length + 1);
}

}  // namespace

bool CCreatureAnimation::ReadIniDescription(const char* name) {
    CIniReader ini;
    ini.Load(name);
    return ReadGeneralIni(ini.FindSection("general"));
}

bool CCreatureAnimation::ReadTypeDescription(CIniReader& ini, const char* section, const char* alsoRequired) {
    if (!ReadGeneralIni(ini.FindSection("general"))) return false;
    const CIniSection* own = ini.FindSection(section);
    // The [general] values are already in the fields here, so a false from this line does not undo
    // them.
    if (own == nullptr || (alsoRequired != nullptr && ini.FindSection(alsoRequired) == nullptr)) return false;
    for (const CIniPair& pair : own->GetPairs()) {
        CTextString key = pair.m_key;
        // The cast keeps tolower defined for characters above 127, which a signed char would pass
        // as negative numbers.
        for (int i = 0; i < key.GetLength(); ++i) key.SetAt(i, char(std::tolower(static_cast<unsigned char>(key[i]))));
        ReadTypeKey(PackFourCharsUpper(key.c_str()), key, pair.m_value);
    }
    return true;
}

void CCreatureAnimation::ReadTypeKey(uint32_t, const CTextString&, const CTextString&) {}

bool CCreatureAnimation::ReadGeneralIni(const CIniSection* section) {
    if (section == nullptr) return false;
    for (const CIniPair& pair : section->GetPairs()) {
        // Only the combat-round case uses the index, to choose among the images; it starts at 0
        // again for each pair.
        int index = 0;
        const EGeneralKey key = MatchGeneralKey(pair.m_key.c_str(), index);
        // Converted for every pair, text values included, but only the numeric cases use it. The
        // byte fields keep its low 8 bits, so a move scale of 300 is stored as 44.
        const int32_t number = TextToInt(pair.m_value);
        switch (key) {
        case EGeneralKey::kNone: break;
        case EGeneralKey::kMoveScale: m_nMoveScale = uint8_t(number); break;
        case EGeneralKey::kEllipse: m_rEllipse.right = number; break;
        case EGeneralKey::kColorBlood: m_nColorBlood = uint8_t(number); break;
        case EGeneralKey::kColorChunks: m_nColorChunks = uint8_t(number); break;
        case EGeneralKey::kSoundFreq: m_nSoundFreq = number; break;
        case EGeneralKey::kSoundRef: m_soundRef = CResourceName(pair.m_value); break;
        case EGeneralKey::kPersonalSpace: m_nPersonalSpace = uint8_t(number); break;
        case EGeneralKey::kCastFrame: m_nCastFrame = int16_t(number); break;
        case EGeneralKey::kBrightest: m_bBrightest = uint8_t(number); break;
        case EGeneralKey::kMultiplyBlend: m_bMultiplyBlend = uint8_t(number); break;
        case EGeneralKey::kLightSource: m_bLightSource = uint8_t(number); break;
        case EGeneralKey::kHeight: m_nHeight = number; break;
        case EGeneralKey::kOutline: m_bOutline = number != 0 ? 1 : 0; break;
        case EGeneralKey::kWalkSound: {
            const int count = ReadWalkSound(pair.m_value, m_walkSound, SoundExists);
            // A negative count leaves the former count standing.
            if (count >= 0) m_nWalkSoundCount = uint8_t(count);
            break;
        }
        case EGeneralKey::kNewPalette:
            m_bNewPalette = 1;
            m_newPalette.m_bitmap.SetName(CResourceName(pair.m_value));
            break;
        case EGeneralKey::kCombatRound: m_combatRoundImages[index].m_bitmap.SetName(CResourceName(pair.m_value)); break;
        }
    }
    return true;
}

void CCreatureAnimation::WriteIniDescription(std::unique_ptr<char[]>& text, size_t& length) {
    CTextString general;
    // Only the top hexadecimal digit of the id is written, so 0x7F03 gives 7000. The cast frame
    // goes out unsigned: -1 is written as 65535, which narrows back to -1 when read.
    general.Format("[general]\nanimation_type=%04x\nmove_scale=%d\nellipse=%d\ncolor_blood=%d\ncolor_chunks=%d\n"
                   "sound_freq=%d\nsound_death=%s\npersonal_space=%d\ncast_frame=%d\nbrightest=%d\n"
                   "multiply_blend=%d\nlight_source=%d\nsound_ref=%s\n\n",
                   unsigned(m_nAnimationId & 0xF000), int(m_nMoveScale), int(m_rEllipse.right), int(m_nColorBlood),
                   int(m_nColorChunks), int(m_nSoundFreq), m_pDeathSound != nullptr ? m_pDeathSound : "",
                   int(m_nPersonalSpace), int(uint16_t(m_nCastFrame)), int(m_bBrightest), int(m_bMultiplyBlend),
                   int(m_bLightSource), m_soundRef.GetText().c_str());
    HandOut(general, text, length);
}

void CCreatureAnimation::AppendIniSection(std::unique_ptr<char[]>& text, size_t& length, const char* section,
                                          const CTextString& lines) {
    CTextString whole;
    // The old text is copied into the new string before HandOut replaces the buffer, since that
    // frees what text points to. A null text counts as empty.
    whole.Format("%s\n[%s]\n", text ? text.get() : "", section != nullptr ? section : "");
    whole += lines;
    HandOut(whole, text, length);
}
