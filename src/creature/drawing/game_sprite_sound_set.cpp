// A creature's sound set said aloud: the line a kind chooses, its channel and place, the speaking
// time and the subtitle in the world message box.
#include <algorithm>
#include <cstdint>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/frame_rate.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/display/message_dialogue.h"
#include "messages/message_router.h"
#include "net/multiplayer_network.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/text/string_table.h"
#include "rules/rule_book.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"
#include "world/objects/game_floating_text.h"

namespace {

constexpr int kSoundResourceType = 4;
// Number of groups in the rule book's two speech tables, and so the exclusive upper limit for a
// group index.
constexpr int kKindCount = CRuleBook::kSpeechPairCount;
constexpr int kOtherChannel = 14;
// Lines that address the player, heard whatever the view shows.
constexpr int kFrontChannel = 7;
constexpr uint32_t kPlayerTextColour = 0xD7C8A0;
constexpr uint32_t kOtherTextColour = 0xBED7D7;
// Bit of m_nEffectTextLevel that must be set before a line's text reaches the message box.
constexpr uint32_t kSubtitleTextBit = 0x20;
constexpr int32_t kSubtitleDuration = 0x34;
constexpr uint8_t kPlayerAllegiance = 2;
// At 66 ms a tick this limits the speaking time to 19.8 seconds.
constexpr int kMaxSpeechTicks = 300;
constexpr int kMsPerSpeechTick = 66;
// Kept by the world and shared by all creatures outside the party, whereas the cooldown for kind
// 11 belongs to each creature.
constexpr int kKind10Cooldown = 30;
constexpr int kKind11Cooldown = 90;
// The counter must exceed this, so nine counted lines pass before an annoyed one is due.
constexpr int kAnnoyedAfter = 8;
constexpr int kFloatDuration = 20;
constexpr uint16_t kFloatFade = 7;
constexpr int32_t kOpcodeSpeakAnyway = 360;
// Squared, so it can be compared with dx * dx + dy * dy without taking a root.
constexpr int64_t kHearingDistanceSquared = 1024 * 1024;
// The animation's extra sound lists standing in for missing lines.
constexpr int32_t kBattleCryList = 17;
constexpr int32_t kSelectionList = 18;

// The values index the rule book's speech groups, so they must not be renumbered. kKindNone is the
// first value PlaySoundSetEntry refuses.
enum ESoundSetKind : int {
    kKindStart = 1,
    kKindPanic = 2,
    kKindBattleCry = 10,
    kKindCasting = 11,
    kKindSwing = 12,
    kKindSpellFailed = 13,
    kKindSelected = 20,
    kKindSelection = 21,
    kKindCommand = 22,
    kKindAnnoyed = 23,
    kKindBored = 35,
    kKindNone = 50,
};

// How a kind's line is heard: a party member on its own channel, without owner unless
// partyOwner; any other creature on otherChannel with its area as owner. Non-positional lines
// never play at the creature.
struct SKindVoice {
    bool partyOwner;
    int otherChannel;
    bool nonPositional;
};

// Gives the default voice of a kind. Kind 22 falls under the default here, but PlaySoundSetEntry
// replaces its channel and owner according to the engine mode.
SKindVoice VoiceOfKind(int kind) {
    switch (kind) {
    case kKindStart:
    case kKindSelected:
    case kKindSelection:
    case kKindAnnoyed: return {false, kFrontChannel, true};
    case kKindPanic:
    case 6:
    case kKindSwing:
    case kKindSpellFailed:
    case 14:
    case kKindBored: return {false, kOtherChannel, false};
    case 24: return {true, kOtherChannel, true};
    default: return {true, kOtherChannel, false};
    }
}

// The line chosen for a kind: its index, the cache or the string table, and where it is heard.
struct SChosenLine {
    // -1 means that no line was found; PlaySoundSetEntry then returns without sound or text.
    int index = -1;
    bool cached = false;
    int channel = kOtherChannel;
    bool owner = true;
    bool nonPositional = false;
};

CVelGame* TheGame() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr; }


