/*
 * Gives the test message a payload that Unmarshal reads in the order Marshal writes it, target
 * reference before label, and a Run that logs the label and sends any follow-up.
 */
#include "messages/route_messages.h"

#include "core/app/vastel_hollin.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "messages/message_elements.h"
#include "messages/message_router.h"

namespace test {

void CRouteMessage::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    if (!WriteTargetReference(writer, m_targetId)) {
        payload.clear();
        return;
    }
    WriteShortText(writer, m_label.c_str());
    payload = writer.Take();
}

bool CRouteMessage::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "test message");
    CTextString label;
    if (!reader.Skip(kEnvelopeSize) || !ReadTargetReference(reader, m_targetId) || !ReadShortText(reader, label))
        return false;
    m_label = label.c_str();
    return true;
}

void CRouteMessage::Run() {
    m_log.m_runs.push_back(m_label);
    if (m_pFollowUp != nullptr) {
        g_pVastelHollin->GetMessageRouter().SendMessage(m_pFollowUp, false);
        // The router has the follow-up now; clearing the pointer keeps a second Run from sending
        // it again.
        m_pFollowUp = nullptr;
    }
}

}  // namespace test
