/*
 * Ties the application object to its screens, game state, options, strings, menus and sound. The
 * constructor publishes the object through g_pVastelHollin and reads startup options; Init then
 * loads strings and menus before it builds the screens, the game and the rules, and the destructor
 * takes those down in reverse. During play, FrameUpdate routes messages and ticks the menus, while
 * DrawFrame saves the options file. ApplyOptions copies stored options into the game's option
 * object, and SaveOptions writes many of them back. The game and the screens are null until Init
 * has made them, so many methods test for that.
 */
#include "core/app/vastel_hollin.h"

#include <SDL.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "platform/engine_events.h"
#include "core/app/engine_mode.h"
#include "core/app/frame_rate.h"
#include "core/settings/options_store.h"
#include "core/settings/script_state.h"
#include "core/types/text_string_list.h"
#include "game/vel_game.h"
#include "media/video/display_mode.h"
#include "media/text/font.h"
#include "media/video/render.h"
#include "media/sound/sound_mixer.h"
#include "media/sound/sound_sample.h"
#include "ui/cursor/vel_cursor.h"
#include "messages/message_router.h"
#include "messages/session/multiplayer_messages.h"
#include "world/paths/path_search.h"
#include "net/multiplayer_network.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/text/string_table.h"
#include "resources/text/text_table.h"
#include "rules/duskmantle.h"
#include "rules/rule_book.h"
#include "screens/front_end/screen_boot.h"
#include "screens/front_end/screen_chapter.h"
#include "screens/panels/screen_character.h"
#include "screens/front_end/screen_connection.h"
#include "screens/create_char/screen_create_char.h"
#include "screens/create_char/screen_create_party.h"
#include "screens/panels/screen_inventory.h"
#include "screens/panels/screen_journal.h"
#include "screens/front_end/screen_load.h"
#include "screens/panels/screen_map.h"
#include "screens/front_end/screen_movies.h"
#include "screens/front_end/screen_multi_player.h"
#include "screens/panels/screen_options.h"
#include "screens/panels/screen_priest_spell.h"
#include "screens/panels/screen_save.h"
#include "screens/front_end/screen_splash.h"
#include "screens/front_end/screen_start.h"
#include "screens/panels/screen_store.h"
#include "screens/panels/screen_wiz_spell.h"
#include "screens/world/screen_world.h"
#include "screens/world/screen_world_map.h"
#include "screens/front_end/vastel_projector.h"
#include "ui/menu_system.h"
#include "ui/menus/menu_loader.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"
#include "ui/script_calls/ui_script_file.h"

namespace {

constexpr int kEngineStrings = 1887;
constexpr int kMenuResourceType = 1032;

void SetIntOption(const char* section, const char* key, int value) {
    // Sixteen bytes hold any 32-bit value: the longest, -2147483648, takes 11 characters and a
    // NUL.
    char text[16];
    SDL_snprintf(text, sizeof text, "%d", value);
    SetOption(section, key, text);
}

int Volume(const char* key, int defaultValue) {
    const int value = GetOptionInt("Program Options", key, defaultValue);
    // Above 100 is full volume; a negative volume is silence.
    return value < 0 ? 0 : (value > 100 ? 100 : value);
}

}  // namespace

// Looks a text up in the application's string table. With no application object, or when the fetch
// fails, the caller gets a default-built string and no other sign of the failure.
CTextString FetchString(int32_t reference) {
    CStringFetchResult result;
    if (g_pVastelHollin == nullptr || !g_pVastelHollin->GetStringTable().Fetch(reference, result)) return CTextString();
    return result.m_text;
}

void PlayInterfaceSound(const char* name) {
    CSoundSample sound(CResourceName(name != nullptr ? name : ""), 0, 6, 0, 0);
    // The sample is a local that is gone when this function returns, so playback starts only once
    // fire-and-forget has been accepted.
    if (!sound.SetChannel(6, nullptr) || !sound.SetFireAndForget(true)) return;
    sound.Play(false);
}

