#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/types/text_string.h"
#include "resources/names/resource_name.h"
#include "resources/names/variable_hash.h"

class CGameSprite;
class CHollin;
class CItemInstance;

// The multiplayer messages of a session: player-slot state, departed players, removed objects.
class CMultiplayerMessages {
public:
    static constexpr int kDepartedSlots = 6;
    static constexpr int kSyncRecords = 24;
    static constexpr uint8_t kFreeRecord = 255;
    static constexpr int32_t kDefaultClientTimeout = 200;
    // The mark and the two letters in front of every packet's payload.
    static constexpr size_t kEnvelopeSize = 3;
    // The resource type under which a request and its answer carry the override strings.
    static constexpr int32_t kOverrideStringsType = 1011;

    CMultiplayerMessages();
    virtual ~CMultiplayerMessages();

    // ---- receivers of the packets the router hands on, each with the sender's slot (-1: the
    // system queue) so that a receiver can check who may send it; the whole packet ----
    // A packet whose first byte is not 0xFF: a chat line into the history.
    virtual void OnChatLine(int slot, std::span<const uint8_t> packet);
    // "MS", "Vs" and "Pd": the only packets taken before this player is listed.
    virtual void OnMultiplayerSettings(int slot, std::span<const uint8_t> packet) { ReceiveMultiplayerSettings(slot, packet); }
    virtual void OnVersionCheck(int slot, std::span<const uint8_t> packet) { ReceiveVersionCheck(slot, packet); }
    virtual void OnCharacterData(int slot, std::span<const uint8_t> packet) {}
    // Every other two-letter code with a receiver: handed to the receiver of its code.
    virtual void OnPacket(int slot, std::span<const uint8_t> packet);

    // ---- sending: through the network object, which puts 0xFF and the two letters in front.
    // False outside a session and when the network refuses ----
    // To one player by name (flags 0x200).
    bool SendToPlayer(const CTextString& name, uint8_t major, uint8_t minor, std::span<const uint8_t> payload);
    // To every other connected player (0x300); with unconnectedToo also to slots not connected
    // yet (0xB00).
    bool SendToAll(uint8_t major, uint8_t minor, std::span<const uint8_t> payload, bool unconnectedToo = false);
    // To the host's name; false when there is no host slot.
    bool SendToHost(uint8_t major, uint8_t minor, std::span<const uint8_t> payload);
    // Whether the sender's slot holds the host's player id.
    static bool IsFromHost(int slot);

    // ---- the from-in-game flag ----
    // "Ml" from the host to all; "ML" a client's request to the host.
    bool SendFromInGame(uint8_t value);
    bool SendFromInGameRequest(uint8_t value);
    // Host: a request of a player holding permission 6 or 7.
    bool OnFromInGameRequest(int slot, std::span<const uint8_t> packet);
    // Client, from the host: the flag; 1 calls the party back to the multiplayer screen.
    bool OnFromInGame(int slot, std::span<const uint8_t> packet);

    // ---- the game-option flags ----
    // Host: "MN" with the flag byte (bit 0 legacy mode, bit 1 story mode, bits 2 and 3 the
    // nightmare bonuses of gold and experience) to the named player, or with an empty name to all.
    bool SendGameOptionFlags(const CTextString& name);
    // Client: "Mn", the host's flags asked for; they arrive as "MN".
    bool RequestGameOptionFlags();
    // Host: the asking player gets the flags.
    bool OnGameOptionFlagsRequest(int slot, std::span<const uint8_t> packet);
    // Client, from the host only and with exactly its byte: the four options and the two modes'
    // variables as the host has them.
    bool OnGameOptionFlags(int slot, std::span<const uint8_t> packet);

    // ---- the dialogue lock ----
    // Asks for the one conversation at a time that pauses the game. Host: 0 while the game is
    // paused or in a conversation, 1 taking the free lock, 3 while another player holds it.
    // Client: "DR" (the permission-check byte) goes to the host once and 2 is answered until the
    // host's "Dr" arrives; its answer (0 not now, 1 granted, 3 not permitted) is given once. 0 with
    // no host and outside a session.
    uint8_t RequestPacketDr(uint8_t permissionCheck);
    // Client, from the host only and while asking: the answer is kept for RequestPacketDr.
    bool OnDialogReply(int slot, std::span<const uint8_t> packet);
    // Host: frees the lock when the local player holds it; client: "DC" to the host. The request
    // state is cleared on both.
    void SendDialogClosed();
    // Host: frees the lock when the sender holds it.
    bool OnDialogClosed(int slot, std::span<const uint8_t> packet);
    // Host: a holder that no longer has a slot loses the lock here; any other is asked ("DK")
    // whether it still talks.
    void SendDialogKick();
    // Client, from the host only: a player not in a conversation gives the lock back.
    bool OnDialogKick(int slot, std::span<const uint8_t> packet);
    // End of frame: an answered request counts down and closes below 0.
    void StepDialogLockCountdown();

