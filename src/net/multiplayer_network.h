#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/types/text_string.h"
#include "net/dp_wrapper.h"
#include "net/player_message_queue.h"

// Process-wide: "Program Options"/"Force Local IP", read by the application at start.
extern bool g_bForceLocalIP;

// The network object: the service providers, the session being hosted or joined, this machine's
// player, the six player slots with their message queues and the system queue, over the session
// packet layer. Messages are addressed by player name and never sent to the local player; the
// frame's Update carries them to and from the packet layer.
//
// Players arrive in their slots not yet connected (RefreshPlayers); the screens that gather the
// players connect them (ConnectPendingPlayers). The local player is connected from its creation.
class CMultiplayerNetwork {
public:
    static constexpr int kPlayerSlots = 6;
    static constexpr int kMaxProviders = 4;
    // Send flags.
    static constexpr uint32_t kSendToAll = 0x100;
    static constexpr uint32_t kSendReliable = 0x200;
    static constexpr uint32_t kSendToUnconnected = 0x800;
    // The sender of the system's own notices.
    static constexpr int32_t kSystemSender = -2;
    // Session flags: what the host screen sets, the password mark, and joining closed.
    static constexpr int32_t kSessionFlagHosted = 1;
    static constexpr int32_t kSessionFlagPassword = 2;
    static constexpr int32_t kSessionFlagsJoiningClosed = 0x60;
    static constexpr int32_t kDirectPort = 47630;
    // Provider types.
    static constexpr int32_t kProviderDirect = 1;
    static constexpr int32_t kProviderLobby = 2;
    // Codes of JoinSelectedSession and CreatePlayer.
    enum EJoinCode { kJoinFailed = 3, kJoinWrongPassword = 4, kJoinPending = 5, kJoinRoomUnavailable = 6 };
    enum ECreateCode { kCreateOk = 0, kCreateNameInUse = 1, kCreateFailed = 2, kCreateRefused = 3 };

    struct SServiceProvider {
        CTextString m_sName;
        int32_t m_nType = 0;
    };

    CMultiplayerNetwork();
    ~CMultiplayerNetwork();
    CMultiplayerNetwork(const CMultiplayerNetwork&) = delete;
    CMultiplayerNetwork& operator=(const CMultiplayerNetwork&) = delete;

    // ---- providers and sessions ----
    // "TCP/IP" (type 1) and "QUILLFEN" (type 2), as the packet layer lists them.
    void EnumerateProviders();
    // Chooses a listed provider: the scripts learn its type (mp_backend_type) and the packet
    // layer makes its transport.
    bool SelectBackend(int index);
    // The screens' code of a listed provider: type 1 gives 8, 2 gives 1, 3 gives 2; else 0, false.
    bool GetProviderType(int index, int& code) const;
    // Opens the selected provider's session (a client with a selected session starts joining it).
    bool OpenSession(bool asHost);
    // Selects mp_sessions[index] when it has a password field and hands the password to the
    // application; false when the field is absent.
    bool SelectSessionPassword(int index);
    // As above, then asks the transport for the session's details.
    void SelectSession(int index);
    // Bit value 2 of the selected session's flags.
    bool IsPasswordRequired() const;
    void ForgetSession();
    // The provider is forgotten and the packet layer drops its session lists and transport.
    void ReleaseSessions();
    bool IsLoggedIn() const;
    // The host re-sends its room's flags (joining closed while listening is off).
    bool UpdateLobbyRoom();
    void SetMaxPlayers(int count);
    void SetSessionFlag(int on);
    void SetListening(uint8_t on) { m_bListenToJoin = on; }
    // What the connection screen stores: the session's name and this machine's player name.
    void SetSessionName(const CTextString& name);
    void SetPlayerName(const CTextString& name);