CVastelHollin::CVastelHollin(int argc, char** argv)
    : CHollin(argc, argv),
      m_pStringTable(std::make_unique<CStringTable>()),
      m_pMultiplayerMessages(std::make_unique<CMultiplayerMessages>()),
      m_pMessageRouter(std::make_unique<CMessageRouter>()),
      m_pFont(std::make_unique<CFont>()) {
    // Set before anything else in the body, so that code reached from here on, FetchString
    // included, finds the application. The string table already exists because the initializer
    // list built it.
    g_pVastelHollin = this;
    GetOptionText("Program Options", "Font Name", "", m_szFontName, sizeof m_szFontName);
    m_bFirstRun = GetOptionInt("Program Options", "First Run", 1);
    m_nInstallType = GetOptionInt("Program Options", "Install Type", 1);
    m_bBGRA = GetOptionInt("Graphics", "BGRA", 1);
    // A configured font name turns drop capitals off without reading the option; only with no name
    // does the stored value count, 1 by default.
    m_bDropCapitals = m_szFontName[0] != '\0' ? 0 : GetOptionInt("Program Options", "Drop Capitals", 1);
    m_nWindowX = GetOptionInt("Program Options", "Screen Position X", 200);
    m_nWindowY = GetOptionInt("Program Options", "Screen Position Y", 200);
    m_bUseMirrorEffects = GetOptionInt("Program Options", "Use Mirror FX", 1);
    g_bStrrefOn = GetOptionInt("Program Options", "Strref On", 0) != 0;
    m_bNewGui = GetOptionInt("Program Options", "New Gui", 0);
    m_bLoggingOn = GetOptionInt("Program Options", "Logging On", 0);
    g_bForceLocalIP = GetOptionInt("Program Options", "Force Local IP", 0) != 0;
    m_bReverseMouseWheelZoom = GetOptionInt("Game Options", "Reverse Mouse Wheel Zoom", 0);
}

CVastelHollin::~CVastelHollin() {
    // The constructor reads both options at startup. Setting them to 0 here keeps either state
    // from carrying over to a later run once the options are stored.
    SetOption("Program Options", "Strref On", "0");
    SetOption("Program Options", "First Run", "0");
    // The engine list and the two engine pointers go first, because the screens they refer to are
    // destroyed below and must not be reached through them.
    m_engines.RemoveAll();
    m_pActiveEngine = nullptr;
    m_pInitialEngine = nullptr;
    // The rules were created from the address of the game's rule book, so they have to go before
    // the game. From here down the order is the exact reverse of creation in Init.
    m_pGameRules.reset();
    m_pGame.reset();
    m_pEngineMovies.reset();
    m_pEngineChapter.reset();
    m_pEngineWorldMap.reset();
    m_pEngineConnection.reset();
    m_pEngineMultiPlayer.reset();
    m_pEngineStore.reset();
    m_pEngineWorld.reset();
    m_pEngineWizSpell.reset();
    m_pEngineStart.reset();
    m_pEngineSave.reset();
    m_pEnginePriestSpell.reset();
    m_pEngineOptions.reset();
    m_pEngineMap.reset();
    m_pEngineLoad.reset();
    m_pEngineJournal.reset();
    m_pEngineInventory.reset();
    m_pEngineCreateParty.reset();
    m_pEngineCreateChar.reset();
    m_pEngineCharacter.reset();
    m_pEngineSplash.reset();
    m_pEngineProjector.reset();
    m_pEngineBoot.reset();
    m_pCursor.reset();
    // Cleared last, so the destructors run above can still reach the application through the
    // global. The test leaves the pointer alone if it has come to name another object.
    if (g_pVastelHollin == this) g_pVastelHollin = nullptr;
}

