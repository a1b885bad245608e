// The party's spoken remarks: the reactions to a death, and the reaction list that speaks them one
// at a time.
#include <strings.h>

#include <algorithm>
#include <cctype>

#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/sound/sound_sample.h"
#include "messages/creature/message_action_queue.h"
#include "messages/creature/message_creature_state.h"
#include "messages/creature/message_play_creature_sound.h"
#include "messages/display/message_dialogue.h"
#include "messages/message_router.h"
#include "messages/world/message_add_trigger.h"
#include "messages/world/message_play_sound.h"
#include "net/multiplayer_network.h"
#include "resources/names/resource_name.h"
#include "rules/duskmantle.h"
#include "rules/rule_book.h"
#include "screens/world/screen_world.h"
#include "script/object_specifier.h"
#include "script/script_action.h"
#include "world/area/game_area.h"

namespace {

// Keeps the party talking through two separate paths. Deaths and the surroundings put entries into
// m_reactions, and ProcessRemarkQueue starts the head entry, waits out its time and only then
// moves to the next. Banter does not use that list: CheckPartyBanter settles on a speaker, a
// listener and a marker and stores them in the banter fields, and UpdateBanterSteps turns those
// into messages over the following calls. The two paths keep apart through the banter hold, block
// and step, and through the bored counter, which must be above zero for a remark and is cleared
// when a banter or remark is taken up.
constexpr uint32_t kLeadFrames = 36;
constexpr int kGroupDeathRemark = 29, kGroupNoReaction = 28;
constexpr uint8_t kRemarkChannel = 7;
constexpr int kDeathSoundChannel = 8, kDeathSoundRange = 6000;
// A remark is considered when the game time divides by 600, and goes ahead when a 15-bit draw is
// at most 5242. That is 5243 of 32768 values, about 16 percent.
constexpr int kRemarkPeriod = 600, kRemarkChance = 5242;
constexpr int kBanterLineIntro = 25, kBanterLineComment = 26, kBanterLineOther = 27;
constexpr uint8_t kBanterAnswerIntro = 32, kBanterAnswerComment = 31;
constexpr int16_t kActionBanterConversation = 168, kActionTalking = 10;
// The battle timer must be strictly below this for an unforced banter: -45 lets one through, -44
// does not.
constexpr int32_t kBattleQuietBelow = -44;

// Ties a sound to the member whose table cell named it, so that a random pick still knows who
// speaks. The owner is borrowed, and the pairs live no longer than one ReactToDeath call.
struct SDeathSound {
    CResourceName m_sound;
    CGameSprite* m_pOwner;
};

CTextString Upper(const CTextString& text) {
    std::string upper(text.c_str());
    // The cast is needed because toupper is undefined for a negative char, which a letter outside
    // ASCII can be.
    for (char& c : upper) c = char(toupper(static_cast<unsigned char>(c)));
    return CTextString(upper.c_str());
}

// The names of a comma-separated list; empty entries count for nothing.
void AddSoundList(const CTextString& cell, CGameSprite& owner, std::vector<SDeathSound>& out) {
    const std::string text(cell.c_str());
    size_t start = 0;
    // The bound includes text.size(), so an empty cell or a trailing comma gives one more pass
    // with an empty name, which is dropped. "A, B" runs with start 0 for "A", then 2 for " B",
    // trimmed to "B", and ends with start 5 past the size of 4.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        std::string name = text.substr(start, end - start);
        while (!name.empty() && name.front() == ' ') name.erase(name.begin());
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (!name.empty()) out.push_back({CResourceName(name.c_str()), &owner});
        start = end + 1;
    }
}

// A random line of the group, held for its speaking time.
void QueueVoiceLine(std::vector<CScreenWorld::CReaction>& queue, CGameSprite& speaker, int group) {
    CScreenWorld::CReaction entry;
    entry.m_nLine = int16_t(speaker.ChooseRandomVoiceLine(group));
    // Clamped before the cast: a duration of -1 would turn into 4294967295 and block the list for
    // that many calls.
    entry.m_nTime = uint32_t(std::max(0, speaker.GetSoundSetLineDuration(entry.m_nLine)));
    entry.m_nCreatureId = speaker.m_id;
    queue.push_back(entry);
}

}  // namespace

