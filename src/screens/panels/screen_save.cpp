/*
 * Keeps the list of saved games for the menu scripts, writes the running game into a chosen slot
 * and deletes saves. StartSave stores the engine state, which decides where a finished save leads,
 * and RefreshGameSlots rebuilds both the slots and the highest number in use. SaveGame and
 * DeleteGame take indexes into that list, so it has to be built before they are called. A save's
 * folder is named by a nine-digit number, a dash and the player's title. While the screen is up
 * the world is paused, except on a session's client, and closing lifts only a pause made here.
 */
#include "screens/panels/screen_save.h"

#include <SDL_log.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/saves/save_summary.h"
#include "game/vel_game.h"
#include "media/text/font.h"
#include "net/multiplayer_network.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/text/text_table.h"
#include "resources/names/variable_hash.h"
#include "rules/rule_book.h"
#include "screens/base/menu_screen_render.h"
#include "screens/base/saved_game_notices.h"
#include "screens/front_end/screen_load.h"
#include "screens/panels/screen_options.h"
#include "screens/world/screen_world.h"
#include "ui/script_calls/game_script_calls.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/save_list_script_calls.h"
#include "ui/script_calls/ui_script_file.h"
#include "ui/script_calls/world_script_calls.h"
#include "world/area/game_area.h"

namespace {

constexpr int32_t kRefusedNameText = 0xF0033D;
constexpr int32_t kStoryBlockText = 0xF00745;
constexpr int32_t kGameSavedText = 0xF0049A;
constexpr int32_t kSaveSlotTimeText = 0xF0073A;
constexpr int32_t kDefaultNameTimeText = 0xF004A5;
constexpr int32_t kMurkholdChapterText = 0xF004C1;
// One game day in ticks: the default name counts the first day as day one.
constexpr uint32_t kOneDay = 108000;
// Stands in for g_nSaveNameCount while that is not positive.
constexpr int kReservedSlotsBeforeRules = 6;
// The message box's own line kind (not a feedback line).
constexpr uint32_t kMessageBoxLine = 64;
// A typed name holding one of these is refused whole, while the generated default name has its own
// set stripped. That second set adds the line feed, which HasControlCharacter catches in typed
// names.
constexpr std::string_view kRefusedCharacters = ".?:<>|*/\\\"";
constexpr std::string_view kRemovedFromDefault = "\n?.:|*/\\\"<>";

// The number the folder name's leading digits form; false without digits and for a number whose
// next one would not fit 32 bits.
bool LeadingNumber(std::string_view name, int32_t& number, size_t& digits) {
    // "000000012-Keep" gives number 12 and digits 9: leading zeros are counted, so SaveGame can
    // cut the prefix out unchanged. On failure number keeps the caller's value.
    digits = 0;
    int64_t value = 0;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') {
        value = value * 10 + (name[digits] - '0');
        // Tested after each digit, so value is below INT32_MAX before the next multiplication and
        // the 64-bit sum can't overflow, however long the name.
        if (value >= INT32_MAX) return false;
        ++digits;
    }
    if (digits == 0) return false;
    number = int32_t(value);
    return true;
}

std::string_view View(const CTextString& text) { return std::string_view(text.c_str(), size_t(text.GetLength())); }

// Text made of blanks alone comes back empty, which SaveGame refuses.
std::string Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

bool HasControlCharacter(std::string_view text) {
    // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 letters, would be
    // negative there and count as control characters.
    return std::any_of(text.begin(), text.end(), [](char c) { return (unsigned char)c < 0x20 || c == 0x7F; });
}

int32_t ReservedSlotCount() { return g_nSaveNameCount > 0 ? g_nSaveNameCount : kReservedSlotsBeforeRules; }

// Pads to nine digits, so 7 becomes "000000007" and the numbers sort as text in their numeric
// order.
std::string SlotPrefix(int32_t number) {
    char text[16];
    std::snprintf(text, sizeof text, "%09d", int(number));
    return text;
}

// The leader's creature when the party has one.
CGameSprite* Leader(CVelGame& game) {
    const int32_t id = game.GetLeaderId();
    return id != -1 ? FindCreatureById(id) : nullptr;
}

// Both names lead to one folder on disk.
bool IsSameSaveFolder(const CVelGame& game, const CTextString& a, const CTextString& b) {
    // Compares the resolved paths instead of the names, since two spellings may resolve to one
    // folder.
    const std::string folder = std::string(game.GetSaveFolder(0).c_str()) + "/";
    const std::string first = dimmResolvePath((folder + a.c_str()).c_str());
    const std::string second = dimmResolvePath((folder + b.c_str()).c_str());
    return first == second;
}

}  // namespace

