/*
 * Chooses a table's text for the party, hands it to the UI script and runs narration, music and
 * pictures while it is shown. A start operation sets m_nEngineState, stops the old text, loads the
 * new one into m_selection and publishes it; the frame update then plays it, and Done picks the
 * next screen from the state. The state must therefore be set before ShowLoaded or Done runs. In a
 * session, a finished chapter text holds the switch back until host and clients agree, which
 * OnFrameRender checks.
 */
#include "screens/front_end/screen_chapter.h"

#include <SDL.h>

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/text_string.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "media/sound/sound_mixer.h"
#include "media/sound/sound_sample.h"
#include "media/text/font.h"
#include "media/video/display_mode.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/text/string_table.h"
#include "resources/text/text_table.h"
#include "resources/names/variable_hash.h"
#include "rules/rule_book.h"
#include "screens/front_end/screen_movies.h"
#include "screens/front_end/screen_start.h"
#include "screens/panels/screen_store.h"
#include "screens/world/screen_world.h"
#include "ui/cursor/vel_cursor.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/game_script_calls.h"
#include "ui/script_calls/ui_script_file.h"
#include "ui/script_calls/world_script_calls.h"
#include "world/area/game_area.h"

namespace {

constexpr int kTextTableType = 1012;
constexpr int kMosaicType = 1004;
constexpr int kEpilogueSong = 83;
// Counted in frame updates, not in time: the counter has to exceed it, so a picture changes on the
// 421st update.
constexpr int kPictureFrames = 420;
// Sent with 'S' by a client in StopText and awaited under the same pair by the host, so both sides
// must use one value.
constexpr uint8_t kTextDone = 49;

CVelGame* ChapterGame() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr; }

// Gives 0 also without a game or its variables, so a caller cannot tell that case from a stored 0.
int32_t GlobalInt(const char* name) {
    CVelGame* game = ChapterGame();
    return game != nullptr && game->m_globalVariables != nullptr ? game->m_globalVariables->GetInt(name, 0) : 0;
}

// Number 3 gives "DRMTXT3". The buffer holds the six letters, nine digits and the terminator;
// snprintf cuts off anything longer.
std::string DreamTableName(int32_t number) {
    char name[16];
    std::snprintf(name, sizeof(name), "DRMTXT%d", int(number));
    return name;
}

// Both tests are false outside a session, so neither can stand in for the negation of the other.
bool InSessionAsClient() { return IsApplicationSessionActive() && g_pHollin != nullptr && !g_pHollin->IsHosting(); }
bool InSessionAsHost() { return IsApplicationSessionActive() && g_pHollin != nullptr && g_pHollin->IsHosting(); }

CScreenWorld* World() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr; }

// The -2 of ChooseMusic is a mark for "no change" and has to be filtered out by the caller before
// it gets here.
void StartSong(int song, int transition) {
    if (CWarp::s_pSoundMixer != nullptr) CWarp::s_pSoundMixer->StartSong(song, transition, false);
}

// The world's hard pause ends and joining opens again as it was before the text.
void ReleaseWorld(bool unpause) {
    CScreenWorld* world = World();
    CVelGame* game = ChapterGame();
    if (world == nullptr || game == nullptr) return;
    world->m_bHardPaused = 0;
    // This call is a toggle, so it is made only when the game is paused now and was not before the
    // text; otherwise it would bring a pause about or end one that the player had set.
    if (unpause && !world->m_bSavedPause && game->m_bPaused) world->TogglePauseGame(0, true, 0, true, 0);
    game->m_multiplayerSettings.SetListenToJoin(world->m_bSavedListenToJoin);
}

}  // namespace

// The sample and the font exist from construction on, which is why the methods use both pointers
// without a null test.
CScreenChapter::CScreenChapter()
    : m_pNarration(std::make_unique<CSoundSample>()), m_pFont(std::make_unique<CFont>()) {
    InitBasicKeyBindings(m_keyTable.m_keys);
}