// Walks the party once and looks up each able member in the death table under the dead creature's
// name. A cell of "1" queues that member's own voice line at once, "0" means silence, and other
// text is a list of sounds gathered for one random choice after the walk. Only when the walk gives
// neither a line nor a sound does a random survivor speak a line of the no-reaction group.
void CScreenWorld::ReactToDeath(const CTextString& name) {
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game == nullptr || IsApplicationClient()) return;
    const bool mode3 = g_nEngineMode == 3;
    const char* protagonist = CDuskmantle::GetCompanionScriptName(0);
    const bool protagonistDied = mode3 && protagonist != nullptr && strcasecmp(name.c_str(), protagonist) == 0;
    // A silent entry, already marked as started, delays the first reaction. With a time of 36 it
    // takes 36 calls of ProcessRemarkQueue to count down and one more to be removed. A list that
    // is still busy gets no such pause.
    if (m_reactions.empty()) {
        CReaction lead;
        lead.m_nTime = kLeadFrames;
        lead.m_nLine = -1;
        lead.m_nStarted = 1;
        m_reactions.push_back(lead);
    }
    const auto queueLine = [&](CGameSprite& speaker, int group) { QueueVoiceLine(m_reactions, speaker, group); };
    const CTextString column = Upper(name);
    std::vector<SDeathSound> sounds, companionSounds;
    CGameSprite* last = nullptr;
    bool reacted = false;
    for (int place = 0; place < game->GetPartyCount(); ++place) {
        CGameSprite* member = FindCreatureById(game->GetPartyId(place));
        if (member == nullptr || !member->CanReceiveOrders(false)) continue;
        // Outside mode 3 the dead creature is kept from reacting to itself by name. In mode 3 only
        // the CanReceiveOrders test above can exclude it.
        if (!mode3 && strcasecmp(member->m_scriptName.c_str(), name.c_str()) == 0) continue;
        last = member;
        const CTextString cell = game->GetRuleBook().m_tabDeath.GetAt(column, Upper(member->m_scriptName));
        if (cell == CTextString("1")) {
            queueLine(*member, kGroupDeathRemark);
            reacted = true;
        } else if (!(cell == CTextString("0"))) {
            // The size before and after shows whether this member's cell held a usable name; a
            // cell of commas and blanks adds nothing and earns no companion sound either.
            const size_t before = sounds.size();
            AddSoundList(cell, *member, sounds);
            if (protagonistDied && sounds.size() > before) {
                const CResourceName own =
                    CDuskmantle::PickCompanionBanter(CDuskmantle::GetCompanionIndex(member->m_scriptName.c_str()));
                if (own.IsSet()) companionSounds.push_back({own, member});
            }
        }
    }
    // Gathered sounds take the place of the fallback at the end. Voice lines already queued for
    // "1" cells stay in the list ahead of the entry added here.
    if (!sounds.empty()) {
        CReaction entry;
        entry.m_nLine = -1;
        // last cannot be null here, since a sound is gathered only after its member has been
        // stored in it.
        entry.m_nTime = uint32_t(std::max(0, last->GetSoundSetLineDuration(-1)));
        if (mode3) {
            // In mode 3 the death sound bypasses the list and plays at once; only a companion's
            // own sound is queued. The sample is a local object, so it is made fire-and-forget
            // first and plays only if both settings succeed.
            CSoundSample once(sounds[size_t(RandomBelow(int(sounds.size())))].m_sound, kDeathSoundRange,
                              kDeathSoundChannel, 0, 0);
            if (once.SetChannel(kDeathSoundChannel, nullptr) && once.SetFireAndForget(true)) once.Play(false);
            if (!companionSounds.empty()) {
                entry.m_nCreatureId = companionSounds[size_t(RandomBelow(int(companionSounds.size())))].m_pOwner->m_id;
                entry.m_sound = companionSounds[size_t(RandomBelow(int(companionSounds.size())))].m_sound;
                m_reactions.push_back(entry);
            }
        } else {
            const SDeathSound& pick = sounds[size_t(RandomBelow(int(sounds.size())))];
            entry.m_nCreatureId = pick.m_pOwner->m_id;
            entry.m_sound = pick.m_sound;
            m_reactions.push_back(entry);
        }
        return;
    }
    if (reacted) return;
    std::vector<CGameSprite*> others;
    for (int place = 0; place < game->GetPartyCount(); ++place) {
        CGameSprite* member = FindCreatureById(game->GetPartyId(place));
        if (member != nullptr && member->CanReceiveOrders(false) && strcasecmp(member->m_scriptName.c_str(), name.c_str()) != 0)
            others.push_back(member);
    }
    // With no other member able to speak nothing is queued, though a lead entry added above still
    // runs out in the list.
    if (!others.empty()) queueLine(*others[size_t(RandomBelow(int(others.size())))], kGroupNoReaction);
}