CScreenSave::CScreenSave() { InitDefaultKeyBindings(m_keyTable.m_keys); }

CScreenSave::~CScreenSave() = default;

// Null for an index outside the list. The list owns the summary, so the pointer dies with the next
// DropSaveList or RefreshGameSlots.
const CSaveSummary* CScreenSave::GetSlot(int index) const {
    return index >= 0 && index < int(m_aSaveGames.size()) ? m_aSaveGames[size_t(index)].get() : nullptr;
}

void CScreenSave::DropSaveList() {
    m_aSaveGames.clear();
    m_nNumSlots = 0;
}

void CScreenSave::StartSave(int state) {
    m_nEngineState = state;
    RefreshGameSlots();
    // Needs the fresh count from the refresh: with 10 slots and 4 visible rows the top row is 6,
    // showing slots 6 to 9. Four slots or fewer start at row 0.
    m_nTopRow = std::max(0, m_nNumSlots - kVisibleRows);
}

void CScreenSave::RefreshGameSlots() {
    CVelGame* game = Game();
    if (game == nullptr) return;
    const bool expansion = game->m_bExpansionActive != 0;
    // The two calls swap the campaign flags: own holds the saves of the campaign being played and
    // fills the list, other is only searched for used numbers.
    const std::vector<CTextString> own = game->GetSaveGameList(false, false, true, !expansion, expansion, false);
    const std::vector<CTextString> other = game->GetSaveGameList(false, false, true, expansion, !expansion, false);

    DropSaveList();
    // A provisional count: "default" and saves without a readable summary are still in it. It is
    // set again at the end from the summaries really kept.
    m_nNumSlots = int(own.size()) + 1;
    m_aSaveGames.reserve(size_t(m_nNumSlots));
    m_nMaxSlotNumber = -1;
    m_nTopRow = std::max(0, std::min(m_nTopRow, m_nNumSlots - kVisibleRows));

    // Both sides count, so that a number is never used twice across the two campaigns' saves.
    int32_t highest = 0;
    for (const CTextString& name : other) {
        int32_t number = 0;
        size_t digits = 0;
        // Names without a usable leading number add nothing, so highest stays 0 when no name has
        // one.
        if (!(name == "default") && LeadingNumber(View(name), number, digits)) highest = std::max(highest, number);
    }
    m_nMaxSlotNumber = highest;

    const std::string folder = game->GetSaveFolder(0).c_str();
    // The calls build one script table in order: begin, then for each save its slot info followed
    // by the append, then the current game's info, and the publishing last. Sorting needs the
    // published table.
    UIBeginGameSaves();
    for (const CTextString& name : own) {
        if (name == "default") continue;
        std::unique_ptr<CSaveSummary> summary =
            game->ReadSaveSummary(name, CTextString((folder + "/" + name.c_str()).c_str()), false);
        if (summary == nullptr) continue;
        // Counts the summaries kept, not the names read. If the second of three saves can't be
        // read, the third gets position 1, the same index GetSlot uses.
        const int position = int(m_aSaveGames.size());
        m_aSaveGames.push_back(std::move(summary));
        game->PushSaveSlotInfo(*m_aSaveGames.back(), position);
        int32_t number = 0;
        size_t digits = 0;
        if (LeadingNumber(View(m_aSaveGames.back()->m_sFileName), number, digits))
            m_nMaxSlotNumber = std::max(m_nMaxSlotNumber, number);
        UIAppendGameSaveEntry();
    }

    CGameSprite* leader = Leader(*game);
    if (leader != nullptr) {
        // Play time runs from the moment the leader joined, not from the start of the game clock.
        const uint32_t played = game->m_worldTimer.m_gameTime - leader->m_partyStatistics.m_nJoinTime;
        const CTextString time = game->m_worldTimer.FormatSaveTimeString(played, kSaveSlotTimeText);
        const int32_t chapter = game->m_globalVariables->GetInt("CHAPTER", 0);
        std::string chapterText;
        if (game->m_nCampaignFlags != 0) {
            chapterText = std::string(FetchString(kMurkholdChapterText).c_str()) + " " + std::to_string(chapter);
        } else {
            char table[32];
            // Chapter 3 looks in the table "CHPTXT3". When no text is selected there, the chapter
            // line stays empty.
            std::snprintf(table, sizeof table, "CHPTXT%d", int(chapter));
            CResourceName unused;
            const std::vector<int32_t> texts = game->GetRuleBook().SelectConditionalText(table, 1, 2, 10, unused);
            if (!texts.empty()) chapterText = FetchString(texts.front()).c_str();
        }
        UISetGameSavesCurrentInfo(chapterText.c_str(), time.c_str());
    }
    UIPublishGameSaves();
    UIRunScriptText("sortSaves()");

    if (leader != nullptr) {
        // The leader's character table comes with the character record screen's script tables.
        UISetScriptInt("currentID", leader->m_id);
        // New numbers begin above the reserved ones: with no saves and the fallback of 6, the
        // first new save becomes "000000007".
        m_nMaxSlotNumber = std::max(m_nMaxSlotNumber, ReservedSlotCount());
        m_nNumSlots = int(m_aSaveGames.size()) + 1;
        // The nameless summary is the new-save slot; SaveGame and DeleteGame know it by its empty
        // m_sFileName. It is added after publishing, so the script table holds real saves only.
        // Without a leader there is no such slot.
        m_aSaveGames.push_back(std::make_unique<CSaveSummary>());
    } else {
        m_nNumSlots = int(m_aSaveGames.size());
    }
}