    // ---- remote objects, at the end of the host's frame ----
    // The objects of every noted departed player go to the host; the notes are cleared.
    void AdoptObjectsOfDepartedPlayers();
    // "OC" with the remote-id map's owner changes and "OD" with its removals, each when pending.
    void SendRemoteIdChanges();
    // Client, from the host only.
    bool OnRemoteIdsAdded(int slot, std::span<const uint8_t> packet);
    bool OnObjectsDestroyed(int slot, std::span<const uint8_t> packet);
    // This machine takes an object another player owns: the host re-maps it at once, a client
    // asks the host ("Oc": old owner, remote id, new owner, the object's id here). False for an
    // object owned here or unknown, and outside a session.
    bool SendObjectOwnerChange(int32_t objectId);
    // Host: exactly the 16 bytes, and only the new owner may ask for its object.
    bool OnObjectOwnerChange(int slot, std::span<const uint8_t> packet);
    // "OA" to all: the object's owner and remote id, its type, the data's size and the data.
    // False outside a session, while a copy of another player's object is built, and for an id
    // that names nothing.
    bool SendObjectData(int32_t objectId, uint8_t objectType, std::span<const uint8_t> data);
    // A creature of this player's placed in an area reaches the other machines as "OA" with its
    // identity record (CGameSprite::BuildIdentityRecord: a copy names the creature it was made
    // from), unless the game builds or loads its objects (every machine builds those itself).
    // False when nothing was sent.
    bool AnnounceCreature(int32_t creatureId);
    // A container this player makes in an area (a pile on the ground) reaches the other machines as
    // "OA" with its area, record, outline and items, under the same conditions. False when nothing
    // was sent.
    bool AnnounceContainer(int32_t containerId);
    // Any machine, from another player: the local copy of the announced creature, built from its
    // resource ("DIALOGMO" when there is none here) or cloned from the mapped source, placed at the
    // nearest open cell of the named area and mapped under the sender's pair. A pair already mapped
    // builds nothing. False, with a log line naming the field's byte offset, for a packet whose
    // fields do not fit or whose names are no plain resource names; false for an area not loaded
    // here, a copy without its source, and a type other than a creature.
    bool OnObjectCreated(int slot, std::span<const uint8_t> packet);
    // Host, as a saved game is loaded: "OP" to all, so that no object of the old game remains.
    bool SendObjectsPurged();
    // Client, from the host only and with nothing after the envelope: every object of the
    // object-id table deleted, the table and the remote-id map emptied, no removal announced.
    bool OnObjectsPurged(int slot, std::span<const uint8_t> packet);
    // Host: the lobby flag to the other players ("Ma"); a client takes it from the host only.
    bool SendLobbyFlag(uint8_t on);
    bool OnLobbyFlag(int slot, std::span<const uint8_t> packet);

    // The decoded player-slot packet of one sender's slot. The slot comes from a peer: a slot
    // outside 0..5 is refused (false) and nothing is stored. The local player's slot also takes
    // the packet's local byte and local word.
    bool OnPlayerSlotState(CHollin& app, int16_t slot, int32_t first, int32_t second, uint8_t flag,
                           int32_t third, uint8_t localByte, int32_t localWord);
    // Stores the id in the first empty departed-player entry and sets the pending flag; false
    // when all six are taken.
    bool AddDepartedPlayer(int32_t playerId);
    // The per-frame service while a session runs: the chat's new lines shown.
    void Service();
    // A locally owned object leaves: the host queues its removal notice for the other players.
    // Nothing while the game tears down or for an object another player owns.
    void AnnounceObjectRemoval(int32_t id);

    // ---- the clock ----
    // A client asks the host for a clock jump: 'T' 'c' with the tick count. Nothing without a host.
    void SendPacketTc(uint32_t ticks);
    // The host sends the time to all others: 'T' 't' with the time and the jump flag. False outside
    // a session or on a client.
    bool SendPacketTt(uint32_t time, uint8_t jump);
    // The host adds a client's requested ticks as a jump of its own; ignored elsewhere.
    void OnPacketTc(uint32_t ticks);
    // A client follows the host's time when it is a jump or differs by more than 5 ticks; a jump
    // also becomes the world screen's pending time step.
    void OnPacketTt(uint32_t time, uint8_t jump);

    // ---- the weather ----
    // The host's packed weather word to all: "Ww" with the 16-bit word. False outside a session
    // or on a client.
    bool SendWeather(uint16_t word);
    // A client takes the host's word for the visible area; a packet from anyone else, or not
    // exactly the word long, changes nothing (logged with its byte offset).
    bool OnWeather(int slot, std::span<const uint8_t> packet);

    // ---- waiting packets and resources ----
    // Services the network once, then takes the first queued packet 0xFF, major, minor of any
    // connected player (slots 0 to 5 in order) with the sender's slot. False when none waits.
    bool TakePendingPacket(uint8_t major, uint8_t minor, std::vector<uint8_t>& packet, int& slot);
    // The same without servicing the network first.
    bool TakeQueuedPacket(uint8_t major, uint8_t minor, std::vector<uint8_t>& packet, int& slot);
    // The host answers a player's "RD" (int32 type, then the resource name in the remaining bytes,
    // at most 8) with "RR" to that player: the name as a short name, the type, the size and the
    // bytes. Areas, saved games, stores and world maps come from the catalog, type 1011 is the
    // stored form of the override strings. False, with nothing sent, for a malformed request, a
    // type that is not served, a resource that is not there, or outside a host.
    bool OnResourceRequest(int slot, std::span<const uint8_t> packet);

    // ---- what every wait goes through, so that the peers and the clock can be played ----
    // Services the network once.
    virtual void ServiceNetwork();
    // Milliseconds of a monotonic clock.
    virtual uint32_t GetWaitTime();

