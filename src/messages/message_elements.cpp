/*
 * Turns object references, texts, resource names, script actions and items into payload bytes and
 * back. The pieces nest: an action record is made of specifier records, and those of texts and
 * target references. No field carries a tag, so a reader must take the fields in the very order
 * and widths its writer used. Readers stop at the first failure and answer false; whether the
 * reader itself is marked failed then tells broken bytes from a reference that just names nothing
 * on this machine.
 */
#include "messages/message_elements.h"

#include <algorithm>
#include <span>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "core/types/text_string.h"
#include "messages/engine_message.h"
#include "game/object_id_table.h"
#include "game/session/remote_id_map.h"
#include "game/vel_game.h"
#include "platform/engine_log.h"
#include "resources/names/resource_helpers.h"
#include "resources/names/resource_name.h"
#include "rules/item_instance.h"
#include "script/object_specifier.h"
#include "script/script_action.h"
#include "world/objects/game_entity.h"

namespace {

constexpr int32_t kNoRemoteId = -1;

void WriteBytes(CByteWriter& writer, const CTextString& text, size_t limit) {
    writer.Bytes(text.c_str(), std::min(size_t(text.GetLength()), limit));
}

// The text is replaced only once the reader has granted all count bytes; on a short packet it
// keeps its old value.
bool ReadBytes(CByteReader& reader, size_t count, CTextString& text) {
    std::span<const uint8_t> bytes;
    if (!reader.View(count, bytes)) return false;
    text = CTextString(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
    return true;
}

// Both halves must match: a pair such as (0, 5) or (3, -1) is no empty reference and goes on to
// the lookup.
bool IsNoObject(int32_t owner, int32_t remoteId) { return owner == 0 && remoteId == kNoRemoteId; }

// An unmapped pair answers false without marking the reader failed, so callers can choose whether
// that is an error. localId is written only on success, and with no game attached nothing maps.
bool MapReference(int32_t owner, int32_t remoteId, int32_t& localId) {
    if (IsNoObject(owner, remoteId)) return false;
    const CVelGame* game = CObjectIdTable::GetAttachedGame();
    int32_t mapped = -1;
    if (game == nullptr || !game->m_remoteIds.Lookup(owner, remoteId, mapped)) return false;
    localId = mapped;
    return true;
}

}  // namespace

// Eight bytes are written in either case, so the fields behind the reference keep their place. A
// caller that needs a live target must heed the answer and drop the payload.
bool WriteTargetReference(CByteWriter& writer, int32_t localId) {
    const CGameEntity* object = FindObjectById(localId);
    writer.I32(object != nullptr ? object->m_ownerPlayerId : 0);
    writer.I32(object != nullptr ? object->m_ownerObjectId : kNoRemoteId);
    return object != nullptr;
}

bool ReadTargetReference(CByteReader& reader, int32_t& localId) {
    localId = -1;
    int32_t owner = 0, remoteId = kNoRemoteId;
    return reader.I32(owner) && reader.I32(remoteId) && MapReference(owner, remoteId, localId);
}

// False from an unfailed reader means both numbers were read but did not map; localId is then -1
// and the reader stands at the next field, so reading can go on.
bool ReadKeptTargetReference(CByteReader& reader, int32_t& localId) {
    return ReadTargetReference(reader, localId) || !reader.Failed();
}

// Must be called after the reading is done, because the reader's failed state picks which of the
// two refusals is logged.
bool AcceptRead(const CByteReader& reader, bool read) {
    if (read) return true;
    if (reader.Failed())
        EngineLog("%s; refused", reader.Error().c_str());
    else
        EngineLog("%s: the target reference names no object here; refused", reader.Name().c_str());
    return false;
}

bool ReadOptionalTargetReference(CByteReader& reader, int32_t& localId) {
    localId = -1;
    int32_t owner = 0, remoteId = kNoRemoteId;
    if (!reader.I32(owner) || !reader.I32(remoteId)) return false;
    if (IsNoObject(owner, remoteId)) return true;
    // Fail marks the reader, so an unknown pair counts here as a broken read and is logged with
    // this text, unlike in ReadTargetReference.
    return MapReference(owner, remoteId, localId) || reader.Fail("unknown object reference");
}

void WriteShortText(CByteWriter& writer, const CTextString& text) {
    // Cut before the cast to one byte: a text of 300 bytes goes out as 255, where a bare cast
    // would announce 44.
    const size_t length = std::min<size_t>(size_t(text.GetLength()), 255);
    writer.U8(uint8_t(length));
    WriteBytes(writer, text, length);
}

bool ReadShortText(CByteReader& reader, CTextString& text) {
    uint8_t length = 0;
    return reader.U8(length) && ReadBytes(reader, length, text);
}

void WriteResourceNameText(CByteWriter& writer, const CResourceName& name) {
    writer.U8(uint8_t(name.View().size()));
    writer.Bytes(name.View().data(), name.View().size());
}

bool ReadResourceNameText(CByteReader& reader, CResourceName& name) {
    uint8_t length = 0;
    if (!reader.U8(length)) return false;
    // Tested before the bytes are viewed, so a length of 9 fails even when nine bytes follow.
    if (length > CResourceName::kLength) return reader.Fail("resource name longer than 8 bytes");
    std::span<const uint8_t> bytes;
    if (!reader.View(length, bytes)) return false;
    name = CResourceName(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return true;
}

bool ReadPlainResourceName(CByteReader& reader, CResourceName& name) {
    CTextString text;
    if (!ReadShortText(reader, text)) return false;
    // An empty name passes without the file name test; that test is put only to names that have
    // characters.
    if (text.GetLength() > CResourceName::kLength || (text.GetLength() > 0 && !IsSafeFileName(text.c_str())))
        return reader.Fail("not a plain resource name");
    name = CResourceName(text);
    return true;
}

void WriteResourceNameField(CByteWriter& writer, const CResourceName& name) { WriteResourceName(writer, name); }

bool ReadResourceNameField(CByteReader& reader, CResourceName& name) { return ReadResourceName(reader, name); }

void WriteMessageText(CByteWriter& writer, const CTextString& text) {
    // The limit is that of a signed length: 40000 cast to int16 would be -25536, which
    // ReadMessageText refuses.
    const size_t length = std::min<size_t>(size_t(text.GetLength()), INT16_MAX);
    writer.I16(int16_t(length));
    WriteBytes(writer, text, length);
}

bool ReadMessageText(CByteReader& reader, CTextString& text) {
    int16_t length = 0;
    if (!reader.I16(length)) return false;
    // Must come before the conversion to size_t, which would turn -1 into a huge count.
    if (length < 0) return reader.Fail("negative text length");
    return ReadBytes(reader, size_t(length), text);
}

void WriteSpecifierHead(CByteWriter& writer, const CObjectSpecifier& specifier) {
    WriteMessageText(writer, specifier.m_name);
    // Seven single bytes, whose order ReadSpecifierHead repeats; a change to one list needs the
    // same change in the other.
    for (uint8_t value : {specifier.m_EA, specifier.m_general, specifier.m_race, specifier.m_class,
                          specifier.m_specific, specifier.m_gender, specifier.m_alignment})
        writer.U8(value);
}

// The answer of WriteTargetReference is ignored on purpose of the format: a specifier without an
// instance travels as (0, -1), which ReadSpecifierTail accepts.
void WriteSpecifierTail(CByteWriter& writer, const CObjectSpecifier& specifier) {
    WriteTargetReference(writer, specifier.m_instanceID);
    writer.Bytes(specifier.m_functions, CObjectSpecifier::kFunctionCount);
}

// Fills the specifier in place, so a failure halfway leaves it partly overwritten;
// ReadSpecifierRecord guards its caller against that with a local object.
bool ReadSpecifierHead(CByteReader& reader, CObjectSpecifier& specifier) {
    if (!ReadMessageText(reader, specifier.m_name)) return false;
    for (uint8_t* value : {&specifier.m_EA, &specifier.m_general, &specifier.m_race, &specifier.m_class,
                           &specifier.m_specific, &specifier.m_gender, &specifier.m_alignment})
        if (!reader.U8(*value)) return false;
    return true;
}

bool ReadSpecifierTail(CByteReader& reader, CObjectSpecifier& specifier) {
    if (!ReadOptionalTargetReference(reader, specifier.m_instanceID)) return false;
    return reader.Bytes(specifier.m_functions, CObjectSpecifier::kFunctionCount);
}

void WriteSpecifierRecord(CByteWriter& writer, const CObjectSpecifier& specifier) {
    WriteSpecifierHead(writer, specifier);
    WriteSpecifierTail(writer, specifier);
}

bool ReadSpecifierRecord(CByteReader& reader, CObjectSpecifier& specifier) {
    // Read into a local first, so the caller's specifier changes only when both halves succeeded.
    CObjectSpecifier read;
    if (!ReadSpecifierHead(reader, read) || !ReadSpecifierTail(reader, read)) return false;
    specifier = read;
    return true;
}

// The fixed part adds up as 2 for the id, 3 x 22 for the specifiers, 12 for the parameters, 2 x 2
// for the text lengths and 8 for the point: 92 bytes.
void WriteActionRecord(CByteWriter& writer, const CScriptAction& action) {
    writer.I16(action.m_actionID);
    WriteSpecifierRecord(writer, action.m_actorSpecifier);
    WriteSpecifierRecord(writer, action.m_targetSpecifier);
    WriteSpecifierRecord(writer, action.m_thirdSpecifier);
    writer.I32(action.m_parameter1);
    writer.I32(action.m_parameter2);
    writer.I32(action.m_parameter3);
    WriteMessageText(writer, action.m_text1);
    WriteMessageText(writer, action.m_text2);
    writer.I32(action.m_point.x);
    writer.I32(action.m_point.y);
}

bool ReadActionRecord(CByteReader& reader, CScriptAction& action) {
    CScriptAction read;
    int32_t x = 0, y = 0;
    if (!reader.I16(read.m_actionID) || !ReadSpecifierRecord(reader, read.m_actorSpecifier) ||
        !ReadSpecifierRecord(reader, read.m_targetSpecifier) || !ReadSpecifierRecord(reader, read.m_thirdSpecifier) ||
        !reader.I32(read.m_parameter1) || !reader.I32(read.m_parameter2) || !reader.I32(read.m_parameter3) ||
        !ReadMessageText(reader, read.m_text1) || !ReadMessageText(reader, read.m_text2) || !reader.I32(x) ||
        !reader.I32(y))
        return false;
    read.m_point.x = x;
    read.m_point.y = y;
    read.m_internalFlags = 0;
    action = read;
    return true;
}

// The values come from the item's stored record, not from the live object. The usage counts go out
// in a loop, while ReadItemRecord expects exactly three of them.
void WriteItemRecord(CByteWriter& writer, const CItemInstance& item) {
    const CStoredItemRecord record = item.ToStoredRecord();
    WriteResourceNameText(writer, record.m_name);
    for (uint16_t usage : record.m_nUsage) writer.U16(usage);
    writer.U16(record.m_nExpiry);
    writer.U32(record.m_dwFlags);
}

bool ReadItemRecord(CByteReader& reader, std::unique_ptr<CItemInstance>& item) {
    CResourceName name;
    uint16_t usage[3] = {};
    uint16_t expiry = 0;
    uint32_t flags = 0;
    if (!ReadResourceNameText(reader, name) || !reader.U16(usage[0]) || !reader.U16(usage[1]) ||
        !reader.U16(usage[2]) || !reader.U16(expiry) || !reader.U32(flags))
        return false;
    // The item is made only after every field was read, so a failure leaves the caller's pointer
    // alone; success destroys whatever it owned before.
    auto made = std::make_unique<CItemInstance>();
    made->ConstructFromRecord(name, usage[0], usage[1], usage[2], expiry, flags);
    item = std::move(made);
    return true;
}

// A failure from earlier is passed on first, so that its error is not replaced by the one about
// surplus bytes.
bool ReadPayloadEnd(CByteReader& reader) {
    return !reader.Failed() && (reader.Remaining() == 0 || reader.Fail("bytes past the payload's end"));
}

// Clearing first makes a missing target yield an empty payload, which means nothing is sent; the
// (0, -1) already in the writer is discarded with it.
void MarshalTargetAndValue16(int32_t targetId, uint16_t value, std::vector<uint8_t>& payload) {
    payload.clear();
    CByteWriter writer;
    if (!WriteTargetReference(writer, targetId)) return;
    writer.U16(value);
    payload = writer.Take();
}

// A good packet has 13 bytes: 3 of envelope, 8 of reference and 2 of value. With 12 the value
// fails, with 14 the end check does. targetId and value may have been written even when the answer
// is false, so use them only after true.
bool UnmarshalTargetAndValue16(std::span<const uint8_t> packet, const char* what, int32_t& targetId, uint16_t& value) {
    CByteReader reader(packet, what);
    return AcceptRead(reader, reader.Skip(CEngineMessage::kEnvelopeSize) && ReadTargetReference(reader, targetId) &&
                                  reader.U16(value) && ReadPayloadEnd(reader));
}
