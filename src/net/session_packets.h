#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The packet layer's two packets: control packets on channel 1 (a 16-bit type, then its payload)
// and data packets on channel 0 (sender id, addressee id, the data).
enum ESessionControlType : uint16_t {
    kControlMetadata = 1,
    kControlJoinRequest = 2,
    kControlPlayerInfo = 3,
    kControlPlayerUpdate = 4,
    kControlUpdateAcknowledged = 5,
    kControlJoinAccepted = 6,
    kControlJoinRefused = 7,
    kControlRoomUnavailable = 8,
    kControlJoinFailed = 9,
    kControlDestroyPlayer = 10,
};

constexpr size_t kControlTypeSize = 2;
constexpr size_t kControlRecordSize = 136;
constexpr size_t kControlTextSize = 64;
// The metadata's reserved bytes (0-131) carry the nonce a joiner answers with its password proof.
constexpr size_t kSessionNonceSize = 32;
constexpr size_t kMetadataReservedSize = 132;
constexpr size_t kDataHeaderSize = 8;

// A control packet in memory. Types 2, 3 and 4 use value (session index, player id, own id), the
// two text fields and flags; type 1 the nonce and the player count; types 5, 6 and 10 value alone.
struct SControlPacket {
    uint16_t m_nType = 0;
    int32_t m_nValue = 0;
    std::array<uint8_t, kControlTextSize> m_name{};
    // The address text, or in a join request the password proof.
    std::array<uint8_t, kControlTextSize> m_text{};
    uint32_t m_nFlags = 0;
    std::array<uint8_t, kSessionNonceSize> m_nonce{};
    int32_t m_nPlayerCount = 0;
};

// Payload bytes that follow the type: 136, 4 or 0 (unknown types carry none).
size_t ControlPayloadSize(uint16_t type);
// False when the bytes are shorter than the type and its payload; bytes past them are ignored.
bool ReadControlPacket(std::span<const uint8_t> bytes, SControlPacket& out);
std::vector<uint8_t> WriteControlPacket(const SControlPacket& packet);

// False under 8 bytes; data views the bytes after the header.
bool ReadDataPacket(std::span<const uint8_t> bytes, int32_t& from, int32_t& to, std::span<const uint8_t>& data);
std::vector<uint8_t> WriteDataPacket(int32_t from, int32_t to, std::span<const uint8_t> data);

// A fixed text field into a record text of 31 characters: up to the first zero, terminated.
void CopyControlText(const std::array<uint8_t, kControlTextSize>& field, char (&out)[32]);
// A text into a fixed field, cut and zero-padded.
void SetControlText(std::array<uint8_t, kControlTextSize>& field, const char* text);