    // ---- the synchronisation barrier ----
    // 'S' goes to the host, any other kind to all; false outside a session.
    bool SendSyncSignal(uint8_t kind, uint8_t value);
    // "SS": the sender's slot, kind and value at the ring's tail. A full ring drops its oldest
    // record.
    bool OnSyncSignal(int slot, std::span<const uint8_t> packet);
    // Polls once: the network serviced, then whether every connected player the pair needs has
    // signalled (kind 'S': every client to the host; else the host to the clients). When one is
    // missing, at most one "SS" of the first missing player's queue joins the ring. True outside a
    // session; a pair that passes is forgotten.
    bool HaveAllPlayersSynced(uint8_t kind, uint8_t value);
    // The first connected player whose signal is missing is removed from the session.
    bool EnsureAllPlayersSynced(uint8_t kind, uint8_t value);
    // Frees the pair's records; the others move to the start in their order.
    void ClearSyncRecords(uint8_t kind, uint8_t value);
    // The first missing slot for the pair, -1 when none.
    int FirstMissingSlot(uint8_t kind, uint8_t value) const;
    void AppendSyncRecord(int slot, uint8_t kind, uint8_t value);

    // ---- the progress record every player shows while waiting ----
    // "BS" to all: progress, maximum, shown, caption text, waiting for players, seconds left.
    bool SendPlayerSlotState(int32_t progress, int32_t maximum, uint8_t shown, int32_t caption, uint8_t waiting,
                             int32_t seconds);
    // The application's progress record as it stands, to all.
    bool SendProgressRecord();
    // "BS" of a player: its slot's progress; the host's waiting flag and seconds become this
    // machine's.
    bool OnPlayerSlotStatePacket(int slot, std::span<const uint8_t> packet);
    // "Multiplayer"/"Client Timeout"; 30 or less or above 9999 gives 200.
    void LoadClientTimeout();
    int32_t m_nClientTimeout = kDefaultClientTimeout;

    // ---- removing a player ----
    // Host: "KS" to the others, "KH" to the player, then the player removed; client: "KR" to the
    // host. Nothing for the host's own name or outside a session.
    bool SendPacketKH(const CTextString& name);
    bool SendPlayerKicked(const CTextString& name);
    // Client, from the host only: the session ends; the named player leaves this machine's slots.
    bool OnKicked(int slot, std::span<const uint8_t> packet);
    bool OnPlayerKicked(int slot, std::span<const uint8_t> packet);

    // ---- resources ----
    // Client: "RD" for the resource (send) and the wait for the host's "RR" (wait), which is
    // installed. The wait answers other players' requests meanwhile and ends false when the
    // session ends or the client time-out passes.
    bool RequestResourceFromHost(const CResourceName& name, int32_t type, bool send, bool wait);
    // Client, from the host only: "RR" into the catalog (type 1011: the override strings).
    bool OnResourceData(int slot, std::span<const uint8_t> packet);
    // While waiting: one pending request of each kind that has a receiver, answered.
    void ServiceRequestsWhileWaiting();
    // Host: "RS" to all, a loaded resource with its load flags.
    bool SendResourceChanged(const CResourceName& name, int32_t type, int32_t flags);
    // Client, from the host only: the named area loaded here too.
    bool OnResourceChanged(int slot, std::span<const uint8_t> packet);

    // ---- the chapter and text screens: "Ja" (chapter number, the table's name), "ta" (the
    // table's name) and "tc" (the host's word that the text may end, taken from the queue by the
    // waiting screen) from the host to all. False outside a host ----
    bool SendChapter(uint8_t chapter, const CTextString& name);
    bool SendTextScreen(const CTextString& name);
    bool SendTextContinue();
    // From the host's slot only; a name longer than 8 bytes or not a plain name is dropped with a
    // log line naming the packet and the offset.
    bool OnChapter(int slot, std::span<const uint8_t> packet);
    bool OnTextScreen(int slot, std::span<const uint8_t> packet);
    // "tc" from the host's slot sets the waiting screen's host-says-continue flag: the router takes
    // every packet as it arrives, so none waits in the queue for the screen.
    bool OnTextContinue(int slot, std::span<const uint8_t> packet);
    // "NA" the host's movie to all, played there; "NR" a client's movie asked of the host, which
    // plays it for everybody (not "NITEDAY" or "DAYNITE"), or keeps it while the world is held.
    bool SendMovie(const CResourceName& name);
    bool SendMovieRequest(const CResourceName& name);
    bool OnMovie(int slot, std::span<const uint8_t> packet);
    bool OnMovieRequest(int slot, std::span<const uint8_t> packet);