// Checks that can refuse come first, before anything is written. Then the game is saved, the
// replaced folder deleted, and the engine state picks the next screen.
bool CScreenSave::SaveGame(int index, const CTextString& name) {
    CVastelHollin* app = g_pVastelHollin;
    CVelGame* game = Game();
    // The index comes from a script: only a slot of the list.
    const CSaveSummary* slot = GetSlot(index);
    if (app == nullptr || game == nullptr || slot == nullptr) return false;

    const std::string title = Trimmed(View(name));
    if (title.empty() || HasControlCharacter(title) || title.find_first_of(kRefusedCharacters) != std::string::npos) {
        UICallScriptFunction("popupInfo", {kRefusedNameText});
        return false;
    }

    bool blocked = false;
    if (Leader(*game) != nullptr) {
        // Both conditions must hold: "Oriel" at 50 or more and "AR1900_Visited" exactly 1. They
        // stop only the overwriting of a save; the new-save slot stays usable.
        CVariableRecord* oriel = game->m_globalVariables->Find("Oriel");
        CVariableRecord* visited = game->m_globalVariables->Find("AR1900_Visited");
        blocked = oriel != nullptr && oriel->m_nValue > 49 && visited != nullptr && visited->m_nValue == 1;
    }

    const CTextString oldName = slot->m_sFileName;
    const bool overwriting = !oldName.IsEmpty();
    std::string prefix;
    if (overwriting) {
        if (blocked) {
            UICallScriptFunction("popupInfo", {kStoryBlockText});
            return false;
        }
        int32_t number = 0;
        size_t digits = 0;
        const std::string_view old = View(oldName);
        // Overwriting keeps the slot's number: "000000012-Keep" saved as "Gate" becomes
        // "000000012-Gate". An old folder without a number and dash gets the next unused number.
        if (LeadingNumber(old, number, digits) && digits < old.size() && old[digits] == '-')
            prefix = std::string(old.substr(0, digits));
        else
            prefix = SlotPrefix(m_nMaxSlotNumber + 1);
    } else {
        prefix = SlotPrefix(m_nMaxSlotNumber == -1 ? ReservedSlotCount() : m_nMaxSlotNumber + 1);
    }

    // The old save goes only once the new one is written, and only when it is another folder.
    const std::string folderName = prefix + "-" + title;
    const CTextString previousName = game->m_sSaveName;
    // CVelGame::SaveGame is given no name, so the new one has to be set here before the call. A
    // failure puts the previous name back, so the game doesn't go on under a save that was never
    // written.
    game->m_sSaveName = folderName.c_str();
    if (!game->SaveGame(true, false, true, false)) {
        game->m_sSaveName = previousName;
        // The player stays with the slots as they are and reads why: every save is still there.
        ShowSavedGameNotice(ESavedGameNotice::kSaveFailed, game->m_sSaveFailure);
        DropSaveList();
        UIResetInputState();
        RefreshGameSlots();
        return false;
    }
    // Folders may be found regardless of letter case: a name that differs only there can have
    // been saved into the old folder itself.
    if (overwriting && !IsSameSaveFolder(*game, oldName, game->m_sSaveName)) game->DeleteSaveGame(oldName);
    switch (m_nEngineState) {
        case 0:
            if (CScreenWorld* world = app->GetEngineWorld()) {
                SelectEngine(world);
                world->AddMessageText(CTextString(), FetchString(kGameSavedText), kSavedLineColour, kSavedLineColour, -1,
                                      0, 0, 0, kMessageBoxLine, -1, 0, 0);
            }
            break;
        case 1:
            // Only a request is left here; IsQuitAfterSaveRequested hands it on, and the screen
            // itself does not switch.
            m_bQuitAfterSave = 1;
            break;
        case 3:
            if (app->GetEngineLoad() != nullptr) {
                // The load screen is prepared and selected before the game is destroyed. Its mode
                // is 3 in a session, else 2.
                app->GetEngineLoad()->StartLoad(IsApplicationSessionActive() ? 3 : 2);
                SelectEngine(app->GetEngineLoad());
                game->DestroyGame(true, false);
            }
            break;
        case 2:
            break;
        default:
            SDL_Log("Unhandled state on save: %d", m_nEngineState);
            break;
    }
    // Comes last because slot points into the list. From here on GetSlot answers null for every
    // index until the next refresh.
    DropSaveList();
    UIResetInputState();
    return true;
}

