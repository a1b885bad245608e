// The message box, the conversation panel, the combat log and the chat: every line shown to the
// player goes through AddMessageText.
#include <algorithm>
#include <string>

#include "core/app/chat_history.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"
#include "net/multiplayer_network.h"
#include "rules/duskmantle.h"
#include "screens/world/screen_world.h"
#include "ui/script_calls/game_script_calls.h"
#include "ui/script_calls/message_script_calls.h"
#include "ui/script_calls/ui_script_file.h"
#include "ui/script_calls/world_script_calls.h"
#include "world/area/game_area.h"
#include "world/objects/overhead_text.h"

namespace {

// AddMessageText compares the flags by equality and doesn't test bits, so 192 (64 + 128) matches
// neither constant.
constexpr uint32_t kFlagMessageBox = 64;
constexpr uint32_t kFlagConsole = 128;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int32_t kDisplayDuration = 52;
constexpr int32_t kKindCentred = 23;
constexpr int32_t kKindSpeaker = 7;
constexpr int32_t kKindLocation = 8;
constexpr uint32_t kLocationColour = 0x20D764;
constexpr int kDefaultLineLimit = 512;

int LineLimit() {
    const CVelGame* game = Game();
    return game != nullptr ? game->m_options.m_nStringBuffer : kDefaultLineLimit;
}

}  // namespace

CTextString CScreenWorld::ColourText(uint32_t colour, const CTextString& text) {
    return CTextString(UIColourText(colour, text.c_str()).c_str());
}

// Mode three with a visible area takes the first half and returns from it; otherwise control goes
// on to the script text globals. The conversation flag is read once at the top and steers both
// halves. The result is 0 on every path, so a caller can't learn from it whether the line was
// shown.
int CScreenWorld::AddMessageText(const CTextString& name, const CTextString& text, uint32_t nameColour,
                                 uint32_t textColour, int32_t marker, int32_t dialogFlag, int32_t, int32_t continuation,
                                 uint32_t flags, int32_t speakerId, int32_t centre, int32_t duration) {
    CVelGame* game = Game();
    if (game != nullptr && game->m_options.m_bDisableDisplayText) return 0;
    const bool conversation = m_bConversationShown != 0;
    CGameArea* area = game != nullptr ? game->GetVisibleArea() : nullptr;
    if (g_nEngineMode == 3 && area != nullptr) {
        // A line is logged when it has a speaker or is centred, and no conversation is shown.
        // DisplayText passes speaker -1 and centre 0, so its lines skip both the log and the
        // overhead text, whatever their duration.
        if (!text.IsEmpty() && (speakerId != -1 || centre != 0) && !conversation) {
            AddCombatLogLine(name.IsEmpty() ? text : name + ": " + text);
            if (duration > 0) {
                COverheadText* overhead = nullptr;
                if (centre != 0) {
                    const CVelmora& view = area->m_cViewport;
                    const CPosition origin = view.GetViewPosition();
                    // The middle of the view in world coordinates, moved left by half the text's
                    // length: with an origin of 1000, a view from 0 to 800 and a length of 20, x
                    // is 1000 + 400 - 10 = 1390.
                    const int32_t x = origin.x + (view.m_rScreen.right - view.m_rScreen.left) / 2 - text.GetLength() / 2;
                    const int32_t y = origin.y + (view.m_rScreen.bottom - view.m_rScreen.top) / 2;
                    overhead = new COverheadText(text, x, y, -1, textColour, 1, kKindCentred);
                } else {
                    overhead = new COverheadText(text, -1, -1, speakerId, textColour, 0, kKindSpeaker);
                }
                overhead->SetExpiry(duration);
                area->AddOverheadText(overhead, centre != 0, false);
            }
        }
        const bool debug = game->m_options.m_bDebugMode != 0;
        // This test stands apart from the one above, so a line with a speaker and the message box
        // flag can go to both the log and here. A continuation counts only while a conversation is
        // shown, the console flag only in debug mode.
        if ((conversation && continuation != 0) || flags == kFlagMessageBox || (flags == kFlagConsole && debug))
            CDuskmantle::AddDialogMessage(name.c_str(), text.c_str(), nameColour, textColour, marker, dialogFlag != 0);
        return 0;
    }
    if (game == nullptr || !game->m_bGameInProgress) return 0;
    const CTextString colouredName = ColourText(nameColour, name);
    const CTextString colouredText = ColourText(textColour, text);
    CTextString line;
    if (!name.IsEmpty()) line = colouredName + ": ";
    if (!text.IsEmpty()) line += colouredText;
    // A marker of -1 means an ordinary line; another value is passed on with the line as a dialog
    // choice, and the text globals stay untouched.
    if (marker == -1) {
        if (!line.IsEmpty()) {
            AppendScriptText("worldMessageBoxText", "worldMessageBoxLength", line);
            if (conversation) {
                CTextString speaker;
                if (!name.IsEmpty()) speaker = colouredName + (continuation != 0 ? " " : "\n");
                if (!text.IsEmpty()) speaker += colouredText;
                if (continuation != 0) {
                    std::string current;
                    UIGetScriptText("worldNPCDialogText", current);
                    // The first continuation after a fresh line is set off by a blank line, later
                    // ones by a plain line break. The flag has to be read here before the next
                    // line clears it.
                    current += m_bFirstContinuation ? "\n\n" : "\n";
                    m_bFirstContinuation = 0;
                    current += speaker.c_str();
                    UISetScriptText("worldNPCDialogText", current.c_str());
                } else {
                    UISetScriptText("worldNPCDialogText", speaker.c_str());
                    m_bFirstContinuation = 1;
                }
                UICallScriptFunction("resizeDialog", {});
            }
        }
        UISetScriptInt("chatboxScrollToBottom", 1);
    } else if (!line.IsEmpty()) {
        UIAppendDialogChoice("worldPlayerDialogChoices", marker, line.c_str());
        UICallScriptFunction("resizeDialog", {});
    }
    return 0;
}