    // ---- the host's area transitions ----
    // "XA": the creature (as owner and remote id), x, y, facing, the first text and the area.
    bool SendAreaTransition(int32_t creatureId, int32_t x, int32_t y, uint16_t facing, const CTextString& first,
                            const CResourceName& area);
    // Client, from the host only: the ids mapped, the transfer run here.
    bool OnAreaTransition(int slot, std::span<const uint8_t> packet);
    // "xA": the creature that used the region and the region, each as owner and remote id, and
    // the text.
    // ---- map notes: area name, x, y, text, text reference, flags. The host sends "A2" (added)
    // and "Aa" (changed, an empty text removes) to the others; a client asks the host with "A1"
    // and "An". False outside a session or from the wrong side ----
    bool BroadcastNoteAdd(const CResourceName& area, int32_t x, int32_t y, const char* text, int32_t textReference,
                          uint32_t flags);
    bool BroadcastNoteChange(const CResourceName& area, int32_t x, int32_t y, const char* text, int32_t textReference,
                             uint32_t flags);
    bool SendNoteAddToHost(const CResourceName& area, int32_t x, int32_t y, const char* text, int32_t textReference,
                           uint32_t flags);
    bool SendNoteChangeToHost(const CResourceName& area, int32_t x, int32_t y, const char* text,
                              int32_t textReference, uint32_t flags);
    // One note packet's fields; its payload: the area name's length byte and name, x and y
    // (16 bits each), the text's length (32 bits) and text, the note word (the flags) and the text
    // reference.
    struct SNotePacket {
        CResourceName m_area;
        uint16_t m_nX = 0;
        uint16_t m_nY = 0;
        std::string m_text;
        int32_t m_nTextReference = -1;
        uint32_t m_nFlags = 0;
    };
    static constexpr size_t kMaxNoteText = 4096;
    static std::vector<uint8_t> WriteNotePayload(const SNotePacket& note);
    // The whole packet (envelope first); false, with a log line naming the code and the byte
    // offset, for fields that do not fit, a name that is no plain resource name, or a text with a
    // zero byte or longer than kMaxNoteText.
    static bool ReadNotePacket(std::span<const uint8_t> packet, const char* code, SNotePacket& out);
    // The four receivers: "A2" and "Aa" only from the host on a client, "A1" and "An" only on the
    // host. A packet whose fields do not fit or whose area name is no plain resource name is
    // dropped with a log line naming it and the byte offset; an area not loaded here takes nothing.
    bool OnAreaNoteAdded(int slot, std::span<const uint8_t> packet);
    bool OnAreaNoteChanged(int slot, std::span<const uint8_t> packet);
    bool OnAreaNoteRequest(int slot, std::span<const uint8_t> packet);
    bool OnAreaNoteChangeRequest(int slot, std::span<const uint8_t> packet);

    bool SendPartyTransition(int32_t creatureId, int32_t regionId, const CTextString& text);
    bool OnPartyTransition(int slot, std::span<const uint8_t> packet);

    // ---- a creature's travel asks the host (multiplayer_travel_requests.cpp) ----
    // 0 refused, 1 accepted and pending, 2 or 4 wait, other values go on (3 outside a session and
    // on a client, until the host's arbitration comes).
    int RequestAreaTransfer(int32_t creatureId, int32_t x, int32_t y, int16_t facing, const CTextString& area,
                            const CTextString& loadingScreen);
    // 0 outside a session and on a host that refuses; 1 once the host carried the travel out; a
    // client asks with "xr" and answers 2 until the host's answer byte arrives, then that once.
    int RequestRegionTravel(int32_t creatureId, int32_t regionId, const CResourceName& destination);
    // Host: a client's "xr" answered with "xR" (the answer byte) to that client.
    bool OnRegionTravelRequest(int slot, std::span<const uint8_t> packet);
    // Client, from the host only: the answer kept for RequestRegionTravel.
    bool OnRegionTravelAnswer(int slot, std::span<const uint8_t> packet);
    // Client: "mr" asks the host to open the world map at the entry; true when sent.
    bool SendPacketmr(int32_t entry);
    // The two fields of the area request that a travel clears before it loads.
    void ClearAreaRequestState() { m_areaRequest[0] = m_areaRequest[1] = 0; }
    int32_t m_areaRequest[2] = {0, 0};
    uint8_t m_bRegionTravelAsked = 0;
    int16_t m_nRegionTravelAnswer = -1;

    // ---- party characters and object owners ----
    // Refreshes one party slot's character (or all six) on every machine: each occupied slot is
    // counted (the character's resend marks), and sent to everybody when it is controlled here, no
    // game runs, or this machine hosts.
    void SendPartyCharacters(bool all, int slot, bool progress);
    int32_t m_aPartyCharacterResends[6] = {};
    // Host: hands an object to a player. The host takes its own at once; another player in a slot
    // that does not own it yet is told with "Os" (the current owner and remote id) and takes it
    // through its own "Oc". The last hand-over asked is kept.
    void SendObjectOwner(int32_t playerId, int32_t objectId);
    // From the host only, exactly the 8 bytes: the mapped object taken by this machine.
    bool OnObjectOwner(int slot, std::span<const uint8_t> packet);
    int32_t m_nLastOwnerPlayer = -1;
    int32_t m_nLastOwnedObject = -1;

