// The creature's combat and status reports: the gates, the four ways of showing and the queue
// kept while a store or rest screen holds the game.
#include <algorithm>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/drawing/feedback_table.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "messages/display/message_dialogue.h"
#include "messages/display/message_display.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"
#include "screens/world/screen_world.h"

namespace {

using feedback::EWay;

// A null game answers false, so callers can pass Game() untested.
bool IsQueueingMode(const CVelGame* game) {
    return game != nullptr &&
           (game->m_nInterfaceState == CGameSprite::kModeRest || game->m_nInterfaceState == CGameSprite::kModeStore);
}

// An empty part brings no stray space with it. The callers below rely on this when a reference
// yields no text or a part is left out on purpose.
CTextString Joined(const CTextString& a, const CTextString& b) {
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    return a + " " + b;
}

// The backstab multiplier's message: kinds for 2 to 6, engine strings for 7 to 9.
int32_t BackstabString(const CVelGame& game, const CTextString& scriptName, int multiplier) {
    // A multiplier of 3 asks for kind 28, worded by the creature's script name, while 8 gives
    // 0xF0005D directly. Anything outside 2 to 9 falls through to -1.
    if (multiplier >= 2 && multiplier <= 6) return game.GetFeedbackStrref(scriptName, 25 + multiplier);
    if (multiplier >= 7 && multiplier <= 9) return 0xF0005C + (multiplier - 7);
    return -1;
}

}  // namespace

// A speakerRef of -1 puts the creature's own name before the line; another value is fetched as a
// string. Without a world screen the line is dropped silently.
void CGameSprite::DisplayFeedbackString(int32_t speakerRef, const CTextString& text, uint32_t nameColour,
                                        uint32_t textColour) {
    CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    if (world == nullptr) return;
    const CTextString name = speakerRef == -1 ? GetName() : FetchString(speakerRef);
    world->AddMessageText(name, text, nameColour, textColour, -1, 0, 0, 0, 0, m_id, 0, 52);
}

