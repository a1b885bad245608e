// The portrait carousel, the voice list, the biography and the thief skills of character
// generation, and the operations still waiting for rules of their own.
#include <SDL_log.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/records/creature_base_stats.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "resources/catalog/dlc_registry.h"
#include "resources/catalog/resource_catalog.h"
#include "media/image/resource_bitmap.h"
#include "resources/text/string_table.h"
#include "media/sound/sound_mixer.h"
#include "rules/rule_book.h"
#include "screens/create_char/screen_create_char.h"
#include "ui/script_calls/chargen_script_calls.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/ui_script_file.h"
#include "ui/script_calls/world_script_calls.h"

namespace {

constexpr uint32_t kSlotBiographyBase = CVelGame::kImportedBiography;
constexpr uint32_t kDefaultBiography = CVelGame::kDefaultBiography;
constexpr uint32_t kProtagonistBiography = CVelGame::kProtagonistBiography;
constexpr int kVoiceSoundType = 4;
// 'a'-'z', '1'-'9', '0' and '_'.
constexpr int kSoundLetterCycle = 37;

// Null until the global object exists, so both biography writers give up on null before they touch
// the creature's reference. The pointer belongs to the string table; callers must not free it.
CStringOverrides* Overrides() {
    return g_pVastelHollin != nullptr ? &g_pVastelHollin->GetStringTable().GetOverrides() : nullptr;
}

bool BitmapExists(const CTextString& name) {
    return !name.IsEmpty() && dimmResourceExists(name.c_str(), CResourceBitmap::kType);
}

// Ignores case, but only when the caller passes a capital letter, because the lower-case form is
// worked out as letter - 'A' + 'a'. An empty text gives false, which shields WithLastLetter from
// being called on one.
bool EndsWith(const CTextString& text, char letter) {
    const int length = text.GetLength();
    return length > 0 && (text[length - 1] == letter || text[length - 1] == char(letter - 'A' + 'a'));
}

// Needs a text of at least one character; callers test EndsWith first. "ABCM" with 'L' gives
// "ABCL".
CTextString WithLastLetter(const CTextString& text, char letter) {
    CTextString result = text.Left(text.GetLength() - 1);
    result += letter;
    return result;
}

// Logs once per run that an operation's rules are not built yet, so a menu that calls it every
// frame does not flood the log.
void LogWaiting(const char* operation, const char* waitsFor) {
    static std::set<std::string> logged;
    if (logged.insert(operation).second)
        SDL_Log("CScreenCreateChar::%s does nothing yet: %s are not available", operation, waitsFor);
}

// The stored byte and the level-up floor of a skill as the proficiency step lists it.
struct SSkillField {
    uint8_t CCreatureBaseStats::*m_pField;
    int m_nFloorIndex;
};
// Turns a row of the skill list into its field and floor. On false, out is left unset and must not
// be read.
bool SkillField(int skill, SSkillField& out) {
    static constexpr SSkillField kSkills[] = {
        {&CCreatureBaseStats::m_nPickPockets, 0},   {&CCreatureBaseStats::m_nLockPicking, 2},
        {&CCreatureBaseStats::m_nFindTraps, 3},     {&CCreatureBaseStats::m_nMoveSilently, 4},
        {&CCreatureBaseStats::m_nHideInShadows, 5}, {&CCreatureBaseStats::m_nDetectIllusion, 6},
        {&CCreatureBaseStats::m_nSetTraps, 1},      {&CCreatureBaseStats::m_nMoveSilently, 4},
    };
    static constexpr SSkillField kSkillsMode3[] = {
        {&CCreatureBaseStats::m_nMoveSilently, 4},
        {&CCreatureBaseStats::m_nFindTraps, 3},
        {&CCreatureBaseStats::m_nPickPockets, 0},
        {&CCreatureBaseStats::m_nLockPicking, 2},
    };
    const bool mode3 = g_nEngineMode == 3;
    // These counts are written by hand and must change together with the two tables, since they
    // are the bounds check for the lookup below.
    const int count = mode3 ? 4 : 8;
    if (skill < 0 || skill >= count) return false;
    out = mode3 ? kSkillsMode3[skill] : kSkills[skill];
    return true;
}

}  // namespace

