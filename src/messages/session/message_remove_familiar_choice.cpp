/*
 * Carries one drawn name and its two pool indexes to the other players, so that their pools lose
 * the same name. Marshal and Unmarshal have to keep the same field order, because the bytes carry
 * no tags, and Run then hands the three fields to the game object.
 */
#include "messages/session/message_remove_familiar_choice.h"

#include "core/app/vastel_hollin.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "game/vel_game.h"
#include "messages/message_elements.h"

CMessageRemoveFamiliarChoice::CMessageRemoveFamiliarChoice(const CResourceName& name, uint8_t alignmentIndex,
                                                           uint8_t levelIndex, int32_t sourceId, int32_t targetId)
    : CEngineMessage(sourceId, targetId), m_name(name), m_nAlignmentIndex(alignmentIndex),
      m_nLevelIndex(levelIndex) {}

CMessageRemoveFamiliarChoice::~CMessageRemoveFamiliarChoice() = default;

void CMessageRemoveFamiliarChoice::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    WriteResourceNameField(writer, m_name);
    writer.U8(m_nAlignmentIndex);
    writer.U8(m_nLevelIndex);
    payload = writer.Take();
}

bool CMessageRemoveFamiliarChoice::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "remove-familiar-choice message");
    // Reading stops at the first field that fails, and the fields read before it keep their new
    // values.
    return reader.Skip(kEnvelopeSize) && ReadResourceNameField(reader, m_name) && reader.U8(m_nAlignmentIndex) &&
           reader.U8(m_nLevelIndex);
}

void CMessageRemoveFamiliarChoice::Run() {
    // Without an application or a game object the message has no effect.
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game != nullptr) game->RemoveFamiliarName(m_name, m_nAlignmentIndex, m_nLevelIndex);
}
