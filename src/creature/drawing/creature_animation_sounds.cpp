/*
 * Fills an animation's sound lists and plays or names sounds from them. ReadSoundIni loads names
 * and frames from the animation's ini section, or else from a sound table. PickSequenceSound
 * chooses an entry of a list, and PlaySequenceSound plays the chosen one against the current
 * frame, so a pick belongs before it. Walk sounds take a separate path: their name is built from
 * the animation's own base name or a terrain table.
 */
#include <cstring>

#include "animation/animation_description.h"
#include "animation/creature_animation.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/text/ini_reader.h"
#include "resources/text/text_table.h"
#include "rules/table_values.h"

namespace {

constexpr int kTextTableType = 1012;
// Row pairs of a sound table fill lists 0 to 19 at most.
constexpr int kTableRowLimit = 40;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Splits off the text before the first blank; the rest, trimmed, stays in text.
CTextString SplitFirstWord(CTextString& text) {
    // For example, "5  9 12" returns "5" and leaves "9 12"; text with no blank is returned whole
    // and leaves nothing.
    int end = 0;
    while (end < text.GetLength() && !IsBlank(text.c_str()[end])) ++end;
    CTextString word = text.Left(end);
    text = text.MidFrom(end);
    text.TrimLeft();
    text.TrimRight();
    return word;
}

void Trimmed(CTextString& text) {
    text.TrimLeft();
    text.TrimRight();
}

}  // namespace

const char* const CCreatureAnimation::kStandardWalkSounds[16] = {
    nullptr,   "WAL_04 ", "WAL_MT ", "WAL_02 ", "WAL_05 ", "WAL_06 ", "WAL_01 ", "WAL_03 ",
    nullptr,   "WAL_02 ", nullptr,   "WAL_01 ", nullptr,   nullptr,   nullptr,   "WAL_04 ",
};

void CCreatureAnimation::ReadSoundIni() {
    CIniReader ini;
    ini.Load(GetDescriptionName(m_nAnimationId));
    // A sounds section, even an empty one, keeps the sound table from being read.
    if (const CIniSection* section = ini.FindSection("sounds")) {
        for (const CIniPair& pair : section->GetPairs()) {
            bool frameKey = false;
            const int list = MatchSoundKey(pair.m_key.c_str(), frameKey);
            if (list < 0) continue;
            CRandomSoundList& sounds = m_sequenceSounds[list];
            const char* p = pair.m_value.c_str();
            // The position in the comma list ties a name to its frame, so the two keys may come in
            // either order: the third name and the third frame meet in entry 2.
            for (size_t i = 0;; ++i) {
                const char* comma = std::strchr(p, ',');
                const size_t length = comma != nullptr ? size_t(comma - p) : std::strlen(p);
                CTextString token(p, int(length));
                Trimmed(token);
                CRandomSoundList::SEntry& entry = sounds.EntryAt(i);
                if (frameKey) entry.m_nFrame = TextToInt(token);
                else entry.m_name = CResourceName(token);
                if (comma == nullptr) break;
                p = comma + 1;
            }
        }
        return;
    }
    if (!m_soundRef.IsSet() || !dimmResourceExists(m_soundRef.GetText().c_str(), kTextTableType)) return;
    CTextTable table;
    table.LoadVariant(m_soundRef.GetText().c_str());
    const CTextString& none = table.GetDefault();
    // Even rows hold names and the odd row after each holds their frames: list 5 reads rows 10 and
    // 11.
    for (int k = 0; 2 * k < table.GetRowCount() && 2 * k < kTableRowLimit; ++k) {
        CTextString names = table.GetAtIndex(0, 2 * k);
        CTextString frames = table.GetAtIndex(0, 2 * k + 1);
        Trimmed(names);
        Trimmed(frames);
        int32_t first = -1;
        while (!names.IsEmpty()) {
            const CTextString name = SplitFirstWord(names);
            // A skipped name uses up no frame.
            if (name == none) continue;
            CRandomSoundList::SEntry entry;
            entry.m_name = CResourceName(name);
            if (!frames.IsEmpty()) {
                entry.m_nFrame = TextToInt(SplitFirstWord(frames));
                if (first == -1) first = entry.m_nFrame;
            } else {
                // With fewer frames than names, the remaining names reuse the first frame: names A
                // B C with frames 5 9 give 5, 9 and 5. Without frames it is 0.
                entry.m_nFrame = first > 0 ? first : 0;
            }
            m_sequenceSounds[k].m_entries.push_back(entry);
        }
    }
}

void CCreatureAnimation::PickSequenceSound(int32_t list) {
    if (list >= 0 && list < kSequenceSoundLists) m_sequenceSounds[list].Pick();
}

bool CCreatureAnimation::PlaySequenceSound(CGameSprite* creature) {
    if (creature == nullptr) return false;
    int32_t cycle = 0, frame = 0;
    if (!GetSequenceAndFrame(cycle, frame)) frame = 0;
    bool result = false;
    if (creature->m_sequence >= 0 && creature->m_sequence <= SEQ_SLEEP)
        result = m_sequenceSounds[creature->m_sequence].PlayChosen(frame, creature);
    // A pending flag is cleared only once its sound plays, so a failed try is repeated on the next
    // call. A battle cry that plays returns at once and leaves a pending selection sound for
    // later.
    if (creature->m_bBattleCryPending) {
        result = m_sequenceSounds[17].PlayChosen(-1, creature);
        if (result) {
            creature->m_bBattleCryPending = 0;
            return result;
        }
    }
    if (creature->m_bSelectionSoundPending) {
        result = m_sequenceSounds[18].PlayChosen(-1, creature);
        if (result) creature->m_bSelectionSoundPending = 0;
    }
    return result;
}

// A base of "-" means silence; an empty base, "*" or a count of zero falls back to the terrain
// table, whose sounds have four variants. The name is cleared first, so it stays empty when no
// base is found.
void CCreatureAnimation::GetWalkSoundOf(CResourceName& name, int32_t terrain, const char* const table[16]) {
    name = CResourceName();
    if (m_walkSound == "-") return;
    const char* base = nullptr;
    int count = 0;
    if (!m_walkSound.IsEmpty() && m_walkSound != "*" && m_nWalkSoundCount > 0) {
        base = m_walkSound.c_str();
        count = m_nWalkSoundCount;
    } else if (terrain >= 0 && terrain < 16 && table != nullptr && table[terrain] != nullptr) {
        base = table[terrain];
        count = 4;
    }
    if (base == nullptr) return;
    const int k = RandomBelow(count);
    MakeWalkSoundVariant(base, count, k, name);
}