// Finds the bitmap name of the current portrait for a size letter, building the carousel on first
// use. It tries the name plus the letter, then the name with its final letter swapped. For entry
// "ABCM" and 'L' that means "ABCML", then "ABCL". If neither bitmap exists the bare entry is
// returned, so a non-empty result does not prove that a bitmap exists.
CTextString CScreenCreateChar::GetCurrentPortrait(char letter) {
    CGameSprite* creature = Character();
    if (creature == nullptr) return CTextString();
    if (m_pPortraitList == nullptr || m_pPortraitList->GetCount() == 0) FillPortraitCarousel(*creature);
    // Still null after filling when no entry suits the creature's gender and there are no custom
    // pictures.
    if (m_pCurrentPortrait == nullptr) return CTextString();
    const CTextString base = m_pPortraitList->GetAt(m_pCurrentPortrait);
    CTextString withLetter = base;
    withLetter += letter;
    if (BitmapExists(withLetter)) return withLetter;
    const char other = letter == 'L' ? 'M' : 'L';
    if (EndsWith(base, other)) {
        const CTextString swapped = WithLastLetter(base, letter);
        if (BitmapExists(swapped)) return swapped;
    }
    return base;
}

// Rebuilds the list from scratch and moves the selection back to its first entry. Script portraits
// are filtered by gender; the custom ones are added after them without that test.
void CScreenCreateChar::FillPortraitCarousel(const CGameSprite& creature) {
    m_pPortraitList = std::make_unique<CTextStringList>(10);
    const int gender = creature.m_objectSpecifier.m_gender;
    for (const auto& [name, entryGender] : UIGetChargenPortraits()) {
        if (entryGender != gender) continue;
        // An entry is dropped only if its name is a registered DLC that is switched off. Names the
        // registry does not know pass through.
        if (HasDlc(name.c_str()) && !IsDlcEnabled(name.c_str())) continue;
        m_pPortraitList->AddTail(name);
    }
    // The user's own pictures, which the game lists only when they decode within the size limit.
    if (const CVelGame* game = Game()) m_pPortraitList->AddTailList(*game->ListCustomPortraits());
    // A position belongs to the list it came from, so the old one must be replaced whenever the
    // list is.
    m_pCurrentPortrait = m_pPortraitList->GetHeadPosition();
}

// Steps forward, wrapping from tail to head, and passes over an "M" entry whose "L" bitmap exists,
// so a pair shows up once. With "AL", "AM", "B" a step from "AL" lands on "B". It does not build
// the list; GetCurrentPortrait has to have done so.
void CScreenCreateChar::IncCurrentPortrait() {
    if (Character() == nullptr || m_pPortraitList == nullptr || m_pCurrentPortrait == nullptr) return;
    // Bounded by the list: a list of nothing but paired "M" entries stops where it began.
    for (int i = 0; i < m_pPortraitList->GetCount(); ++i) {
        CTextStringList::Position next = m_pCurrentPortrait;
        m_pPortraitList->GetNext(next);
        m_pCurrentPortrait = next != nullptr ? next : m_pPortraitList->GetHeadPosition();
        const CTextString& name = m_pPortraitList->GetAt(m_pCurrentPortrait);
        if (!EndsWith(name, 'M') || !BitmapExists(WithLastLetter(name, 'L'))) return;
    }
}

// Mirror of IncCurrentPortrait, wrapping from head to tail with the same skip rule, so both
// directions stop on the same entries. From "B" in "AL", "AM", "B" it lands on "AL".
void CScreenCreateChar::DecCurrentPortrait() {
    if (Character() == nullptr || m_pPortraitList == nullptr || m_pCurrentPortrait == nullptr) return;
    for (int i = 0; i < m_pPortraitList->GetCount(); ++i) {
        CTextStringList::Position previous = m_pCurrentPortrait;
        m_pPortraitList->GetPrev(previous);
        m_pCurrentPortrait = previous != nullptr ? previous : m_pPortraitList->GetTailPosition();
        const CTextString& name = m_pPortraitList->GetAt(m_pCurrentPortrait);
        if (!EndsWith(name, 'M') || !BitmapExists(WithLastLetter(name, 'L'))) return;
    }
}

void CScreenCreateChar::OnSoundItemSelect(int index) {
    // Without a list only index 0, the default voice, can be chosen.
    const int count = m_pSoundSets != nullptr ? m_pSoundSets->GetCount() : 1;
    if (index < 0 || index >= count) return;
    // Choosing the same voice again keeps the letter, so previews go on from where they were
    // instead of restarting at 'a'.
    if (index == m_nSoundSet) return;
    m_nSoundSet = index;
    m_nSoundLetter = 'a';
}

// Walks 'a' to 'z', '1' to '9', '0', '_' and back to 'a'. The last return serves both '_' and
// characters outside the cycle. kSoundLetterCycle must match its length: 26 + 9 + 1 + 1 = 37.
int CScreenCreateChar::NextSoundLetter(int letter) {
    if (letter == '0') return '_';
    if ((letter >= '1' && letter <= '8') || (letter >= 'a' && letter <= 'y')) return letter + 1;
    if (letter == '9') return '0';
    if (letter == 'z') return '1';
    return 'a';
}