    // ---- hosting and joining ----
    // Enters the hosted session into mp_sessions and starts hosting it.
    bool HostSession();
    // Joins the selected session; the code tells why not (5: still pending, ask again next frame).
    bool JoinSelectedSession(int& code);
    // Registers this machine's player under its name; the code as ECreateCode.
    bool CreatePlayer(int& code);
    // Leaves the session; unless forced the application is asked first and may end it itself.
    void Disconnect(bool forced);
    // Ends an active or opened session: the application is told, the own player is destroyed,
    // every queue hands over and the packet layer closes; every session field returns to its
    // default and the scripts clear the six character and player slots.
    void CloseSession();
    // Removes a player and tells everybody here through a system notice; the packet layer drops it.
    bool KickPlayer(int32_t playerId, bool forced);

    // ---- players and slots ----
    // Seats a player in the first free slot; false (nothing changed) when the id is seated
    // already or every slot is taken.
    bool AddPlayer(int32_t playerId, const CTextString& name, bool isHost, bool connected);
    // Frees a player's slot; the host's slot ends the session.
    bool RemovePlayer(int32_t playerId, bool forced);
    // Connects every seated player not connected yet; true when any was.
    bool ConnectPendingPlayers();
    // Seats the packet layer's named players; with keep the others stay seated and players gone
    // from the packet layer are removed, without it every queue starts over first.
    void RefreshPlayers(bool keep);
    // The frame's follow-up of the session list: the player limit, the host's room flags, the
    // slots; a client whose transport is gone closes.
    void RefreshSessionInfo(bool onFrame);
    // Every slot and queue emptied on becoming active; the application fills the notice texts.
    void ClearSlots();
    // Every slot sends what is pending, hands over to the host and is emptied.
    void ResetAllQueues();

    // ---- queries ----
    // The slot (0..5) of a player id, -1 when none; unconnected slots count only with the flag.
    int GetSlotOfPlayer(int32_t playerId, bool includeUnconnected) const;
    // The slot of a player name, -1 for the empty name or none.
    int GetSlotOfPlayerName(const CTextString& name, bool includeUnconnected) const;
    int FindSlotByName(const CTextString& name) const { return GetSlotOfPlayerName(name, true); }
    // The player id of a name, 0 for the empty name or none.
    int32_t FindPlayerByName(const CTextString& name, bool includeUnconnected) const;
    // The player id of a connected slot, 0 for an empty, unconnected or unknown slot.
    int32_t GetPlayerIdOfSlot(int slot) const;
    // The name of a connected slot's player, empty otherwise.
    CTextString GetPlayerName(int slot) const;
    // A seated player's name and id whether connected or not.
    CTextString CopyPlayerName(int slot) const;
    int32_t GetSlotPlayerId(int slot) const;
    // The player of the host slot; 0 and empty when there is none.
    int32_t GetHostPlayerId() const { return GetPlayerIdOfSlot(m_nHostSlot); }
    CTextString GetHostName() const { return GetPlayerName(m_nHostSlot); }
    bool IsSessionActive() const { return m_bSessionActive == 1; }
    bool IsHost() const { return m_bHosting == 1; }
    int GetPlayerCount() const { return m_nPlayerCount; }

    // ---- messages ----
    // Queues a copy for the named player, or with kSendToAll for every other connected player
    // (with kSendToUnconnected also for slots not connected yet). False for an unknown name and
    // for the local player, who never receives its own data.
    bool SendData(const CTextString& toName, uint32_t flags, std::span<const uint8_t> data);
    // 0xFF, major, minor, then the payload, sent reliably.
    bool SendEngineMessage(const CTextString& toName, uint32_t flags, uint8_t major, uint8_t minor,
                           std::span<const uint8_t> payload);
    // Whether the named connected player's queue holds a message 0xFF, major, minor.
    bool HasMessage(const CTextString& name, uint8_t major, uint8_t minor) const;
    // Takes the first such message out of that queue with its sender; false when there is none.
    bool TakeMessage(const CTextString& name, uint8_t major, uint8_t minor, int32_t& sender,
                     std::vector<uint8_t>& out);
    // In a session: whether the system queue or an occupied slot's queue holds a message.
    bool HasAnyMessage() const;
    // The next message, the system queue's first (slot -1), then slots 0 to 5 in order; with the
    // slot it came from, this machine's own slot and the sender. False when there is none.
    bool TakeAnyMessage(int& slot, int& ownSlot, int32_t& sender, std::vector<uint8_t>& out);
    // A received packet into its sender's slot queue. Packets of unknown senders and of the
    // system sender are dropped (false).
    bool ReceivePacket(int32_t sender, std::span<const uint8_t> data);