// Each call does one thing: start the head, count it down or remove it. An entry with time 2
// starts on the first call, counts on the second and third, is removed on the fourth, and the next
// entry starts on the fifth.
void CScreenWorld::ProcessRemarkQueue() {
    if (m_reactions.empty()) return;
    // A reference into the vector: it dies with an erase or a reallocation, so nothing may add to
    // or remove from m_reactions while head is still to be used.
    CReaction& head = m_reactions.front();
    if (head.m_nStarted != 0) {
        if (head.m_nTime == 0) m_reactions.erase(m_reactions.begin());
        else --head.m_nTime;
        return;
    }
    // Set before the lookups, so that an early return below leads to the countdown and not to
    // another start on the next call.
    head.m_nStarted = 1;
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    CGameSprite* speaker = FindCreatureById(head.m_nCreatureId);
    // A speaker who left the party says nothing but still holds the list for its time.
    if (game == nullptr || speaker == nullptr || game->GetPortraitSlotOfId(speaker->m_id) == -1) return;
    // A sound takes precedence over a line number. An entry with neither, such as one whose line
    // is -1, passes in silence for its time.
    if (head.m_sound.IsSet()) {
        auto* sound = new CMessagePlaySound(head.m_sound, true, speaker->m_id, speaker->m_id);
        sound->m_nChannel = kRemarkChannel;
        SendToRouter(sound);
    } else if (head.m_nLine >= 0) {
        SendToRouter(new CMessagePlayCreatureSound(head.m_nLine, speaker->m_id, speaker->m_id));
    }
    if (head.m_nTrigger != 0)
        SendToRouter(new CMessageAddTrigger(CScriptTrigger(head.m_nTrigger, speaker->GetObjectSpecifier()), speaker->m_id,
                                            speaker->m_id));
}

namespace {

int RemarkPercent() { return RandomBelow(100); }

// The remark kind of the area's type flags; -1 none.
int RemarkKindOfArea(uint16_t flags, const CTimerWorld& clock) {
    if (g_nEngineMode == 3) {
        if (flags & 0x1) {
            // With 0x400 set there is a gap between day and night in which nothing is said. Flags
            // 0x401 give 18 by day, 19 by night and -1 in between; 0x1 without 0x400 gives 18 at
            // any hour.
            if ((flags & 0x400) && !clock.IsDay()) return clock.IsNight() ? 19 : -1;
            return 18;
        }
        // The first matching bit wins, so the order is a priority: flags 0x48 give 46 for 0x8 and
        // never reach 0x40.
        static constexpr std::pair<uint16_t, int> kOrder[] = {{0x4, 16},  {0x8, 46},  {0x10, 15}, {0x20, 17},
                                                              {0x40, 45}, {0x80, 42}, {0x100, 44}, {0x200, 43}};
        for (const auto& [bit, kind] : kOrder)
            if (flags & bit) return kind;
        return -1;
    }
    // The other modes use their own bits and priority: flags 0x12 give 15 even at night, because
    // 0x10 is tested before 0x2.
    if (flags & 0x10) return 15;
    if (flags & 0x20) return 17;
    if (flags & 0x8) return 16;
    if (flags & 0x2) return clock.IsNight() ? 19 : 18;
    return -1;
}

bool IsTalking(const CGameSprite& creature) {
    return g_nEngineMode == 3 && creature.GetCurrentAction().m_actionID == kActionTalking;
}

}  // namespace

