#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "screens/base/vastel_engine.h"
#include "core/types/pointer_list.h"
#include "core/types/rectangle.h"
#include "core/types/text_string.h"
#include "game/dialogue/dialogue.h"
#include "resources/names/resource_name.h"
#include "world/view/weather.h"

class CGameArea;
class CObjectSpecifier;
class CShop;
class CGameSprite;
class CObjectSpecifier;
class CVelGame;

// The world screen: the game's main view, and the per-frame world update that every in-game
// screen runs so that the world keeps going behind it.
class CScreenWorld : public CKeyedEngine<kDefaultKeyBindings> {
public:
    // Interface-state words: the two cutscene states (the first also a lost party), the two
    // conversation states and the death screen's.
    static constexpr int32_t kStateCutscene = 0x1016E;
    static constexpr int32_t kStateCutsceneB = 0x3016E;
    static constexpr int32_t kStateDialog = 386;
    static constexpr int32_t kStateDialogB = 1282;
    static constexpr int32_t kStateDeath = 0x1000;
    // The interface state of a party free to take orders.
    static constexpr int32_t kStateFree = -1;
    static constexpr int kPickPartyCandidates = 10;
    static constexpr int kPanWords = 14;
    static constexpr int32_t kPauseBroadcastStart = 90;
    static constexpr int32_t kPauseBroadcastPeriod = 450;
    static constexpr int32_t kFadeReleaseFrames = 300;
    static constexpr int kZoomSteps = 10;

    // Either cutscene state.
    static constexpr bool IsCutsceneState(int32_t state) { return state == kStateCutscene || state == kStateCutsceneB; }

    CScreenWorld();
    ~CScreenWorld() override;

    // ---- the screen base's operations ----
    void EngineActivated() override;
    void EngineDeactivated() override;
    void OnGameStarted() override;
    void OnGameEnded() override;
    void OnCtrl(int down) override { m_nCtrlState = uint8_t(down); }
    int GetCtrl() override { return m_nCtrlState; }
    void OnShift(int down) override { m_nShiftState = down; }
    int GetShift() override { return m_nShiftState; }
    void OnCapsLock(int state) override { m_nCapsLockState = state; }
    int GetCapsLock() override { return m_nCapsLockState; }
    void OnWindowResized(int width, int height) override;
    void ResetArrowKeyRepeat() override;
    void SetFastArrowKeyRepeat() override;
    void OnFrameUpdate() override { UpdateGameWorld(true); }
    void OnFrameRender() override;
    int GetSelectedCharacter() override;
    void OnPortraitLClick(int index) override;

