#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "resources/names/resource_name.h"

class CByteReader;
class CByteWriter;
class CGameArea;

// The ids other players of a session use for their objects, (owner player, remote id), mapped to
// the local ids of the local copies. Nodes sit in buckets by the remote id's slot index, newest
// first, so the newest node of a pair is the one found. The host also records which objects
// changed owner and which were removed, for the other players.
class CRemoteIdMap {
public:
    static constexpr int kAreaClaims = 6;

    struct SNode {
        int32_t m_nOwner;
        int32_t m_nRemoteId;
        int32_t m_nLocalId;
        SNode* m_pNext;
    };
    struct SRemapNotice {
        int32_t m_nOldOwner;
        int32_t m_nOldRemoteId;
        int32_t m_nNewOwner;
        int32_t m_nNewRemoteId;
        SRemapNotice* m_pNext;
        uint8_t m_nFlag;
    };
    struct SRemovalNotice {
        int32_t m_nOwner;
        int32_t m_nRemoteId;
        SRemovalNotice* m_pNext;
    };

    explicit CRemoteIdMap(int bucketCount);
    ~CRemoteIdMap();
    CRemoteIdMap(const CRemoteIdMap&) = delete;
    CRemoteIdMap& operator=(const CRemoteIdMap&) = delete;

    // 1 added, 0 refused (no memory, or the refusal test). With claim the local object is also
    // taken over by the owner; 0 when the local id is not current (the node stays).
    int Add(int32_t owner, int32_t remoteId, int32_t localId, bool claim);
    // Add without claim; the host also maps its own pair (local player, local id).
    int AddWithHostMirror(int32_t owner, int32_t remoteId, int32_t localId);
    bool Lookup(int32_t owner, int32_t remoteId, int32_t& localId) const;
    // Hands a mapped object to a new owner: flag 1 maps it under (local player, local id). 0 when
    // the old pair is not mapped, else the inner Add's result; the host queues the notice.
    int Remap(int32_t oldOwner, int32_t oldRemoteId, int32_t newOwner, int32_t newRemoteId, uint8_t flag);
    // Drops every node of the local id.
    int RemoveLocal(int32_t localId);
    // The host remembers the removal for the other players; elsewhere nothing.
    int QueueRemovalNotice(int32_t owner, int32_t remoteId);
    // Host only: records the claim of the area and takes over its objects of the area's owner,
    // walking the serials handed out since the area's first. 0 elsewhere, for a seventh claim and
    // when the walk meets an entry that is not current.
    bool ClaimAreaObjects(const CGameArea& area);
    // Host only, after a saved game is loaded: the game's own objects and the party characters go
    // to the players who control them.
    bool ClaimAfterLoad();
    // Host: every mapped object of the player that still names the player as its owner is
    // handed to the local player (its notices go out with the next additions block). 1.
    int ReassignObjectsOfPlayer(int32_t playerId);
    // The additions block: int16 area count, per area claim a short name, int32 owner, int16
    // first serial; int16 object count, per owner-change notice four int32 and the flag byte.
    // Writing empties the notices and the claims.
    void WriteAdditions(CByteWriter& writer);
    // int16 count, then (uint32 owner, int32 remote id) per removal notice; writing empties them.
    void WriteRemovals(CByteWriter& writer);
    // An area claim of the host's: the area's name, the host's owner id for it, the serial the
    // host gave the area's first object.
    struct SAreaRecord {
        CResourceName m_name;
        int32_t m_nOwner;
        int16_t m_nSerialBase;
        // Set once the area has been asked for: an area that does not load is not asked again
        // for each object of one block.
        bool m_bLoadTried;
    };
    // A received additions block, read whole before anything changes: each owner change is made
    // here for the local copy. A change of an object of a claimed area names the host's id for it,
    // which becomes the local copy's by its distance from the area's first serial (the area is
    // loaded when it is not). False (and nothing changed) for a block shorter than its counts or
    // an area name that is not a plain resource name.
    bool ApplyAdditions(CByteReader& reader);
    // Frees every node (the buckets stay), both notice lists and the area claims.
    int Clear();
    int ClearRemapNotices();

    int GetBucketCount() const { return m_nBuckets; }
    int16_t GetRemapCount() const { return m_nRemapCount; }
    const SRemapNotice* GetRemapNotices() const { return m_pRemapHead; }
    int16_t GetRemovalCount() const { return m_nRemovalCount; }
    const SRemovalNotice* GetRemovalNotices() const { return m_pRemovalHead; }
    int16_t GetAreaClaimCount() const { return m_nAreaClaims; }

    std::unique_ptr<SNode*[]> m_pBuckets;
    // 32-bit: a remote slot of 0x7FFF asks for 32,768 buckets.
    int32_t m_nBuckets = 0;
    int16_t m_nRemapCount = 0;
    SRemapNotice* m_pRemapHead = nullptr;
    SRemapNotice* m_pRemapTail = nullptr;
    int16_t m_nRemovalCount = 0;
    SRemovalNotice* m_pRemovalHead = nullptr;
    SRemovalNotice* m_pRemovalTail = nullptr;
    int16_t m_nAreaClaims = 0;
    CResourceName m_aAreaClaimNames[kAreaClaims];
    int32_t m_aAreaClaimOwners[kAreaClaims] = {};
    int16_t m_aAreaClaimFirstSerials[kAreaClaims] = {-1, -1, -1, -1, -1, -1};

private:
    // Takes the object of a current local id over for the owner.
    static int Claim(int32_t owner, int32_t remoteId, int32_t localId);
    void FreeNodes();
    // The local owner and id of a claimed area's object the host names; false when no record
    // of the owner translates it.
    static bool TranslateAreaObject(std::span<SAreaRecord> records, int32_t& owner, int32_t& remoteId);
    void FreeRemapNotices();
    void FreeRemovalNotices();
};