void CScreenWorld::DisplayText(const CTextString& name, const CTextString& text, int32_t marker) {
    AddMessageText(name, text, kWhite, kWhite, marker, 0, 0, 0, 0, -1, 0, kDisplayDuration);
}

void CScreenWorld::DisplayConsoleText(const CTextString& name, const CTextString& text) {
    AddMessageText(name, text, kWhite, kWhite, -1, 0, 0, 0, kFlagConsole, -1, 0, kDisplayDuration);
}

void CScreenWorld::AddCombatLogLine(const CTextString& text) { UICallScriptFunction("addCombatLogLine", {text.c_str()}); }

// The text and its count live in two script globals that must stay in step, which is why ClearChat
// resets both. An appended entry counts as one, however many line breaks it holds. At the limit
// the count stays put and an old line makes room: with a limit of 3, plain lines A, B, C plus D
// become B, C, D.
void CScreenWorld::AppendScriptText(const char* textGlobal, const char* lengthGlobal, const CTextString& line) {
    std::string text;
    UIGetScriptText(textGlobal, text);
    if (!text.empty()) text += '\n';
    text += line.c_str();
    const int32_t count = UIGetScriptGlobalInt(lengthGlobal, 0);
    if (count == LineLimit()) {
        // The oldest line goes: the second coloured line's start when the text has one, else the
        // second line's, so that lines without a colour escape are dropped too.
        size_t cut = text.find("\n^0x");
        if (cut == std::string::npos) cut = text.find('\n');
        // The line break goes too, but a colour escape after it is kept, so the remaining text
        // still starts with its own colour.
        if (cut != std::string::npos) text.erase(0, cut + 1);
    } else {
        UISetScriptInt(lengthGlobal, count + 1);
    }
    UISetScriptText(textGlobal, text.c_str());
}

// The line goes into two buffers with separate counts, so they can reach the limit at different
// times. ClearChat empties the chat buffer and leaves the message box copy.
void CScreenWorld::AppendChatText(const CTextString& text) {
    AppendScriptText("worldMessageBoxText", "worldMessageBoxLength", text);
    AppendScriptText("mpChatText", "mpChatLength", text);
    UICallScriptFunction("updateMPChatPreview", {text.c_str()});
    UISetScriptInt("mpChatboxScrollToBottom", 1);
    UISetScriptInt("chatboxScrollToBottom", 1);
    UICallScriptFunction("updateChatViewed", {});
}