// Builds everything the constructor leaves out, and the order matters. Menus are found through
// dimmFindResource, so dimmInit comes first; the quest script runs once the menus are loaded; the
// rules need the game's rule book, so they are made after the game.
void CVastelHollin::Init() {
    LoadWindowOptions();
    LoadFontOptions();
    dimmInit();
    LoadStrings();
    LoadMenus();

    if (lua_State* L = g_pScriptState) {
        lua_getglobal(L, "buildQuestsTable");
        if (lua_isfunction(L, -1)) {
            // Every path leaves the Lua stack as it was: a successful call consumes the function,
            // a failed one leaves an error message that is popped, and a global that is no
            // function is popped in the else branch.
            if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
                SDL_Log("Error calling buildQuestsTable(): %s", lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "");
                lua_pop(L, 1);
            }
        } else {
            lua_pop(L, 1);
        }
    }

    m_pCursor = std::make_unique<CVelCursor>();
    m_pEngineBoot = std::make_unique<CScreenBoot>();
    m_pEngineProjector = std::make_unique<CVastelProjector>();
    m_pEngineSplash = std::make_unique<CScreenSplash>();
    m_pEngineCharacter = std::make_unique<CScreenCharacter>();
    m_pEngineCreateChar = std::make_unique<CScreenCreateChar>();
    m_pEngineCreateParty = std::make_unique<CScreenCreateParty>();
    m_pEngineInventory = std::make_unique<CScreenInventory>();
    m_pEngineJournal = std::make_unique<CScreenJournal>();
    m_pEngineLoad = std::make_unique<CScreenLoad>();
    m_pEngineMap = std::make_unique<CScreenMap>();
    m_pEngineOptions = std::make_unique<CScreenOptions>();
    m_pEnginePriestSpell = std::make_unique<CScreenPriestSpell>();
    m_pEngineSave = std::make_unique<CScreenSave>();
    m_pEngineStart = std::make_unique<CScreenStart>();
    m_pEngineWizSpell = std::make_unique<CScreenWizSpell>();
    m_pEngineWorld = std::make_unique<CScreenWorld>();
    m_pEngineStore = std::make_unique<CScreenStore>();
    m_pEngineMultiPlayer = std::make_unique<CScreenMultiPlayer>();
    m_pEngineConnection = std::make_unique<CScreenConnection>();
    m_pEngineWorldMap = std::make_unique<CScreenWorldMap>();
    m_pEngineChapter = std::make_unique<CScreenChapter>();
    m_pEngineMovies = std::make_unique<CScreenMovies>();
    // The game gets a plain pointer to the string table. The table outlives it, since the
    // destructor resets the game in its body and members such as the table are destroyed after
    // that.
    m_pGame = std::make_unique<CVelGame>(m_pStringTable.get());
    m_pGameRules.reset(CreateGameRules(&m_pGame->GetRuleBook()));

    m_pInitialEngine = m_pEngineBoot.get();
    // The list must have exactly kScreenCount entries. One too many fails to compile, but one too
    // few compiles and leaves a null at the end, which the loop below would pass to
    // RegisterEngine.
    CWarp* const screens[kScreenCount] = {
        m_pEngineBoot.get(),       m_pEngineProjector.get(),   m_pEngineSplash.get(),      m_pEngineCharacter.get(),
        m_pEngineCreateChar.get(), m_pEngineCreateParty.get(), m_pEngineInventory.get(),   m_pEngineJournal.get(),
        m_pEngineLoad.get(),       m_pEngineMap.get(),         m_pEngineOptions.get(),     m_pEnginePriestSpell.get(),
        m_pEngineSave.get(),       m_pEngineStart.get(),       m_pEngineWizSpell.get(),    m_pEngineWorld.get(),
        m_pEngineStore.get(),      m_pEngineMultiPlayer.get(), m_pEngineConnection.get(),  m_pEngineWorldMap.get(),
        m_pEngineChapter.get(),    m_pEngineMovies.get(),
    };
    for (CWarp* screen : screens) RegisterEngine(screen);
}