CScreenChapter::~CScreenChapter() = default;

// ---- loading and publishing ----

bool CScreenChapter::LoadText(const CTextString& name) {
    m_nPicture = 0;
    m_nPictureFrames = 0;
    m_sTable = CResourceName(name.c_str());
    CVelGame* game = ChapterGame();
    if (game == nullptr) return false;
    // Race 1 and class 2 stand in when the leader cannot be found, so the conditions of the table
    // can still be evaluated.
    int race = 1, classId = 2;
    if (const CGameSprite* leader = FindCreatureById(game->GetLeaderId())) {
        race = leader->m_objectSpecifier.m_race;
        classId = leader->m_objectSpecifier.m_class;
    }
    // The table is asked with a tenth of the stored reputation, the remainder dropped: a stored
    // 125 counts as 12.
    const int reputation = game->m_nReputation / 10;
    const std::string table(m_sTable.View());
    m_selection = game->GetRuleBook().SelectConditionalText(table.c_str(), race, classId, reputation, m_sSpell);
    m_nSong = game->GetRuleBook().GetConditionalSong(table.c_str());
    m_pictures.clear();
    CResourceName unused;
    game->GetRuleBook().SelectConditionalResources(table.c_str(), race, classId, reputation, unused, m_pictures);
    if (m_selection.empty()) return false;
    return true;
}

// Start operations pass false, since they only clear the text before; true means the player has
// finished, and only then may a client report to the host. With m_nNarration at -1 and the
// selection empty, the frame update starts no further sound.
void CScreenChapter::StopText(bool sync) {
    m_selection.clear();
    if (sync && InSessionAsClient() && g_pVastelHollin != nullptr)
        g_pVastelHollin->GetMultiplayerMessages().SendSyncSignal('S', kTextDone);
    if (m_pNarration->IsPlaying(false)) m_pNarration->Stop();
    m_nNarration = -1;
    m_pictures.clear();
    m_nPicture = 0;
    m_nPictureFrames = 0;
}

// Entry 0 of the selection is not part of the shown text. A selection of three gives entries 1 and
// 2 with one blank line between them; a selection of one gives an empty string.
CTextString CScreenChapter::JoinedText() const {
    std::string text;
    for (size_t i = 1; i < m_selection.size(); ++i) {
        CStringFetchResult fetched;
        if (g_pVastelHollin != nullptr) g_pVastelHollin->GetStringTable().Fetch(m_selection[i], fetched);
        if (i > 1) text += "\n\n";
        text += fetched.m_text.c_str();
    }
    return CTextString(text.c_str());
}

// Needs a loaded selection, as the text is built from it here. Narration 1 is the first shown
// paragraph; its sound is started later, by OnFrameUpdate.
void CScreenChapter::Publish(int32_t background) {
    UICallScriptFunction("setChapterBackground", {background});
    UISetScriptText("text_CHAPTERSCROLL", JoinedText().c_str());
    UISetScriptInt("text_CHAPTERSCROLL_timeStart", int32_t(SDL_GetTicks()));
    UISetScriptInt("text_CHAPTERSCROLL_auto", 1);
    m_nNarration = 1;
}

// The text is not sent again; only the scroll's start time and the narration position go back. The
// sound is stopped first because the frame update waits for a playing paragraph to end before it
// starts the next.
void CScreenChapter::OnReplayButtonClick() {
    m_pNarration->Stop();
    UISetScriptInt("text_CHAPTERSCROLL_timeStart", int32_t(SDL_GetTicks()));
    UISetScriptInt("text_CHAPTERSCROLL_auto", 1);
    m_nNarration = 1;
    m_nPicture = 0;
}

// After StopText the selection is empty and there is nothing to play again.
void CScreenChapter::ReplayIfLoaded() {
    if (!m_selection.empty()) OnReplayButtonClick();
}

