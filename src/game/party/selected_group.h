#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/types/pointer_list.h"
#include "core/types/rectangle.h"

class CActiveEffect;
class CGameSprite;
class CScriptAction;
class CScriptTrigger;

// Rotates points about the origin by an angle in degrees, each kept at its (truncated) distance;
// coordinates are truncated toward zero. The area projectile turns its shapes with it too.
void RotatePoints(CPosition* points, int16_t count, int32_t angle);

// The creatures the player has selected, by id in portrait order: party members by portrait
// place, the others after them in the order they came. Each order turns into actions queued on
// every member that can still be looked up; a member that is gone takes no formation place.
class CSelectedGroup {
public:
    // Action ids of the orders.
    static constexpr int16_t kActionAttack = 3;
    // The orders on doors, containers and regions; the object's id is the first parameter.
    static constexpr int16_t kActionRemoveTrap = 28;
    static constexpr int16_t kActionUseTravelRegion = 93;
    static constexpr int16_t kActionOpenContainer = 112;
    static constexpr int16_t kActionOpenDoor = 142;
    static constexpr int16_t kActionPickLock = 145;
    static constexpr int16_t kActionForceOpen = 148;
    static constexpr int16_t kActionMoveToPoint = 23;
    static constexpr int16_t kActionMoveTo = 27;
    static constexpr int16_t kActionWait = 83;
    static constexpr int16_t kActionFace = 84;
    static constexpr int16_t kActionLeaderMove = 88;
    static constexpr int16_t kActionFollowPath = 89;
    static constexpr int16_t kActionWalkToPoint = 90;
    static constexpr int16_t kActionKeepsTarget = 94;
    static constexpr int16_t kActionWaitForSignal = 99;
    static constexpr int16_t kActionLeaderFirst = 139;
    static constexpr int16_t kActionMoveWithFlag = 395;
    static constexpr int16_t kActionFollowWithFlag = 398;
    // What every order does to a member besides its actions.
    static constexpr int16_t kScriptPause = 75;
    static constexpr int kSoundOrdered = 22;
    // Statistic 71: 2 the creature cannot move at all, 1 it is told it moves hindered.
    static constexpr int32_t kStatMovement = 71;
    static constexpr int kFeedbackHindered = 14;
    static constexpr int kFeedbackCannotMove = 15;
    // A press and release closer than this (each way, exclusive) is a click, not a drag.
    static constexpr int32_t kDragWidth = 12;
    static constexpr int32_t kDragHeight = 9;
    static constexpr int32_t kCellWidth = 16;
    static constexpr int32_t kCellHeight = 12;
    // How far the target cell may move to open ground.
    static constexpr int32_t kAdjustRadius = 10;
    // Formations 0 to 12; the tables give members 0 to 6.
    static constexpr int kFormationCount = 13;
    static constexpr int kTableMembers = 7;
    static constexpr int16_t kFormationKeepOffsets = 12;
    // Points come in thousandths of a cell.
    static constexpr int32_t kPointScale = 1000;

    // Offsets in search-map cells, by formation (0 to 11; 0 and 1 share theirs) and member.
    static constexpr std::array<std::array<CPosition, kTableMembers>, 12> kFormationOffsets{{
        {{{0, 0}, {5, 0}, {-5, 0}, {0, 5}, {0, 10}, {0, 15}, {0, 20}}},
        {{{0, 0}, {5, 0}, {-5, 0}, {0, 5}, {0, 10}, {0, 15}, {0, 20}}},
        {{{0, 0}, {4, 2}, {-4, 2}, {4, 6}, {-4, 6}, {0, 8}, {4, 10}}},
        {{{0, 0}, {4, 0}, {-4, 0}, {8, 0}, {0, 4}, {4, 4}, {0, 8}}},
        {{{0, 0}, {4, 0}, {-4, 0}, {0, 4}, {4, 4}, {-4, 4}, {0, 8}}},
        {{{0, 0}, {0, -4}, {4, -1}, {-4, -1}, {2, 4}, {-2, 4}, {0, 2}}},
        {{{0, 0}, {4, 0}, {0, 4}, {4, 4}, {0, 8}, {4, 8}, {0, 12}}},
        {{{0, 0}, {4, 0}, {-4, 0}, {8, 0}, {-8, 0}, {12, 0}, {-12, 0}}},
        {{{0, 0}, {4, 0}, {-1, 4}, {5, 4}, {-2, 8}, {6, 8}, {-3, 12}}},
        {{{0, 0}, {2, 4}, {-2, 4}, {-4, 8}, {0, 8}, {4, 8}, {0, 12}}},
        {{{0, 0}, {4, 2}, {0, 4}, {4, 6}, {0, 8}, {4, 10}, {0, 12}}},
        {{{0, 0}, {0, 4}, {0, 8}, {0, 12}, {0, 16}, {0, 20}, {0, 24}}},
    }};
    // Facing bases (orientations 0-15), by formation 0 to 11 and member.
    static constexpr std::array<std::array<int16_t, kTableMembers>, 12> kFormationFacings{{
        {{0, 0, 0, 0, 0, 0, 0}},
        {{8, 8, 8, 8, 8, 8, 8}},
        {{8, 10, 6, 14, 2, 0, 8}},
        {{8, 8, 8, 8, 8, 8, 8}},
        {{8, 8, 8, 8, 8, 8, 8}},
        {{8, 8, 6, 10, 2, 14, 8}},
        {{8, 8, 8, 8, 8, 8, 8}},
        {{8, 8, 8, 8, 8, 8, 8}},
        {{8, 8, 8, 8, 8, 8, 8}},
        {{8, 8, 8, 8, 8, 8, 8}},
        {{8, 8, 8, 8, 8, 8, 8}},
        {{8, 8, 8, 8, 8, 8, 8}},
    }};