// Rest and store screens hold back the subtitle alone: the test comes after the sound has been
// started.
bool SuppressesText(const CVelGame& game) {
    return game.m_nInterfaceState == CGameSprite::kModeRest || game.m_nInterfaceState == CGameSprite::kModeStore;
}

// Characters a resource name may hold: a name from data never becomes a path.
bool IsPlainResourceName(const CTextString& name) {
    if (name.IsEmpty() || name.GetLength() > 8) return false;
    for (int i = 0; i < name.GetLength(); ++i) {
        const char c = name[i];
        // The cast matters where char is signed: a letter above 0x7F would otherwise be negative
        // and be taken for a control character.
        if (c == '/' || c == '\\' || c == '.' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
    }
    return true;
}

}  // namespace

// ---- the lines ----

int CGameSprite::GetSoundSetGroup(int group, int& first) const {
    // Written on every path, so callers can use it even when the count comes back as 0.
    first = 0;
    const CVelGame* game = TheGame();
    if (game == nullptr || group < 0 || group >= kKindCount) return 0;
    const CRuleBook& rules = game->GetRuleBook();
    const int32_t start = rules.m_nSpeechFirst[group];
    const int32_t count = rules.m_nSpeechSecond[group];
    if (start < 0 || start >= kSoundSetSize) return 0;
    // Set before the row's length is checked: an empty group still reports where it starts, and
    // ChooseRandomVoiceLine falls back on that line.
    first = start;
    // A row reaching past the sound set counts as empty: its entries are never read.
    if (count <= 0 || int64_t(start) + count > kSoundSetSize) return 0;
    // The result can be smaller than the row, since the count stops at the first missing line.
    return CountAvailableSoundLines(start, count);
}

// Measures the unbroken run from first, not the total number of lines present. With references
// 501, 502, 0xFFFFFFFF and 504 and a count of 4 the result is 2. Callers can therefore pick any
// offset below the result without meeting a gap.
int CGameSprite::CountAvailableSoundLines(int first, int count) const {
    const CVelGame* game = TheGame();
    const bool custom = m_savedFields.m_soundSet.IsSet() && game != nullptr;
    int available = 0;
    for (int line = first; available < count && line >= 0 && line < kSoundSetSize; ++line, ++available) {
        const uint32_t reference = m_storedStats.m_soundSet[line];
        if (reference == 0xFFFFFFFFu) break;
        // Without a custom sound set, reference 0 also means no line. With one, the sound's name
        // comes from the set, so 0 is accepted and a suffix of "*" marks the gap.
        if (!custom) {
            if (reference == 0) break;
            continue;
        }
        CTextString suffix;
        game->GetRuleBook().GetCharacterSoundResRef(suffix, line);
        suffix.TrimLeft();
        suffix.TrimRight();
        if (suffix == "*") break;
    }
    return available;
}