void CScreenChapter::ReadDefault(const CTextString& name, CTextString& value) const {
    CTextTable table;
    table.Load(name.c_str());
    value = table.GetDefault();
}

void CScreenChapter::ShowLoaded(const CTextString& defaultValue) {
    CTextString picture;
    // A default of "*PIC" names the picture "PIC"; without the star the picture stays empty and
    // the last branch below is taken.
    if (defaultValue.GetLength() > 0 && defaultValue[0] == '*') picture = CTextString(defaultValue.c_str() + 1);
    // A named text screen with a picture is an epilogue; a dream's picture is its background.
    const bool epilogue = m_nEngineState != kStateDream && m_nEngineState != kStateInnDream;
    // Only a dream can take this branch, and only if its picture exists as a mosaic; a dream with
    // any other picture goes on to the epilogue menu.
    if (!picture.IsEmpty() && !epilogue && dimmResourceExists(picture.c_str(), kMosaicType)) {
        // A full-screen picture behind a plain text.
        Publish(62);
        UISetScriptText("chapterBackground", picture.c_str());
        UIPushMenu("CHAPTER");
    } else if (!picture.IsEmpty()) {
        Publish(63);
        UISetScriptText("epilogueImage", picture.c_str());
        UIPushMenu("EPILOGUE");
        StartSong(kEpilogueSong, 3);
    } else {
        // Background numbers from a table or from "DREAM" are shifted by 50 for the script: 3 is
        // published as 53. Chapter texts do not pass through here and publish their number
        // unshifted.
        Publish(m_nBackground + 50);
        UIPushMenu("CHAPTER");
    }
}

// ---- the start operations ----

void CScreenChapter::StartChapterText(const CTextString& name) {
    m_nEngineState = kStatePlay;
    // The variable can hold anything a script stored, so it is forced into range: 40 becomes 31
    // and -1 becomes 0.
    m_nChapter = std::clamp<int32_t>(GlobalInt("CHAPTER"), 0, 31);
    StopText(false);
    const CVelGame* game = ChapterGame();
    const bool kxj = game != nullptr && game->m_nCampaignFlags == 1;
    if (!name.IsEmpty() && LoadText(name)) Publish(kxj ? 20 : m_nChapter);
    // The menu opens even when no name was given or the table selects nothing; Publish is then
    // skipped and the script's text variables are left alone.
    UIPushMenu("CHAPTER");
    if (CScreenWorld* world = World()) world->m_bHideCursor = false;
}

bool CScreenChapter::StartChapter(int32_t chapter, const CTextString& name) {
    CVelGame* game = ChapterGame();
    // Stored before the text is prepared because StartChapterText reads the number back from this
    // variable. Only the low byte is kept, so 259 becomes 3, the same value the packet below
    // carries.
    if (game != nullptr && game->m_globalVariables != nullptr) game->m_globalVariables->SetInt("CHAPTER", chapter & 0xFF);
    CScreenWorld* world = World();
    if (!name.IsEmpty() && world != nullptr) world->StartSynchronisedStop(-1);
    if (InSessionAsHost() && g_pVastelHollin != nullptr)
        g_pVastelHollin->GetMultiplayerMessages().SendChapter(uint8_t(chapter), name);
    // Without a table the chapter still changes, and the clients have been told; there is just no
    // text to show, and the current screen stays.
    if (name.IsEmpty()) return false;
    StartChapterText(name);
    SelectEngine(this);
    return true;
}

bool CScreenChapter::RequestTextScreen(const CTextString& name) {
    CScreenWorld* world = World();
    if (!name.IsEmpty() && world != nullptr) world->StartSynchronisedStop(-1);
    // The host sends the packet even when the name is empty; the test for an empty name comes only
    // afterwards.
    if (InSessionAsHost() && g_pVastelHollin != nullptr) g_pVastelHollin->GetMultiplayerMessages().SendTextScreen(name);
    if (name.IsEmpty()) return false;
    StartTextScreen(name);
    SelectEngine(this);
    return true;
}