    // ---- the settings block and its requests (multiplayer_settings_packets.cpp) ----
    // Host only: "MS" with the settings block to the named player, or with an empty name to every
    // player, those not connected yet too.
    bool SendMultiplayerSettings(const CTextString& name);
    // A client's requests of the settings, to the host; false when nothing was sent. "Mp": the
    // slot's player id (0 the defaults), the permission and its value; "Mc": the character, the
    // new owner's id (0 none) and the setter's two flags; "Mr": the character and its ready flag;
    // "Ms": the character and the status code; "My": a player id and whether it is listed; "M9",
    // "Mi", "Mj": the shared option, the import mask, listen-to-join; "M6": the two option values
    // this machine had before the host's block.
    bool SendPermissionRequest(uint32_t playerId, int32_t number, uint8_t value);
    bool SendCharacterOwnerRequest(int32_t character, uint32_t playerId, bool broadcast, bool request);
    bool SendCharacterReadyRequest(int32_t character, uint8_t ready);
    bool SendCharacterStatusRequest(int16_t character, uint8_t code);
    bool SendPlayerListedRequest(uint32_t playerId, uint8_t listed);
    bool SendSharedOptionRequest(uint8_t value);
    bool SendImportSettingRequest(uint8_t mask);
    bool SendListenToJoinRequest(uint8_t on);
    bool SendOptionLimits(int32_t first, int32_t second);
    // "PD": the party slot's character asked of the player of the slot, without waiting for it.
    bool RequestPacketPD(int16_t partySlot, int playerSlot);
    // Host receivers of the requests. Each takes the sender from its slot and checks what it may
    // ask: permission 6 for "Mc", "Mp", "M9", "Mi", "Mj"; control of the character for "Mr" and
    // "Ms"; "My" for the sender's own id (any id with permission 6), answered with the block to the
    // sender alone when the list stays as it was. A packet not of its code's
    // exact size or naming a slot outside 0-5 is dropped with a log line naming the code, the
    // sender's slot and the byte offset. The host then sends the block to everybody. A client takes
    // "Mc", "Mr", "Mp", "M9", "Mi" and "Mj" from the host only, into its own copy.
    bool OnSettingsRequest(int slot, std::span<const uint8_t> packet);
    bool OnCharacterOwner(int slot, std::span<const uint8_t> packet);
    bool OnCharacterReady(int slot, std::span<const uint8_t> packet);
    bool OnCharacterStatus(int slot, std::span<const uint8_t> packet);
    bool OnPermission(int slot, std::span<const uint8_t> packet);
    bool OnPlayerListed(int slot, std::span<const uint8_t> packet);
    bool OnSharedOption(int slot, std::span<const uint8_t> packet);
    bool OnImportSetting(int slot, std::span<const uint8_t> packet);
    bool OnListenToJoin(int slot, std::span<const uint8_t> packet);
    // Host: a client's smaller option values become the host's, and the block goes to everybody
    // when one changed (the first compared without sign).
    bool OnOptionLimits(int slot, std::span<const uint8_t> packet);
    // Client, from the host's slot only and with the whole block: the block applied.
    bool ReceiveMultiplayerSettings(int slot, std::span<const uint8_t> packet);

    // ---- the version check (multiplayer_sync.cpp) ----
    // Host: "Vs" to a joining player (not the host's own name), reaching a slot not connected yet:
    // 3, the short version, the special-game flag, the frame rate and the game flag.
    bool SendVersionCheck(const CTextString& name);
    // Client, from the host's slot only: a version, frame rate or game flag unlike this machine's
    // is recorded with both sides' texts (this machine's first), and the session is left.
    bool ReceiveVersionCheck(int slot, std::span<const uint8_t> packet);
    // Host: a kick asked by a player holding permission 6, of a seated player not the host.
    bool OnKickRequest(int slot, std::span<const uint8_t> packet);
    // The refusal of the last version check: the connection screen's pending message.
    uint8_t m_bVersionMismatch = 0;
    uint8_t m_nVersionMismatchKind = 0;
    CTextString m_sMismatchLocal;
    CTextString m_sMismatchHost;

    // ---- chat (multiplayer_chat.cpp) ----
    // A line typed by this player. Outside a session the history answers "You talking to me?".
    // "name: text" to a connected player goes to that player alone under the label
    // "^0xFFFFFFFF[own->name]^-"; anything else goes to everybody under the own name (none with
    // noLabel). Label and text are cut to 254 bytes at a character's end; a line with a zero byte
    // is refused. The pair joins the history either way. False when nothing was sent.
    bool SendChatLine(std::string_view line, bool noLabel);
    // The label and the text of a chat packet, each behind its length byte and nothing after;
    // false, with a log line, for lengths that run past the end or a zero byte in either.
    static bool ReadChatPacket(std::span<const uint8_t> packet, std::string& label, std::string& text);
    static constexpr size_t kMaxChatField = 254;
    // The party changed: the host sends the settings to all, then the party list "pA"; a client
    // sends the same list as "pR" to the host. The list names each of the six party slots'
    // characters by owner and owner's id ((0, -1) when empty), then a count byte and as many
    // pairs for the character list.
    bool SendPacketpR();

    // ---- the pause ----
    // Host only: "QA" to all, reliably: hard-paused, the new state, the player who paused (the
    // host's own id for 0), reason, toggle and host-lock.
    bool SendPauseState(uint8_t hardPaused, uint8_t paused, int32_t playerId, uint8_t reason, uint8_t toggle,
                        uint8_t hostLock);
    // Client, from the host's slot only and with the whole 9 bytes: the host's state taken, the
    // pause toggled to it (with toggle set even when it stands there already).
    bool ReceivePauseState(int slot, std::span<const uint8_t> packet);
    // Client: "QR" to the host with the reason and the state asked for.
    bool SendPauseRequest(uint8_t reason, uint8_t paused);
    // Host: a request of the slot that sent it, when that slot may pause (permission 4).
    bool OnPauseRequest(int slot, std::span<const uint8_t> packet);