int CGameSprite::ChooseRandomVoiceLine(int group) {
    // Past the game's 50 groups there is no table to read: the first line when it exists, else
    // nothing to say.
    if (group < 0 || group >= kKindCount) return CountAvailableSoundLines(0, 1) == 1 ? 0 : -1;
    // An empty group yields its first line instead of -1, so the result remains usable as an
    // index.
    const auto randomLine = [this](int g) {
        int first = 0;
        const int available = GetSoundSetGroup(g, first);
        return first + (available > 0 ? RandomBelow(available) : 0);
    };
    // The counters are 16-bit and may wrap negative; the line stays inside its group.
    const auto rotated = [](int16_t counter, int n) { return n > 0 ? ((counter % n) + n) % n : 0; };
    switch (group) {
    case kKindStart: {
        // The start line counts if the string table gives it a sound. Otherwise the choice passes
        // to the kKindSelected case, which takes the selection lines in turn.
        const int line = randomLine(kKindStart);
        CStringSoundRef sound;
        if (g_pVastelHollin != nullptr)
            g_pVastelHollin->GetStringTable().FetchSound(int32_t(m_storedStats.m_soundSet[line]), sound);
        if (sound.m_name.IsSet()) return line;
        return ChooseRandomVoiceLine(kKindSelected);
    }
    case kKindSelected: {
        int first = 0;
        const int available = GetSoundSetGroup(kKindSelection, first);
        // A wrapped counter still lands inside the group: with 5 lines, -3 becomes (-3 + 5) % 5 =
        // 2.
        const int line = first + rotated(m_lineRotation, available);
        ++m_lineRotation;
        return line;
    }
    case kKindSelection: return randomLine(kKindSelection);
    case kKindCommand: {
        // The run takes the values 0 to 8 here, so nine commands are answered normally and the
        // tenth gets an annoyed line. The ordinary answer follows m_lineRotation, which this case
        // reads but does not advance.
        if (m_group22Run <= 8) {
            int first = 0;
            const int available = GetSoundSetGroup(kKindCommand, first);
            ++m_group22Run;
            ++m_group22Total;
            return first + rotated(m_lineRotation, available);
        }
        int first = 0;
        const int available = GetSoundSetGroup(kKindAnnoyed, first);
        const int line = first + m_group23Position;
        // The annoyed lines are taken in order across separate outbursts, and the position returns
        // to 0 after the last one. An empty group resets it at once.
        if (++m_group23Position >= available) m_group23Position = 0;
        m_group22Run = m_group22Total = 0;
        return line;
    }
    default: return randomLine(group);
    }
}

// Finds the length without playing anything. It starts from the string table's sound and replaces
// it with the custom set's when that name is usable. A line out of range lasts 0.
int CGameSprite::GetSoundSetLineDuration(int line) const {
    if (line < 0 || line >= kSoundSetSize || g_pVastelHollin == nullptr) return 0;
    CStringFetchResult fetched;
    g_pVastelHollin->GetStringTable().Fetch(int32_t(m_storedStats.m_soundSet[line]), fetched);
    CSoundSample sound;
    sound.SetResource(fetched.m_sound.m_name);
    const CVelGame* game = TheGame();
    if (m_savedFields.m_soundSet.IsSet() && game != nullptr) {
        CTextString prefix = m_savedFields.m_soundSet.GetText();
        prefix.TrimLeft();
        prefix.TrimRight();
        CTextString suffix;
        const bool marked = game->GetRuleBook().GetCharacterSoundResRef(suffix, line);
        suffix.TrimLeft();
        suffix.TrimRight();
        const CTextString joined = prefix + suffix;
        // Cut to a resource name's eight characters; a name that could not be a resource's keeps
        // the table's sound.
        const CTextString candidate = joined.GetLength() > 8 ? joined.Left(8) : joined;
        // The resource is looked up only if the rule book call returned true for this line;
        // otherwise a well-formed name is accepted as it is.
        if (IsPlainResourceName(candidate) &&
            (!marked || dimmResourceExists(candidate.c_str(), kSoundResourceType))) {
            sound.SetResource(CResourceName(candidate));
        }
    }
    // Milliseconds become ticks of 30 ms plus a pause of 15, at most 300, and are then scaled to
    // the frame rate. A sound of 3000 ms gives 100 + 15 = 115, which is 115 at rate 30 and 230 at
    // rate 60. The limit applies before scaling, so at rate 60 the result can reach 600.
    const int ticks = std::min(sound.GetDurationMs() / 30 + 15, 300);
    return int(ticks * (double(g_nFrameRate) / 30.0));
}

