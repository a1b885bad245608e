// The host's state byte, the clients' save request and the script's wait on them.
#include <cstdint>

#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"

// Lets host and clients wait for each other by polling SynchroniseWithHost. The first poll sends
// the request and returns -2, later polls return 0 until the matching answered flag is 1, and then
// -1 ends the wait. Without an active session the answer is -1 at once.
bool CMultiplayerMessages::SendHostStateByte(uint8_t state) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive() || !network->IsHost()) return false;
    const uint8_t payload[1] = {state};
    return SendToAll('S', 'R', payload);
}

bool CMultiplayerMessages::SendSaveRequest() { return SendToHost('s', 'R', {}); }

int16_t CMultiplayerMessages::SynchroniseWithHost() {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive()) return -1;
    const auto clearAll = [this] { m_bClientRequestSent = m_bClientAnswered = m_bHostRequestSent = m_bHostAnswered = 0; };
    if (network->IsHost()) {
        // A value above 1 keeps the host at -2 without sending anything.
        if (m_bHostRequestSent > 1) return -2;
        if (m_bHostRequestSent == 0) {
            m_bClientRequestSent = m_bClientAnswered = m_bHostAnswered = 0;
            m_bHostRequestSent = 1;
            SendHostStateByte(kStateSaveRequest);
            return -2;
        }
        if (m_bHostAnswered != 1) return 0;
        clearAll();
        return -1;
    }
    if (m_bClientRequestSent == 0) {
        m_bClientRequestSent = 1;
        m_bClientAnswered = 0;
        SendSaveRequest();
        return -2;
    }
    if (m_bClientAnswered != 1) return 0;
    // Clearing all four flags lets the next poll start a new round with a new request.
    clearAll();
    return -1;
}