void CScreenChapter::FindNextDreamText(int32_t& index) const {
    // Bounded by the chapter, as the rest that asks compares the dream it gets with the chapter:
    // bounded by "DREAM" itself no dream past the first could ever be found.
    const int32_t last = GlobalInt("CHAPTER");
    // The search starts after the index passed in: with chapter 4 and index 1 it tries 2, 3 and 4.
    // A caller has to stop at -1, since handing that back would start again at 0.
    for (++index; index <= last; ++index)
        if (dimmResourceExists(DreamTableName(index).c_str(), kTextTableType)) return;
    index = -1;
}

int CScreenChapter::ShowTextScreen(bool atInn, const CTextString& name) {
    m_nEngineState = atInn ? kStateInnDream : kStateDream;
    CTextString table = name;
    CTextString defaultValue;
    if (!name.IsEmpty()) {
        ReadDefault(name, defaultValue);
        // Reset first because sscanf leaves the variable untouched when the default does not begin
        // with a number, as with a '*' picture; the previous text's background would remain.
        m_nBackground = 0;
        std::sscanf(defaultValue.c_str(), "%d", &m_nBackground);
    } else {
        // "DREAM" serves twice here: a value of 2 picks the table "DRMTXT2" and is also the
        // background, published as 52.
        m_nBackground = GlobalInt("DREAM");
        table = CTextString(DreamTableName(m_nBackground).c_str());
        ReadDefault(table, defaultValue);
    }
    StopText(false);
    // By now the state has changed and the previous text is gone, so a 0 does not mean that
    // nothing happened; only the publishing and the menu were left out.
    if (!LoadText(table)) return 0;
    ShowLoaded(defaultValue);
    return 1;
}

void CScreenChapter::StartTextScreen(const CTextString& text) {
    CTextString name = text;
    m_nEngineState = kStateChapter;
    // Both credits names are matched without regard to case. They show the same table and differ
    // only in the state, and so in the screen that Done leads to.
    if (strcasecmp(text.c_str(), "25ecred") == 0) {
        m_nEngineState = kStateEndCredits;
    } else if (strcasecmp(text.c_str(), "25ecredNORM") == 0) {
        m_nEngineState = kStateMovieCredits;
        // The longer name is just a switch; the table is always read under the shorter one.
        name = CTextString("25ecred");
    }
    const bool credits = m_nEngineState == kStateEndCredits || m_nEngineState == kStateMovieCredits;
    CTextString defaultValue;
    ReadDefault(name, defaultValue);
    m_nBackground = 0;
    std::sscanf(defaultValue.c_str(), "%d", &m_nBackground);
    // Runs before ShowLoaded, so the three channels are already silent when the picture's menu
    // opens; the credits leave their volumes alone.
    if (defaultValue.GetLength() > 0 && defaultValue[0] == '*' && !credits && s_pSoundMixer != nullptr)
        for (int channel : {1, 17, 16}) s_pSoundMixer->SetChannelVolume(channel, 0);
    StopText(false);
    if (LoadText(name)) ShowLoaded(defaultValue);
}

// ---- the screen ----

void CScreenChapter::EngineActivated() {
    m_pFont->Load(g_nEngineMode == 3 ? "BOOKMANI" : "NORMAL");
    if (CVelCursor* cursor = g_pVastelHollin != nullptr ? g_pVastelHollin->GetCursor() : nullptr) {
        if (const CVelGame* game = ChapterGame()) UpdateCursor(game->m_nTempCursor);
        cursor->m_bEnabled = 1;
        cursor->SetCursor(CVelCursor::kNormal, true);
    }
    if (CVelGame* game = ChapterGame())
        if (CGameArea* area = game->GetVisibleArea(); area != nullptr && area->m_nFadeTicks > 0) area->m_nFadeTicks = 0;
    // Lowered once per frame update, the countdown reaches its end on the eleventh update after
    // activation, and the music starts then.
    m_nMusicCountdown = 10;
    StartSong(-1, 5);
    // A wait or a return screen left from an earlier text must not carry over, or OnFrameRender
    // could switch away from the new one.
    m_bWaiting = 0;
    m_pReturnEngine = nullptr;
}

