#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "net/session_packets.h"

// A session password is never sent: the host gives each joiner a nonce of its own and the joiner
// answers with HMAC-SHA256 of that nonce keyed with the password, zero-padded to the field.
using SessionNonce = std::array<uint8_t, kSessionNonceSize>;
using SessionProof = std::array<uint8_t, kControlTextSize>;

// From the system's random source; false when it gave too little.
bool MakeSessionNonce(SessionNonce& out);
SessionProof ProveSessionPassword(std::string_view password, const SessionNonce& nonce);
// Compares in constant time.
bool CheckSessionPassword(std::string_view password, const SessionNonce& nonce, const SessionProof& answer);
