#pragma once

#include <cstdint>

#include "messages/engine_message.h"
#include "resources/resource_name.h"
#include "script/compiled_script.h"
#include "script/object_specifier.h"

// The messages that carry a scripted object's script state: queued responses, the switches of
// its script passes, its remembered objects and its reaction base.

// A script response queued on the target with the two flags of QueueResponse.
class CMessageQueueResponse : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 28;
    CMessageQueueResponse() = default;
    CMessageQueueResponse(const CScriptResponse& response, int32_t checkRepeat, int32_t clearFirst, int32_t sourceId,
                          int32_t targetId);
    int16_t GetRoute() const override { return kRouteToOwner; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    void Marshal(std::vector<uint8_t>& payload) const override;
    // The action count comes from a peer: the actions are read one by one from the packet, so a
    // count beyond what it holds fails at the first missing action.
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    CScriptResponse m_response;
    int32_t m_checkRepeat = 0;
    int32_t m_clearFirst = 0;
};

// The target's forced-pass flag (m_runScriptsNow2) becomes the value.
class CMessageForceScriptPass : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 43;
    CMessageForceScriptPass() = default;
    CMessageForceScriptPass(uint8_t value, int32_t sourceId, int32_t targetId)
        : CEngineMessage(sourceId, targetId), m_value(value) {}
    int16_t GetRoute() const override { return kRouteToOwner; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    uint8_t m_value = 0;
};

// The target's scripts-suspended flag becomes the value.
class CMessageSuspendScripts : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 45;
    CMessageSuspendScripts() = default;
    CMessageSuspendScripts(int32_t value, int32_t sourceId, int32_t targetId)
        : CEngineMessage(sourceId, targetId), m_value(value) {}
    int16_t GetRoute() const override { return kRouteToOwner; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    int32_t m_value = 0;
};

// A creature's remembered attacker (slot 0); its announced copy is not touched.
class CMessageSetRememberedObject : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 46;
    CMessageSetRememberedObject() = default;
    CMessageSetRememberedObject(const CObjectSpecifier& specifier, int32_t sourceId, int32_t targetId)
        : CEngineMessage(sourceId, targetId), m_specifier(specifier) {}
    int16_t GetRoute() const override { return kRouteOwnerAnnouncesAllRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    CObjectSpecifier m_specifier;
};

// The remembered object of an event kind and its announced copy. On the wire the kind sits
// between the specifier's type values and its instance reference.
class CMessageSetTriggerObject : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 47;
    // A creature in this state keeps what it remembers.
    static constexpr uint32_t kStateKeepsMemory = 0x80;
    CMessageSetTriggerObject() = default;
    CMessageSetTriggerObject(const CObjectSpecifier& specifier, int16_t kind, int32_t sourceId, int32_t targetId)
        : CEngineMessage(sourceId, targetId), m_specifier(specifier), m_kind(kind) {}
    int16_t GetRoute() const override { return kRouteAllRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;
    // The remembered-object slot of an event kind: unlisted kinds share slot 7.
    static int SlotOfKind(int16_t kind);

    CObjectSpecifier m_specifier;
    int16_t m_kind = 0;
};

// A creature's reaction base becomes the value's low byte.
class CMessageSetReactionBase : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 64;
    CMessageSetReactionBase() = default;
    CMessageSetReactionBase(int32_t value, int32_t sourceId, int32_t targetId)
        : CEngineMessage(sourceId, targetId), m_value(value) {}
    int16_t GetRoute() const override { return kRouteOwnerAnnouncesAllRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    int32_t m_value = 0;
};

// The script of a slot: the other machines read the named script and install it.
class CMessageSetScript : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 122;
    CMessageSetScript() = default;
    CMessageSetScript(const CResourceName& name, int16_t slot, int32_t sourceId, int32_t targetId)
        : CEngineMessage(sourceId, targetId), m_name(name), m_slot(slot) {}
    int16_t GetRoute() const override { return kRouteOwnerAnnouncesOthersRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    CResourceName m_name;
    int16_t m_slot = 0;
};