void CVastelHollin::LoadMenus() {
    CResource* resource = dimmFindResource(CResourceName("UI"), kMenuResourceType, false);
    if (resource == nullptr) return;
    UILoadMenus(resource);
    lua_State* L = g_pScriptState;
    // A value other than nil left on top of the stack after loading is taken as the error and
    // popped. lua_tostring gives null for anything but strings and numbers, so for a table, say,
    // the type name is logged instead.
    if (L != nullptr && lua_gettop(L) > 0 && !lua_isnil(L, -1)) {
        SDL_Log("Error loading menu: %s", lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : luaL_typename(L, -1));
        lua_pop(L, 1);
    }
}

void CVastelHollin::LoadStrings() {
    CTextTable table;
    table.Load("ENGINEST");
    // Rows past kEngineStrings are ignored: a table of 2000 rows gives 1887 references, one of 500
    // gives 500.
    const int rows = table.GetRowCount() < kEngineStrings ? table.GetRowCount() : kEngineStrings;
    // The guard matters because a negative row count cast to size_t would ask for an enormous
    // vector.
    std::vector<int32_t> references(size_t(rows > 0 ? rows : 0));
    for (int i = 0; i < rows; ++i) references[size_t(i)] = table.GetIntAt(0, i);
    m_pStringTable->SetRemap(CStringTable::kEngineStringBase, rows, references.data());
    m_pStringTable->OpenTable(0, "install:/dialog.tlk");
    m_pStringTable->OpenTable(1, "install:/dialogf.tlk");
}

// Runs after the base class has drawn, so an option changed while drawing is already in the store
// when the file is saved.
void CVastelHollin::DrawFrame() {
    CHollin::DrawFrame();
    SaveOptionsFile();
}

CTextString CVastelHollin::GetProductShortName() {
    switch (g_nEngineMode) {
    case 2: return CTextString("Harlw");
    case 3: return CTextString("Lnthr");
    default: return CTextString("Vastl");
    }
}

// Takes down the current overlay menu through the script, then leaves a flag on the message object
// to record that the connection is closed.
void CVastelHollin::OnSessionClosed() {
    UIRunScriptText("Velmora_SetOverlay(nil)");
    m_pMultiplayerMessages->m_bConnectionClosed = true;
}

// Fills the three texts for the caller and also drops the chat kept here and on the world screen.
// The screens are tested because they do not exist before Init.
void CVastelHollin::OnPlayerSlotsCleared(CTextString& first, CTextString& second, CTextString& third) {
    first = FetchString(0xF00414);
    second = FetchString(0xF003C5);
    third = FetchString(0xF00444);
    m_chatHistory.Clear();
    if (m_pEngineWorld != nullptr) m_pEngineWorld->ClearChat();
    if (m_pEngineWorldMap != nullptr) m_pEngineWorldMap->ClearState();
}

// Only the host of an active session answers a new player: it marks the arrival in the game, then
// sends the version check and after it the option flags.
void CVastelHollin::OnPlayerAdded(int32_t playerId, const CTextString& name) {
    const CMultiplayerNetwork& network = GetNetwork();
    if (!network.IsSessionActive() || !network.IsHost()) return;
    if (m_pGame != nullptr) m_pGame->m_bPlayerArrived = 1;
    m_pMultiplayerMessages->SendVersionCheck(name);
    m_pMultiplayerMessages->SendGameOptionFlags(name);
}

void CVastelHollin::OnPlayerConnected(int32_t playerId) {
    const CMultiplayerNetwork& network = GetNetwork();
    if (!network.IsSessionActive() || !network.IsHost() || m_pGame == nullptr) return;
    m_pGame->m_multiplayerSettings.ResetPlayerPermissions(network.GetSlotOfPlayer(playerId, true), false);
}