    // ---- membership ----
    int GetCount() const { return m_lstMembers.GetCount(); }
    // The creature's old node goes; its id is inserted in portrait order and the new node kept.
    CPointerList::Position AddMember(CGameSprite& creature);
    // Before the first member of a later portrait place or outside the party; an outsider last.
    CPointerList::Position InsertSorted(int32_t id);
    void RemoveMember(CGameSprite& creature);
    void RemoveId(int32_t id);
    // Rebuilt in portrait order after the portraits moved.
    void ResortByPortrait();
    bool Contains(int32_t id) const;
    // The first member, -1 when none.
    int32_t GetFirstId() const;
    std::vector<int32_t> CopyIds() const;
    // The first member has a portrait place or is a familiar.
    bool FirstIsPartyMember() const;

    // ---- the geometry of formations ----
    // A drag shorter than the drag size each way counts as none: the start becomes (-1, -1).
    static void ApplyDragRule(const CPosition& point, CPosition& dragStart);
    // The formation angle in degrees from the start toward the target: 90 points the formation
    // down the screen (y grows downward); the start itself gives 90.
    static int32_t GetHeading(const CPosition& start, const CPosition& target);
    // One point per member (at least seven with atLeastSeven), in thousandths of a cell, turned by
    // the angle; members 7 and beyond, and every member in formation 12, keep their offset from
    // the leader.
    std::vector<CPosition> GetFormationPoints(int16_t formation, int32_t angle, bool atLeastSeven) const;
    // One facing (0-15) per member.
    std::vector<int16_t> GetFormationFacings(int16_t formation, int32_t angle) const;

    // ---- orders ----
    // The player's move order: formation 0 walks the leader only; queue appends to what the
    // members do.
    void OrderMoveTo(const CPosition& point, bool queue, int16_t formation, CPosition dragStart);
    // The group move of the area's selection release and group orders.
    void MoveTo(const CPosition& point, int16_t formation, CPosition dragStart, int32_t moveValue = 0);
    // The leader walks, the others follow it.
    void LeaderMoveTo(const CPosition& point, bool queue);
    // A leader's new path handed down: every later member follows it in turn.
    void FollowLeaderPath(const int32_t* steps, int16_t count, const CPosition& point, int32_t leaderX,
                          int32_t leaderY, bool immediate);
    // Only the members' destination markers, as the drag previews them.
    void SetFormationDestinations(const CPosition& point, int16_t formation, CPosition dragStart);
    void ClearDestinationMarkers();
    // Every member gets the action (the first member the first action when given); 139 as the
    // first action goes to the party's leader instead.
    void AddActionToAll(const CScriptAction& action, bool clearFirst, const CScriptAction* first);
    void AttackObject(int32_t targetId);
    // Every member stops: its path dropped and its actions cleared.
    void CancelCurrentAction();
    // Takes ownership of the effect: every member gets a copy of it.
    void ApplyEffectToAll(CActiveEffect* effect);
    void AddTriggerToAll(const CScriptTrigger& trigger);
    // The members' bodies off the search map and back, so that they do not block their own
    // formation.
    void ClearFootprints();
    void SetFootprints();

    // A group-moved member's first path: kept as the path the group's formation follows, with
    // the order point, the member's position and the group value.
    void TakeMemberPath(const uint32_t* cells, int32_t count, const CPosition& orderPoint, const CPosition& position,
                        int32_t value);
    std::vector<uint32_t> m_memberPath;
    CPosition m_ptMemberPathOrder{-1, -1};
    CPosition m_ptMemberPathStart{-1, -1};
    int32_t m_nMemberPathValue = 0;

    // Set whenever membership or order changes.
    int32_t m_bChanged = 0;
    // Ids stored as pointer-sized values.
    CPointerList m_lstMembers;

private:
    // The members that can be looked up, in list order.
    std::vector<CGameSprite*> LookedUpMembers() const;
    // The leader's target moved to open ground (its cell's corner, or centre with centre) and each
    // member's destination from the points. False when the target cannot be placed.
    bool ComputeDestinations(const std::vector<CGameSprite*>& members, CPosition& target,
                             const std::vector<CPosition>& points, bool centre,
                             std::vector<CPosition>& destinations);
    // The move of several members in formation: MoveTo's, or with the player's move the order's.
    void MoveInFormation(const CPosition& point, int16_t formation, const CPosition& dragStart, bool playerOrder,
                         bool queue, int32_t moveValue);
};