// Joins the custom set's name with the line's suffix, both trimmed, and falls back to the table's
// sound whenever that gives nothing usable. "ABCDEF" and "XYZ" make nine characters and are cut to
// "ABCDEFXY".
CResourceName CGameSprite::SoundSetSoundName(int index, const CResourceName& tableSound) const {
    const CVelGame* game = TheGame();
    if (!m_savedFields.m_soundSet.IsSet() || game == nullptr || index < 0 || index >= kSoundSetSize) return tableSound;
    CTextString prefix = m_savedFields.m_soundSet.GetText();
    prefix.TrimLeft();
    prefix.TrimRight();
    CTextString suffix;
    game->GetRuleBook().GetCharacterSoundResRef(suffix, index);
    suffix.TrimLeft();
    suffix.TrimRight();
    const CTextString name = prefix + suffix;
    // Cut to a resource name's eight characters, and nothing that could name a folder.
    const CTextString bounded = name.GetLength() > 8 ? name.Left(8) : name;
    if (!IsPlainResourceName(bounded)) return tableSound;
    const CResourceName custom(bounded);
    // With no suffix the set's name stands alone and is accepted without a lookup. With one, the
    // resource must exist, or the table's sound is used.
    if (suffix.IsEmpty() || dimmResourceExists(bounded.c_str(), kSoundResourceType)) return custom;
    return tableSound;
}

// Each entry remembers the string reference it was filled from and is refilled when the stored
// reference differs, so changing a line needs no separate clearing. The index is not checked here;
// callers must keep it within the sound set.
CSoundSetEntry& CGameSprite::SoundSetCacheEntry(int index) {
    CSoundSetEntry& entry = m_soundSetCache[size_t(index)];
    const uint32_t reference = m_storedStats.m_soundSet[index];
    if (entry.m_nStrRef == reference) return entry;
    CStringFetchResult fetched;
    // For a missing reference nothing is fetched and the subtitle stays empty, though a custom set
    // may still supply a sound.
    if (g_pVastelHollin != nullptr && reference != 0xFFFFFFFFu)
        g_pVastelHollin->GetStringTable().Fetch(int32_t(reference), fetched);
    entry.m_subtitle = fetched.m_text;
    entry.m_sound.SetResource(SoundSetSoundName(index, fetched.m_sound.m_name));
    // Records what the entry now holds; without it every later call would fetch the string again.
    entry.m_nStrRef = reference;
    return entry;
}

// Fills the cache ahead of time for the swing and selection groups, whose lines PlaySoundSetEntry
// reads from it, so that playing them needs no string table fetch.
void CGameSprite::LoadSoundSetTexts() {
    for (const int kind : {int(kKindSwing), int(kKindSelection)}) {
        int first = 0;
        const int count = GetSoundSetGroup(kind, first);
        for (int i = 0; i < count; ++i) SoundSetCacheEntry(first + i);
    }
}

// ---- saying them ----

