#pragma once

#include <cstdint>
#include <vector>

#include "core/types/text_string.h"
#include "messages/engine_message.h"
#include "resources/names/resource_name.h"
#include "resources/names/variable_hash.h"

// Messages that keep the game object's own state the same on every machine: saving, variable
// records, the stored party locations, the campaign, the world map and its travel destination,
// the cutscene state and the owned-object table.

// Saves the game under the text of a "SAVENAME" row; a session's client does nothing.
class CMessageSaveGame : public CEngineMessageOf<90, CEngineMessage::kRouteAllRun> {
public:
    // The row count assumed before the rule tables have loaded.
    static constexpr int kRowsBeforeTables = 6;

    CMessageSaveGame() = default;
    CMessageSaveGame(uint8_t row, int32_t sourceId, int32_t targetId) : CEngineMessageOf(sourceId, targetId), m_nRow(row) {}
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    uint8_t m_nRow = 0;
};

// A whole variable record put into a table of a scope ("GLOBAL", "LOCALS", "MYAREA" or an area
// name): a record of that name is replaced, else a copy is added.
class CMessageSetVariableRecord : public CEngineMessageOf<101, CEngineMessage::kRouteAllRun> {
public:
    CMessageSetVariableRecord() = default;
    CMessageSetVariableRecord(const CTextString& scope, const CVariableRecord& record, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_sScope(scope), m_record(record) {}
    // Target reference, the scope (int16 length), the 84-byte record; nothing while the target
    // is gone.
    void Marshal(std::vector<uint8_t>& payload) const override;
    // A target that does not map arrives as -1. A negative scope length, one past the packet or
    // bytes past the record fail.
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    CTextString m_sScope;
    CVariableRecord m_record;
};

// One stored party location as it travels: the area and the point.
struct SPartyLocationRecord {
    static constexpr size_t kSize = 12;
    CResourceName m_area;
    uint16_t m_nX = 0;
    uint16_t m_nY = 0;
    friend bool operator==(const SPartyLocationRecord&, const SPartyLocationRecord&) = default;
};

// The first or second list of stored party locations replaced on the other machines.
class CMessageStorePartyLocations : public CEngineMessageOf<120, CEngineMessage::kRouteOwnerAnnouncesOthersRun> {
public:
    CMessageStorePartyLocations() = default;
    CMessageStorePartyLocations(uint8_t secondList, std::vector<SPartyLocationRecord> records, int32_t sourceId,
                                int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_bSecondList(secondList), m_records(std::move(records)) {}
    // Target reference ((0, -1) when gone), the count, the list, the records; at most 255
    // records travel.
    void Marshal(std::vector<uint8_t>& payload) const override;
    // Exactly the counted records: fewer or more bytes fail.
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    uint8_t m_bSecondList = 0;
    std::vector<SPartyLocationRecord> m_records;
};

// The area and entrance the world map's next journey goes to.
class CMessageSetTravelDestination : public CEngineMessageOf<132, CEngineMessage::kRouteAllRun> {
public:
    CMessageSetTravelDestination() = default;
    CMessageSetTravelDestination(const CResourceName& area, const CTextString& entrance, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_area(area), m_sEntrance(entrance) {}
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    CResourceName m_area;
    CTextString m_sEntrance;
};

// A message that carries one resource name and nothing else.
template <uint8_t SubType>
class CMessageResourceName : public CEngineMessageOf<SubType, CEngineMessage::kRouteAllRun> {
public:
    CMessageResourceName() = default;
    CMessageResourceName(const CResourceName& name, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf<SubType, CEngineMessage::kRouteAllRun>(sourceId, targetId), m_name(name) {}
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;

    CResourceName m_name;
};

// The world map reads itself anew from the named resource.
class CMessageLoadWorldMap : public CMessageResourceName<136> {
public:
    using CMessageResourceName::CMessageResourceName;
    void Run() override;
};

// The named campaign is set and its new game world started.
class CMessageStartCampaign : public CMessageResourceName<139> {
public:
    using CMessageResourceName::CMessageResourceName;
    void Run() override;
};

// Flag bits of an area of world map 0 set or cleared.
class CMessageSetWorldMapAreaFlags : public CEngineMessageOf<140, CEngineMessage::kRouteAllRun> {
public:
    CMessageSetWorldMapAreaFlags() = default;
    CMessageSetWorldMapAreaFlags(const CResourceName& area, uint32_t mask, int32_t set, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_area(area), m_nMask(mask), m_bSet(set) {}
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    CResourceName m_area;
    uint32_t m_nMask = 0;
    int32_t m_bSet = 0;
};

// Every machine enters (1) or leaves (0) the cutscene state. The target only lets the message be
// built: a receiver reads the flag alone.
class CMessageCutsceneMode : public CEngineMessageOf<15, CEngineMessage::kRouteAllRun> {
public:
    // The game's countdown after entering, and the world screen's short one after leaving.
    static constexpr int32_t kEnterCountdown = 45;
    static constexpr int32_t kLeaveCountdown = 15;
    // The interface states a cutscene's end restores in an open engine-mode-3 conversation.
    static constexpr int32_t kStatePrivateConversation = 1282;
    static constexpr int32_t kStateConversation = 386;

    CMessageCutsceneMode() = default;
    CMessageCutsceneMode(uint8_t enter, int32_t sourceId, int32_t targetId) : CEngineMessageOf(sourceId, targetId), m_bEnter(enter) {}
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    uint8_t m_bEnter = 0;
};

// Deletes an entry of the game's table of owned objects. Nothing builds it here; peers may send it.
class CMessageDeleteGameTableEntry : public CEngineMessageOf<7, CEngineMessage::kRouteOwnerAnnouncesAllRun> {
public:
    CMessageDeleteGameTableEntry() = default;
    CMessageDeleteGameTableEntry(int16_t index, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_nIndex(index) {}
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    // An index outside the table is ignored before the table is touched.
    void Run() override;

    int16_t m_nIndex = 0;
};

// One of an area's two 16-bit values: which 0 the second, any other the first.
class CMessageSetAreaValue : public CEngineMessageOf<109, CEngineMessage::kRouteAllRun> {
public:
    CMessageSetAreaValue() = default;
    CMessageSetAreaValue(const CResourceName& area, uint8_t which, uint8_t value, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_area(area), m_nWhich(which), m_nValue(value) {}
    // Target reference, the area name (8), which, the value; nothing while the target is gone.
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    CResourceName m_area;
    uint8_t m_nWhich = 0;
    uint8_t m_nValue = 0;
};

// Every cell of the named area's visibility map becomes explored.
class CMessageExploreArea : public CEngineMessageOf<111, CEngineMessage::kRouteOwnerAnnouncesAllRun> {
public:
    CMessageExploreArea() = default;
    CMessageExploreArea(const CResourceName& area, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_area(area) {}
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    CResourceName m_area;
};

// A script into a position of the current area's script runner, by kind.
class CMessageSetAreaScript : public CEngineMessageOf<129, CEngineMessage::kRouteAllRun> {
public:
    CMessageSetAreaScript() = default;
    CMessageSetAreaScript(const CResourceName& script, int16_t kind, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_script(script), m_nKind(kind) {}
    // Target reference ((0, -1) when gone), the script name (short text), the kind.
    void Marshal(std::vector<uint8_t>& payload) const override;
    // A target that does not map is kept as -1.
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;
    // Kind 1 position 5, 2 position 4, 3 position 3, 4 position 0, any other position 6.
    static int PositionOfKind(int16_t kind);

    CResourceName m_script;
    int16_t m_nKind = 0;
};