    // ---- mouse input and gestures ----
    // Before the menus: the device reset, and while the party takes orders the focus loss, the
    // middle-button drag, touch fingers and the gestures.
    bool OnEvent(const SDL_Event& event) override;
    int WantsMouseMove() override { return 1; }
    int WantsLButton() override { return 1; }
    int WantsMButton() override { return 1; }
    int WantsRButton() override { return 1; }
    int WantsMouseWheel() override { return 1; }
    // Key presses and releases: the key trigger, bindings and the fixed keys.
    void OnKeyDown(int count) override;
    void OnKeyUp(int count) override;
    void OnMouseMove(int x, int y) override;
    void OnLButtonDblClk(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnMButtonDown(int x, int y) override;
    void OnMButtonUp(int x, int y) override;
    void OnRButtonDblClk(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void OnMouseWheel(int up, int lines, int step, int flags) override;
    // The scroll lock follows a creature that is moving or being dragged to: a left press is a
    // whole click at once and its release does nothing.
    bool IsScrollFollowing() const;

    // ---- portraits and the pick-party panel ----
    // In engine mode 3 the leader's place 0 stays: only the refusal shows.
    void SwapPortraits(int a, int b);
    void OnSelectionButtonClick();
    // The panel that lets the player choose who leaves when more characters want the party than
    // it holds: time stopped, the pick state, the candidates listed, the action bar swapped out.
    void StartPickParty();
    void StartPickPartySynchronised();
    // Once per opening: the members but the leader in portrait order, then the waiting ids.
    void BuildPickPartyList();
    // Indexes outside the candidates answer -1, the empty text and false.
    int32_t GetPickPartyCharacterId(int index) const;
    CTextString GetPickPartyPortrait(int index) const;
    int32_t GetPickPartyRemoveCharacterId() const { return m_nPickPartyRemoveId; }
    bool IsPickPartySpriteDead(int index) const;
    // The candidate becomes the removal choice, or stops being it; nothing on a session's client
    // and for an index outside the candidates.
    void OnPickPartyPortraitButtonClick(int index);
    bool IsPickPartyRemoveButtonClickable() const;
    bool IsPickPartyDoneButtonClickable() const;
    // The chosen candidate leaves the party (its leave action first in its queue) with its
    // farewell in engine mode 3.
    void RemoveCharacterFromParty();
    void RemovePickCandidate(int32_t id);
    void StopPickParty();
    void OnPickPartyDoneButtonClick() { StopPickParty(); }

    // ---- the world update ----
    // One frame of the running game; active when this screen is in front.
    void UpdateGameWorld(bool active);
    // Every frame while time runs: the detail flags back to their defaults and, with the option
    // on at game times that are multiples of 30, reduced where the frame rate falls behind.
    void ApplySpeedAdjustment();
    // The area is stored (when it may be) and destroyed; another area with a party member becomes
    // visible when it was the visible one.
    void UnloadArea(CGameArea* area);
    // Whether unloading stores the area into the save set.
    bool StoresOnUnload(const CGameArea& area) const;

    // ---- the view ----
    // The stored rectangle while its countdown runs, else the visible area's screen rectangle,
    // else the whole screen.
    CRectangle GetViewRectangle() const;
    // The visible area scrolls to the point over frames x "Maximum Frame Rate" / 24 frames.
    void ScrollViewTo(const CPosition& point, int16_t frames);
    void SuspendScrollLock(bool restore);
    void LockScrollSelected();
    void StartAutoZoom(bool keepReturn);
    void ReverseAutoZoom();
    bool IsAutoZooming() const { return m_bAutoZooming != 0; }

    // ---- commands of the game and the scripts ----
    // ---- pause and rest ----
    // The one arbiter of every pause: reason 1 is a player's own request, broadcast sends the
    // change to the session (a client asks the host instead), player is who paused (0: this
    // machine), hostLock a pause only the host may lift. True when the request was handled,
    // including a refusal that is only reported.
    bool TogglePauseGame(uint8_t reason, bool broadcast, int32_t player, bool showMessage, uint8_t hostLock);
    // The stop on every machine before a movie, a rest or a save: joining closed, the world
    // paused and held until every player has synchronised.
    void StartSynchronisedStop(int32_t reference);
    // The host, every frame while hard-paused: the stop ends once every player reported kind '1'.
    void ResumeAfterSynchronisedStop();
    // Hard-paused, or paused by something other than a player's own request.
    bool IsPausedForDisplay() const;
    void StopForSave();
    // The rest the host starts from its pending operations.
    void SetRestState(int32_t a, int32_t b, int32_t c, int32_t d);
    void StartRestSequence(int32_t a, int32_t b, int32_t c, int32_t d);
    void OnRestButtonClick() override;
    // The test the rest button makes first: whether the party may rest now.
    bool PermitsRest() const;
    // Engine mode 3's pause text over the visible area, replaced in place; empty lifts it.
    void ShowPauseFloatingText(const CTextString& text, uint32_t colour);
    // Milliseconds of the tick count that the pause limits measure; replaceable by tests.
    static uint32_t (*s_pfnPauseClock)();
    static constexpr uint32_t kNoTick = 0xFFFFFFFFu;
    static constexpr uint32_t kOwnPauseLimit = 1500;
    static constexpr uint32_t kConversationPauseLimit = 1000;
    // The pause text: the floating text of engine mode 3 that stays while paused.
    int32_t m_nPauseTextId = -1;
    // Set: lifting a pause leaves the game's UI pause byte set.
    uint8_t m_bKeepUIPause = 0;
    uint8_t m_bSavedListenToJoin = 1;
    // ---- the message box, the combat log and the chat ----
    // Every line shown to the player: by the engine mode and the line's flags into the message
    // box and the conversation panel, the combat log, an overhead text over its speaker, or
    // nowhere. flags: 64 a message-box line, 128 a console line, 0 feedback. Always 0.
    int AddMessageText(const CTextString& name, const CTextString& text, uint32_t nameColour, uint32_t textColour,
                       int32_t marker, int32_t dialogFlag, int32_t reserved, int32_t continuation, uint32_t flags,
                       int32_t speakerId, int32_t centre, int32_t duration);
    // A white feedback line (marker -1: an ordinary line), and a white console line.
    void DisplayText(const CTextString& name, const CTextString& text, int32_t marker);
    void DisplayConsoleText(const CTextString& name, const CTextString& text);
    // The text is the one argument of the script's addCombatLogLine, never script text.
    void AddCombatLogLine(const CTextString& text);
    // Appends a line to a text global and counts it in the length global; at the line limit the
    // oldest line goes and the count stays.
    void AppendScriptText(const char* textGlobal, const char* lengthGlobal, const CTextString& line);
    // A chat line into the message box and the chat.
    void AppendChatText(const CTextString& text);
    void ClearChat();
    static CTextString ColourText(uint32_t colour, const CTextString& text);
    // "<area>: x=<x>, y=<y>" over the point; (-1, -1) is the centre of the view.
    void GenerateLocationMessage(int32_t x, int32_t y);
    CTextString GetCurrentTimeString() const;
    bool CheckIfPaused() const;
    bool GetHardPaused() const { return m_bHardPaused != 0; }
    bool GetInControlOfDialog() const { return m_bInControlOfDialog != 0; }
    bool GetScrollLocked() const { return m_nScrollLockId != -1; }
    bool HighlightEnabled() const { return m_bHighlight; }
    void SetHighlightEnabled(bool on);
    bool SelectionModeEnabled() const;
    void ExitStartMenu() {}
    // With the application's interface-hiding option on: hides the interface unless it is hidden,
    // and shows it again when it is.
    void ApplyInterfaceHiding();
    void UnhideInterface();
    // The death screen at once: time stopped, the death state, "WORLD_DEATH" in engine mode 3.
    void OpenDeathScreen();
    // The death screen after the leader's last walk; without that walk at once.
    void StartDeathSequence();
    // ---- operations the later world-screen work grows; each is its least form here ----
    // An action waiting for a target ends: the game's state 0, the bar's state applied again and
    // the pending use and temporary cursor reset.
    void CancelPendingAction();
    // ---- the keyboard's commands (screen_world_keys.cpp) ----
    // The binding command of a key id (1-500) on key press; barShown: "WORLD_ACTIONBAR" was on
    // the stack when the key's call began.
    void RunKeyCommand(int id, bool barShown);
    // The release command of a key id; false for ids without one.
    bool RunKeyReleaseCommand(int id);
    // A key id without a command of its own casts the first selected creature's memorised spell
    // whose name is the binding's name (findKeyNameById).
    void CastSpellByKey(int id);
    // The console menu takes the action bar's place, and gives it back.
    void OpenCheatConsole();
    void CloseCheatConsole();
    // No container panel, cheat console, pick-party panel or death screen open and no text field
    // focused.
    bool CanShowActionBar() const;
    // The keypad digits' repeat: the application's default, or every frame (a conversation).
    void ResetKeypadRepeat() override;
    void SetFastKeypadRepeat() override;
    // The cheat keys: on at the first key while the debug option is on, kept for the screen's
    // life (cleared per key in a session without permission 6).
    int32_t m_bCheatKeys = 0;
    // Flipped by the cheat-console key (bitwise not).
    uint8_t m_nCheatConsoleToggle = 0;
    // The world map opened for the player who walked out at an area's edge: every machine sees it,
    // only that player may travel.
    void OpenWorldMapForPlayer(int32_t playerId, int32_t value);
    // The host opens it with its next pending operations.
    void SetPendingWorldMap(int32_t playerId, int32_t value) {
        m_aPendingWorldMap[0] = playerId;
        m_aPendingWorldMap[1] = value;
        m_bPendingWorldMap = 1;
    }
    // A quick save under the rule tables' quick-save name when the story and the game allow it
    // and the visible area is not in transition; the outcome or the refusal shows centred over
    // the leader. mode is the save's picture flag.
    void OnQuickSaveButtonClick(bool mode);
    // Whether the selected portrait's member may level up now, as its record decides.
    bool SelectedReadyToLevelUp() const;
    // The host's pick-party panel opens with the next world update that may open it.
    void SetPendingPickParty() { m_bPendingPickParty = 1; }
    // After the party's death: time runs again, the pause and interface state go and the load
    // screen opens (kind 3 in a session, else 2).
    void OnDeathLoad();
    // After the party's death: the start screen (state 0 with the tutorial option, else 3), "DEATH"
    // in engine mode 3, a session left through the connection screen; the game destroyed.
    void OnDeathQuit();
    // Time runs again, the pause, interface state and death screen go.
    void LeaveDeathScreen(CVelGame& game);
    // The lobby logged out, the connection screen in front with the provider's notice, the network
    // disconnected: the quit from the options, from the death screen and at the game's end.
    void LeaveSessionForConnection();
    // queueOnly: the next frame plays it. In a session the host plays it for all and a client
    // asks the host; else it plays here (true).
    bool PlayGameMovie(const CResourceName& name, bool fromHost, bool queueOnly);
    // The stop for a movie, the movie to every player and the play here.
    void StartSynchronisedMovie(const CResourceName& name);
    // The movie through the projector; with the end-of-game flags those of "NITEDAY", "DAYNITE"
    // and "DEATHAND" (the death screen pending).
    void PlayMovieHere(const CResourceName& name, bool endOfGameFlags);
    // Members with creature flag 0x800 exported as "CHAR1".., the export's sync and the game's
    // end; a session client only asks the host.
    bool ExportPartyCharacters();
    // 1: the chapter screen with "CHPTXT1"; 0: the lobby's view 2 with its chat seen.
    void OpenScreenForConsole(int which);
    // Every selected creature gets the area transfer to the area (outside engine mode 3 also
    // action 83 at (-1, -1) with 10). Not the game's own MovePartyToArea, which carries the party.
    void MovePartyToArea(const CResourceName& area);
    void SetSelectedExperience(uint32_t value);
    void AddPartyGold(int32_t amount);
    // 0..30 pending with its text table, any other number clears it (255).
    void SetPendingChapter(int32_t number, const CTextString& text);
    void SetPendingTextScreen(const CTextString& text);
    void SetPendingMovie(const CResourceName& name);
    // The interface state of a conversation (386 or 1282).
    bool IsInDialogState() const;
    // The area (the visible one when null) drawn for a picture, its view put back.
    void RenderAreaForScreenshot(CGameArea* area = nullptr);
    // The frame-time bars: x range, height in milliseconds, colour, outline.
    struct SFrameTimeBar {
        int m_nLeft, m_nRight, m_nHeight;
        uint32_t m_nColour;
        bool m_bOutline;
    };
    static std::vector<SFrameTimeBar> FrameTimeBars(unsigned frameRate, const int timings[4]);
    // The bars of the application's timings (whole frame, update, draw, deferred calls), at the
    // bottom of a screen of that height.
    void DrawFrameTimeBars();
    static void DrawFrameTimeBars(const int timings[4], int height, unsigned frameRate);

    // ---- conversations ----
    // Ends the current conversation: the cool-down and post-dialogue stop, and, on the
    // controlling machine (or forced), its end messages, time running again, the interface state
    // cleared, the participants released and the dialogue panel given back to the action bar.
    void EndDialog(bool force = false);
    // The continue step: the continuation index becomes the conversation's chosen reply; in a
    // session only on the controlling machine, and not while a reply must be picked unless
    // confirmation is on.
    void StepDialog();
    // Remembers a speaker held for the conversation, once.
    void HoldSpeaker(int32_t id);
    // Every held speaker but the id is released (kind 1); the list is emptied.
    void ReleaseHeldSpeakers(int32_t id);
    // worldNPCDialogPortrait = the name.
    void SetDialoguePortrait(const CResourceName& name);
    // A conversation between the speaker (usually a party member) and the listener, who owns the
    // dialogue: the old conversation's participants told, the session told whether it pauses,
    // a hostile listener refused, the participants held and faced, and the panel shown. True
    // when the conversation opened. A speaker that is its own listener (a door or region talking
    // through the creature) shows as itself; text is the name it gives itself.
    bool StartDialog(CGameSprite& speaker, CGameSprite& listener, bool checkHostile, bool useSecondDialogue,
                     const CResourceName& dialogueName, int32_t startValue, int32_t object, int32_t value1,
                     int32_t value2, const CResourceName& name, const CTextString& text);
    // The string table's tokens a conversation's texts use: the speaker's (GABBER, RACE, the
    // gendered words, the "TOKENTXT" rows) and the party's names (PLAYER1 to PLAYER6).
    void SetDialogueTokens(CGameSprite& speaker);

    // ---- conversations: the panel and the script's calls ----
    // The container panel and cheat console closed, "WORLD_DIALOG" in place of the action bar and
    // startingDialogHeight from the panel's background.
    void ShowDialoguePanel();
    // The reply the player picked; the conversation acts on it only where this player controls it.
    void OnDialogReplyClick(int index);
    // The conversation panel over the past conversations: the world paused while it shows.
    void StartDialogHistory();
    void StopDialogHistory();
    // Frames a host lets a conversation lock stand while nobody talks before asking its holder.
    static constexpr int32_t kConversationHoldFrames = 30;
    void UpdateConversationHold(CVelGame& game);
    // What the embedded conversation was started with.
    int32_t m_nDialogObjectId = -1;
    int32_t m_aDialogValues[2] = {};
    CResourceName m_dialogName;
    int32_t m_nDialogStartValue = 0;

    // ---- panels and stores ----
    // The container panel, the cheat console and the pick-party panel, whichever are open.
    void ClosePanels();
    // quickLootToggle = 0 and "WORLD_QUICKLOOT" popped.
    void StopGroundItems();
    // A store visit of the customer (the second specifier's object) at the proprietor's (the
    // first's) store. In a session a customer that is gone ends it (the host frees the settings'
    // store visit); the request is this machine's own when it controls the customer, and the host
    // records who visits. From a conversation, a request that is not this machine's own (or a bag
    // its players share) goes to the others. This machine's own or shared visit leaves the two
    // store-visit flags set and the store screen holding the visit.
    void StartStore(const CObjectSpecifier& first, const CObjectSpecifier& second, const CResourceName& store,
                    bool fromDialogue, bool isBag, bool checkPermission);
    // After a visit: the others are told when it was this machine's own shared bag; the host
    // frees the settings' store visit; the store screen lets the store go.
    void CloseStore();

    // ---- the container and ground-item panels (screen_world_container.cpp) ----
    // The game's open container and looter ids are set by the open-container action first. Time
    // stops, the container's opening sound plays and, with the looter found, "WORLD_CONTAINER"
    // replaces the action bar. Nothing in the second conversation state or over the area map.
    void StartContainer();
    // Time runs again, the container's closing sound plays and it is compacted; the panel gives
    // way to the action bar. Only the interface hold StartContainer took is given back.
    void StopContainer();
    // 0..9 the visible container slots, 10..29 the visible backpack slots; 30 and above nothing.
    void OnContainerButtonClick(int button);
    // An item of the ground pile near the first selected creature into its backpack.
    void OnGroundButtonClick(int index, int32_t pileId, const CResourceName& item);
    void OnContainerScroll(int delta);
    bool ContainerScrollEnabled(int delta) const;
    int32_t GetTopContainerItem() const;
    void OnGroupScroll(int delta);
    bool GroupScrollEnabled(int delta) const;
    int32_t GetTopGroupItem() const { return m_nTopGroupRow * kGroupItemsPerRow; }
    void OnGroundScroll(int delta);
    bool GroundScrollEnabled(int delta) const;
    int32_t GetTopGroundItem() const;
    // quickLootToggle = 1 and "WORLD_QUICKLOOT" pushed.
    void StartGroundItems();
    // The script table `loot` while drawing: the open container's items and the looter's backpack.
    void FillLootPanels(CVelGame& game);
    // Container items a row and backpack rows a page by engine mode; ground items a scroll step.
    static int ContainerItemsPerRow();
    static int GroupRowsPerPage();
    static constexpr int kGroupItemsPerRow = 2;
    static constexpr int kGroundItemsPerStep = 10;
    static constexpr int kContainerButtons = 10;
    static constexpr int kPanelButtons = 30;
    // Set while StartContainer holds the interface shown: StopContainer gives back only that.
    uint8_t m_bContainerHoldsInterface = 0;

    // ---- fields, grouped by role ----
    // The last pan gesture as its event's words; words 8 and 9 are the pan velocities.
    uint32_t m_panGesture[kPanWords] = {};
    float GetPanVelocity(int axis) const;
    void SetPanVelocity(int axis, float value);

    uint8_t m_bSuspended = 0;
    int32_t m_nIntroDelay = 0;
    uint8_t m_bLeaderInZE4000 = 0;
    int32_t m_nLeaderInZE4000Frames = 0;
    int32_t m_nBoredCount = 0;
    uint8_t m_bBoredStarted = 0;
    uint8_t m_bReturnToStart = 0;
    // The paused flag is the game's (m_bPaused); these are the screen's own.
    uint8_t m_bHardPaused = 0;
    // Set: idle variations of creatures go on animating while the game is paused.
    uint8_t m_bAnimateWhilePaused = 0;
    // Frames the highlight of the objects in view is held after the last area update asked.
    int32_t m_nHighlightCountdown = 0;
    uint8_t m_bHostLock = 0;
    uint8_t m_bPauseRequestedHere = 0;
    uint8_t m_bPausedForHistory = 0;
    uint8_t m_bSavedPause = 0;
    uint8_t m_bMiddleDrag = 0;
    uint8_t m_bDraggedSincePress = 0;
    uint8_t m_bPendingCentre = 0;
    CPosition m_ptPendingCentre;

    CDialogue m_dialogue;
    CDialogue* m_pConversation = &m_dialogue;
    CPosition m_ptConversationStart;
    // The name an object that talks through a creature gives itself (StartDialog).
    CTextString m_sConversationSpeakerName;
    CResourceName m_conversationArea;
    int32_t m_nSpeakerId = -1;
    uint8_t m_bInControlOfDialog = 0;
    uint8_t m_bDialogWillNotPause = 0;
    // The continuation index: what a continue step chooses (-1 nothing, -2 the end).
    int16_t m_nChosenReply = -1;
    uint8_t m_bReplyStep = 0;
    // Set while the state's replies wait for a pick: a continue step does nothing then.
    uint8_t m_bReplyWait = 0;
    std::vector<int32_t> m_heldSpeakers;
    // Set while a received end of the conversation is applied: the end is not sent back.
    uint8_t m_bApplyingEndNotice = 0;
    // The store visit's mode (StartStore): this machine's own request, and a bag.
    uint8_t m_bStoreVisitOwn = 0;
    uint8_t m_bStoreVisitBag = 0;

    CRectangle m_rStoredView;
    uint8_t m_nStoredViewCountdown = 0;
    int32_t m_nStoredViewCompanion = 0;
    int32_t m_nTopContainerRow = 0;
    int32_t m_nTopGroupRow = 0;
    uint8_t m_bPanelOpen = 0;
    int32_t m_nScrollLockId = -1;
    int32_t m_nSuspendedScrollLockId = -1;

    int32_t m_nBanterSpeakerId = -1;
    int32_t m_nBanterListenerId = -1;
    CTextString m_banterInterjection;
    int32_t m_nBanterStep = 0;
    int32_t m_nBanterTarget = 0;
    uint8_t m_bForcedBanter = 0;
    int32_t m_nLastBanterSpeakerId = -1;
    uint8_t m_bForcedRemark = 0;
    int32_t m_nLastRemarkSpeakerId = -1;
    CPointerList m_lstRemarks;  // owned

    // Ticks of the last clock jump, which the next world update lets every loaded area pass.
    uint32_t m_nPendingTimeStep = 0;

    // ---- the travel prompt a session's players announce to the host ----
    struct STransitionPrompt {
        uint8_t m_bShown = 0;
        int32_t m_nX = 0;
        int32_t m_nY = 0;
        int16_t m_nKind = 0;
        CTextString m_sFirst;
        CTextString m_sSecond;
        // The game time after which the prompt no longer counts.
        uint32_t m_nExpiry = 0;
    };
    // Shown until the game time plus 180 ticks.
    void SetTransitionPrompt(int32_t x, int32_t y, int16_t kind, const CTextString& first, const CTextString& second);
    STransitionPrompt m_transitionPrompt;
    CResourceName m_pendingMovie;
    CResourceName m_currentMovie;
    // Night lighting (A) or day lighting (B) at the next activation.
    uint8_t m_bEndGameFlagA = 0;
    uint8_t m_bEndGameFlagB = 0;
    uint8_t m_bDeathScreenPending = 0;
    int32_t m_nDeathStrref = -1;
    // The game-over check's flags: the game is over, and it is over without a text.
    uint8_t m_bGameOver = 0;
    uint8_t m_bGameOverSilent = 0;
    // Set by the end-of-game export: the game ends once every player has synchronised.
    uint8_t m_bGameEnding = 0;
    // The ending a script chose for the end-of-game sequence.
    int32_t m_nEnding = 0;

    int32_t m_nAutoPauseId = -1;
    int32_t m_nAutoPauseStrref = -1;
    int32_t m_nAutoPauseValueA = 0;
    int32_t m_nAutoPauseValueB = 0;
    // Party sight: a bit per portrait slot, set when that member's sight circle moves while this
    // screen is active; the screen draws from it.
    uint8_t m_nPartySightChanged = 0;

    int32_t m_nPickPartyRemoveId = -1;
    int32_t m_aPickPartyIds[kPickPartyCandidates] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    // -1: the list is not built.
    int32_t m_nPickPartyCount = -1;

    // The host's pending operations.
    uint8_t m_bPendingTransfer = 0;
    int32_t m_nPendingTransferTime = -1;
    CPosition m_ptPendingTransfer;
    int16_t m_nPendingTransferValue = 0;
    CTextString m_sPendingTransferArea;
    CTextString m_sPendingTransferEntry;
    uint8_t m_bPendingChapter = 0;
    uint8_t m_nPendingChapter = 255;
    CTextString m_sPendingChapterText;
    uint8_t m_bPendingTextScreen = 0;
    CTextString m_sPendingTextScreen;
    uint8_t m_bPendingSyncMovie = 0;
    CResourceName m_pendingSyncMovie;
    uint8_t m_bPendingWorldMap = 0;
    int32_t m_aPendingWorldMap[2] = {};
    uint8_t m_bPendingRest = 0;
    int32_t m_aPendingRest[4] = {0, 0, 1, 0};
    uint8_t m_bPendingPickParty = 0;

    // Milliseconds of the pause clock; kNoTick until first set, so no limit applies before.
    uint32_t m_nPauseTick = kNoTick;
    uint32_t m_nConversationEndTick = kNoTick;
    int32_t m_nPauseBroadcastCountdown = kPauseBroadcastStart;
    // Frames after a conversation ended in which no quick save is taken.
    int32_t m_nDialogCooldown = 0;
    // Frames until a creature outside the party may cry out in battle again; shared by all of them.
    int32_t m_nKind10Cooldown = 0;
    // Set while a chapter screen takes over.
    uint8_t m_bScreenSwitch = 0;
    int32_t m_nPostDialogStop = 0;
    int32_t m_nFadeRelease = 0;
    // Engine mode 3's travel flags: a travel marks the area it leaves, and one out of "ZE4000"
    // clears the second.
    int32_t m_bAreaExitFlag = 0;
    int32_t m_bZE4000Flag = 0;
    int32_t m_nBanterHold = 0;
    int32_t m_nRemarkHold = 0;
    int32_t m_aCounters[3] = {};
    // The first counter is the short countdown that a cutscene's end sets to 15; the status
    // triggers ask it, with the dialogue cool-down, whether the party is at rest.
    static constexpr int kCutsceneEndCounter = 0;
    int32_t m_bBanterBlock = 0;

    // How many operations keep the interface shown while it is hidden by option; each stop of
    // the clock that showed the hidden interface counts too.
    uint8_t m_nHideSuspendCount = 0;
    // Engine mode 3: while set, script waits end at once and hand their time to the application's
    // frame counter.
    uint8_t m_bFastPass = 0;
    bool m_bHighlight = false;
    // The next UI key of a shown map note; the note list sets it to 10 when it shows its notes.
    int32_t m_nNoteKeyCounter = 10;
    int32_t m_bContainerPanelOpen = 0;
    int32_t m_bConversationShown = 0;
    int32_t m_bDialogHistoryOpen = 0;
    int32_t m_bDeathScreenOpen = 0;
    int32_t m_bCheatConsoleOpen = 0;
    int32_t m_bPickPartyOpen = 0;
    // The container the container panel shows.
    int32_t m_nOpenContainerId = -1;
    // Two fields of a player's order not yet given; a creature that takes orders and acts clears
    // them.
    int32_t m_aPendingOrderFields[2] = {0, 0};

    uint8_t m_bAutoZooming = 0;
    float m_fZoomStart = 0.0f;
    float m_fZoomEnd = 0.0f;
    CPosition m_ptZoomStart;
    CPosition m_ptZoomEnd;
    int32_t m_nZoomStep = 0;
    float m_fReturnZoom = 0.0f;
    CPosition m_ptReturnCentre;
    CRectangle m_rReturnView;

    CWeather m_weather;
    CPointerList m_lstReleasedObjects;

    uint8_t m_nCtrlState = 0;
    int m_nShiftState = 0;
    int m_nCapsLockState = 0;
    // ---- staged scenes: the view and interface messages' fields ----
    // The counter the special world mode waits for; the world update lowers it with the banter
    // hold (the chatter countdown).
    static constexpr int kWorldModeCounter = 1;
    // The special world mode: on while its flag is set and its countdown has run out.
    uint8_t m_bWorldMode = 0;
    bool IsWorldModeOn() const { return m_bWorldMode != 0 && m_aCounters[kWorldModeCounter] <= 0; }
    // A screen fade shows the cursor again and lets go of a transition's hold.
    uint8_t m_bCursorHidden = 0;
    int32_t m_nTransitionHold = 0;
    // Whether menu items show the navigation-focus frame while this screen is active.
    bool IsMenuFocusShown() const { return m_bMenuFocusShown; }

    bool m_bDebug = false;
    bool m_bHideCursor = false;
    bool m_bMenuFocusShown = true;
    // While set the menus are not drawn.
    int32_t m_bHold = 0;
    // Whether the menus' navigation may confirm or use the alternate action on the focused item
    // while this screen is active: not while it holds the menus.
    bool AllowsMenuNavigationAction() const { return m_bHold == 0; }
    // Set by a new speaker text: the next continuation starts a paragraph.
    uint8_t m_bFirstContinuation = 0;
    int32_t m_nChatCount = 0;
    // The combat log's lines; a game's end empties it in engine mode 3.
    std::vector<CTextString> m_combatLog;
    // ---- what the area's world-view input reads ----
    // The item dragged out of the world view's panels, -1 none: no edge or key scrolling meanwhile.
    int32_t m_nDraggedItem = -1;
    // The player's run toggle: ground orders walk (0) or run (1).
    int32_t m_bRunToggle = 0;
    // 0: a ground or group order cancels the selected creatures' current actions first.
    int32_t m_nOrderMode = 0;
    // ---- the reaction list: party members' pending remarks, spoken one at a time ----
    struct CReaction {
        // Frames the entry holds the list once spoken (the line's speaking time plus a delay).
        uint32_t m_nTime = 0;
        int32_t m_nCreatureId = -1;
        int16_t m_nLine = 0;
        // Set once the line went out.
        int32_t m_nStarted = 0;
        // Raised on the creature when the remark is made; 0 none.
        int16_t m_nTrigger = 0;
        // A sound spoken instead of the sound-set line; empty none.
        CResourceName m_sound;
    };
    std::vector<CReaction> m_reactions;

private:
    // Every field back to its start value; the broadcast countdown only with all.
    void ResetFields(bool all);
    // Steps of the update.
    void UpdateTimeStopCounters(CVelGame& game);
    bool UpdateGameEnd(CVelGame& game);
    void UpdateAreas(CVelGame& game, bool active);
    void UpdateAreaHover(CVelGame& game, CGameArea& area, bool active);
    void KeepArea(CVelGame& game, CGameArea*& slot);
    void UpdateBored(CVelGame& game);
    void UpdateScrollLock(CVelGame& game);
    void UpdateAutoPause(CVelGame& game);
    void UpdateHostOperations(CVelGame& game);
    void UpdateFadeRelease(CVelGame& game);
    void StepAutoZoom(CVelGame& game);
    void ReplayPanInertia();
    void ReadBanterTimings();
    void SetArrowKeyRepeat(uint8_t delay, uint8_t rate);
    void SetKeypadRepeat(uint8_t delay, uint8_t rate);

public:
    // One key pressed with Ctrl while the cheat keys are on.
    void RunDebugCommand(int key);
    // The host's pending party transfer: every member elsewhere travels to the point.
    void GatherPartyToArea(const CPosition& point, int16_t value, const CTextString& areaName, const CTextString& entryName);
    // The death screen's alternative: the visible area sends the fallen leader back into play; true
    // when it did.
    bool RespawnFallenLeader();

    // ---- party remarks (screen_world_remarks.cpp) ----
    // The party's reactions to the death of the creature of that script name.
    void ReactToDeath(const CTextString& name);
    // The head of the reaction list: spoken when new, dropped once its time has run out.
    void ProcessRemarkQueue();
    // A timed remark of a random member, chosen by the kind of area it stands in.
    void CheckPartyRemarks();
    // Starts a banter between two members (host or single player only).
    void CheckPartyBanter();
    // The running banter: the speaker's line, then the listener's answer once it has been said.
    void UpdateBanterSteps();
    // The sound-set line offset the banter's marker carries (mode 3).
    int32_t m_nBanterLineOffset = 0;
};