void CGameSprite::PlaySoundSetEntry(int kind, int showText, int setSpeechTime, int force) {
    // The work below runs in a fixed order: may the creature speak, which line, its text and
    // sound, the playing, then the subtitle. The kind is noted before any of these checks, so a
    // refused request is recorded as well.
    m_nLastSoundSetLine = kind;
    CVelGame* game = TheGame();
    if (game == nullptr || kind < 0 || kind >= kKindNone) return;
    int32_t ignored = -1;
    if (!CanSpeak(kind == kKindSpellFailed, ignored)) return;
    const CGameOptions& options = game->m_options;
    const int slot = game->GetPortraitSlotOfId(m_id);
    const bool party = slot >= 0;
    const SKindVoice voice = VoiceOfKind(kind);
    SChosenLine line;
    // Each portrait slot has its own channel, slot 2 for instance using 10, so party members do
    // not cut each other off.
    line.channel = party ? 8 + slot : voice.otherChannel;
    line.owner = party ? voice.partyOwner : true;
    line.nonPositional = voice.nonPositional;
    int first = 0;
    const int count = GetSoundSetGroup(kind, first);
    // An empty group leaves the index at -1, which ends the method further down unless the case
    // finds a substitute.
    const auto random = [&] {
        if (count > 0) line.index = first + RandomBelow(count);
    };
    // The lines of the selection group in their order, from the cache.
    const auto nextSelectionLine = [&]() -> bool {
        int selectionFirst = 0;
        const int selectionCount = GetSoundSetGroup(kKindSelection, selectionFirst);
        if (selectionCount <= 0) return false;
        // Reads the rotation without moving it; the caller advances the counter once it has
        // accepted the line.
        line.index = selectionFirst + m_nSelectLineIndex % selectionCount;
        line.cached = true;
        return true;
    };

    switch (kind) {
    case kKindStart: {
        random();
        bool sounded = false;
        if (line.index >= 0) {
            CStringSoundRef sound;
            if (g_pVastelHollin != nullptr)
                g_pVastelHollin->GetStringTable().FetchSound(int32_t(m_storedStats.m_soundSet[line.index]), sound);
            // Asks for the sound that would really play, custom set included, and not just for the
            // one in the string table.
            sounded = SoundSetSoundName(line.index, sound.m_name).IsSet();
        }
        if (!sounded) {
            // Forgets the silent line first: if the selection group is empty too, nothing is said.
            line.index = -1;
            if (nextSelectionLine()) ++m_nSelectLineIndex;
        }
        break;
    }
    case kKindBattleCry:
        if (options.m_nAttackSounds == 0 || game->m_aDetailFlags[10] == 0) return;
        if (!party) {
            CScreenWorld* world = g_pVastelHollin->GetEngineWorld();
            if (world == nullptr || world->m_nKind10Cooldown != 0) return;
            // Charged before the group is examined, so a creature without battle cries also uses
            // up the shared 30. Party members neither wait for this cooldown nor start it.
            world->m_nKind10Cooldown = kKind10Cooldown;
        }
        // With no lines of its own the creature takes a sound from its animation's list and marks
        // it as pending, leaving this method without a line to play.
        if (count <= 0) {
            if (CCreatureAnimation* animation = m_animation.m_pAnimation.get()) {
                animation->PickSequenceSound(kBattleCryList);
                m_bBattleCryPending = 1;
            }
            return;
        }
        random();
        break;
    case kKindCasting:
        if (m_nKind11Cooldown != 0) return;
        if (g_nEngineMode == 3) {
            // Engine mode 3 ignores the rule book's group and draws from entries 15, 16 and 17. It
            // checks the cooldown above but does not start it; the other modes do.
            line.index = 15 + RandomBelow(3);
            if (m_storedStats.m_soundSet[line.index] == 0) return;
        } else {
            random();
            m_nKind11Cooldown = kKind11Cooldown;
        }
        break;
    case kKindSwing:
        random();
        // Matches LoadSoundSetTexts, which has already put this group in the cache.
        line.cached = true;
        break;
    case kKindSelected: {
        const int frequency = options.m_nSelectionSoundsFrequency;
        // Setting 3 answers each selection and setting 2 about one in five, since 6554 of 32768 is
        // 20 %. At other settings the creature speaks only when force is given.
        const bool chosen = frequency == 3 || (frequency == 2 && (EngineRand() & 0x7FFF) < 6554);
        if (!chosen && force == 0) return;
        int selectionFirst = 0;
        const int selectionCount = GetSoundSetGroup(kKindSelection, selectionFirst);
        const auto selectionSound = [&] {
            if (CCreatureAnimation* animation = m_animation.m_pAnimation.get()) {
                animation->PickSequenceSound(kSelectionList);
                m_bSelectionSoundPending = 1;
            }
        };
        // Mode 1 simply goes round the selection lines; it does not count the streak here, so
        // selecting leads to no annoyed line.
        if (g_nEngineMode == 1) {
            if (selectionCount <= 0) {
                selectionSound();
                return;
            }
            line.index = selectionFirst + m_nSelectLineIndex % selectionCount;
            ++m_nSelectLineIndex;
            break;
        }
        if (m_nSelectStreak > kAnnoyedAfter) {
            int annoyedFirst = 0;
            const int annoyedCount = GetSoundSetGroup(kKindAnnoyed, annoyedFirst);
            if (annoyedCount > 0) line.index = annoyedFirst + m_nAnnoyedLineIndex % annoyedCount;
            // Annoyed lines play one per selection until the group is used up: with three lines
            // the index reaches 3 on the third, and both counters return to 0. An empty group
            // resets them at once and nothing is said.
            if (++m_nAnnoyedLineIndex >= annoyedCount) m_nSelectStreak = m_nAnnoyedLineIndex = 0;
            m_nSelectLineIndex = 0;
            if (line.index < 0) return;
            break;
        }
        if (selectionCount <= 0) {
            selectionSound();
            return;
        }
        line.index = selectionFirst + m_nSelectLineIndex % selectionCount;
        line.cached = true;
        // A line without sound is replaced by a sound from the animation. In mode 3 the rotation
        // and the streak still advance; in the other modes the same line comes up again next time.
        if (!SoundSetCacheEntry(line.index).m_sound.GetResourceName().IsSet()) {
            selectionSound();
            if (g_nEngineMode == 3) {
                ++m_nSelectLineIndex;
                ++m_nSelectStreak;
            }
            return;
        }
        ++m_nSelectLineIndex;
        ++m_nSelectStreak;
        break;
    }
    case kKindCommand: {
        const uint32_t frequency = options.m_nCommandSoundsFrequency;
        // Setting 2 answers once each time m_bCommandSoundPending is raised, because the flag is
        // cleared as soon as a command gets through.
        const bool chosen = frequency == 3 || (frequency == 2 && m_bCommandSoundPending != 0);
        if (!chosen && force == 0) return;
        m_bCommandSoundPending = 0;
        if (g_nEngineMode != 1) {
            line.channel = party ? 8 + slot : kOtherChannel;
            line.owner = true;
            random();
            // Outside mode 1 a command breaks the run of selections, so the count towards the
            // annoyed lines starts afresh.
            m_nSelectStreak = 0;
            break;
        }
        line.owner = !party;
        line.channel = party ? 8 + slot : kFrontChannel;
        // In mode 1 the commands themselves build up the streak. After nine of them one annoyed
        // line is drawn at random and all three counters restart, even if that group is empty.
        if (m_nSelectStreak > kAnnoyedAfter) {
            int annoyedFirst = 0;
            const int annoyedCount = GetSoundSetGroup(kKindAnnoyed, annoyedFirst);
            if (annoyedCount > 0) line.index = annoyedFirst + RandomBelow(annoyedCount);
            m_nSelectStreak = m_nAnnoyedLineIndex = m_nCommandLineIndex = 0;
        } else {
            if (count > 0) line.index = first + m_nCommandLineIndex % count;
            ++m_nCommandLineIndex;
            ++m_nSelectStreak;
        }
        break;
    }
    // Heard only from the area on view and within 1024 of the view's centre. Offsets of 800 and
    // 600 give 1,000,000 and pass the limit of 1,048,576; 800 and 700 give 1,130,000 and stay
    // silent.
    case kKindBored: {
        const CGameArea* visible = game->GetVisibleArea();
        if (visible == nullptr || m_pArea != visible) return;
        const CVelmora& view = visible->m_cViewport;
        const CPosition origin = view.GetViewPosition();
        const int64_t dx = int64_t(m_pos.x) - (origin.x + view.GetViewWidth() / 2);
        const int64_t dy = int64_t(m_pos.y) - (origin.y + view.GetViewHeight() / 2);
        if (dx * dx + dy * dy > kHearingDistanceSquared) return;
        random();
        break;
    }
    default: random(); break;
    }
    // Common exit for every case that found no line, and the bounds check that the sound set
    // accesses below depend on.
    if (line.index < 0 || line.index >= kSoundSetSize) return;

    // The text and sound of the line.
    CTextString text;
    CResourceName sound;
    if (line.cached) {
        CSoundSetEntry& entry = SoundSetCacheEntry(line.index);
        text = entry.m_subtitle;
        sound = entry.m_sound.GetResourceName();
    } else {
        CStringFetchResult fetched;
        g_pVastelHollin->GetStringTable().Fetch(int32_t(m_storedStats.m_soundSet[line.index]), fetched);
        text = fetched.m_text;
        sound = SoundSetSoundName(line.index, fetched.m_sound.m_name);
    }

    bool started = false;
    const bool hasSound = sound.IsSet();
    if (hasSound) {
        // The same sound still playing is left alone instead of being restarted. The speaking time
        // then stays as it was, since started remains false.
        const bool same = m_speechSound.GetResourceName() == sound && m_speechSound.IsPlaying(true);
        if (!same) {
            m_speechSound.SetResource(sound);
            m_speechSound.SetChannel(line.channel, line.owner ? static_cast<void*>(m_pArea) : nullptr);
            // A looping sound does not end by itself, so it is not set to be released after
            // playing.
            if (!m_speechSound.IsLooping()) m_speechSound.SetFireAndForget(true);
            // All three conditions are needed to place the sound at the creature; failing one, it
            // plays without a position.
            const bool positional =
                m_objectSpecifier.m_EA != kPlayerAllegiance && line.owner && !line.nonPositional;
            started = positional ? m_speechSound.PlayAt(m_pos.x, m_pos.y, 0, false) : m_speechSound.Play(false);
        }
    }
    // Milliseconds become speaking ticks: 4000 / 66 gives 60. A sound that did not start leaves
    // the counter alone.
    if (started && setSpeechTime != 0)
        m_nSpeechTicks = std::min(m_speechSound.GetDurationMs() / kMsPerSpeechTick, kMaxSpeechTicks);

    // The verbal text option hides the text of lines that have a sound. A line without one is
    // shown regardless of it, as the text is then all there is.
    if (text.IsEmpty() || showText == 0 || (hasSound && options.m_displayVerbalText == 0) ||
        (options.m_nEffectTextLevel & kSubtitleTextBit) == 0 || SuppressesText(*game))
        return;
    if (CScreenWorld* world = g_pVastelHollin->GetEngineWorld()) {
        const uint32_t colour = m_objectSpecifier.m_EA == kPlayerAllegiance ? kPlayerTextColour : kOtherTextColour;
        world->AddMessageText(GetName(), text, GetNameColour(), colour, -1, 0, 0, g_nEngineMode != 3 ? 1 : 0, 0, -1, 0,
                              kSubtitleDuration);
    }
}