void CScreenChapter::EngineDeactivated() {
    CVelGame* game = ChapterGame();
    const uint32_t state = game != nullptr ? uint32_t(game->m_nInterfaceState) : 0;
    CVelCursor* cursor = g_pVastelHollin != nullptr ? g_pVastelHollin->GetCursor() : nullptr;
    if (cursor != nullptr) {
        // Disabled before the update that follows, so that the update already works with the new
        // setting.
        if (state == 0x1016E || state == 0x3016E) cursor->m_bEnabled = 0;
        cursor->Update();
    }
    if (state == 0x182 || state == 0x502)
        if (CScreenWorld* world = World()) world->EndDialog();
    StartSong(-1, 5);
    // Done may have closed these menus already, and the waiting menu is open only in a session, so
    // each is popped only if it is really on the stack.
    for (const char* menu : {"CHAPTER", "EPILOGUE", "CHAPTER_WAITING_FOR_PROVIDER"})
        if (UIIsMenuOnStack(menu)) UIPopMenu(menu);
}

void CScreenChapter::OnGameStarted() { m_bCtrl = 0; }

// Leaving the screen counts as finishing the text: a session client reports it to the host just as
// Done does.
void CScreenChapter::OnLeaveEngine() { StopText(true); }

void CScreenChapter::OnKeyDown(int count) {
    const int* keys = GetVirtualKeyBuffer();
    for (int i = 0; i < count; ++i) {
        switch (keys[i]) {
        case SDLK_RETURN:
        // Returns at once, so keys behind this one in the buffer are dropped rather than applied
        // after Done has possibly selected another screen.
        case SDLK_ESCAPE: OnDoneButtonClick(); return;
        case SDLK_PRINTSCREEN:
            if (s_ppDisplayMode != nullptr && *s_ppDisplayMode != nullptr) (*s_ppDisplayMode)->m_bScreenshotPending = true;
            break;
        default: break;
        }
    }
}

void CScreenChapter::OnDoneButtonClick() {
    m_bWaiting = 0;
    CWarp* next = nullptr;
    auto dreamFinish = [this]() {
        CVelGame* game = ChapterGame();
        CGameSprite* leader = game != nullptr ? FindCreatureById(game->GetLeaderId()) : nullptr;
        if (leader == nullptr) return;
        // The spell is granted only on this path; a dream that ends through OnLeaveEngine stops
        // its text without teaching anything.
        if (m_sSpell.IsSet()) leader->AddKnownSpell(m_sSpell, 1);
        StopText(true);
        if (m_nEngineState == kStateInnDream && InSessionAsHost() && g_pVastelHollin != nullptr) {
            CMultiplayerMessages& messages = g_pVastelHollin->GetMultiplayerMessages();
            while (IsApplicationSessionActive() && !messages.HaveAllPlayersSynced('S', kTextDone)) {
            }
            // Passing false leaves the pause as it is and restores only the hard-pause flag and
            // the joining setting; the chapter's wait in OnFrameRender passes true.
            ReleaseWorld(false);
        }
    };
    CVastelHollin* app = g_pVastelHollin;
    switch (m_nEngineState) {
    case kStatePlay:
        StopText(true);
        if (app != nullptr) next = app->GetEngineWorld();
        break;
    case kStateDream:
        dreamFinish();
        if (app != nullptr) next = app->GetEngineWorld();
        break;
    case kStateInnDream:
        dreamFinish();
        if (app != nullptr) next = app->GetEngineStore();
        break;
    case kStateEndCredits:
        StopText(true);
        if (app != nullptr) {
            // The start screen's state is set before the switch at the end of this method, so it
            // is in place when that screen takes over.
            if (CScreenStart* start = app->GetEngineStart()) start->m_nEngineState = 0;
            next = app->GetEngineStart();
        }
        break;
    case kStateMovieCredits:
        StopText(true);
        if (app != nullptr) next = app->GetEngineMovies();
        break;
    case kStateChapter:
        StopText(true);
        // Only chapter texts wait across frames. The world is still noted as the next screen, but
        // it is selected by OnFrameRender once the session agrees.
        if (IsApplicationSessionActive()) m_bWaiting = 1;
        if (app != nullptr) next = app->GetEngineWorld();
        break;
    // An unknown state returns before the menus are closed, so the text stays on screen.
    default: SDL_Log("CScreenChapter::OnDoneButtonClick: unknown engine state %d", m_nEngineState); return;
    }
    for (const char* menu : {"CHAPTER", "EPILOGUE"})
        if (UIIsMenuOnStack(menu)) UIPopMenu(menu);
    m_pReturnEngine = next;
    // While waiting, m_pReturnEngine is what remembers the target; without a wait the switch
    // happens here.
    if (m_bWaiting != 0) UIPushMenu("CHAPTER_WAITING_FOR_PROVIDER");
    else if (next != nullptr) SelectEngine(next);
}