    // ---- the rest (multiplayer_rest.cpp) ----
    // The fields both rest packets carry; the request has no dream.
    struct SRestFields {
        uint8_t m_nDream = 255;
        int32_t m_nHealPerRest = 0;
        uint8_t m_bAtInn = 0;
        uint8_t m_bShow = 0;
        int32_t m_nPricePerRest = 0;
    };
    // Exactly the packet's bytes after the envelope (10, or 11 with the dream), heal per rest
    // 1-40, at an inn and show 0 or 1, price 0 or more; anything else is logged with the field's
    // byte offset and refused.
    static bool ReadRestPacket(std::span<const uint8_t> packet, bool withDream, SRestFields& out);
    // Client only: "R" "r" to the host: heal per rest, at an inn, show and the price per rest.
    bool SendRestRequest(int32_t healPerRest, uint8_t atInn, uint8_t show, int32_t pricePerRest);
    // Host, from a player of the session: the request rested as the host's own.
    bool OnRestRequest(int slot, std::span<const uint8_t> packet);
    // Host only: "R" "A" to all, reliably: the dream (255 none) and the request's fields, so that
    // every machine rests the same rest.
    bool SendRest(uint8_t dream, int32_t healPerRest, uint8_t atInn, uint8_t show, int32_t pricePerRest);
    // Client, from the host's slot only: the rest carried out here with the host's dream, which
    // reports its end to the host ('S' '1').
    bool OnRest(int slot, std::span<const uint8_t> packet);

    // ---- the travel prompt ----
    // In a session only: the host shows the prompt on its world screen at once, a client sends
    // "XP" (x, y, kind and two short texts) to the host.
    bool SendPacketXP(int32_t x, int32_t y, int16_t kind, const CTextString& first, const CTextString& second);
    // Host, from a player of the session: the prompt shown.
    bool OnTransitionPrompt(int slot, std::span<const uint8_t> packet);

    // ---- a held item's drop on what another player owns (multiplayer_items.cpp) ----
    // "IR" to the object's owner: the operation ('G' container slot, 'g' backpack, 'P' any slot),
    // the object's reference there, slot, count and the item when one is held; then the wait for
    // the owner's "Ir", answering others meanwhile. The owner's result; on 1 the held item goes to
    // the deferred-deletion list and the reply's item (or none) takes its place, value its text.
    // 0 with the item untouched when the object is unknown or this machine's own, when the owner
    // leaves or does not answer within the client time-out (value -1), or for a malformed reply.
    uint8_t RequestPacketIR(uint8_t operation, int32_t objectId, int16_t slot, CItemInstance*& item, int32_t& value,
                            int16_t count);
    // The owner: the drop run for the requester with the from-host flag set, so every number is
    // checked before it indexes; the request's item read by the checking reader and freed after.
    // A malformed request, an unmapped object, an unknown operation, an item that does not load or
    // a request that arrives while this machine waits itself is answered 0. Always answers "Ir".
    bool OnItemRequest(int slot, std::span<const uint8_t> packet);
    // The bytes of "Ir": result, when it is 1 whether an item follows and the item, the value.
    static std::vector<uint8_t> WriteItemReply(uint8_t result, const CItemInstance* item, int32_t value);
    // The requester's side of "Ir" as described at RequestPacketIR.
    uint8_t ReadItemReply(std::span<const uint8_t> packet, CItemInstance*& item, int32_t& value);