// Queues a comment on the area where a random member stands. The gates on the clock, the bored
// count and banter bind a forced remark too; forcing skips only the period and the chance.
void CScreenWorld::CheckPartyRemarks() {
    CVelGame* game = Game();
    if (game == nullptr || m_nBoredCount == 0 || !game->m_worldTimer.m_bActive || m_nBanterHold > 0 || m_bBanterBlock ||
        m_nBanterStep > 0)
        return;
    if (!m_bForcedRemark) {
        if (game->m_worldTimer.m_gameTime % kRemarkPeriod != 0) return;
        if ((EngineRand() & 0x7FFF) > kRemarkChance) return;
    }
    // The request is used up before a speaker is sought, so a forced remark that finds nobody or
    // nothing to say is not tried again. Clearing m_bBoredStarted makes UpdateBored start its
    // count afresh.
    m_bForcedRemark = 0;
    m_nBoredCount = 0;
    m_bBoredStarted = 0;
    const int size = game->GetPartyCount();
    if (size <= 0) return;
    const int32_t id = game->GetPartyId(RandomBelow(size));
    // The same speaker again only one time in ten.
    if (id == m_nLastRemarkSpeakerId && (EngineRand() & 0x7FFF) * 10 >= 32768) return;
    m_nLastRemarkSpeakerId = id;
    CGameSprite* speaker = FindCreatureById(id);
    if (speaker == nullptr || speaker->m_pArea == nullptr) return;
    const int kind = RemarkKindOfArea(speaker->m_pArea->GetAreaTypeFlags(), game->m_worldTimer);
    if (kind < 0) return;
    QueueVoiceLine(m_reactions, *speaker, kind);
}