// The host and the other machines part ways here. Others only tell their settings that the player
// left; the host also resets the slot's permissions, sends the settings out and may record the
// departed player.
void CVastelHollin::OnPlayerRemoved(int32_t playerId, const CTextString& name) {
    const CMultiplayerNetwork& network = GetNetwork();
    const int slot = network.GetSlotOfPlayer(playerId, true);
    if (!network.IsSessionActive() || slot == -1) return;
    CMultiplayerSettings* settings = m_pGame != nullptr ? &m_pGame->m_multiplayerSettings : nullptr;
    if (!network.IsHost()) {
        if (settings != nullptr) settings->OnPlayerLeft(playerId);
        return;
    }
    if (settings != nullptr) {
        // Both changes come before the send below, so the settings that go out already reflect the
        // departure.
        settings->ResetPlayerPermissions(slot, false);
        settings->OnPlayerLeft(playerId);
    }
    m_pMultiplayerMessages->SendMultiplayerSettings(CTextString());
    // A player who never connected left nothing behind to adopt.
    if (network.GetPlayerIdOfSlot(slot) != 0) m_pMultiplayerMessages->AddDepartedPlayer(playerId);
}

bool CVastelHollin::IsHandOverMessage(std::span<const uint8_t> packet) {
    return CMessageRouter::IsHandOverMessage(packet);
}

// Incoming messages are handled before the base class updates, so the frame works on the state
// they leave. The menus get their tick after that, and the multiplayer state is checked last, when
// the frame's other work is done.
void CVastelHollin::FrameUpdate() {
    m_pMessageRouter->ProcessMessages();
    if (IsMultiplayer()) m_pMultiplayerMessages->Service();
    CHollin::FrameUpdate();
    // Zeroed first, so the menu system finds no stray mouse data in an event that carries only a
    // type.
    SDL_Event tick{};
    tick.type = kEventMenuTick;
    CRectangle screen;
    screen.right = g_nLogicalWidth;
    screen.bottom = g_nLogicalHeight;
    UIHandleMouseEvent(tick, screen);
    m_pMessageRouter->CheckMultiplayerState();
}

// Turns the movie volume into an attenuation that grows with the square of the distance from 100:
// 100 gives 0, the default 90 gives -100, and 0 gives -10000.
int CVastelHollin::GetMovieAttenuation() {
    const int v = m_pGame != nullptr ? m_pGame->m_options.m_soundMovieVolume : 90;
    return -(v - 100) * (v - 100);
}

