#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// Base of the typed messages through which shared game state changes. A message is built by the
// code that wants the change, handed to the router (which owns it from then on) and run by each
// machine that is to make the change; its route says which machines those are.
//
// Wire form: 0xFF, the type letter 'C', the subtype, then the payload that Marshal writes.
class CEngineMessage {
public:
    static constexpr uint8_t kTypeEngine = 'C';
    static constexpr uint8_t kPacketMark = 0xFF;
    // Mark, type and subtype in front of every payload.
    static constexpr size_t kEnvelopeSize = 3;
    // The routes.
    static constexpr int16_t kRouteToOwner = 1;
    static constexpr int16_t kRouteOwnerAnnouncesAllRun = 2;
    static constexpr int16_t kRouteOwnerAnnouncesOthersRun = 3;
    static constexpr int16_t kRouteAllRun = 4;
    static constexpr int16_t kRouteOthersRun = 5;
    static constexpr int16_t kRouteLocal = 6;

    CEngineMessage(const CEngineMessage&) = delete;
    CEngineMessage& operator=(const CEngineMessage&) = delete;

    // ---- virtual operations, in slot order ----
    virtual ~CEngineMessage();
    // Asked on every call: a few classes answer by their own state.
    virtual int16_t GetRoute() const { return -1; }
    virtual uint8_t GetType() const { return 255; }
    virtual uint8_t GetSubType() const { return 255; }
    // The payload to send; left empty when nothing is to be sent (most classes: the target is
    // gone).
    virtual void Marshal(std::vector<uint8_t>& payload) const { payload.clear(); }
    // Reads the fields from a whole received packet, envelope included, mapping object references
    // to local ids. False drops the message unrun.
    virtual bool Unmarshal(std::span<const uint8_t> packet) { return false; }
    // Makes the change on this machine; looks its objects up itself and does nothing when they
    // are gone.
    virtual void Run() {}

    // The id of the object the message is about, -1 none; and of the object that caused it.
    int32_t m_targetId = -1;
    int32_t m_sourceId = -1;

protected:
    CEngineMessage() = default;
    CEngineMessage(int32_t sourceId, int32_t targetId) : m_targetId(targetId), m_sourceId(sourceId) {}
};

// The fixed answers of most message classes: their subtype, their route and the engine type.
template <uint8_t SubType, int16_t Route>
class CEngineMessageOf : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = SubType;
    int16_t GetRoute() const override { return Route; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return SubType; }

protected:
    CEngineMessageOf() = default;
    CEngineMessageOf(int32_t sourceId, int32_t targetId) : CEngineMessage(sourceId, targetId) {}
};

// One row of the class index: every message class by subtype with its route. Three classes
// compute their route (m_bComputedRoute): they answer m_nRoute or m_nOtherRoute by their state
// (0: no other value).
struct SMessageClassEntry {
    uint8_t m_nSubType;
    std::string_view m_className;
    int16_t m_nRoute;
    int16_t m_nOtherRoute;
    bool m_bComputedRoute;
};

// Subtypes 0 to 144, in subtype order; subtypes 37 and 130 have two rows, and a receiver builds
// the first class of each.
extern const std::span<const SMessageClassEntry> g_messageClassIndex;
inline constexpr uint8_t kHighestMessageSubType = 144;

// The first index row of a subtype; null above 144.
const SMessageClassEntry* FindMessageClass(uint8_t subType);

// The default object (both ids 0) of the class a receiver builds for the subtype; null when that
// class is not registered, and for every subtype above 144.
CEngineMessage* CreateEngineMessage(uint8_t subType);
// Whether a receiver can build the subtype.
bool IsMessageClassRegistered(uint8_t subType);
using EngineMessageMaker = CEngineMessage* (*)();
// Puts the maker of the class a receiver builds for the subtype in place (null takes it out) and
// answers the one it replaces; nothing above 144. The engine's classes are in place from the
// start; tests put their own in for a while.
EngineMessageMaker RegisterEngineMessageClass(uint8_t subType, EngineMessageMaker make);
