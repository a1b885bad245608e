/*
 * Translates the packet layer's control and data packets between raw bytes and memory, and
 * converts the fixed text fields to and from C strings. For control packets, the type read first
 * decides the payload size and which fields follow. Reader and writer must list the same fields in
 * the same order, because nothing in the bytes marks where a field begins.
 */
#include "net/session_packets.h"

#include <algorithm>
#include <cstring>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"

size_t ControlPayloadSize(uint16_t type) {
    // Both large layouts come to 136 bytes: a record is 4 + 64 + 64 + 4, and the metadata is 132
    // reserved bytes plus a 4-byte count.
    switch (type) {
    case kControlMetadata:
    case kControlJoinRequest:
    case kControlPlayerInfo:
    case kControlPlayerUpdate: return kControlRecordSize;
    case kControlUpdateAcknowledged:
    case kControlJoinAccepted:
    case kControlDestroyPlayer: return 4;
    default: return 0;
    }
}

bool ReadControlPacket(std::span<const uint8_t> bytes, SControlPacket& out) {
    CByteReader r(bytes, "control packet");
    // Clearing first leaves the fields that a type does not carry at zero, whatever the caller
    // passed in.
    out = SControlPacket{};
    if (!r.U16(out.m_nType)) return false;
    const size_t payload = ControlPayloadSize(out.m_nType);
    // This one check covers every read in the switch below. A join request, for instance, needs 2
    // + 136 = 138 bytes in total.
    if (r.Remaining() < payload) return false;
    switch (out.m_nType) {
    case kControlMetadata:
        r.Bytes(out.m_nonce.data(), out.m_nonce.size());
        // Steps over the other 100 of the 132 reserved bytes, so that the count is read from
        // payload offset 132.
        r.Skip(kMetadataReservedSize - kSessionNonceSize);
        r.I32(out.m_nPlayerCount);
        break;
    case kControlJoinRequest:
    case kControlPlayerInfo:
    case kControlPlayerUpdate:
        r.I32(out.m_nValue);
        r.Bytes(out.m_name.data(), out.m_name.size());
        r.Bytes(out.m_text.data(), out.m_text.size());
        r.U32(out.m_nFlags);
        break;
    case kControlUpdateAcknowledged:
    case kControlJoinAccepted:
    case kControlDestroyPlayer: r.I32(out.m_nValue); break;
    default: break;
    }
    return !r.Failed();
}

std::vector<uint8_t> WriteControlPacket(const SControlPacket& packet) {
    CByteWriter w;
    w.U16(packet.m_nType);
    switch (packet.m_nType) {
    case kControlMetadata:
        w.Bytes(packet.m_nonce.data(), packet.m_nonce.size());
        w.Zeros(kMetadataReservedSize - kSessionNonceSize);
        w.I32(packet.m_nPlayerCount);
        break;
    case kControlJoinRequest:
    case kControlPlayerInfo:
    case kControlPlayerUpdate:
        w.I32(packet.m_nValue);
        w.Bytes(packet.m_name.data(), packet.m_name.size());
        w.Bytes(packet.m_text.data(), packet.m_text.size());
        w.U32(packet.m_nFlags);
        break;
    case kControlUpdateAcknowledged:
    case kControlJoinAccepted:
    case kControlDestroyPlayer: w.I32(packet.m_nValue); break;
    // Types without a payload, such as a refusal, end up as the two type bytes alone.
    default: break;
    }
    return w.Take();
}

bool ReadDataPacket(std::span<const uint8_t> bytes, int32_t& from, int32_t& to, std::span<const uint8_t>& data) {
    CByteReader r(bytes, "data packet");
    if (!r.I32(from) || !r.I32(to)) return false;
    // No bytes are copied, so data is usable only as long as the buffer behind bytes. A packet of
    // exactly 8 bytes has empty data.
    return r.View(r.Remaining(), data);
}

std::vector<uint8_t> WriteDataPacket(int32_t from, int32_t to, std::span<const uint8_t> data) {
    CByteWriter w;
    w.I32(from);
    w.I32(to);
    w.Bytes(data);
    return w.Take();
}

void CopyControlText(const std::array<uint8_t, kControlTextSize>& field, char (&out)[32]) {
    // The search stops after 31 bytes, leaving room for the terminator: a field with no zero among
    // them gives length 31, and the zero goes into out[31].
    const auto end = std::find(field.begin(), field.begin() + 31, uint8_t{0});
    const size_t length = static_cast<size_t>(end - field.begin());
    std::memcpy(out, field.data(), length);
    out[length] = '\0';
}

void SetControlText(std::array<uint8_t, kControlTextSize>& field, const char* text) {
    field.fill(0);
    // A text of 64 or more characters fills the field and leaves no terminating zero, so readers
    // must bound their search as CopyControlText does.
    if (text) std::memcpy(field.data(), text, std::min(std::strlen(text), field.size()));
}