// Reads the stored options into the game and passes them on to the display, renderer, scripts and
// mixer; without a game it does nothing. Bad values are treated in two ways: gamma, volumes and
// the curve radius move to the nearest limit, while tooltips, brightness and the string buffer
// fall back to a fixed value.
void CVastelHollin::ApplyOptions() {
    if (m_pGame == nullptr) return;
    CGameOptions& o = m_pGame->m_options;

    int tooltips = GetOptionInt("Program Options", "Tooltips", g_nEngineMode == 3 ? 0 : 15);
    // INT_MAX is let through on purpose, although it lies outside 0 to 99. Any other value out of
    // range becomes 60, so 150 and -1 both end as 60.
    if ((tooltips > 99 || tooltips < 0) && tooltips != INT_MAX) tooltips = 60;
    o.m_toolTips = tooltips;

    o.m_graphicsTranslucentShadows = GetOptionInt("Program Options", "Translucent Shadows", 1);
    g_bTranslucentShadows = o.m_graphicsTranslucentShadows != 0;

    o.m_nZoom = GetOptionInt("Fonts", "Zoom", 114 + o.GetTouchZoomBonus());

    int gamma = GetOptionInt("Graphics", "Gamma", 100);
    gamma = gamma < 50 ? 50 : (gamma > 190 ? 190 : gamma);
    o.m_nGamma = gamma;
    // The option is a percentage: 100 becomes 1.0, and the limits 50 and 190 become 0.5 and 1.9.
    if (m_pDisplayMode != nullptr) m_pDisplayMode->SetGamma(float(gamma) / 100.0f);

    char blur[64];
    GetOptionText("Graphics", "Sprite Blur Amount", "5.0", blur, sizeof blur);
    // Text that does not start with a number gives 0 here, not the default of 5.0, which applies
    // only when the option is missing.
    o.m_fSpriteBlur = float(std::atof(blur));
    RenderSetSpriteBlur(o.m_fSpriteBlur);

    int brightness = GetOptionInt("Program Options", "Brightness Correction", 0);
    if (brightness < 0 || brightness > 5) brightness = 0;
    o.m_nBrightnessCorrection = brightness;
    if (m_pDisplayMode != nullptr) m_pDisplayMode->SetBrightnessCorrection(uint8_t(brightness));

    int buffer = GetOptionInt("Program Options", "String Buffer", 512);
    if (buffer < 1 || buffer > 32767) buffer = 512;
    o.m_nStringBuffer = buffer;
    // Scripts see the checked value, so a stored 0 or 40000 reaches them as 512.
    if (lua_State* L = g_pScriptState) {
        lua_pushinteger(L, buffer);
        lua_setglobal(L, "numDialogTrimEntries");
    }

    // The current global serves as the default, so a missing option leaves the mirror setting as
    // it is.
    o.m_nSpriteMirror = GetOptionInt("Program Options", "Sprite Mirror", g_nSpriteMirror);
    g_nSpriteMirror = o.m_nSpriteMirror;

    o.m_soundMovieVolume = Volume("Volume Movie", 90);
    o.m_soundMusicVolume = Volume("Volume Music", 40);
    o.m_soundDialogVolume = Volume("Volume Voices", 100);
    o.m_nVolumeAmbients = Volume("Volume Ambients", 40);
    o.m_soundFXVolume = Volume("Volume SFX", 80);
    // Applied only after all five volumes are read, so the mixer does not get a mix of old and new
    // values.
    m_pGame->ApplyVolumes(*m_pSoundMixer, 1.0f);

    m_bFirstFrameOutline = GetOptionInt("Program Options", "First Frame Outline", 0);
    o.m_bDebugMode = GetOptionInt("Program Options", "Debug Mode", 0);
    o.m_bDeveloperMode = GetOptionInt("Program Options", "Developer Mode", 0);
    // This only ever turns the world screen's debug flag on; a stored 0 leaves the flag as it was.
    if (o.m_bDebugMode != 0 && m_pEngineWorld != nullptr) m_pEngineWorld->m_bDebug = true;
    o.m_bUIEditMode = GetOptionInt("Program Options", "UI Edit Mode", 0);
    m_bDisableMovies = GetOptionInt("Program Options", "Disable Movies", 0);
    m_bAlternateSRCurve = GetOptionInt("Program Options", "Alternate SR Curve", 0);
    const int radius = GetOptionInt("Program Options", "SR Curve Radius", 768);
    m_nSRCurveRadius = radius < 0 ? 0 : (radius > 2048 ? 2048 : radius);

    o.m_bCloudSavesEnabled = GetOptionInt("Program Options", "Cloud Saves Enabled", 0);
    char text[32];
    SDL_snprintf(text, sizeof text, "cloudEnabled = %d", o.m_bCloudSavesEnabled);
    UIRunScriptText(text);

    o.m_bNeverShowNuisanceYEL = GetOptionInt("Program Options", "Never Show Nuisance YEL", 0);
    o.m_nActiveCampaign = GetOptionInt("Program Options", "Active Campaign", 0);
    o.m_bNeverShowNuisanceQRM = GetOptionInt("Program Options", "Never Show Nuisance QRM", 0);
    // Double-size cursors are supported on every system this build runs on.
    o.m_bUseDoubleSizeCursors = GetOptionInt("Graphics", "Use Double Size Cursors", 0);
    o.m_bSynchronizedAIUpdates = GetOptionInt("Program Options", "Synchronized AI Updates", 1);
    o.ReadWorldOptions();
}

void CVastelHollin::LoadDefaultFont() { m_pFont->Load(g_nEngineMode == 3 ? "BOOKMANI" : "STONESML"); }

