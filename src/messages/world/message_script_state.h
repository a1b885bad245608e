#pragma once

#include <cstdint>

#include "messages/engine_message.h"
#include "resources/names/resource_name.h"
#include "script/compiled_script.h"
#include "script/object_specifier.h"

// The messages that carry a scripted object's script state: queued responses, the switches of
// its script passes, its remembered objects and its reaction base.

// A script response queued on the target with the two flags of QueueResponse.
class CMessageQueueResponse : public CEngineMessageOf<28, CEngineMessage::kRouteToOwner> {
public:
    CMessageQueueResponse() = default;
    CMessageQueueResponse(const CScriptResponse& response, int32_t checkRepeat, int32_t clearFirst, int32_t sourceId,
                          int32_t targetId);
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
class CMessageForceScriptPass : public CEngineMessageOf<43, CEngineMessage::kRouteToOwner> {
public:
    CMessageForceScriptPass() = default;
    CMessageForceScriptPass(uint8_t value, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_value(value) {}
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    uint8_t m_value = 0;
};

// The target's happiness becomes the value; the value it replaced is kept for its remark.
class CMessageSetHappiness : public CEngineMessageOf<44, CEngineMessage::kRouteToOwner> {
public:
    CMessageSetHappiness() = default;
    CMessageSetHappiness(int16_t value, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_value(value) {}
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    int16_t m_value = 0;
};

// The target's scripts-suspended flag becomes the value.
class CMessageSuspendScripts : public CEngineMessageOf<45, CEngineMessage::kRouteToOwner> {
public:
    CMessageSuspendScripts() = default;
    CMessageSuspendScripts(int32_t value, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_value(value) {}
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    int32_t m_value = 0;
};

// A creature's remembered attacker (slot 0); its announced copy is not touched.
class CMessageSetRememberedObject : public CEngineMessageOf<46, CEngineMessage::kRouteOwnerAnnouncesAllRun> {
public:
    CMessageSetRememberedObject() = default;
    CMessageSetRememberedObject(const CObjectSpecifier& specifier, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_specifier(specifier) {}
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    CObjectSpecifier m_specifier;
};

// The remembered object of an event kind and its announced copy. On the wire the kind sits
// between the specifier's type values and its instance reference.
class CMessageSetTriggerObject : public CEngineMessageOf<47, CEngineMessage::kRouteAllRun> {
public:
    // A creature in this state keeps what it remembers.
    static constexpr uint32_t kStateKeepsMemory = 0x80;
    CMessageSetTriggerObject() = default;
    CMessageSetTriggerObject(const CObjectSpecifier& specifier, int16_t kind, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_specifier(specifier), m_kind(kind) {}
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;
    // The remembered-object slot of an event kind: unlisted kinds share slot 7.
    static int SlotOfKind(int16_t kind);

    CObjectSpecifier m_specifier;
    int16_t m_kind = 0;
};

// A creature's reaction base becomes the value's low byte.
class CMessageSetReactionBase : public CEngineMessageOf<64, CEngineMessage::kRouteOwnerAnnouncesAllRun> {
public:
    CMessageSetReactionBase() = default;
    CMessageSetReactionBase(int32_t value, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_value(value) {}
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    int32_t m_value = 0;
};

// The script of a slot: the other machines read the named script and install it.
class CMessageSetScript : public CEngineMessageOf<122, CEngineMessage::kRouteOwnerAnnouncesOthersRun> {
public:
    CMessageSetScript() = default;
    CMessageSetScript(const CResourceName& name, int16_t slot, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_name(name), m_slot(slot) {}
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    CResourceName m_name;
    int16_t m_slot = 0;
};