void CScreenSave::DeleteGame(int index) {
    const CSaveSummary* slot = GetSlot(index);
    CVelGame* game = Game();
    // The empty name of the new-save slot stops here, since there is no folder behind it.
    if (slot == nullptr || game == nullptr || slot->m_sFileName.IsEmpty()) return;
    game->DeleteSaveGame(slot->m_sFileName);
    RefreshGameSlots();
}

void CScreenSave::SetDefaultSaveName() {
    CVelGame* game = Game();
    if (game == nullptr) return;
    CGameArea* area = game->GetVisibleArea();
    CGameSprite* leader = Leader(*game);
    if (area == nullptr || leader == nullptr) return;
    const CTextTable& names = game->GetRuleBook().m_tabMAPNAME;
    const CTextString cell = names.GetAt(CTextString("STRING"), CTextString(area->m_resName.GetText()));
    // An area missing from the table yields the table's default cell. It then has no name, and the
    // text begins with the dash.
    const CTextString areaName =
        cell == names.GetDefault() ? CTextString() : FetchString(int32_t(std::strtol(cell.c_str(), nullptr, 10)));
    const uint32_t time = game->m_worldTimer.m_gameTime - leader->m_partyStatistics.m_nJoinTime + kOneDay;
    const CTextString timeText = game->m_worldTimer.FormatTimeString(time, kDefaultNameTimeText);
    std::string text = std::string(areaName.c_str()) + " - " + timeText.c_str();
    // Strips what SaveGame would refuse, so that punctuation in an area name or the time text
    // doesn't make the suggested name invalid.
    text.erase(std::remove_if(text.begin(), text.end(),
                              [](char c) { return kRemovedFromDefault.find(c) != std::string_view::npos; }),
               text.end());
    UISetScriptText("defaultSaveName", text.c_str());
}

void CScreenSave::OnMainCancelButtonClick() {
    // State 2 doesn't switch screens; the list is dropped all the same.
    if ((m_nEngineState == 0 || m_nEngineState == 1 || m_nEngineState == 3) && g_pVastelHollin != nullptr &&
        g_pVastelHollin->GetEngineOptions() != nullptr)
        SelectEngine(g_pVastelHollin->GetEngineOptions());
    DropSaveList();
    UIResetInputState();
}

void CScreenSave::EngineActivated() {
    UpdateCursor(0);
    // Clears a request left from an earlier visit, which would otherwise still ask to quit.
    m_bQuitAfterSave = 0;
    CVelGame* game = Game();
    // In a session only the host pauses the world. On a client m_bWasPaused is not touched and
    // keeps its earlier value.
    if (game != nullptr && (!IsApplicationSessionActive() || IsApplicationSessionHost())) {
        m_bWasPaused = game->m_bPaused != 0 ? 1 : 0;
        CScreenWorld* world = g_pVastelHollin->GetEngineWorld();
        if (!m_bWasPaused && world != nullptr)
            world->TogglePauseGame(0, true, 0, false, IsApplicationSessionActive() ? 1 : 0);
    }
    UIPushMenu("SAVE");
}

void CScreenSave::EngineDeactivated() {
    CVelGame* game = Game();
    // Undoes the pause only under the same session rule, when the world was running at activation
    // and is still paused now. Without the last test the toggle could pause a world already
    // resumed elsewhere.
    if (game != nullptr && game->GetVisibleArea() != nullptr &&
        (!IsApplicationSessionActive() || IsApplicationSessionHost()) && !m_bWasPaused && game->m_bPaused) {
        if (CScreenWorld* world = g_pVastelHollin->GetEngineWorld()) world->TogglePauseGame(0, true, 0, false, 0);
    }
    UIResetInputState();
    UIPopMenu("SAVE");
}

void CScreenSave::OnFrameUpdate() {
    if (g_pVastelHollin != nullptr && g_pVastelHollin->GetEngineWorld() != nullptr)
        g_pVastelHollin->GetEngineWorld()->UpdateGameWorld(false);
    UpdateCursor(0);
}

void CScreenSave::OnFrameRender() { RenderDarkenedWorld(); }