// Copies live values into the option store under the keys that ApplyOptions and the constructor
// read. Writing the file is a separate step, SaveOptionsFile. The values above the null test are
// stored even without a game; those below live in its option object.
void CVastelHollin::SaveOptions() {
    SetOption("Program Options", "Font Name", m_szFontName);
    SetOption("Program Options", "Drop Capitals", m_bDropCapitals != 0 ? "1" : "0");
    SetOption("Program Options", "3D Acceleration", "1");
    SetIntOption("Program Options", "Maximum Frame Rate", int(g_nFrameRate));
    SetIntOption("Program Options", "Path Search Nodes", int(g_nPathSearchNodes));
    if (m_pGame == nullptr) return;
    const CGameOptions& o = m_pGame->m_options;
    SetIntOption("Program Options", "Tooltips", o.m_toolTips);
    SetIntOption("Program Options", "Translucent Shadows", o.m_graphicsTranslucentShadows);
    SetIntOption("Program Options", "Sprite Mirror", o.m_nSpriteMirror);
    SetIntOption("Fonts", "Zoom", o.m_nZoom);
    SetIntOption("Graphics", "Gamma", o.m_nGamma);
    SetIntOption("Program Options", "Brightness Correction", o.m_nBrightnessCorrection);
    SetIntOption("Program Options", "Volume Movie", o.m_soundMovieVolume);
    SetIntOption("Program Options", "Volume Music", o.m_soundMusicVolume);
    SetIntOption("Program Options", "Volume Voices", o.m_soundDialogVolume);
    SetIntOption("Program Options", "Volume Ambients", o.m_nVolumeAmbients);
    SetIntOption("Program Options", "Volume SFX", o.m_soundFXVolume);
}

void CVastelHollin::ApplyGameVolumes() {
    if (m_pGame != nullptr) m_pGame->ApplyVolumes(*m_pSoundMixer, 1.0f);
}

int CVastelHollin::GetGameSpyPort() {
    // Only the low 16 bits are compared, so 65537 counts as 1. Any other result disables the
    // service and gives port 0.
    if (int16_t(GetOptionInt("GameSpy", "Enabled", 1)) != 1) return 0;
    return GetOptionInt("GameSpy", "Port", 0);
}

int CVastelHollin::GetMultiplayerPort() { return GetOptionInt("Multiplayer", "Port", 0); }

// Returns 1 when the program should end now and 0 when the quit menu has been put up to ask the
// player.
int CVastelHollin::ConfirmQuit() {
    // Without a quit menu to end the program, the request ends it at once.
    if (UIFindMenu("QuitMenu", 0, 0) == nullptr) return 1;
    // A hidden interface would hide the quit menu and its cursor too, so both are brought back
    // first. RestoreHidden does the opposite.
    if (IsInterfaceHidden()) {
        UISetInterfaceHidden(0);
        if (m_pCursor != nullptr) {
            m_pCursor->m_bEnabled = 1;
            m_pCursor->SetCursor(CVelCursor::kNormal);
        }
    }
    // The current overlay's name, or nil if there is none, is saved before the quit menu replaces
    // it; afterwards it could no longer be read.
    if (lua_State* L = g_pScriptState) {
        if (const char* name = UIGetOverlayMenuName())
            lua_pushstring(L, name);
        else
            lua_pushnil(L);
        lua_setglobal(L, "oldOverlayMenuName");
    }
    // If the script fails no menu can ask the question, so the answer is 1, as when the menu is
    // missing.
    return UIRunScriptText("Velmora_SetOverlay('QuitMenu')") ? 0 : 1;
}

// Options are gathered only for code -1, but the file is saved for every code. Exit comes last,
// since nothing after it could be relied on to run.
void CVastelHollin::ExitWithSave(int code, const char* sourceFile, int line, const char* message) {
    if (code == -1) {
        // While the options screen is active, the game writes its own options first, so that
        // SaveOptions follows with the store already updated.
        if (m_pEngineOptions != nullptr && m_pActiveEngine == m_pEngineOptions.get() && m_pGame != nullptr)
            m_pGame->WriteOptions();
        SaveOptions();
    }
    SaveOptionsFile();
    Exit(code, sourceFile, line, message);
}

void CVastelHollin::GetSessionTexts(CTextString& first, CTextString& second, CTextString& third) {
    first = FetchString(0xF00341);
    second = FetchString(0xF00471);
    third = FetchString(0xF00405);
}