// Each call is recorded and counted first. The report must then pass three tests: the creature is
// one that reports, the kind is in the table, and the player's options let it through. Only then
// does the table entry's way decide how it is shown. What a to e mean depends on the kind.
void CGameSprite::ShowFeedback(int feedbackId, int a, int b, int c, int d, int e, const CTextString& text) {
    m_nLastFeedback = feedbackId;
    ++m_nFeedbackCount;
    CVelGame* game = Game();
    // Queueing comes before the tests below and does not end the call, so the report is also tried
    // at once. The tests run again when the queue is replayed, against the options of that moment.
    if (IsQueueingMode(game) && feedbackId != 36 && feedbackId != 48 && feedbackId != 50)
        m_feedbackQueue.push_back({int16_t(feedbackId), {a, b, c, d, e}, text});
    if (game == nullptr) return;
    // Only creatures holding a character slot or listed in m_secondCreatures report; for others
    // the call ends here, with just the counters and perhaps the queue changed.
    const bool reports = game->GetCharacterSlotOfId(m_id) != -1 ||
                         std::find(game->m_secondCreatures.begin(), game->m_secondCreatures.end(), m_id) !=
                             game->m_secondCreatures.end();
    if (!reports) return;
    const feedback::SEntry* entry = feedback::FindEntry(feedbackId);
    if (entry == nullptr) return;
    // A gate of 0 ignores the options. Otherwise one shared bit is enough: gate 6 passes at level
    // 2 but not at level 1.
    if (entry->gate != 0 && (game->m_options.m_nEffectTextLevel & entry->gate) == 0) return;

    const bool mode3 = g_nEngineMode == 3;
    const uint32_t speakerColour = GetNameColour();
    const uint32_t textColour =
        feedbackId == 50 || feedbackId == 79 ? feedback::kHighlightColour : feedback::kTextColour;
    // Engine strings and negative values pass through unchanged; the rest are kinds that
    // GetFeedbackStrref turns into a reference using the script name.
    const auto resolve = [&](int32_t string) {
        return string >= feedback::kFirstEngineString || string < 0 ? string
                                                                    : game->GetFeedbackStrref(m_scriptName, string);
    };
    // Cases that put nothing on screen clear this, which also skips the sound set entry and the
    // shown counter at the end.
    bool shown = true;
    const auto lineOf = [&](int32_t reference) {
        DisplayFeedbackString(-1, FetchString(reference), speakerColour, textColour);
    };
    const auto line = [&](int32_t string) { lineOf(resolve(string)); };
    const auto message = [&](int32_t string) {
        SendToRouter(new CMessageDisplayStringRef(GetNameStrRef(), resolve(string), speakerColour, textColour, -1,
                                                  m_id, m_id));
    };
    // The message is returned unsent so that a case can still set its fields; it must then go to
    // SendToRouter, as kinds 4 and 50 do.
    const auto composed = [&](const CTextString& body) -> CMessageDisplayText* {
        auto* sent = new CMessageDisplayText(GetName(), body, speakerColour, textColour, -1, m_id, m_id);
        return sent;
    };
    const auto sendText = [&](const CTextString& body) { SendToRouter(composed(body)); };

    switch (entry->way) {
    case EWay::kLine:
        if (feedbackId == 10 || feedbackId == 11) PlayFeedbackSound("ACT_09");
        if (feedbackId == 23) {
            PlayFeedbackSound("ACT_07");
            m_nActionVoiceDelay = 90;
        }
        line(entry->string);
        break;
    case EWay::kMessage: message(entry->string); break;
    case EWay::kText: sendText(FetchString(resolve(entry->string))); break;
    case EWay::kOwnRule:
        switch (feedbackId) {
        case 1: message(BackstabString(*game, m_scriptName, GetActiveStats().GetStat(56))); break;
        case 4: {
            CTextString sum;
            // Here a is the total and c the starting number. With c 15, a total of 18 reads "15 +
            // 3 = 18" and a total of 12 reads "15 - 3 = 12", so the difference never prints with
            // its own minus sign.
            if (a >= c) sum.Format("%d + %d = %d", c, a - c, a);
            else sum.Format("%d - %d = %d", c, c - a, a);
            CMessageDisplayText* sent = composed(Joined(FetchString(e == 0 ? 0xF00053 : 0xF00054), sum) + " : " +
                                                 FetchString(b != 0 ? 0xF0007F : 0xF00096));
            sent->m_nFlag5 = 0;
            SendToRouter(sent);
            break;
        }
        case 5:
        case 70:
            // Kind 5 with a at 0 shows the text of d alone; kind 70 keeps the table's string in
            // front whatever a is.
            sendText(Joined(feedbackId == 70 || a != 0 ? FetchString(entry->string) : CTextString(), FetchString(d)));
            break;
        case 6:
            if (mode3) shown = false;
            else sendText(Joined(FetchString(entry->string), FetchString(d)));
            break;
        case 7: sendText(Joined(FetchString(d), FetchString(a == 0 ? 0xF0009C : 0xF0009D))); break;
        case 12:
            if (mode3) line(entry->string);
            else message(0xF0003D);
            break;
        case 16: message(d); break;
        case 26:
        case 27:
            if (mode3) line(entry->string);
            else line(feedbackId == 26 ? 0xF00062 : 0xF00061);
            break;
        case 36:
            // For the screens other than the world screen, whose own message areas do not exist
            // yet: the token is set and the sound played, the line waits for those areas.
            shown = false;
            if (g_pVastelHollin->GetActiveEngine() == g_pVastelHollin->GetEngineWorld()) break;
            game->SetToken(feedback::kTokenValue, FetchString(a));
            PlayInterfaceSound("GAM_11");
            break;
        // A door's or container's own unpickable text is a string reference as it stands, not a
        // feedback kind for the companions' wording.
        case 49:
            // Both 0 and -1 count as no text of its own and fall back to the table's string.
            if (d != 0 && d != -1) lineOf(d);
            else line(entry->string);
            break;
        case 50: {
            CTextString number;
            number.Format("%d", a);
            game->SetToken(feedback::kTokenNumber, number);
            CMessageDisplayText* sent = composed(FetchString(entry->string));
            sent->m_bOverObject = 1;
            SendToRouter(sent);
            break;
        }
        case 57:
        case 58:
            // Class 21 has its own string for each of the two kinds; other classes use the
            // table's.
            line(m_objectSpecifier.m_class == 21 ? (feedbackId == 57 ? 0xF000A7 : 0xF000A8) : entry->string);
            break;
        case 67:
            game->SetToken("TARGET", FetchString(d));
            sendText(FetchString(entry->string));
            break;
        case 71: {
            if (mode3) {
                shown = false;
                break;
            }
            CTextString name;
            // Values -2 to -7 stand for character slots 0 to 5, so -4 names the creature in slot
            // 2. If none is found the name stays empty and only the table's string is sent.
            if (d <= -2 && d >= -7) {
                if (CGameSprite* member = FindCreatureById(game->GetCharacterIdBySlot(-2 - d))) name = member->GetName();
            } else {
                name = FetchString(d);
            }
            sendText(Joined(FetchString(entry->string), name));
            break;
        }
        case 79: {
            CTextString level;
            // The token holds the size without a sign, and the choice of string carries the
            // direction: -3 gives "3" with 0xF000C8, 2 gives "2" with 0xF000C9. Zero goes with the
            // first.
            level.Format("%d", a < 1 ? -a : a);
            game->SetToken("LEVELDIF", level);
            sendText(FetchString(a < 1 ? 0xF000C8 : 0xF000C9));
            break;
        }
        case 82: {
            CTextString body = FetchString(entry->string);
            if (a != 0) {
                CTextString detail;
                detail.Format(": %s (%d)", FetchString(0xF0006C).c_str(), a);
                body += detail;
            }
            sendText(body);
            break;
        }
        case 84: message(a == 0 ? 0xF00738 : 0xF00739); break;
        case 0xF000CA: sendText(FetchString(entry->string) + " " + FetchString(d)); break;
        default: shown = false; break;
        }
        break;
    }
    if (!shown) return;
    // A negative sound means the entry has none, and engine mode 3 sends none at all.
    if (entry->sound >= 0 && !mode3)
        SendToRouter(new CMessagePlaySoundSetEntry(uint8_t(entry->sound), 1, 1, -1, m_id, m_id));
    ++m_nFeedbackShown;
}

void CGameSprite::ShowQueuedFeedback() {
    if (IsQueueingMode(Game())) return;
    // Shown oldest first; a report shown now cannot queue again, since the mode has changed.
    std::vector<SQueuedFeedback> queue;
    // Swapping empties the member before the replay, so the loop walks a local list that
    // ShowFeedback never touches.
    queue.swap(m_feedbackQueue);
    for (const SQueuedFeedback& record : queue)
        ShowFeedback(record.m_nId, record.m_values[0], record.m_values[1], record.m_values[2], record.m_values[3],
                     record.m_values[4], record.m_text);
}

void CGameSprite::PlayFeedbackSound(const char* name) {
    m_sndVoice[0].SetResource(CResourceName(name));
    m_sndVoice[0].PlayAt(m_pos.x, m_pos.y, 0, true);
}
