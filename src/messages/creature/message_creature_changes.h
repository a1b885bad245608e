#pragma once

#include <cstdint>

#include "messages/engine_message.h"

// What scripts change in a creature or a scripted object on the machines that must repeat it: a
// sound-set line, whether its scripts run, its familiar binding and a forced morale failure.

// One entry of the creature's sound set. Wire form: the target reference (drop), the index (8
// bits), the string reference (32 bits).
class CMessageSetSoundSetEntry final : public CEngineMessageOf<0x70, CEngineMessage::kRouteToOwner> {
public:
    CMessageSetSoundSetEntry() = default;
    CMessageSetSoundSetEntry(uint8_t index, int32_t reference, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_nIndex(index), m_nReference(reference) {}
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    // An index above 99 stores nothing; the loaded text ranges are reloaded when they hold it.
    void Run() override;

    uint8_t m_nIndex = 0;
    int32_t m_nReference = -1;
};

// The scripted object's scripts stop (non-zero) or run again. Only the low byte travels.
class CMessageSetScriptsDisabled final : public CEngineMessageOf<0x8D, CEngineMessage::kRouteOthersRun> {
public:
    CMessageSetScriptsDisabled() = default;
    CMessageSetScriptsDisabled(int32_t value, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_nValue(value) {}
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    int32_t m_nValue = 0;
};

// The creature becomes the party's familiar (non-zero) or is released, on every machine. Wire
// form: the target reference (kept as -1 when unknown), the flag byte.
class CMessageSetFamiliar final : public CEngineMessageOf<0x50, CEngineMessage::kRouteAllRun> {
public:
    CMessageSetFamiliar() = default;
    CMessageSetFamiliar(uint8_t bind, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_bBind(bind) {}
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    uint8_t m_bBind = 0;
};

// The owner's registration of a creature's script name, run on the other machines with the
// replace flag 0. Wire form: the target reference alone.
class CMessageRegisterScriptName final : public CEngineMessageOf<0x7E, CEngineMessage::kRouteOwnerAnnouncesOthersRun> {
public:
    CMessageRegisterScriptName() = default;
    CMessageRegisterScriptName(int32_t sourceId, int32_t targetId) : CEngineMessageOf(sourceId, targetId) {}
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;
};

// A forced morale failure starts (non-zero state) or ends. Wire form: the target reference (kept
// as -1 when unknown), the state and the level (signed 32 bits each).
class CMessageSetMoraleFailure final : public CEngineMessageOf<0x89, CEngineMessage::kRouteAllRun> {
public:
    CMessageSetMoraleFailure() = default;
    CMessageSetMoraleFailure(int32_t state, int32_t level, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_nState(state), m_nLevel(level) {}
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    // The level is held at 1-5.
    void Run() override;

    int32_t m_nState = 0;
    int32_t m_nLevel = 0;
};

// The familiar lock of every machine: set for the master's party slot while its familiar is being
// summoned (release flag 0), cleared on release. Wire form: no reference; the release flag and the
// party slot (32 bits each).
class CMessageSetFamiliarMaster final : public CEngineMessageOf<0x8A, CEngineMessage::kRouteAllRun> {
public:
    CMessageSetFamiliarMaster() = default;
    CMessageSetFamiliarMaster(int32_t release, int32_t slot, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_nRelease(release), m_nSlot(slot) {}
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    int32_t m_nRelease = 0;
    int32_t m_nSlot = 0;
};
