#pragma once

#include <cstdint>

#include "core/types/rectangle.h"
#include "core/types/text_string.h"
#include "messages/engine_message.h"
#include "resources/names/resource_name.h"

// The conversation's messages: a state entered, the dialogue handed on, the chosen reply shown,
// a sound-set line said, and the participants held, placed, timed and broken off. Those without a
// wire form yet run where they are made; a conversation that does not pause the game hands them to
// the router as local only.

// The state's text and replies shown on the world screen's current dialogue, for the creature
// that speaks.
class CMessageDialogChoices : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x15;
    CMessageDialogChoices() = default;
    CMessageDialogChoices(int32_t state, uint8_t flag, int32_t anonymous, int32_t nonCreature, int32_t sourceId,
                          int32_t targetId)
        : CEngineMessage(sourceId, targetId), m_nState(state), m_nFlag(flag), m_nFirstValue(nonCreature),
          m_nSecondValue(anonymous) {}
    int16_t GetRoute() const override { return kRouteAllRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    // 21 bytes: target reference, state, flag, the two values; nothing for a gone speaker.
    void Marshal(std::vector<uint8_t>& payload) const override;
    // An unknown target keeps -1 (the run then does nothing); a short or overlong payload fails.
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    int32_t m_nState = 0;
    // 1 from the start, 0 from a reply; not consulted.
    uint8_t m_nFlag = 0;
    // The non-creature flag travels first, the anonymous flag second.
    int32_t m_nFirstValue = 0;
    int32_t m_nSecondValue = 0;
};

// The named dialogue becomes the world screen's current one between the target (the initiator) and
// the second participant (the speaker).
class CMessageBeginDialogue : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x1E;
    // The remembered-object kind of the last partner in conversation.
    static constexpr int16_t kTalkedToKind = 7;
    CMessageBeginDialogue() = default;
    CMessageBeginDialogue(const CResourceName& dialogue, int32_t secondId, int32_t sourceId, int32_t targetId,
                          int32_t value)
        : CEngineMessage(sourceId, targetId), m_dialogue(dialogue), m_nSecondId(secondId), m_nValue(value) {}
    int16_t GetRoute() const override { return kRouteAllRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    // Target reference, the name (int16 length), the value, the second participant's reference
    // ((0, -1) for none): 22 + the name's length.
    void Marshal(std::vector<uint8_t>& payload) const override;
    // A target that does not map arrives as -1; a second participant that does not map fails,
    // unless it is (0, -1).
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    CResourceName m_dialogue;
    int32_t m_nSecondId = -1;
    int32_t m_nValue = 0;
};

// A creature says a line of its sound set: the kind, show text, set speech time and force of
// CGameSprite::PlaySoundSetEntry.
class CMessagePlaySoundSetEntry : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x20;
    CMessagePlaySoundSetEntry() = default;
    CMessagePlaySoundSetEntry(uint8_t line, int32_t firstFlag, int32_t secondFlag, int32_t extra, int32_t sourceId,
                              int32_t targetId)
        : CEngineMessage(sourceId, targetId), m_nFirstFlag(firstFlag), m_nSecondFlag(secondFlag), m_nLine(line),
          m_nExtra(extra) {}
    int16_t GetRoute() const override { return kRouteAllRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    // Target reference, kind, and the two flags as 0 or 1; the force stays here (a receiver
    // takes -1). Nothing for a gone target.
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    int32_t m_nFirstFlag = 0;
    int32_t m_nSecondFlag = 0;
    uint8_t m_nLine = 0;
    int32_t m_nExtra = -1;
};

// The reply chosen in a state of the world screen's current dialogue is marked and shown.
class CMessageDialogueReply : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x23;
    CMessageDialogueReply() = default;
    CMessageDialogueReply(int32_t state, int32_t reply, uint32_t colour, const CTextString& name, int32_t sourceId,
                          int32_t targetId)
        : CEngineMessage(sourceId, targetId), m_sName(name), m_nState(state), m_nReply(reply), m_nColour(colour) {}
    int16_t GetRoute() const override { return kRouteAllRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    // Target reference, the speaker's name (int16 length), entry, reply and colour: 22 + the
    // name's length.
    void Marshal(std::vector<uint8_t>& payload) const override;
    // A speaker that does not map arrives as target -1.
    bool Unmarshal(std::span<const uint8_t> packet) override;
    // Works on the current dialogue only: the target is never looked at.
    void Run() override;

    CTextString m_sName;
    int32_t m_nState = 0;
    int32_t m_nReply = 0;
    uint32_t m_nColour = 0;
};

// A creature's dialogue hold countdown (its talk delay), which its script processing counts down.
class CMessageSetScriptHold : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x27;
    CMessageSetScriptHold(int16_t value, int32_t sourceId, int32_t targetId)
        : CEngineMessage(sourceId, targetId), m_nValue(value) {}
    int16_t GetRoute() const override { return kRouteToOwner; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    void Run() override;

    int16_t m_nValue = 0;
};

// A creature's talk-wait countdown and the object it waits to talk to (-1 none).
class CMessageSetTalkWait : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x28;
    CMessageSetTalkWait(int32_t value, int32_t objectId, int32_t sourceId, int32_t targetId)
        : CEngineMessage(sourceId, targetId), m_nValue(value), m_nObjectId(objectId) {}
    int16_t GetRoute() const override { return kRouteToOwner; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    void Run() override;

    int32_t m_nValue = 0;
    int32_t m_nObjectId = -1;
};

// Holds a creature still for a conversation (held 1) or releases it (0); the value is its part in
// it (1 speaker, 2 initiator).
class CMessageSetDialogHold : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x5B;
    static constexpr int16_t kSpeaker = 1;
    static constexpr int16_t kInitiator = 2;
    CMessageSetDialogHold(uint8_t held, int16_t value, int32_t sourceId, int32_t targetId)
        : CEngineMessage(sourceId, targetId), m_bHeld(held), m_nValue(value) {}
    int16_t GetRoute() const override { return kRouteAllRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    void Run() override;

    uint8_t m_bHeld = 0;
    int16_t m_nValue = 0;
};

// Makes a creature break off the conversation the world screen shows (CGameSprite::OnConversationInterrupted);
// forced leaves out the reaction the dialogue asks for. Sent by effects that turn a creature
// hostile, with the target reference and the forced byte on the wire.
class CMessageInterruptDialog : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x5C;
    CMessageInterruptDialog() = default;
    CMessageInterruptDialog(uint8_t forced, int32_t sourceId, int32_t targetId)
        : CEngineMessage(sourceId, targetId), m_bForced(forced) {}
    int16_t GetRoute() const override { return kRouteAllRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    uint8_t m_bForced = 0;
};

// Stops a conversation participant and places it exactly on the point.
class CMessageJumpToPoint : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x7F;
    static constexpr int16_t kSequenceWalk = 10;
    static constexpr int16_t kSequenceReady = 7;
    CMessageJumpToPoint(const CPosition& point, int32_t sourceId, int32_t targetId)
        : CEngineMessage(sourceId, targetId), m_point(point) {}
    int16_t GetRoute() const override { return kRouteAllRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    void Run() override;

    CPosition m_point;
};