// Narrows down to one speaker, one listener and one marker, and stores the pair only when every
// test has passed. Until then both ids stay at -1 and UpdateBanterSteps does nothing.
void CScreenWorld::CheckPartyBanter() {
    CVelGame* game = Game();
    if (game == nullptr || IsApplicationClient() || g_nEngineMode == 2) return;
    if (game->m_nInterfaceState == kStateDialogB) return;
    if (!m_bForcedBanter) {
        const CGameArea* visible = game->GetVisibleArea();
        // Testing the frequency first keeps the modulo from dividing by zero; zero or less
        // switches unforced banter off.
        if (g_nBanterFrequency <= 0 || game->m_worldTimer.m_gameTime % uint32_t(g_nBanterFrequency) != 0 ||
            visible == nullptr || visible->m_nBattleTimer >= kBattleQuietBelow || m_nBanterHold > 0 || m_bBanterBlock ||
            m_nBanterStep != 0)
            return;
        // The draw runs from 0 to 99 and the limit itself passes, so a probability of 20 lets 21
        // draws of 100 through.
        if (RemarkPercent() > g_nBanterProbability) return;
    }
    const bool mode3 = g_nEngineMode == 3;
    m_nBanterSpeakerId = m_nBanterListenerId = -1;
    const int size = game->GetPartyCount();
    if (size <= 0) return;
    // The (n+1)-th member other than the last speaker; none when the walk ends first.
    const int n = RandomBelow(size);
    int32_t speakerId = -1;
    // n is drawn over the whole party although the last speaker is skipped. In a party of three
    // that includes that speaker, n of 0 or 1 finds a member and n of 2 finds none, so one attempt
    // in three ends here.
    for (int place = 0, counted = 0; place < size; ++place) {
        const int32_t id = game->GetPartyId(place);
        if (id == m_nLastBanterSpeakerId) continue;
        if (counted++ == n) {
            speakerId = id;
            break;
        }
    }
    if (speakerId == -1) return;
    m_nLastBanterSpeakerId = speakerId;
    CGameSprite* speaker = FindCreatureById(speakerId);
    if (speaker == nullptr || speaker->m_pArea == nullptr || !speaker->CanReceiveOrders(false) || IsTalking(*speaker))
        return;
    CGameArea& area = *speaker->m_pArea;
    const int32_t sight = speaker->GetVisualRange();
    int32_t listenerId = -1;
    if (mode3) {
        // Mode 3 draws a random party member within full sight, and the speaker must be removed or
        // it could answer itself. Other modes take the nearest one within half the sight.
        std::vector<int32_t> near;
        area.GetObjectsInRange(speaker->m_pos, g_partySpecifier, sight, nullptr, near, false, false);
        std::erase(near, speaker->m_id);
        if (!near.empty()) listenerId = near[size_t(RandomBelow(int(near.size())))];
    } else {
        listenerId = area.GetNearestObject(speaker->m_id, g_partySpecifier, sight / 2, nullptr, false, 0, 0);
    }
    CGameSprite* listener = FindCreatureById(listenerId);
    if (listener == nullptr || IsTalking(*listener)) return;
    const CTextTable& table = game->GetRuleBook().m_tabINTERACT;
    const CTextString none = table.GetDefault();
    CTextString cell = table.GetAt(listener->m_scriptName, speaker->m_scriptName);
    // This draw can replace the table's cell altogether: with "*" if the bored count is above
    // zero, otherwise with the default, which ends the attempt below.
    if (mode3 && RemarkPercent() < g_nBanterSpecialProbability &&
        (!IsApplicationSessionActive() || game->m_options.m_bDisableBanters == 0))
        cell = m_nBoredCount <= 0 ? none : CTextString("*");
    if (cell == none) return;
    if (area.GetNearestObject(speaker->m_id, speaker->GetObjectSpecifier().GetEnemySpecifier(), sight, nullptr, false, 0,
                              0) != -1)
        return;
    int32_t offset = 0;
    if (mode3) {
        // Markers "i", "c", "s" (each with its line number) and "*": one is taken as it stands,
        // more are weighed by a percentage.
        const std::string text(cell.c_str());
        bool has[3] = {};  // i, c, s
        int32_t lines[3] = {};
        const bool special = text.find('*') != std::string::npos;
        // Letters are matched without regard to case, and the number behind each counts from 1 in
        // the table but from 0 here: "i2c3" gives lines[0] = 1 and lines[1] = 2. A repeated marker
        // overwrites the earlier one.
        for (size_t at = 0; at < text.size(); ++at) {
            const char marker = char(tolower(static_cast<unsigned char>(text[at])));
            const int which = marker == 'i' ? 0 : marker == 'c' ? 1 : marker == 's' ? 2 : -1;
            if (which < 0) continue;
            has[which] = true;
            lines[which] = std::atoi(text.c_str() + at + 1) - 1;
        }
        const int markers = int(has[0]) + int(has[1]) + int(has[2]) + int(special);
        static constexpr const char* kMarker[3] = {"i", "c", "s"};
        int pick = -1;
        if (markers == 0) return;
        if (markers == 1) {
            pick = has[0] ? 0 : has[1] ? 1 : has[2] ? 2 : -1;
        } else {
            // With all four markers present, draws 0 to 4 take "*", 5 to 9 "s", 10 to 55 "c" and
            // 56 to 99 "i". Without "*", "s" also gets 0 to 4. A draw that falls through to a
            // missing "i" ends the attempt.
            const int j = RemarkPercent();
            if (!special || j > 4) {
                if (has[2] && j < 10) pick = 2;
                else if (has[1] && j < 56) pick = 1;
                else if (has[0]) pick = 0;
                else return;
            }
        }
        if (pick >= 0) {
            // Reduced to the bare letter because UpdateBanterSteps compares the whole text; the
            // line number travels separately in offset.
            cell = CTextString(kMarker[pick]);
            offset = lines[pick];
            speaker->m_lastTalker = listener->GetObjectSpecifier();
        } else {
            cell = CTextString("*");
        }
    }
    m_nBanterSpeakerId = speaker->m_id;
    m_nBanterListenerId = listener->m_id;
    m_banterInterjection = cell;
    m_nBanterLineOffset = offset;
    m_nBanterStep = 0;
    // Cleared only on success, so a forced banter that failed an earlier test is tried again on
    // the next call.
    m_bForcedBanter = 0;
    m_nBoredCount = 0;
    m_bBoredStarted = 0;
}