// Fills the mixer with the song names and then sets up its 21 channels from a second table.
void CVastelHollin::LoadSongList() {
    CTextTable songs;
    songs.Load("SongList");
    CTextStringList names;
    // One name is added per row, even when the table has fewer than two columns and the default
    // stands in, so a name's place in the list stays equal to its row.
    for (int row = 0; row < songs.GetRowCount(); ++row)
        names.AddTail(songs.GetColumnCount() < 2 ? songs.GetDefault() : songs.GetAtIndex(1, row));
    if (names.GetCount() > 0) m_pSoundMixer->LoadSongList(names.GetCount(), &names);

    CTextTable channels;
    channels.Load("SNDCHANN");
    m_pSoundMixer->SetSoundLimit(1024);
    for (int c = 0; c <= 20; ++c) {
        // Channel 0 and channels 7 to 13 get mode 3, the rest mode 0. The base volume comes from
        // the table row with the channel's number, so the row order there matters.
        m_pSoundMixer->SetChannelMode(c, (c == 0 || (c >= 7 && c <= 13)) ? 3 : 0);
        m_pSoundMixer->SetChannelBaseVolume(c, channels.GetIntAt(0, c));
    }
}

int CVastelHollin::IsEnvironmentalChannel(int channel) {
    return m_pGame != nullptr ? m_pGame->IsEnvironmentalChannel(channel) : 0;
}

int CVastelHollin::IsEnvironmentalAudioOn() {
    return m_pGame != nullptr ? m_pGame->m_options.m_bEnvironmentalAudio : 0;
}

bool CVastelHollin::IsInterfaceHidden() {
    return m_pGame != nullptr && m_pGame->m_nInterfaceState == CVelGame::kStateInterfaceHidden;
}

// Starts a song only when the mixer reports none, -1, so calling it again does not cut off music
// that is playing. The game's music table is asked first, and fixed song numbers are the fallback.
void CVastelHollin::CheckGUISong() {
    if (m_pSoundMixer->GetCurrentSong() != -1 || m_pGame == nullptr) return;
    if (m_pGame->m_pMusicTable != nullptr) {
        const CTextString value = m_pGame->m_pMusicTable->GetAt(CTextString("MUSIC"), m_pGame->m_sMusicRow);
        // An empty cell or a lone asterisk means no entry, so the fixed choice below applies. Any
        // other text goes through atoi, which makes song 0 of text that is not a number.
        if (!TextEquals(value, "") && !TextEquals(value, "*")) {
            m_pSoundMixer->StartSong(std::atoi(value.c_str()), 1, false);
            return;
        }
    }
    // The first campaign flag gives 81 in every mode. Without it the second flag picks 106 in mode
    // 1 and 88 elsewhere; with neither flag set the songs are 33 and 82.
    int song;
    if (g_nEngineMode == 1)
        song = m_pGame->m_bFirstCampaignFlag == 0 ? (m_pGame->m_bSecondCampaignFlag != 0 ? 106 : 33) : 81;
    else
        song = m_pGame->m_bFirstCampaignFlag != 0 ? 81 : (m_pGame->m_bSecondCampaignFlag != 0 ? 88 : 82);
    m_pSoundMixer->StartSong(song, 1, false);
}

void CVastelHollin::OnGameReset() { m_bTouchUI = GetOptionInt("Program Options", "Fake Touch UI", 0) != 0; }

// Hides the interface and cursor again, but only while the game's own state still says hidden, so
// a visible interface is not affected.
void CVastelHollin::RestoreHidden() {
    if (!IsInterfaceHidden()) return;
    UISetInterfaceHidden(1);
    if (m_pCursor != nullptr) m_pCursor->m_bEnabled = 0;
}

void CVastelHollin::ShowMessage(const char* format, ...) {
    // Longer output is cut to 8128 characters plus the NUL. The text is dropped if the world
    // screen does not exist yet.
    char text[8129];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (m_pEngineWorld != nullptr) m_pEngineWorld->DisplayText(CTextString(), CTextString(text), -1);
}