    // ---- the host's state announcement and the clients' save request ----
    // Host only: "SR" with the state byte ('1' saving, '5' a save request, '6' before the party's
    // export) to every other player.
    bool SendHostStateByte(uint8_t state);
    // Client: "sR" (no payload) to the host.
    bool SendSaveRequest();
    // The four bytes of a synchronisation a script waits on.
    static constexpr uint8_t kStateSaveRequest = '5';
    uint8_t m_bClientRequestSent = 0;
    uint8_t m_bClientAnswered = 0;
    uint8_t m_bHostRequestSent = 0;
    uint8_t m_bHostAnswered = 0;
    // A script's wait for every machine: -1 outside a session and once the answer has come (the
    // four bytes cleared); -2 for the call that sends the request, and on a host whose request
    // field holds anything but 0 or 1; 0 while waiting.
    int16_t SynchroniseWithHost();
    // ---- the journal (multiplayer_journal.cpp): the host announces, a client asks ----
    // J1: reference, chapter, time, kind. "jA" host to all, "jE" a client's request.
    bool SendJournalEntryAdded(int32_t text, int32_t chapter, int32_t time, uint16_t kind);
    bool SendJournalEntryAddRequest(int32_t text, int32_t chapter, int32_t time, uint16_t kind);
    // A reference alone: "jD"/"jd" done, "jR"/"jr" removed.
    bool SendJournalEntryDone(int32_t text);
    bool SendJournalEntryDoneRequest(int32_t text);
    bool SendJournalEntryRemoved(int32_t text);
    bool SendJournalEntryRemoveRequest(int32_t text);
    // J2: a note's new text (empty: deleted), the sender's visibility mask, the chapter and the
    // note's reference. "jC" host to all, "jc" a client's request.
    bool SendJournalEntryChanged(const CTextString& text, uint8_t mask, int32_t chapter, int32_t reference);
    bool SendPacketjc(const CTextString& text, uint8_t mask, int32_t chapter, int32_t reference);
    // J3: a user note: text, kind, chapter, time, insertion position, visibility, reference (-1
    // new). "jU" host to all, "ju" a client's request.
    bool SendJournalUserEntry(const CTextString& text, uint8_t kind, int32_t chapter, int32_t time, int32_t position,
                              uint16_t visibility, int32_t reference);
    bool SendJournalUserEntryRequest(const CTextString& text, uint8_t kind, int32_t chapter, int32_t time,
                                     int32_t position, uint16_t visibility, int32_t reference);
    // Announcements are taken from the host only, requests by the host only; a packet cut short
    // is logged with its code and the offset where it ends, and changes nothing.
    bool OnJournalEntryAdded(int slot, std::span<const uint8_t> packet);
    bool OnJournalEntryAddRequest(int slot, std::span<const uint8_t> packet);
    bool OnJournalEntryDone(int slot, std::span<const uint8_t> packet);
    bool OnJournalEntryDoneRequest(int slot, std::span<const uint8_t> packet);
    bool OnJournalEntryRemoved(int slot, std::span<const uint8_t> packet);
    bool OnJournalEntryRemoveRequest(int slot, std::span<const uint8_t> packet);
    bool OnJournalEntryChanged(int slot, std::span<const uint8_t> packet);
    bool OnJournalEntryChangeRequest(int slot, std::span<const uint8_t> packet);
    bool OnJournalUserEntry(int slot, std::span<const uint8_t> packet);
    bool OnJournalUserEntryRequest(int slot, std::span<const uint8_t> packet);
    // Set while a journal packet is applied: the journal then sends nothing, and the host's
    // AddEntryAt ignores the call.
    bool m_bApplyingRemoteJournal = false;
    // ---- biographies (multiplayer_biography.cpp): the party slot byte, the text's length
    // (int32) and the text ----
    static std::vector<uint8_t> WriteBiographyPayload(uint8_t slot, const CTextString& text);
    // The whole packet (envelope first); false, with a log line naming the code and the byte
    // offset, when the stated length is not the rest of the packet or the text holds a zero byte.
    static bool ReadBiographyPacket(std::span<const uint8_t> packet, uint8_t& slot, CTextString& text);
    // Host: "bC" to all. Client: "bc" to the host. False outside the matching side of a session.
    bool SendBiography(uint8_t slot, const CTextString& text);
    bool RequestBiography(uint8_t slot, const CTextString& text);
    // Client, from the host's slot only: the change applied here as the host's.
    bool OnBiography(int slot, std::span<const uint8_t> packet);
    // Host: a player's change applied and announced to all.
    bool OnBiographyRequest(int slot, std::span<const uint8_t> packet);
    // Whether a message of the host is being applied: a client's change then is the host's.
    bool IsApplyingHostMessage() const { return m_bApplyingHostMessage; }
    bool m_bApplyingHostMessage = false;
    // ---- the world map's travel (multiplayer_world_map.cpp) ----
    // The journey of "ma" and "mQ": area name and entry name each behind a length byte, the link
    // the party stands on, the entry direction, the encounter flag and the travel ticks.
    struct SWorldMapTravel {
        CResourceName m_area;
        int32_t m_nLink = -1;
        CTextString m_entry;
        int16_t m_nDirection = 0;
        uint8_t m_bEncounter = 0;
        int32_t m_nTicks = 0;
    };
    static std::vector<uint8_t> WriteWorldMapTravel(const SWorldMapTravel& travel);
    // False for a payload of the wrong length, an area name over 8 bytes, an entry name over 32, or
    // a name that is not a plain resource or entrance name; offset is where it went wrong.
    static bool ReadWorldMapTravel(std::span<const uint8_t> payload, SWorldMapTravel& travel, size_t& offset);
    // Host: "ma" to all. Client: "mQ" to the host. False outside the matching side of a session.
    bool SendWorldMapTravel(const CResourceName& area, int32_t link, const CTextString& entry, int16_t direction,
                            bool encounter, int32_t ticks);
    bool SendWorldMapTravelRequest(const CResourceName& area, int32_t link, const CTextString& entry,
                                   int16_t direction, bool encounter, int32_t ticks);
    // Host: "ms" to all: open flag, the player who may travel, the exit direction.
    bool SendPacketms(uint8_t open, int32_t playerId, int32_t value);
    // Client: "mc" to the host, the map closed here.
    bool SendWorldMapClosed();
    // Client, from the host's slot only: the journey made here too.
    bool OnWorldMapTravel(int slot, std::span<const uint8_t> packet);
    // Host, from a player with the travel permission: the journey made for everybody.
    bool OnWorldMapTravelRequest(int slot, std::span<const uint8_t> packet);
    // Client, from the host's slot only: the map opened (travel only for the named player) or closed.
    bool OnWorldMapState(int slot, std::span<const uint8_t> packet);
    // Host: a client closed its map; everybody's closes.
    bool OnWorldMapClosed(int slot, std::span<const uint8_t> packet);
    // "mr": a client at a world-map exit asks the host to open the map for its player: opened for
    // everybody with that player the traveller once the host is not blocked.
    bool OnWorldMapRequest(int slot, std::span<const uint8_t> packet);

    // A two-letter packet waiting for the session transport: to the host or to all others.
    struct SOutgoingPacket {
        bool m_bToHost = false;
        std::vector<uint8_t> m_bytes;
    };
    std::vector<SOutgoingPacket> m_outgoing;