void CScreenCreateChar::PrepareVoiceList() {
    m_pSoundSets = std::make_unique<CTextStringList>(10);
    // Must stay first: OnPlayButtonClick treats index 0 as the default voice and looks up a list
    // entry only for higher indexes.
    m_pSoundSets->AddTailText("DEFAULT");
    if (CVelGame* game = Game(); game != nullptr) m_pSoundSets->AddTailList(*game->ListSoundSets());
    std::vector<CTextString> names;
    CTextStringList::Position position = m_pSoundSets->GetHeadPosition();
    // Steps past "DEFAULT", so the menu receives only the sets after it. The first name in the
    // script table is therefore index 1 of m_pSoundSets.
    if (position != nullptr) m_pSoundSets->GetNext(position);
    while (position != nullptr) names.push_back(m_pSoundSets->GetNext(position));
    UISetChargenTexts("customSound", names);
    UISetScriptInt("currentChargenCustomSound", 1);
    m_nSoundSet = 0;
    m_nSoundLetter = 'a';
}

void CScreenCreateChar::OnBiographyButtonClick() {
    CGameSprite* creature = Character();
    if (creature == nullptr) return;
    // ApplyBiographyEdit restores this step when the edit is accepted.
    m_nStepBeforeBiography = m_nCurrentStep;
    m_nCurrentStep = 21;
    UISetScriptText("createBioEdit", "");
    CTextString text;
    const uint32_t reference = creature->m_storedStats.m_soundSet[CCreatureBaseStats::kBiographyEntry];
    // A reference of -1 means no biography. In that case, or if the fetch fails, the edit box
    // opens empty.
    if (reference != uint32_t(-1) && g_pVastelHollin != nullptr) {
        CStringFetchResult result;
        if (g_pVastelHollin->GetStringTable().Fetch(int32_t(reference), result)) text = result.m_text;
    }
    UISetScriptText("createBioEdit", text.c_str());
    UIPushMenu("CHARGEN_BIO");
}

// Stores the edited text as an override under the slot's own reference and points the creature at
// it. Slot 3 uses kSlotBiographyBase + 3. The menu is closed and the step restored first, so both
// happen even when there is no override table.
void CScreenCreateChar::ApplyBiographyEdit(CGameSprite& creature) {
    UIPopMenu("CHARGEN_BIO");
    m_nCurrentStep = m_nStepBeforeBiography;
    CStringOverrides* overrides = Overrides();
    if (overrides == nullptr) return;
    // No slot (a character made for export) writes over slot 0's reference like the protagonist.
    const uint32_t own = kSlotBiographyBase + uint32_t(m_nCharacterSlot > 0 ? m_nCharacterSlot : 0);
    uint32_t& reference = creature.m_storedStats.m_soundSet[CCreatureBaseStats::kBiographyEntry];
    if (reference == own) overrides->Remove(int32_t(own));
    else reference = own;
    overrides->Set(int32_t(own), UIGetScriptText("createBioEdit").c_str());
}

// Settles which biography reference the creature keeps. A blank or default one ends as
// kDefaultBiography, one already belonging to the slot stays, and the text of another is copied to
// the slot's own reference.
void CScreenCreateChar::ApplyVoiceAndBiography(CGameSprite& creature) {
    CStringOverrides* overrides = Overrides();
    if (overrides == nullptr) return;
    const int slot = m_nCharacterSlot > 0 ? m_nCharacterSlot : 0;
    const uint32_t own = kSlotBiographyBase + uint32_t(slot);
    uint32_t& reference = creature.m_storedStats.m_soundSet[CCreatureBaseStats::kBiographyEntry];
    CTextString text;
    // An override that exists but is empty counts as having no biography. Get must succeed first,
    // otherwise a missing override would look like a blank one.
    if (reference == kDefaultBiography || (overrides->Get(int32_t(reference), text) && text.IsEmpty())) {
        // Remove needs the old reference, so it has to run before the reset to -1.
        overrides->Remove(int32_t(reference));
        reference = uint32_t(-1);
    }
    // The protagonist's reference is accepted only in slot 0; in another slot its text is copied
    // below.
    if (reference == own || (reference == kProtagonistBiography && slot == 0)) return;
    if (reference == uint32_t(-1)) {
        // The game's default biography text for the slot comes with the game's own biography rules.
        reference = kDefaultBiography;
        return;
    }
    CTextString copied;
    if (g_pVastelHollin != nullptr) {
        CStringFetchResult result;
        if (g_pVastelHollin->GetStringTable().Fetch(int32_t(reference), result)) copied = result.m_text;
    }
    overrides->Set(int32_t(own), copied.c_str());
    reference = own;
}

