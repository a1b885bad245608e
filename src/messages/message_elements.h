#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class CByteReader;
class CByteWriter;
class CItemInstance;
class CObjectSpecifier;
class CResourceName;
class CScriptAction;
class CTextString;

// The payload pieces that many message classes share, each written once here. Readers go through
// the bounded reader: every length comes from a peer, and a length past the packet, a negative
// one or a resource name longer than 8 bytes fails the read (and with it the message).

// The object as its owner knows it: the owner's player id and the object's id there. A local id
// that names no object writes (0, -1), the reference of no object; false then.
bool WriteTargetReference(CByteWriter& writer, int32_t localId);
// Maps a received reference to the local id through the game's remote-id map. (0, -1) never
// maps: false, and localId becomes -1 (also for every other unknown pair and a short read).
bool ReadTargetReference(CByteReader& reader, int32_t& localId);
// The same for a reference that may name no object: (0, -1) reads as id -1 and succeeds.
bool ReadOptionalTargetReference(CByteReader& reader, int32_t& localId);
// The same for a target a receiver keeps as -1 when it names nothing here: only a short read fails.
bool ReadKeptTargetReference(CByteReader& reader, int32_t& localId);
// A received message's fields as read: true when they all were; otherwise it logs the reader's
// error (the reader is named after the message, the error gives the byte offset) or, for a whole
// read, that the target reference names no object here, and answers false.
bool AcceptRead(const CByteReader& reader, bool read);

// uint8 length, then the bytes; texts longer than 255 bytes are cut.
void WriteShortText(CByteWriter& writer, const CTextString& text);
bool ReadShortText(CByteReader& reader, CTextString& text);

// A resource name as a short text of its characters.
void WriteResourceNameText(CByteWriter& writer, const CResourceName& name);
bool ReadResourceNameText(CByteReader& reader, CResourceName& name);
// The same from a peer that is to name a resource here: at most 8 bytes and no path pieces.
bool ReadPlainResourceName(CByteReader& reader, CResourceName& name);
// A resource name as its 8 stored bytes, NUL-padded.
void WriteResourceNameField(CByteWriter& writer, const CResourceName& name);
bool ReadResourceNameField(CByteReader& reader, CResourceName& name);

// int16 length, then the bytes; texts longer than 32767 bytes are cut.
void WriteMessageText(CByteWriter& writer, const CTextString& text);
bool ReadMessageText(CByteReader& reader, CTextString& text);

// Name (int16 length), the seven type values, the instance id as a target reference, the five
// object functions: name length + 22 bytes.
void WriteSpecifierRecord(CByteWriter& writer, const CObjectSpecifier& specifier);
// An instance reference that does not map fails, except (0, -1), which reads as id -1.
bool ReadSpecifierRecord(CByteReader& reader, CObjectSpecifier& specifier);

// The two halves of a specifier record, for the one form that puts a field between them: the
// name and the type values; the instance reference and the object functions.
void WriteSpecifierHead(CByteWriter& writer, const CObjectSpecifier& specifier);
void WriteSpecifierTail(CByteWriter& writer, const CObjectSpecifier& specifier);
bool ReadSpecifierHead(CByteReader& reader, CObjectSpecifier& specifier);
bool ReadSpecifierTail(CByteReader& reader, CObjectSpecifier& specifier);

// Action id, the three specifiers, three parameters, two texts and the point: 92 bytes plus the
// names and texts. The internal flags stay on this machine: a read action has them 0, and it
// fails whole when any of its specifiers fails.
void WriteActionRecord(CByteWriter& writer, const CScriptAction& action);
bool ReadActionRecord(CByteReader& reader, CScriptAction& action);

// The item's resource name as a short text, three usage counts, the expiry and the flags: name
// length + 13 bytes. A read builds a new item, with an empty name when the record has none.
void WriteItemRecord(CByteWriter& writer, const CItemInstance& item);
bool ReadItemRecord(CByteReader& reader, std::unique_ptr<CItemInstance>& item);

// The one wire form of the messages whose payload is the target reference and a 16-bit value:
// nothing when the target is gone. The read takes a whole packet, envelope included, names the
// message by what in its refusal and refuses bytes beyond the value.
void MarshalTargetAndValue16(int32_t targetId, uint16_t value, std::vector<uint8_t>& payload);
bool UnmarshalTargetAndValue16(std::span<const uint8_t> packet, const char* what, int32_t& targetId, uint16_t& value);

// True when the reader stands at the payload's end; otherwise it fails: a message of a fixed
// form with bytes beyond it came from a peer that does not speak it.
bool ReadPayloadEnd(CByteReader& reader);