void CScreenWorld::ClearChat() {
    UISetScriptText("mpChatText", "");
    UISetScriptInt("mpChatLength", 0);
    UISetScriptEmptyTable("mpChatTable");
    m_nChatCount = 0;
}

void CChatHistory::ShowNewLines() {
    CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    // The history may have dropped lines before they were shown: with 60 added, 5 shown and 50
    // kept, 55 are new but n is 50.
    const int n = std::min(m_messages.GetCount(), m_nLinesAdded - m_nLinesShown);
    // Without a world screen the shown count isn't advanced, so the lines wait for a later call.
    if (n <= 0 || world == nullptr) return;
    static constexpr const char* kSlotColours[] = {"^0xFF7a7aFF", "^0xFFFFAF7A", "^0xFF7aFFa3",
                                                   "^0xFF57F9FF", "^0xFFF2F188", "^0xFFFE97FF"};
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    CTextStringList::Position text = m_messages.GetTailPosition();
    CTextStringList::Position sender = m_senders.GetTailPosition();
    // Back to the n-th pair from the end, then forward in order.
    for (int i = 1; i < n; ++i) {
        // The tail is already the last pair, so n = 3 takes two steps back, not three.
        m_messages.GetPrev(text);
        // A sender position that has become null stays null, and the lines are then shown without
        // a sender.
        if (sender != nullptr) m_senders.GetPrev(sender);
    }
    while (text != nullptr) {
        const CTextString& message = m_messages.GetNext(text);
        const CTextString from = sender != nullptr ? m_senders.GetNext(sender) : CTextString();
        std::string line;
        if (!from.IsEmpty()) {
            const int slot = network != nullptr ? network->FindSlotByName(from) : -1;
            line = slot >= 0 && slot < 6 ? kSlotColours[slot] : "^0xFFFFFFFF";
            line += std::string(from.c_str()) + ":^- " + message.c_str();
        } else {
            line = message.c_str();
        }
        // For a line of nothing but white space the search returns npos, and erase then empties
        // the whole line.
        line.erase(0, line.find_first_not_of(" \t\r\n"));
        world->AppendChatText(CTextString(line.c_str()));
    }
    // Lines the history dropped before they were shown count as shown too, or they would be
    // shown again as the newest.
    m_nLinesShown = m_nLinesAdded;
}

void CScreenWorld::GenerateLocationMessage(int32_t x, int32_t y) {
    CVelGame* game = Game();
    CGameArea* area = game != nullptr ? game->GetVisibleArea() : nullptr;
    if (area == nullptr) return;
    const CVelmora& view = area->m_cViewport;
    // Both must be -1 to mean the middle of the view; a single -1 is taken as a real coordinate.
    if (x == -1 && y == -1) {
        const CRectangle& screen = view.m_rScreen;
        const CPosition origin = view.GetViewPosition();
        x = (screen.left + screen.right) / 2 + origin.x;
        y = (screen.top + screen.bottom) / 2 + origin.y + int32_t(40.0f * game->m_options.GetUIScaleFactor());
    }
    CTextString text;
    text.Format("%s: x=%d, y=%d", area->m_resName.GetText().c_str(), int(x), int(y));
    area->AddOverheadText(new COverheadText(text, x, y, -1, kLocationColour, 1, kKindLocation), false, false);
}

CTextString CScreenWorld::GetCurrentTimeString() const {
    CVelGame* game = Game();
    return game != nullptr ? game->m_worldTimer.FormatTimeString(game->m_worldTimer.m_gameTime, CTimerWorld::kTimeStringText) : CTextString();
}

void CScreenWorld::SetTransitionPrompt(int32_t x, int32_t y, int16_t kind, const CTextString& first,
                                       const CTextString& second) {
    constexpr uint32_t kPromptTicks = 180;
    const CVelGame* game = Game();
    m_transitionPrompt.m_bShown = 1;
    m_transitionPrompt.m_nX = x;
    m_transitionPrompt.m_nY = y;
    m_transitionPrompt.m_nKind = kind;
    m_transitionPrompt.m_sFirst = first;
    m_transitionPrompt.m_sSecond = second;
    // The expiry is a point on the world timer's game time, not a length: a prompt set at 1000
    // gets 1180.
    m_transitionPrompt.m_nExpiry = (game != nullptr ? game->m_worldTimer.m_gameTime : 0) + kPromptTicks;
}