    int32_t m_departedPlayers[kDepartedSlots] = {};
    bool m_bDepartedChanged = false;
    bool m_bConnectionClosed = false;
    // The dialogue-lock request: requested, answered, the answer, the frames left once answered.
    uint8_t m_bDialogRequested = 0;
    uint8_t m_bDialogReplyReceived = 0;
    uint8_t m_nDialogReply = 0;
    int32_t m_nDialogCountdown = 0;
    // Set while a copy of another player's new object is built, and while an object is removed
    // on another player's behalf: the object-id table then neither maps nor announces it.
    bool m_bBuildingRemoteObject = false;
    bool m_bRemovingRemoteObject = false;
    // Set while a client carries out the host's rest notice.
    bool m_bRestFromHost = false;
    // Set while a wait answers the requests of others.
    bool m_bServicingWait = false;
    // The sync ring: sender slot (255 free), kind and value per record.
    uint8_t m_syncSlots[kSyncRecords];
    uint8_t m_syncKinds[kSyncRecords] = {};
    uint8_t m_syncValues[kSyncRecords] = {};
    uint8_t m_nSyncHead = 0;
    uint8_t m_nSyncTail = 0;

    // ---- "Jr": a client's chapter (number, the text table's short name) asked of the host, which
    // starts it for everybody when it is past the current one, or keeps it while the world is
    // held; "mR": a world-map area revealed (1) or hidden (0) on every other machine ----
    bool SendChapterRequest(uint8_t chapter, const CTextString& name);
    bool OnChapterRequest(int slot, std::span<const uint8_t> packet);
    bool SendAreaRevealed(const CResourceName& area, uint8_t flags);
    bool OnAreaRevealed(int slot, std::span<const uint8_t> packet);

    // ---- re-forming the party (multiplayer_reform.cpp) ----
    // Client: "qr" to the host, from the record's Reform button. False when nothing was sent.
    bool SendReformPartyRequest();
    // Host: the request of a player holding permission 6: the panel opens for everybody at once
    // when no conversation, dialogue lock, synchronised stop or open panel holds it, else with the
    // host's pending operations. False, with a log line, for a refused or unknown sender.
    bool OnReformPartyRequest(int slot, std::span<const uint8_t> packet);
    // Host: "qs" with the byte 1 to all.
    bool SendReformParty();
    // Client, from the host only and with exactly its byte: the world screen shows, its pause is
    // saved and the pick-party panel opens.
    bool OnReformParty(int slot, std::span<const uint8_t> packet);

    // ---- a party member's refresh (multiplayer_characters.cpp) ----
    // "Pu": the party slot, whether a member follows, then its 760 statistic bytes, its variable
    // records, animation id, the script of slot 4 ("None" for none), state icons, the saved-game
    // character record with the creature image after it, and the biography text.
    struct SCharacterUpdate {
        int16_t m_nSlot = 0;
        uint8_t m_bPresent = 0;
        std::vector<uint8_t> m_statFields;
        std::vector<CVariableRecord> m_variables;
        uint16_t m_nAnimationId = 0;
        std::string m_script;
        std::vector<int32_t> m_stateIcons;
        std::vector<uint8_t> m_record;
        std::vector<uint8_t> m_image;
        std::string m_biography;
    };
    static std::vector<uint8_t> WriteCharacterUpdate(int16_t slot, CGameSprite* creature);
    // The whole packet (envelope first). False, with a log line naming the field's byte offset,
    // for fields that do not fit, a slot outside 0..5, a script name that is no plain name, a
    // record whose image offset is not where the image follows it, or a biography that is not
    // the rest of the packet or holds a zero byte.
    static bool ReadCharacterUpdate(std::span<const uint8_t> packet, SCharacterUpdate& out);
    // "Pu" of the party slot to the named player, or with an empty name to all.
    bool SendCharacterUpdate(const CTextString& name, int16_t slot, bool present);
    // "PU" (party slot, leave screen) to the player of the slot.
    bool SendCharacterUpdateRequest(int16_t slot, int playerSlot, uint8_t leaveScreen);
    // Answers "PU" with this machine's copy; with leave screen set the inventory or the store
    // gives way to the world screen first.
    bool OnCharacterUpdateRequest(int slot, std::span<const uint8_t> packet);
    // A refresh from the member's player or the host: the member is built anew from the image
    // under its own id, takes the statistics, variables, script, state icons and biography, and
    // keeps its remote pair, area, place, selection and (unless it stood at sequence 10) its
    // sequence and facing. A member this machine lacks, an image that does not build or a sender
    // that does not control the member changes nothing.
    bool OnCharacterUpdate(int slot, std::span<const uint8_t> packet);
    // Fetches the copies of the members other players control (every slot, or the one), waiting
    // for each while answering the requests of others: asked again every period, the host removes
    // a player silent for four periods; a client whose controlling player leaves asks the host.
    void RequestPartyCharacters(bool all, int slot, bool progress, bool leaveScreen);
    static constexpr uint32_t kCharacterRequestPeriodMs = 8000;
    // One party slot asked of one player; true once its answer was applied.
    bool AwaitCharacterUpdate(int16_t slot, int playerSlot, bool leaveScreen, bool mayRemove);
};

// The application's multiplayer messages; null while there is no application.
CMultiplayerMessages* GetApplicationMessages();