    // ---- per frame ----
    // Services the packet layer until it has no events left; in a session then sends every
    // slot's outgoing records, takes every received packet and follows the session list.
    void Update();
    void SendAllPending();
    void ReceivePackets();

    // ---- fields, in the order the design keeps them ----
    SServiceProvider m_providers[kMaxProviders];
    int m_nProviderCount = 0;
    int m_nSelectedProvider = -1;
    uint8_t m_bProviderSelected = 0;
    uint8_t m_bProvidersEnumerated = 0;
    uint8_t m_bSessionOpened = 0;
    // The multiplayer game type the lobby screen matches against; the transport's name.
    CTextString m_sGameType;
    uint8_t m_bSessionSelected = 0;
    int m_nSelectedSession = -1;
    uint8_t m_bSessionNameSet = 0;
    CTextString m_sSessionName;
    CTextString m_sSessionDescription;
    uint8_t m_bHasPassword = 0;
    CTextString m_sSessionPassword;
    uint8_t m_bListenToJoin = 0;
    uint8_t m_bSessionActive = 0;
    uint8_t m_bHosting = 0;
    DPWrapper m_packetLayer;
    int32_t m_nPlayerLimit = kPlayerSlots;
    // The game's application identifier, as the start screen gives it, and whether the identifier
    // and the player limit have been set.
    static constexpr int kApplicationIdSize = 16;
    uint8_t m_applicationId[kApplicationIdSize] = {};
    uint8_t m_bApplicationIdSet = 0;
    uint8_t m_bPlayerLimitSet = 0;
    int32_t m_nSessionFlags = 0;
    uint8_t m_bSessionFlagsSet = 0;
    // Filled by the application when the slots are cleared; the second is the kick notice's text.
    CTextString m_noticeTexts[3];
    uint8_t m_bPlayerNameSet = 0;
    uint8_t m_bOwnPlayerCreated = 0;
    // This machine's player, 0 when none.
    int32_t m_nOwnPlayerId = 0;
    CTextString m_sOwnPlayerName;
    CTextString m_playerNames[kPlayerSlots];
    int32_t m_playerIds[kPlayerSlots] = {};  // 0 = empty slot
    int m_nOwnSlot = -1;
    int m_nHostSlot = -1;
    uint8_t m_playerConnected[kPlayerSlots] = {};
    uint8_t m_playerSeen[kPlayerSlots] = {};
    int m_nPlayerCount = 0;
    CPlayerMessageQueue m_queues[kPlayerSlots];
    CPlayerMessageQueue m_systemQueue;

private:
    void QueueForPlayer(int slot, uint32_t flags, std::span<const uint8_t> data);
    // Empties one slot: id, name, flags and queue.
    void ClearSlot(int slot, uint32_t now);
    void HandOverSlot(int slot, uint32_t now);
    int32_t RoomFlags() const;
    // The application's maximum player count.
    static int32_t MaxPlayerCount();
};

// The application's network object; null while there is no application.
CMultiplayerNetwork* GetApplicationNetwork();
// Whether the application's network runs a session; false while there is no application.
bool IsApplicationSessionActive();
// A session runs and this machine is not its host.
bool IsApplicationClient();
// Whether that session runs and this machine hosts it.
bool IsApplicationSessionHost();