// Depends on its arguments alone and starts nothing. The outputs are preset to "no change, no
// following song", so a case has to set only what differs.
void CScreenChapter::ChooseMusic(int state, int mode, int chapter, bool campaign, int& song, int& transition,
                                 int& followSong) {
    song = -2;
    transition = 3;
    followSong = -1;
    switch (state) {
    case kStatePlay:
        if (mode == 2) {
            // Even chapters get 41 and odd ones 42: chapter 3 plays 42.
            song = chapter % 2 == 0 ? 41 : 42;
            transition = 5;
        } else if (mode == 0) {
            song = chapter == 0 ? 1 : 5;
            transition = 5;
            // A following song is started by the caller straight after the first: chapter 0 in
            // mode 0 asks for 1 and then 51.
            followSong = 51;
        } else {
            song = -1;
        }
        break;
    case kStateDream:
    case kStateInnDream:
        if (mode == 0) {
            song = 5;
            transition = 5;
            followSong = 51;
        } else {
            song = -1;
        }
        break;
    case kStateEndCredits:
    case kStateMovieCredits:
        // With a campaign the credits play 35 in mode 3 and 74 in the other modes; without one
        // they play 82 whatever the mode.
        song = campaign ? (mode == 3 ? 35 : 74) : 82;
        transition = 1;
        break;
    // A named text of kStateChapter ends up here and keeps the -2, leaving the music to the
    // table's own song.
    default: break;
    }
}

