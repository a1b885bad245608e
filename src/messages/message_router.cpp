#include "messages/message_router.h"

#include "messages/engine_message.h"
#include "net/multiplayer_network.h"

namespace {

constexpr uint8_t kRouteOthersOnly = 5;
constexpr int kLocalOnly = 1;

}  // namespace

CMessageRouter::CMessageRouter() = default;
CMessageRouter::~CMessageRouter() = default;

void CMessageRouter::SendMessage(CEngineMessage* message, int flags) {
    if (message == nullptr) return;
    if (message->m_nRoute == kRouteOthersOnly) {
        std::unique_ptr<CEngineMessage> owned(message);
        const CMultiplayerNetwork* network = GetApplicationNetwork();
        if ((flags & kLocalOnly) == 0 && network != nullptr && network->IsSessionActive())
            m_outgoing.push_back(std::move(owned));
        return;
    }
    m_queue.emplace_back(message);
}

void CMessageRouter::ProcessMessages() {
    for (size_t pending = m_queue.size(); pending > 0 && !m_queue.empty(); --pending) {
        std::unique_ptr<CEngineMessage> message = std::move(m_queue.front());
        m_queue.pop_front();
        message->Run();
    }
}

void CMessageRouter::DeleteQueuedMessages() { m_queue.clear(); }

void CMessageRouter::CheckSessionState() {}

bool CMessageRouter::AcceptsHandedOverMessage(const uint8_t* packet, size_t size) {
    if (packet == nullptr || size < 3 || packet[0] != 0xFF || packet[1] != 'C') return false;
    switch (packet[2]) {
    case 0: case 1: case 5: case 8: case 12: case 18: case 27: case 28:
    case 39: case 40: case 44: case 45: case 52: case 57: case 58:
        return true;
    default:
        return false;
    }
}