bool CScreenCreateChar::IsThiefSkillPlusMinusButtonClickable() {
    CGameSprite* creature = Character();
    CVelGame* game = Game();
    if (creature == nullptr || game == nullptr) return false;
    // Goes by the rule book's points for the creature, not by m_nThiefSkillPoints, so running out
    // of points to spend does not by itself disable the buttons.
    return game->GetRuleBook().GetThiefSkillLevelPoints(*creature) > 0 || m_nDualClassNewClass == 4;
}

// Moves one point between the pool and the skill, so their sum stays the same. The skill is kept
// within 0 to 100, and a click that would break a limit changes nothing.
void CScreenCreateChar::OnThiefSkillPlusMinusButtonClick(int skill, bool plus) {
    CGameSprite* creature = Character();
    SSkillField field;
    if (creature == nullptr || !SkillField(skill, field)) return;
    uint8_t& stored = creature->m_storedStats.*field.m_pField;
    // The list shows the stored byte, which the skills button filled with every bonus.
    const int32_t shown = stored;
    const int32_t floor = m_anThiefSkillFloor[field.m_nFloorIndex];
    if (plus) {
        if (m_nThiefSkillPoints > 0 && stored < 100) {
            ++stored;
            --m_nThiefSkillPoints;
        }
    } else if ((floor == -1 || floor < shown) && stored > 0) {
        --stored;
        ++m_nThiefSkillPoints;
    }
    UpdateProficiencyTable(*creature);
}

// Plays one preview of the chosen voice per click and moves m_nSoundLetter on, so repeated clicks
// go through the set. Letters without a sound are skipped within the same click. Sounds already
// playing are stopped first, even if nothing new follows.
void CScreenCreateChar::OnPlayButtonClick() {
    if (CSoundMixer* mixer = g_pVastelHollin != nullptr ? g_pVastelHollin->GetSoundMixer() : nullptr)
        mixer->StopAllSounds();
    CGameSprite* creature = Character();
    CVelGame* game = Game();
    if (creature == nullptr || game == nullptr || g_pVastelHollin == nullptr) return;
    const CTextStringList::Position voice =
        m_pSoundSets != nullptr && m_nSoundSet > 0 ? m_pSoundSets->FindIndex(m_nSoundSet) : nullptr;
    const int start = m_nSoundLetter;
    int letter = start;
    // A letter outside the cycle never comes round: the cycle's length bounds the tries.
    for (int tries = 0; tries < kSoundLetterCycle && (tries == 0 || letter != start); ++tries) {
        const int tried = letter;
        // Advanced before the tests, so skipped and played letters alike leave the next one ready
        // to store.
        letter = NextSoundLetter(letter);
        if (voice == nullptr) {
            const int slot = tried - 'a';
            // The default voice has entries only for the first kVoicePreviewSlots letters from
            // 'a'. Digits and '_' come before 'a' in ASCII, or fall below it, and give a negative
            // slot.
            if (slot < 0 || slot >= CVelGame::kVoicePreviewSlots) continue;
            const uint32_t reference = game->GetRuleBook().GetCharacterSoundValue(
                CTextString("DEFAULT"), CVelGame::kVoicePreviewEntries[slot], creature->m_objectSpecifier.m_gender);
            CStringFetchResult fetched;
            g_pVastelHollin->GetStringTable().Fetch(int32_t(reference), fetched);
            // The letter moves on even if the fetched entry has no sound, so the next click tries
            // the following entry.
            m_nSoundLetter = letter;
            if (fetched.m_sound.m_name.IsSet()) PlayInterfaceSound(fetched.m_sound.m_name.GetText().c_str());
            return;
        }
        char name[16];
        // At most eight characters of the set name plus the letter, so nine and the terminator fit
        // the buffer. Set "VOICE" at 'c' gives "VOICEc".
        std::snprintf(name, sizeof name, "%.8s%c", m_pSoundSets->GetAt(voice).c_str(), char(tried));
        if (!dimmResourceExists(name, kVoiceSoundType)) continue;
        m_nSoundLetter = letter;
        PlayInterfaceSound(name);
        return;
    }
    // Reached when no letter had a sound. A start inside the cycle has come round to itself by
    // now, so the stored letter does not change.
    m_nSoundLetter = letter;
}