void CScreenChapter::OnFrameUpdate() {
    // 1: the music once the countdown has run out.
    if (m_nMusicCountdown >= 0) {
        // The songs are started only on the update that finds exactly 0. The decrement below then
        // makes it -1, which shuts this block until the next activation.
        if (m_nMusicCountdown == 0) {
            if (s_pSoundMixer != nullptr) s_pSoundMixer->DimMusic(true);
            const CVelGame* game = ChapterGame();
            int song = -2, transition = 3, follow = -1;
            ChooseMusic(m_nEngineState, g_nEngineMode, m_nChapter, game != nullptr && !game->m_sCampaign.IsEmpty(), song,
                        transition, follow);
            if (song != -2) StartSong(song, transition);
            if (follow != -1) StartSong(follow, 3);
            if ((m_nEngineState == kStateEndCredits || m_nEngineState == kStateMovieCredits) && g_nEngineMode == 1 &&
                s_pSoundMixer != nullptr)
                s_pSoundMixer->DimMusic(false);
            // The table's own song is requested last, after the songs chosen by state; -1 means
            // that the table has none.
            if (m_nSong != -1) StartSong(m_nSong, 3);
        }
        --m_nMusicCountdown;
    }
    // 2: each paragraph's narration after the one before has ended.
    if (m_bFirstFrameDrawn != 0 && !m_selection.empty() && m_nNarration > 0 && !m_pNarration->IsPlaying(false)) {
        // m_nNarration is the entry to be played next. With three entries it plays 1 and 2, and on
        // reaching 3 it is set to -1, which ends the narration.
        if (size_t(m_nNarration) >= m_selection.size()) {
            m_nNarration = -1;
        } else {
            CStringFetchResult fetched;
            if (g_pVastelHollin != nullptr) g_pVastelHollin->GetStringTable().Fetch(m_selection[size_t(m_nNarration)], fetched);
            m_pNarration->SetResource(fetched.m_sound.m_name);
            m_pNarration->SetChannel(0, nullptr);
            m_pNarration->Play(false);
            // Moved on whether or not a sound really started, so a silent paragraph is passed over
            // on the next update instead of holding up the rest.
            ++m_nNarration;
        }
    }
    // 3: the epilogue's pictures in turn.
    if (!m_pictures.empty() && ++m_nPictureFrames > kPictureFrames) {
        m_nPictureFrames = 0;
        if (g_nEngineMode == 3) {
            UICallScriptFunction("incrementEpilogueImages", {});
        } else {
            // With three pictures the index runs 0, 1, 2, 0. The first change already shows
            // picture 1, as the opening image came from the table's default.
            m_nPicture = (m_nPicture + 1) % int32_t(m_pictures.size());
            UISetScriptText("epilogueImage", std::string(m_pictures[size_t(m_nPicture)].View()).c_str());
        }
    }
    // 4
    if (const CVelGame* game = ChapterGame()) UpdateCursor(game->m_nTempCursor);
    if (CVelCursor* cursor = g_pVastelHollin != nullptr ? g_pVastelHollin->GetCursor() : nullptr) cursor->Update();
}

void CScreenChapter::OnFrameRender() {
    if (CVelGame* game = ChapterGame()) game->OnFrameEnd();
    m_bFirstFrameDrawn = 1;
    if (m_bWaiting == 0 || !IsApplicationSessionActive() || g_pVastelHollin == nullptr) return;
    CMultiplayerMessages& messages = g_pVastelHollin->GetMultiplayerMessages();
    if (InSessionAsHost()) {
        // The host looks again every frame until all players have reported their text as done.
        if (!messages.HaveAllPlayersSynced('S', kTextDone)) return;
        m_bWaiting = 0;
        UIPopMenu("CHAPTER_WAITING_FOR_PROVIDER");
        ReleaseWorld(true);
        // The clients are released only after the host's own world is, and before the host changes
        // its screen.
        messages.SendTextContinue();
        if (m_pReturnEngine != nullptr) SelectEngine(m_pReturnEngine);
        return;
    }
    // Tested before the queue is read, so a packet taken in this frame takes effect in the next
    // one.
    if (m_bHostSaysContinue != 0) {
        m_bWaiting = 0;
        UIPopMenu("CHAPTER_WAITING_FOR_PROVIDER");
        m_bHostSaysContinue = 0;
        if (m_pReturnEngine != nullptr) SelectEngine(m_pReturnEngine);
        return;
    }
    std::vector<uint8_t> packet;
    int slot = -1;
    // The queue is emptied of every such packet, but only one from the host counts; another player
    // cannot end the wait.
    while (messages.TakeQueuedPacket('t', 'c', packet, slot))
        if (CMultiplayerMessages::IsFromHost(slot)) m_bHostSaysContinue = 1;
}

bool CScreenChapter::IsReplayButtonClickable() const {
    // Without the application object there can be no session, so the button stays usable.
    return g_pHollin == nullptr || !g_pHollin->GetNetwork().IsSessionActive();
}