// Step 0 speaks the opening line, the following calls count up to the line's duration, and then
// the listener answers. Losing either creature on the way drops the banter.
void CScreenWorld::UpdateBanterSteps() {
    CVelGame* game = Game();
    if (game == nullptr || m_nBanterSpeakerId == -1 || m_nBanterListenerId == -1) return;
    const bool mode3 = g_nEngineMode == 3;
    const auto reset = [&] {
        m_nBanterSpeakerId = m_nBanterListenerId = -1;
        m_nBanterStep = 0;
    };
    CGameSprite* speaker = FindCreatureById(m_nBanterSpeakerId);
    CGameSprite* listener = FindCreatureById(m_nBanterListenerId);
    if (speaker == nullptr || listener == nullptr) return reset();
    const CTextString none = game->GetRuleBook().m_tabINTERACT.GetDefault();
    const bool intro = m_banterInterjection == CTextString("i");
    const bool comment = m_banterInterjection == CTextString("c");
    if (m_nBanterStep == 0) {
        if (m_banterInterjection == CTextString("*")) {
            // The speaker is given a conversation action aimed at the listener, and that takes
            // over from here, so there is no line to wait for.
            SendToRouter(new CMessageInsertAction(
                CScriptAction(kActionBanterConversation, listener->GetObjectSpecifier(), 0, 0, 0), speaker->m_id,
                speaker->m_id));
            return reset();
        }
        if (m_banterInterjection == none) return reset();
        const int kind = intro ? kBanterLineIntro : comment ? kBanterLineComment : kBanterLineOther;
        int line = -1;
        if (mode3) {
            int first = 0;
            // Mode 3 speaks a fixed line of the group, and the same offset later picks the
            // matching answer. An empty group leaves line at -1 and nothing is played.
            if (speaker->GetSoundSetGroup(kind, first) > 0) line = first + m_nBanterLineOffset;
        } else {
            line = speaker->ChooseRandomVoiceLine(kind);
        }
        m_nBanterTarget = std::max(0, speaker->GetSoundSetLineDuration(line));
        if (line >= 0) SendToRouter(new CMessagePlayCreatureSound(line, speaker->m_id, speaker->m_id));
        // This kind has no answer, so the banter ends as soon as its line is sent.
        if (kind == kBanterLineOther) return reset();
        SendToRouter(new CMessageFacePoint(listener->m_pos, speaker->m_id, speaker->m_id));
        SendToRouter(new CMessageFacePoint(speaker->m_pos, listener->m_id, listener->m_id));
        m_nBanterStep = 1;
        return;
    }
    // With a target of 3, the start leaves step 1, two calls raise it to 3 and the third sends the
    // answer. A target of 0 or 1 is answered on the next call.
    if (m_nBanterStep < m_nBanterTarget) {
        ++m_nBanterStep;
        return;
    }
    if (intro || comment)
        SendToRouter(new CMessagePlaySoundSetEntry(intro ? kBanterAnswerIntro : kBanterAnswerComment, 1, 1,
                                                   mode3 ? m_nBanterLineOffset : -1, listener->m_id, listener->m_id));
    reset();
}
