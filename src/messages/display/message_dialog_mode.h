#pragma once

#include <cstdint>
#include <span>

#include "messages/engine_message.h"
#include "resources/names/resource_name.h"
#include "script/object_specifier.h"

// The world screens of the other machines follow a conversation or a store visit that one machine
// runs: into and out of conversation mode, and the store screen opened and closed. All go to the
// others only (route 5).

// The world screen goes into conversation mode about the target (the creature spoken to).
class CMessageEnterDialogMode : public CEngineMessageOf<0x16, CEngineMessage::kRouteOthersRun> {
public:
    CMessageEnterDialogMode() = default;
    CMessageEnterDialogMode(int32_t sourceId, int32_t targetId) : CEngineMessageOf(sourceId, targetId) {}
    // The target reference alone; nothing for a gone target.
    void Marshal(std::vector<uint8_t>& payload) const override;
    // An unknown target keeps -1; a short or overlong payload fails.
    bool Unmarshal(std::span<const uint8_t> packet) override;
    // Breaks off this machine's own conversation, takes the conversation's state (1282 when the
    // target is this machine's, else 386), stops time and the panels, and remembers the view.
    void Run() override;
};

// The conversation ends on the world screen. The stepped flag travels but is not used.
class CMessageEndDialog : public CEngineMessageOf<0x18, CEngineMessage::kRouteOthersRun> {
public:
    CMessageEndDialog() = default;
    explicit CMessageEndDialog(uint8_t stepped) : CEngineMessageOf(-1, -1), m_bDialogStepped(stepped) {}
    // No object ((0, -1)) and the flag: 9 bytes.
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    uint8_t m_bDialogStepped = 0;
};

// The store screen opens for the two parties of a visit (the proprietor, then the customer) and a
// store.
class CMessageStartStore : public CEngineMessageOf<0x17, CEngineMessage::kRouteOthersRun> {
public:
    CMessageStartStore() = default;
    CMessageStartStore(const CObjectSpecifier& first, const CObjectSpecifier& second, const CResourceName& store,
                       int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_first(first), m_second(second), m_store(store) {}
    // Target reference ((0, -1) when gone: still sent), the store's name as a short text, then the
    // two specifier records.
    void Marshal(std::vector<uint8_t>& payload) const override;
    // Fails on a specifier whose instance reference is neither known here nor (0, -1), on a store
    // name longer than a resource name, and on a short or overlong payload; an unknown target
    // keeps -1.
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    CObjectSpecifier m_first;
    CObjectSpecifier m_second;
    CResourceName m_store;
};

// Back to the world screen, and the store closed.
class CMessageEndStore : public CEngineMessageOf<0x19, CEngineMessage::kRouteOthersRun> {
public:
    CMessageEndStore() : CEngineMessageOf(-1, -1) {}
    // No object: (0, -1), 8 bytes.
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;
};

// Whether the player who owns the object is free for a conversation: false while that player's
// interface state (the entry of the owner's slot in a session, else the first) is a conversation's
// (386 or 1282), and in a session for a gone object or an owner without a slot.
bool IsObjectOwnerModeFree(std::span<const int32_t, 6> modes, int32_t objectId);
// The same over the game's table of the players' interface states.
bool IsObjectOwnerModeFree(int32_t objectId);