// The listener speaks, not this creature: its start line when its talk count is 0, otherwise a
// selection line. That second kind is not forced, so the selection sound setting can silence it.
void CGameSprite::PlayDialogueStartSound(CGameSprite& listener) {
    const int kind = listener.m_talkCount != 0 ? kKindSelected : kKindStart;
    // In a session the request goes out as a message and the method ends before the attitude test
    // below.
    if (g_pVastelHollin != nullptr && g_pVastelHollin->GetNetwork().IsSessionActive()) {
        g_pVastelHollin->GetMessageRouter().SendMessage(
            new CMessagePlaySoundSetEntry(uint8_t(kind), 0, 1, -1, m_id, listener.m_id), 0);
        return;
    }
    // An attitude of -300 or lower on this creature's side keeps the listener silent, unless
    // effect 360 is present among the equipped or the timed effects.
    if (m_nAttitude <= -300 && !m_equippedEffects.ContainsOpcode(kOpcodeSpeakAnyway) &&
        !m_timedEffects.ContainsOpcode(kOpcodeSpeakAnyway))
        return;
    listener.PlaySoundSetEntry(kind, 0, 1, 0);
}

// Says one given line instead of choosing from a kind, so no cooldown or frequency setting
// applies. Its text can go to the message box, float above the creature, or both.
void CGameSprite::PlaySoundSetIndex(int index, bool floatText) {
    CVelGame* game = TheGame();
    if (game == nullptr || index < 0 || index >= kSoundSetSize) return;
    int spellFailedFirst = 0;
    const int spellFailedCount = GetSoundSetGroup(kKindSpellFailed, spellFailedFirst);
    // Works back from the index to the kind, so that CanSpeak gets the same answer as in
    // PlaySoundSetEntry. An empty group makes the range empty and the result false.
    const bool spellFailed = index >= spellFailedFirst && index < spellFailedFirst + spellFailedCount;
    int32_t ignored = -1;
    if (!CanSpeak(spellFailed, ignored)) return;
    CStringFetchResult fetched;
    g_pVastelHollin->GetStringTable().Fetch(int32_t(m_storedStats.m_soundSet[index]), fetched);
    const CResourceName sound = SoundSetSoundName(index, fetched.m_sound.m_name);
    const int slot = game->GetPortraitSlotOfId(m_id);
    const bool player = m_objectSpecifier.m_EA == kPlayerAllegiance;
    if (sound.IsSet()) {
        // The line's own sample, let go once it plays.
        auto* sample = new CSoundSample();
        sample->SetResource(sound);
        sample->SetChannel(slot >= 0 ? 8 + slot : kOtherChannel, m_pArea);
        bool started = false;
        // The sample object does not outlive this block, so a sound that loops or refuses to be
        // released on its own is dropped unplayed.
        if (sample->IsLooping() || !sample->SetFireAndForget(true)) {
            delete sample;
            sample = nullptr;
        } else {
            started = player ? sample->Play(false) : sample->PlayAt(m_pos.x, m_pos.y, 0, false);
            // The length must be read here, before the sample is deleted.
            if (started) m_nSpeechTicks = std::min(sample->GetDurationMs() / kMsPerSpeechTick, kMaxSpeechTicks);
            delete sample;
        }
    }
    const CGameOptions& options = game->m_options;
    const CTextString& text = fetched.m_text;
    // Leaves before both outputs, so this option also holds back the floating text of a line that
    // has a sound.
    if (text.IsEmpty() || (sound.IsSet() && options.m_displayVerbalText == 0)) return;
    CScreenWorld* world = g_pVastelHollin->GetEngineWorld();
    // A floating line is repeated in the message box only when the duplicate option is on; a line
    // that does not float goes there in any case.
    if (world != nullptr && !(floatText && options.m_bDuplicateFloatingText == 0)) {
        world->AddMessageText(GetName(), text, GetNameColour(), player ? kPlayerTextColour : kOtherTextColour, -1, 0, 0,
                              0, 0, -1, 0, kSubtitleDuration);
    }
    if (!floatText || m_pArea == nullptr) return;
    CAnimationHolder& holder = m_animation;
    const int32_t height = holder.m_pAnimation ? holder.m_pAnimation->GetHeight() : 0;
    // The text is remembered by id, not by pointer, so one that has since gone is simply not
    // found. The cast below also rejects an id that belongs to another kind of object.
    CGameEntity* remembered = m_nFloatingTextId != -1 ? FindObjectById(m_nFloatingTextId) : nullptr;
    auto* floating = dynamic_cast<CGameFloatingText*>(remembered);
    // A text still present in the same area is rewritten, so successive lines do not pile up over
    // the creature. After a change of area a new one is made.
    if (floating != nullptr && floating->m_pArea == m_pArea) {
        floating->SetText(m_pos, height, kFloatDuration, kFloatFade, text, false);
        return;
    }
    if (CGameFloatingText* made =
            CGameFloatingText::Create(m_pArea, m_pos, height, kFloatDuration, kFloatFade, text, false, m_id, 1, 0))
        m_nFloatingTextId = made->m_id;
}

// Stores the reference before asking for the groups, so that their counts already reflect the
// change. A reference of -1 becomes 0xFFFFFFFF, the mark for no line, and shortens its group from
// that point.
void CGameSprite::SetSoundSetEntry(int index, int32_t reference) {
    if (index >= 0 && index < CCreatureBaseStats::kSoundSetSize) m_storedStats.m_soundSet[index] = uint32_t(reference);
    for (const int kind : {int(kKindSwing), int(kKindSelection)}) {
        int first = 0;
        const int count = GetSoundSetGroup(kind, first);
        // One reload covers both cached groups, so the loop can stop at the first match. Lines of
        // other groups need none, as their text is fetched when they play.
        if (index >= first && index < first + count) return LoadSoundSetTexts();
    }
}
