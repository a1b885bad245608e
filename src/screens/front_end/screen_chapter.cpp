#include "screens/front_end/screen_chapter.h"

#include <SDL_log.h>

#include <strings.h>

#include <cstring>

#include <cstdio>
#include <string>

#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/text/string_table.h"
#include "resources/text/text_table.h"
#include "resources/variable_hash.h"
#include "ui/script_calls/game_script_calls.h"
#include "ui/script_calls/ui_script_file.h"
#include "ui/script_calls/world_script_calls.h"
#include "net/multiplayer_network.h"
#include "core/types/text_string.h"
#include "screens/front_end/screen_movies.h"
#include "screens/front_end/screen_start.h"
#include "screens/panels/screen_store.h"
#include "screens/world/screen_world.h"
#include "ui/menus/menu_stack.h"

namespace {

// The text's scroll, narration and the dream's spell come with the text screens themselves.
void LogTextWaiting(const char* operation) {
    static bool logged[3] = {};
    const int index = std::strcmp(operation, "OnDoneButtonClick") == 0 ? 0
                      : std::strcmp(operation, "OnReplayButtonClick") == 0 ? 1
                                                                            : 2;
    if (logged[index]) return;
    logged[index] = true;
    SDL_Log("CScreenChapter::%s: the chapter texts themselves are not available yet", operation);
}

}  // namespace

CScreenChapter::CScreenChapter() { InitBasicKeyBindings(m_keyTable.m_keys); }

CScreenChapter::~CScreenChapter() = default;

void CScreenChapter::OnDoneButtonClick() {
    if (UIIsMenuOnStack("CHAPTER")) UIPopMenu("CHAPTER");
    if (UIIsMenuOnStack("EPILOGUE")) UIPopMenu("EPILOGUE");
    if (g_pVastelHollin == nullptr) return;
    CWarp* next = nullptr;
    switch (m_nEngineState) {
    case kStatePlay:
    case kStateChapter: next = g_pVastelHollin->GetEngineWorld(); break;
    case kStateDream:
        LogTextWaiting("OnDoneButtonClick");
        next = g_pVastelHollin->GetEngineWorld();
        break;
    case kStateInnDream:
        LogTextWaiting("OnDoneButtonClick");
        next = g_pVastelHollin->GetEngineStore();
        break;
    case kStateEndCredits:
        if (CScreenStart* start = g_pVastelHollin->GetEngineStart()) start->m_nEngineState = 0;
        next = g_pVastelHollin->GetEngineStart();
        break;
    case kStateMovieCredits: next = g_pVastelHollin->GetEngineMovies(); break;
    default: SDL_Log("CScreenChapter::OnDoneButtonClick: unknown engine state %d", m_nEngineState); return;
    }
    if (next != nullptr) SelectEngine(next);
}

bool CScreenChapter::IsReplayButtonClickable() const {
    return g_pHollin == nullptr || !g_pHollin->GetNetwork().IsSessionActive();
}

void CScreenChapter::OnReplayButtonClick() { LogTextWaiting("OnReplayButtonClick"); }

void CScreenChapter::StartTextScreen(const CTextString& text) {
    if (strcasecmp(text.c_str(), "25ecred") == 0) m_nEngineState = kStateEndCredits;
    else if (strcasecmp(text.c_str(), "25ecredNORM") == 0) m_nEngineState = kStateMovieCredits;
    else m_nEngineState = kStateChapter;
    LogTextWaiting("StartTextScreen");
}

namespace {

constexpr int kTextTableType = 1012;

int32_t GlobalInt(const char* name) {
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    return game != nullptr && game->m_globalVariables != nullptr ? game->m_globalVariables->GetInt(name, 0) : 0;
}

std::string DreamTableName(int32_t number) {
    char name[16];
    std::snprintf(name, sizeof(name), "DRMTXT%d", int(number));
    return name;
}

}  // namespace

void CScreenChapter::FindNextDreamText(int32_t& index) const {
    const int32_t chapter = GlobalInt("CHAPTER");
    for (++index; index <= chapter; ++index)
        if (dimmResourceExists(DreamTableName(index).c_str(), kTextTableType)) return;
    index = -1;
}

// The rules' choice of paragraphs by the leader's race and class comes with the chapter texts;
// until then every row's first cell is a paragraph.
int CScreenChapter::ShowTextScreen(bool atInn, const CTextString& name) {
    m_nEngineState = atInn ? kStateInnDream : kStateDream;
    const std::string table = name.IsEmpty() ? DreamTableName(GlobalInt("DREAM")) : std::string(name.c_str());
    if (!dimmResourceExists(table.c_str(), kTextTableType)) return 0;
    CTextTable text;
    text.Load(table.c_str());
    std::string scroll;
    int paragraphs = 0;
    int background = 0;
    std::sscanf(text.GetDefault().c_str(), "%d", &background);
    for (int row = 0; row < text.GetRowCount() && text.GetColumnCount() > 0; ++row) {
        int32_t reference = -1;
        if (std::sscanf(text.GetAtIndex(0, row).c_str(), "%d", &reference) != 1 || reference < 0) continue;
        CStringFetchResult fetched;
        if (g_pVastelHollin != nullptr) g_pVastelHollin->GetStringTable().Fetch(reference, fetched);
        if (paragraphs++ > 0) scroll += "\n\n";
        scroll += fetched.m_text.c_str();
    }
    if (paragraphs == 0) return 0;
    UICallScriptFunction("setChapterBackground", {background + 50});
    UISetScriptText("text_CHAPTERSCROLL", scroll.c_str());
    UISetScriptInt("text_CHAPTERSCROLL_auto", 1);
    UIPushMenu("CHAPTER");
    return 1;
}
