/*
 * Converts an area file image to and from CAreaFile. Reading checks the signature, takes the
 * header, range-checks the tables it names, then loads the records and copies the vertex and item
 * runs they point at into the objects that own them, so the shared pools do not outlive the read.
 * Writing goes the other way: PlanLayout assigns offsets and refuses what the file's fields cannot
 * hold, WriteAreaFile rebuilds the pools and patches offsets and indices in a working copy, then
 * emits the bytes. The plan and the emission must follow the same section order, since the header
 * carries the planned offsets.
 */
#include "world/area_file/area_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>

#include "core/types/saturate.h"
#include "platform/engine_log.h"
#include "resources/names/resource_helpers.h"

namespace {

constexpr char kSignature[8] = {'A', 'R', 'E', 'A', 'V', '1', '.', '0'};
// The writer lays the header, the song block and the rest block end to end: 284 + 144 + 228 = 656,
// which is where the first variable-sized data begins.
constexpr uint32_t kSongBlockOffset = 284;
constexpr uint32_t kRestBlockOffset = kSongBlockOffset + CAreaSongBlock::kSize;
constexpr uint32_t kFixedPartSize = kRestBlockOffset + 228;  // 656
// One bit for each of 24 hours; the upper eight bits of the stored word carry no hour.
constexpr uint32_t kHourMask = 0xFFFFFF;
static_assert(kFixedPartSize == 656);

// Assembles the value byte by byte, so the result does not depend on the host's byte order or on
// alignment. The bytes 34 12 at width 2 give 0x1234. The width must not exceed 4, or the shift
// would pass the size of the type.
uint32_t GetLE(const uint8_t* p, size_t width) {
    uint32_t v = 0;
    for (size_t i = 0; i < width; ++i) v |= uint32_t(p[i]) << (8 * i);
    return v;
}
// Bits above the given width are dropped without notice, so counts stored in narrow fields have to
// be checked beforehand, as PlanLayout does.
void SetLE(uint8_t* p, size_t width, uint32_t v) {
    for (size_t i = 0; i < width; ++i) p[i] = uint8_t(v >> (8 * i));
}

bool ReadName(CByteReader& r, CResourceName& name) { return ReadResourceName(r, name); }

// A name that fills its field has no terminator, hence the bounded length search instead of
// treating the bytes as a C string.
CResourceName NameAt(const uint8_t* p) {
    const char* c = reinterpret_cast<const char*>(p);
    return CResourceName(std::string_view(c, ::strnlen(c, CResourceName::kLength)));
}

// The enum value is used directly as the table index, so kAreaSections must stay in EAreaSection
// order.
const SAreaSectionField& Field(EAreaSection s) { return kAreaSections[size_t(s)]; }

}  // namespace

// ---- header ----

CResourceName CAreaFileHeader::GetTileMapName() const { return NameAt(m_block.data()); }

void CAreaFileHeader::SetTileMapName(const CResourceName& name) {
    std::memcpy(m_block.data(), name.Bytes(), CResourceName::kLength);
}

// Takes an offset counted from the start of the file, not of the block. The four bytes must lie
// wholly inside the block, so the offset has to be between kBlockOffset and kBlockOffset +
// kBlockSize - 4.
uint32_t CAreaFileHeader::BlockU32(size_t fileOffset) const {
    return GetLE(m_block.data() + fileOffset - kBlockOffset, 4);
}

void CAreaFileHeader::SetBlockU32(size_t fileOffset, uint32_t v) {
    SetLE(m_block.data() + fileOffset - kBlockOffset, 4, v);
}

// Reads the whole header into a buffer first, so the offsets below are file offsets and a short
// read leaves the members untouched. The signature is not examined here; callers compare it and
// then seek back to 0.
bool CAreaFileHeader::Read(CByteReader& r) {
    uint8_t b[kSize];
    if (!r.Bytes(b, kSize)) return false;
    std::memcpy(m_block.data(), b + kBlockOffset, kBlockSize);
    for (size_t i = 0; i < kAreaSections.size(); ++i) {
        const SAreaSectionField& f = kAreaSections[i];
        m_sections[i].m_nOffset = GetLE(b + f.m_nOffsetField, 4);
        // Section counts differ in width, so the width comes from the table; reading four bytes
        // from a narrower field would pull in its neighbour.
        m_sections[i].m_nCount = GetLE(b + f.m_nCountField, f.m_nCountWidth);
    }
    m_areaScript = NameAt(b + 0x94);
    m_nExploredSize = GetLE(b + 0x9C, 4);
    m_nExploredOffset = GetLE(b + 0xA0, 4);
    m_nSongOffset = GetLE(b + 0xBC, 4);
    m_nRestOffset = GetLE(b + 0xC0, 4);
    m_restMovieDay = NameAt(b + 0xD4);
    m_restMovieNight = NameAt(b + 0xDC);
    return true;
}

// The buffer starts zeroed, so header bytes that no field or kept block covers are written as
// zero. The offsets and counts go out as they stand, which is why WriteAreaFile sets them from the
// layout first.
void CAreaFileHeader::Write(CByteWriter& w) const {
    uint8_t b[kSize] = {};
    std::memcpy(b, kSignature, sizeof kSignature);
    std::memcpy(b + kBlockOffset, m_block.data(), kBlockSize);
    for (size_t i = 0; i < kAreaSections.size(); ++i) {
        const SAreaSectionField& f = kAreaSections[i];
        SetLE(b + f.m_nOffsetField, 4, m_sections[i].m_nOffset);
        SetLE(b + f.m_nCountField, f.m_nCountWidth, m_sections[i].m_nCount);
    }
    std::memcpy(b + 0x94, m_areaScript.Bytes(), 8);
    SetLE(b + 0x9C, 4, m_nExploredSize);
    SetLE(b + 0xA0, 4, m_nExploredOffset);
    SetLE(b + 0xBC, 4, m_nSongOffset);
    SetLE(b + 0xC0, 4, m_nRestOffset);
    std::memcpy(b + 0xD4, m_restMovieDay.Bytes(), 8);
    std::memcpy(b + 0xDC, m_restMovieNight.Bytes(), 8);
    w.Bytes(b, kSize);
}

// ---- actors ----

void CAreaActorRecord::SetName(std::string_view name) {
    // Clearing first keeps the tail of a longer old name from surviving behind a shorter one. A
    // name of kNameSize or more characters is cut to fit and leaves no terminator.
    std::memset(m_name, 0, kNameSize);
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!name.empty()) std::memcpy(m_name, name.data(), std::min(name.size(), kNameSize));
}

// The file counts seconds and the object counts ticks, 15 to the second, so 10 becomes 150. The
// kNever marker passes through unscaled. The product is taken in 64 bits: 200,000,000 seconds
// would be 3,000,000,000 ticks, more than an int32_t holds.
int32_t CAreaActorRecord::RemovalSecondsToTicks(int32_t seconds) {
    if (seconds == kNever) return kNever;
    // Saturated: a huge stored time must not wrap into one that has already passed.
    const int64_t ticks = int64_t(seconds) * 15;
    return SaturateToInt32(ticks);
}

// Division drops the remainder, so a time that is not a whole number of seconds shrinks on a save:
// 157 ticks are stored as 10 seconds and read back as 150.
int32_t CAreaActorRecord::RemovalTicksToSeconds(int32_t ticks) { return ticks == kNever ? kNever : ticks / 15; }

// Rotates within 24 bits, so each stored bit moves up one place and the top one wraps to the
// bottom: 0x000001 becomes 0x000002, and 0x800000 becomes 0x000001.
uint32_t CAreaActorRecord::StoredHoursToMask(uint32_t stored) {
    return RotateBitsLeft(stored & kHourMask, 24, 1) & kHourMask;
}

// Exact inverse of StoredHoursToMask for the low 24 bits: 0x000001 goes back to 0x800000.
uint32_t CAreaActorRecord::MaskToStoredHours(uint32_t mask) { return RotateBitsRight(mask & kHourMask, 24, 1); }

// Fields are read in file order without testing each call; the single Failed() at the end reports
// a short read anywhere in the record. The order must match Write, and it puts m_nDataOffset at
// 0x88, the position Actors uses when it reports bad data.
bool CAreaActorRecord::Read(CByteReader& r) {
    uint8_t pad8 = 0;
    uint16_t pad16 = 0;
    uint32_t pad32 = 0, hours = 0;
    int32_t removal = 0;
    r.Bytes(m_name, kNameSize);
    r.I16(m_nX), r.I16(m_nY), r.I16(m_nDestX), r.I16(m_nDestY);
    r.U32(m_dwFlags);
    r.U16(m_nAreaCount);
    // The padding values are read just to keep the position right. They are dropped, and Write
    // puts zeros in their place.
    r.U8(m_cResourceLetter), r.U8(pad8), r.U32(pad32);
    r.U16(m_nFacing), r.U16(pad16);
    r.I32(removal);
    r.U16(m_nMoveRestriction), r.U16(m_nMoveRestrictionToObject);
    r.U32(hours);
    r.U32(m_nTalkCount);
    ReadName(r, m_dialog);
    for (CResourceName& s : m_scripts) ReadName(r, s);
    ReadName(r, m_sixthScript);
    ReadName(r, m_creature);
    r.U32(m_nDataOffset), r.U32(m_nDataSize);
    // The 128 trailing bytes are not kept, so whatever they held becomes zero on the next write.
    r.Skip(128);
    m_nRemovalTime = RemovalSecondsToTicks(removal);
    m_dwActiveHours = StoredHoursToMask(hours);
    return !r.Failed();
}

void CAreaActorRecord::Write(CByteWriter& w) const {
    w.Bytes(m_name, kNameSize);
    w.I16(m_nX), w.I16(m_nY), w.I16(m_nDestX), w.I16(m_nDestY);
    w.U32(m_dwFlags);
    w.U16(m_nAreaCount);
    // Five zeros stand for the one-byte and the four-byte padding that Read takes separately.
    w.U8(m_cResourceLetter), w.Zeros(5);
    w.U16(m_nFacing), w.Zeros(2);
    w.I32(RemovalTicksToSeconds(m_nRemovalTime));
    w.U16(m_nMoveRestriction), w.U16(m_nMoveRestrictionToObject);
    w.U32(MaskToStoredHours(m_dwActiveHours));
    w.U32(m_nTalkCount);
    WriteResourceName(w, m_dialog);
    for (const CResourceName& s : m_scripts) WriteResourceName(w, s);
    WriteResourceName(w, m_sixthScript);
    WriteResourceName(w, m_creature);
    w.U32(m_nDataOffset), w.U32(m_nDataSize);
    w.Zeros(128);
}

// ---- entrances, traps, songs ----

void CAreaEntranceRecord::SetName(std::string_view name) {
    std::memset(m_name, 0, kNameSize);
    if (!name.empty()) std::memcpy(m_name, name.data(), std::min(name.size(), kNameSize));
}

// The chain stops at the first short read. The bytes in m_kept are not interpreted, just carried
// so that Write can return them unchanged.
bool CAreaEntranceRecord::Read(CByteReader& r) {
    return r.Bytes(m_name, kNameSize) && r.U16(m_nX) && r.U16(m_nY) && r.U16(m_nFacing) &&
           r.Bytes(m_kept.data(), m_kept.size());
}

void CAreaEntranceRecord::Write(CByteWriter& w) const {
    w.Bytes(m_name, kNameSize);
    w.U16(m_nX), w.U16(m_nY), w.U16(m_nFacing);
    w.Bytes(m_kept.data(), m_kept.size());
}

// The 8-byte name comes first, which puts m_nDataOffset at offset 8, the position Traps names in a
// failure. The data size is a 16-bit field, the reason PlanLayout limits effect data to 0xFFFF
// bytes.
bool CAreaTrapRecord::Read(CByteReader& r) {
    return ReadName(r, m_projectile) && r.U32(m_nDataOffset) && r.U16(m_nDataSize) && r.U16(m_nProjectileNumber) &&
           r.U16(m_nDelay) && r.U16(m_nTriggersLeft) && r.U16(m_nX) && r.U16(m_nY) && r.U16(m_nHeight) &&
           r.U8(m_nTargetSide) && r.U8(m_nOwner);
}

void CAreaTrapRecord::Write(CByteWriter& w) const {
    WriteResourceName(w, m_projectile);
    w.U32(m_nDataOffset);
    w.U16(m_nDataSize);
    w.U16(m_nProjectileNumber), w.U16(m_nDelay), w.U16(m_nTriggersLeft);
    w.U16(m_nX), w.U16(m_nY), w.U16(m_nHeight);
    w.U8(m_nTargetSide), w.U8(m_nOwner);
}

// Stands in when the header gives no song offset. Each song slot holds -1, because a zero there
// would read as a song number.
CAreaSongBlock CAreaSongBlock::Absent() {
    CAreaSongBlock b;
    for (int32_t& s : b.m_songs) s = -1;
    return b;
}

// Kept apart from Read, which stores volumes as found; CAreaReader::Read calls this once the block
// is loaded. The values are unsigned, so an upper bound is enough.
void CAreaSongBlock::ClampVolumes() {
    m_nDayVolume = std::min(m_nDayVolume, kMaxVolume);
    m_nNightVolume = std::min(m_nNightVolume, kMaxVolume);
}

// The m_kept parts are carried verbatim between the known fields. Their sizes fix where the later
// fields fall, so Read and Write must step through them alike.
bool CAreaSongBlock::Read(CByteReader& r) {
    for (int32_t& s : m_songs) r.I32(s);
    r.Bytes(m_kept1.data(), m_kept1.size());
    ReadName(r, m_dayAmbient);
    r.U32(m_nDayVolume);
    r.Bytes(m_kept2.data(), m_kept2.size());
    ReadName(r, m_nightAmbient);
    r.U32(m_nNightVolume);
    r.Bytes(m_kept3.data(), m_kept3.size());
    return !r.Failed();
}

void CAreaSongBlock::Write(CByteWriter& w) const {
    for (int32_t s : m_songs) w.I32(s);
    w.Bytes(m_kept1.data(), m_kept1.size());
    WriteResourceName(w, m_dayAmbient);
    w.U32(m_nDayVolume);
    w.Bytes(m_kept2.data(), m_kept2.size());
    WriteResourceName(w, m_nightAmbient);
    w.U32(m_nNightVolume);
    w.Bytes(m_kept3.data(), m_kept3.size());
}

// Cells are packed eight to a byte, lowest bit first: cell 10 is bit 2 of byte 1. A cell past the
// end of the mask counts as unexplored, and the size test comes first so that the byte is not
// touched.
bool IsCellExplored(std::span<const uint8_t> mask, size_t cell) {
    return cell / 8 < mask.size() && (mask[cell / 8] >> (cell % 8)) & 1;
}

void SetCellExplored(std::vector<uint8_t>& mask, size_t cell) {
    // Grows the mask just far enough, with the new cells unexplored. Setting cell 10 in an empty
    // mask makes it two bytes long and leaves 0x04 in the second.
    if (mask.size() <= cell / 8) mask.resize(cell / 8 + 1, 0);
    mask[cell / 8] |= uint8_t(1u << (cell % 8));
}

// ---- reading ----

namespace {

// Holds the read position, the failure state and the running totals for a single image, so a new
// instance is needed for each file.
class CAreaReader {
public:
    CAreaReader(std::span<const uint8_t> data, std::string_view name) : m_r(data, name) {}

    bool Read(CAreaFile& a) {
        char signature[8] = {};
        if (!m_r.Bytes(signature, sizeof signature)) return false;
        if (std::memcmp(signature, kSignature, sizeof kSignature) != 0) return FailAt(0, "not an \"AREA\" \"V1.0\" file");
        // The header's field offsets count from the start of the file, signature included, so the
        // eight bytes just read must be read again.
        m_r.Seek(0);
        if (!a.m_header.Read(m_r)) return false;
        const CAreaFileHeader& h = a.m_header;
        for (size_t i = 0; i < kAreaSections.size(); ++i) {
            const SAreaSectionRef& s = h.m_sections[i];
            // Ranges are tested before any record is loaded, because Records and Objects size
            // their vectors straight from the stored counts. An empty section is passed over, so
            // its offset may hold anything. Results are gathered by the Failed() test below.
            if (s.m_nCount) m_r.CheckTable(s.m_nOffset, s.m_nCount, kAreaSections[i].m_nRecordSize, kAreaSections[i].m_pName);
        }
        if (h.m_nExploredSize) m_r.CheckTable(h.m_nExploredOffset, h.m_nExploredSize, 1, "explored bitmask");
        if (h.m_nSongOffset) m_r.CheckTable(h.m_nSongOffset, 1, CAreaSongBlock::kSize, "song block");
        if (h.m_nRestOffset) m_r.CheckTable(h.m_nRestOffset, 1, a.m_restInterruptions.size(), "rest-interruption block");
        if (m_r.Failed()) return false;

        a.m_songs = CAreaSongBlock::Absent();
        if (h.m_nSongOffset && !(m_r.Seek(h.m_nSongOffset) && a.m_songs.Read(m_r))) return false;
        // Runs for a block read from the file and for the absent one alike, so the volumes are
        // within range from here on.
        a.m_songs.ClampVolumes();
        a.m_restInterruptions.fill(0);
        if (h.m_nRestOffset &&
            !(m_r.Seek(h.m_nRestOffset) && m_r.Bytes(a.m_restInterruptions.data(), a.m_restInterruptions.size())))
            return false;
        if (h.m_nExploredSize) {
            a.m_explored.resize(h.m_nExploredSize);
            if (!(m_r.Seek(h.m_nExploredOffset) && m_r.Bytes(a.m_explored.data(), a.m_explored.size()))) return false;
        }

        // The pools live just for this call; objects receive copies of their runs. Both must be
        // loaded before the object sections in the chain below, since Gather checks runs against
        // the pool sizes. The chain stops at the first failure.
        std::vector<CAreaVertex> vertices;
        std::vector<CStoredItemRecord> items;
        return Records(h, EAreaSection::kVertices, vertices) && Records(h, EAreaSection::kItems, items) &&
               Traps(h, a.m_traps) && Records(h, EAreaSection::kStaticAnimations, a.m_staticAnimations) &&
               Objects(h, EAreaSection::kTiledObjects, vertices, a.m_tiledObjects) &&
               Records(h, EAreaSection::kAmbientSounds, a.m_ambientSounds) &&
               Records(h, EAreaSection::kSpawnPoints, a.m_spawnPoints) && Actors(h, a.m_actors) &&
               Containers(h, vertices, items, a.m_containers) &&
               Objects(h, EAreaSection::kDoors, vertices, a.m_doors) &&
               Objects(h, EAreaSection::kRegions, vertices, a.m_regions) &&
               Records(h, EAreaSection::kVariables, a.m_variables) &&
               Records(h, EAreaSection::kEntrances, a.m_entrances) && Records(h, EAreaSection::kMapNotes, a.m_mapNotes);
    }

    const CByteReader& Reader() const { return m_r; }

private:
    bool FailAt(size_t offset, const std::string& message) {
        // Moving first makes the field at fault the reader's position when the failure is
        // recorded, instead of wherever reading had got to.
        m_r.Seek(offset);
        return m_r.Fail(message);
    }

    // For a section at 1000 with 30-byte records, record 2 starts at 1060. Used to point failures
    // at the right record after the reader has moved on.
    size_t RecordOffset(const CAreaFileHeader& h, EAreaSection s, size_t i) const {
        return size_t(h.Section(s).m_nOffset) + i * Field(s).m_nRecordSize;
    }

    template <class R>
    bool Records(const CAreaFileHeader& h, EAreaSection s, std::vector<R>& out) {
        const uint32_t count = h.Section(s).m_nCount;
        if (!count) return true;
        out.resize(count);
        m_r.Seek(h.Section(s).m_nOffset);
        // There is no seek between records, so each record's Read must consume exactly the size
        // the section table gives, or the following ones would be misaligned.
        for (R& record : out)
            if (!record.Read(m_r)) return false;
        return true;
    }

    // A run inside its pool, or a failure at the record's first-index field.
    template <class R, class T>
    bool Gather(const R& record, const SAreaRunField& f, const std::vector<T>& pool, size_t recordOffset,
                const char* what, size_t index, std::vector<T>& out) {
        // Widened to 64 bits so that the sum cannot wrap. With a pool of 14, a run of 5 from 10
        // ends at 15 and is refused. The start is tested even for an empty run: 0 entries from 20
        // fails too.
        const uint64_t first = record.GetRunFirst(f), count = record.GetRunCount(f);
        if (first + count > pool.size()) {
            char msg[160];
            std::snprintf(msg, sizeof msg, "%s %zu: run of %llu from %llu outside the %s (%zu)", what, index,
                          (unsigned long long)count, (unsigned long long)first,
                          f.m_pool == EAreaPool::kItems ? "items" : "vertices", pool.size());
            return FailAt(recordOffset + f.m_nFirstOffset, msg);
        }
        // Runs that share entries could add up to far more than the pool; the writer can hold no
        // more than a 16-bit count, so an image it could never store again is refused.
        uint64_t& total = m_gathered[size_t(f.m_pool)];
        // The total carries over between calls, so containers, doors, regions and tiled objects
        // share one vertex allowance of 65,535. Two doors that both name the same 40,000 vertices
        // reach 80,000 and the second is refused, though each run lies inside the pool.
        total += count;
        if (total > kMaxGathered) {
            char msg[160];
            std::snprintf(msg, sizeof msg, "%s %zu: runs name more than %u %s in all", what, index, kMaxGathered,
                          f.m_pool == EAreaPool::kItems ? "items" : "vertices");
            return FailAt(recordOffset + f.m_nFirstOffset, msg);
        }
        out.assign(pool.begin() + std::ptrdiff_t(first), pool.begin() + std::ptrdiff_t(first + count));
        return true;
    }

    template <class O>
    bool Objects(const CAreaFileHeader& h, EAreaSection s, const std::vector<CAreaVertex>& vertices,
                 std::vector<O>& out) {
        const uint32_t count = h.Section(s).m_nCount;
        if (!count) return true;
        out.resize(count);
        m_r.Seek(h.Section(s).m_nOffset);
        // All records are read in one sweep before any run is gathered, as they lie back to back
        // in the file. Afterwards entry k of kVertexRuns describes the run that goes to m_runs[k],
        // so the two must keep the same order.
        for (O& o : out)
            if (!o.m_record.Read(m_r)) return false;
        for (size_t i = 0; i < out.size(); ++i) {
            const auto& runs = std::remove_reference_t<decltype(out[i].m_record)>::kVertexRuns;
            for (size_t k = 0; k < runs.size(); ++k)
                if (!Gather(out[i].m_record, runs[k], vertices, RecordOffset(h, s, i), Field(s).m_pName, i,
                            out[i].m_runs[k]))
                    return false;
        }
        return true;
    }

    bool Containers(const CAreaFileHeader& h, const std::vector<CAreaVertex>& vertices,
                    const std::vector<CStoredItemRecord>& items, std::vector<SAreaContainer>& out) {
        // The outlines are handled like those of other objects. Items need a second pass because
        // they come from their own pool, with a run field that is not part of kVertexRuns.
        if (!Objects(h, EAreaSection::kContainers, vertices, out)) return false;
        for (size_t i = 0; i < out.size(); ++i)
            if (!Gather(out[i].m_record, CContainerRecord::kItems, items, RecordOffset(h, EAreaSection::kContainers, i),
                        "containers", i, out[i].m_items))
                return false;
        return true;
    }

    // Embedded bytes at an offset and size from a record, or a failure at the record's offset field.
    bool Block(uint32_t offset, uint32_t size, size_t fieldOffset, const char* what, std::vector<uint8_t>& out) {
        // The sum is taken in 64 bits: 0xFFFFFFF0 plus 0x20 would wrap to 0x10 in 32 bits and pass
        // the test. An empty block is accepted as long as its offset is not beyond the end of the
        // data.
        if (uint64_t(offset) + size > m_r.Size()) {
            char msg[128];
            std::snprintf(msg, sizeof msg, "%s of %u bytes at %u outside the data (size %zu)", what, size, offset,
                          m_r.Size());
            return FailAt(fieldOffset, msg);
        }
        // Copies straight from the image without moving the reader, so the caller's position does
        // not matter.
        auto bytes = m_r.Data().subspan(offset, size);
        out.assign(bytes.begin(), bytes.end());
        return true;
    }

    bool Actors(const CAreaFileHeader& h, std::vector<SAreaActor>& out) {
        std::vector<CAreaActorRecord> records;
        if (!Records(h, EAreaSection::kActors, records)) return false;
        out.resize(records.size());
        for (size_t i = 0; i < records.size(); ++i) {
            out[i].m_record = records[i];
            // Just embedded actors have their offset and size followed; for the others those
            // fields are not checked and m_creatureData stays empty. 0x88 is the place of
            // m_nDataOffset within the record.
            if (records[i].IsEmbedded() &&
                !Block(records[i].m_nDataOffset, records[i].m_nDataSize, RecordOffset(h, EAreaSection::kActors, i) + 0x88,
                       "embedded creature data", out[i].m_creatureData))
                return false;
        }
        return true;
    }

    bool Traps(const CAreaFileHeader& h, std::vector<SAreaTrap>& out) {
        std::vector<CAreaTrapRecord> records;
        if (!Records(h, EAreaSection::kProjectileTraps, records)) return false;
        out.resize(records.size());
        // Unlike actors, traps have their data block looked up without a condition, so even a trap
        // with a size of zero needs an offset within the image.
        for (size_t i = 0; i < records.size(); ++i) {
            out[i].m_record = records[i];
            if (!Block(records[i].m_nDataOffset, records[i].m_nDataSize,
                       RecordOffset(h, EAreaSection::kProjectileTraps, i) + 8, "trap effect data", out[i].m_effectData))
                return false;
        }
        return true;
    }

    static constexpr uint32_t kMaxGathered = 0xFFFF;

    CByteReader m_r;
    // Entries gathered so far, indexed by EAreaPool.
    uint64_t m_gathered[2] = {};
};

}  // namespace

// Parses into a local and moves it to the output at the end, so a failed read leaves an empty
// CAreaFile and not a half-filled one. The error string is optional and is written on failure
// alone.
bool ReadAreaFile(std::span<const uint8_t> data, std::string_view name, CAreaFile& out, std::string* error) {
    out = CAreaFile();
    CAreaReader reader(data, name);
    CAreaFile area;
    // The reader's state is tested as well as the result, because some seeks and reads along the
    // way do not have their own results checked.
    if (!reader.Read(area) || reader.Reader().Failed()) {
        const std::string& message = reader.Reader().Error();
        EngineLog("%s", message.c_str());
        if (error) *error = message;
        return false;
    }
    out = std::move(area);
    return true;
}

// Reads the header without checking that the sections it names lie inside the data, so the offsets
// and counts it returns must be checked before use. On failure the output is a default header.
bool ReadAreaFileHeader(std::span<const uint8_t> data, std::string_view name, CAreaFileHeader& out) {
    out = CAreaFileHeader();
    CByteReader r(data, name);
    char signature[8] = {};
    CAreaFileHeader header;
    if (r.Bytes(signature, sizeof signature)) {
        if (std::memcmp(signature, kSignature, sizeof kSignature) != 0) r.Seek(0) && r.Fail("not an \"AREA\" \"V1.0\" file");
        else if (r.Seek(0)) header.Read(r);
    }
    // Catches a short signature, a wrong one and a short header together, since the branches above
    // leave their outcome in the reader.
    if (r.Failed()) {
        EngineLog("%s", r.Error().c_str());
        return false;
    }
    out = header;
    return true;
}

// ---- writing ----

namespace {

// Where the layout puts every section, and the image's size.
struct SAreaLayout {
    std::array<SAreaSectionRef, size_t(EAreaSection::kCount)> m_sections{};
    uint32_t m_nExploredOffset = 0;
    // Offsets of the raw data, one entry per trap or actor in the order of the area's own lists.
    std::vector<uint32_t> m_trapData;
    std::vector<uint32_t> m_actorData;
    uint64_t m_nSize = 0;
};

// Returns false in every case, so that a caller can report and leave in one statement; a null
// error pointer just drops the message.
bool Refuse(std::string* error, const char* what, uint64_t count, uint64_t limit) {
    if (error) {
        char msg[128];
        std::snprintf(msg, sizeof msg, "area image: %llu %s do not fit the file (at most %llu)",
                      (unsigned long long)count, what, (unsigned long long)limit);
        *error = msg;
    }
    return false;
}

template <class O>
uint64_t RunTotal(const std::vector<O>& objects) {
    // Vertices are counted once per run that holds them. PlaceRuns does not merge equal runs, so
    // this is exactly the size of the pool it will build.
    uint64_t n = 0;
    for (const O& o : objects)
        for (const auto& run : o.m_runs) n += run.size();
    return n;
}

template <class O>
bool CheckRuns(const std::vector<O>& objects, const char* what, std::string* error) {
    // A run can fit the vertex section as a whole and still be too long for its own record's count
    // field, whose width varies by run.
    for (const O& o : objects) {
        const auto& fields = std::remove_reference_t<decltype(o.m_record)>::kVertexRuns;
        for (size_t k = 0; k < fields.size(); ++k)
            if (o.m_runs[k].size() > MaxRunCount(fields[k].m_nCountWidth))
                return Refuse(error, what, o.m_runs[k].size(), MaxRunCount(fields[k].m_nCountWidth));
    }
    return true;
}

// Works out offsets and size without producing bytes. The order of the steps below must match the
// writes in WriteAreaFile; adding or moving a section means changing both.
bool PlanLayout(const CAreaFile& a, SAreaLayout& l, std::string* error) {
    uint64_t items = 0;
    for (const SAreaContainer& c : a.m_containers) items += c.m_items.size();
    const uint64_t vertices = RunTotal(a.m_containers) + RunTotal(a.m_doors) + RunTotal(a.m_regions) +
                              RunTotal(a.m_tiledObjects);
    // Listed in EAreaSection order, because the loop below compares entry i with the count width
    // of kAreaSections[i].
    const uint64_t counts[] = {a.m_actors.size(),      a.m_regions.size(),          a.m_spawnPoints.size(),
                               a.m_entrances.size(),   a.m_containers.size(),       items,
                               vertices,               a.m_ambientSounds.size(),    a.m_variables.size(),
                               a.m_doors.size(),       a.m_staticAnimations.size(), a.m_tiledObjects.size(),
                               a.m_mapNotes.size(),    a.m_traps.size()};
    for (size_t i = 0; i < kAreaSections.size(); ++i)
        if (counts[i] > MaxRunCount(kAreaSections[i].m_nCountWidth))
            return Refuse(error, kAreaSections[i].m_pName, counts[i], MaxRunCount(kAreaSections[i].m_nCountWidth));
    if (!(CheckRuns(a.m_containers, "container outline vertices", error) &&
          CheckRuns(a.m_doors, "door run vertices", error) && CheckRuns(a.m_regions, "region outline vertices", error) &&
          CheckRuns(a.m_tiledObjects, "tiled-object cells", error)))
        return false;
    for (const SAreaTrap& t : a.m_traps)
        if (t.m_effectData.size() > 0xFFFF) return Refuse(error, "bytes of trap effect data", t.m_effectData.size(), 0xFFFF);

    uint64_t pos = kFixedPartSize;
    // Gives a section the current position and moves past it: three 212-byte records placed at
    // 1000 leave the position at 1636. An empty section gets offset 0 and takes no room.
    auto place = [&](EAreaSection s, uint64_t count) {
        l.m_sections[size_t(s)] = {count ? uint32_t(pos) : 0u, uint32_t(count)};
        pos += count * Field(s).m_nRecordSize;
    };
    l.m_nExploredOffset = a.m_explored.empty() ? 0 : uint32_t(pos);
    pos += a.m_explored.size();
    for (const SAreaTrap& t : a.m_traps) {
        // Recorded before the size is added, so it is the start of the data. A trap without data
        // still gets an entry, which keeps the list in step with the traps.
        l.m_trapData.push_back(uint32_t(pos));
        pos += t.m_effectData.size();
    }
    place(EAreaSection::kProjectileTraps, a.m_traps.size());
    place(EAreaSection::kStaticAnimations, a.m_staticAnimations.size());
    place(EAreaSection::kTiledObjects, a.m_tiledObjects.size());
    place(EAreaSection::kAmbientSounds, a.m_ambientSounds.size());
    place(EAreaSection::kSpawnPoints, a.m_spawnPoints.size());
    for (const SAreaActor& actor : a.m_actors) {
        l.m_actorData.push_back(uint32_t(pos));
        pos += actor.m_creatureData.size();
    }
    place(EAreaSection::kActors, a.m_actors.size());
    place(EAreaSection::kVertices, vertices);
    place(EAreaSection::kDoors, a.m_doors.size());
    place(EAreaSection::kRegions, a.m_regions.size());
    place(EAreaSection::kItems, items);
    place(EAreaSection::kContainers, a.m_containers.size());
    place(EAreaSection::kVariables, a.m_variables.size());
    place(EAreaSection::kEntrances, a.m_entrances.size());
    place(EAreaSection::kMapNotes, a.m_mapNotes.size());
    // Every offset is 32 bits; the positions above were taken before this test, so refuse the lot.
    if (pos > 0xFFFFFFFFull) return Refuse(error, "bytes", pos, 0xFFFFFFFFull);
    l.m_nSize = pos;
    return true;
}

// Sets each run's first index as the run is placed in the pool.
template <class O>
void PlaceRuns(std::vector<O>& objects, std::vector<CAreaVertex>& pool) {
    // The pool's size before the insert is the run's first index: runs of 4, 6 and 3 vertices
    // added to an empty pool start at 0, 4 and 10. Reading the size after the insert would point
    // past the run.
    for (O& o : objects) {
        const auto& fields = std::remove_reference_t<decltype(o.m_record)>::kVertexRuns;
        for (size_t k = 0; k < fields.size(); ++k) {
            o.m_record.SetRunFirst(fields[k], uint32_t(pool.size()));
            o.m_record.SetRunCount(fields[k], uint32_t(o.m_runs[k].size()));
            pool.insert(pool.end(), o.m_runs[k].begin(), o.m_runs[k].end());
        }
    }
}

template <class R>
void WriteAll(CByteWriter& w, const std::vector<R>& records) {
    for (const R& r : records) r.Write(w);
}

template <class O>
void WriteRecords(CByteWriter& w, const std::vector<O>& objects) {
    for (const O& o : objects) o.m_record.Write(w);
}

}  // namespace

// Gives the size WriteAreaFile would produce for the same area, without building the image. The
// size is 0 when the area cannot be stored.
bool ComputeAreaFileSize(const CAreaFile& area, uint64_t& size, std::string* error) {
    SAreaLayout layout;
    size = 0;
    if (!PlanLayout(area, layout, error)) return false;
    size = layout.m_nSize;
    return true;
}

// The caller's area is not altered, and the output stays empty unless the whole image succeeds.
bool WriteAreaFile(const CAreaFile& in, std::vector<uint8_t>& out, std::string* error) {
    out.clear();
    SAreaLayout l;
    if (!PlanLayout(in, l, error)) return false;

    // A working copy whose offset and first-index fields the layout sets.
    CAreaFile a = in;
    a.m_header.m_sections = l.m_sections;
    a.m_header.m_nExploredSize = uint32_t(a.m_explored.size());
    a.m_header.m_nExploredOffset = l.m_nExploredOffset;
    // Both blocks are written whether or not the area was read with them, at fixed places, so
    // their offsets are constants instead of layout results.
    a.m_header.m_nSongOffset = kSongBlockOffset;
    a.m_header.m_nRestOffset = kRestBlockOffset;
    for (size_t i = 0; i < a.m_traps.size(); ++i) {
        a.m_traps[i].m_record.m_nDataOffset = l.m_trapData[i];
        // The narrowing loses nothing, since PlanLayout has refused effect data above 0xFFFF
        // bytes.
        a.m_traps[i].m_record.m_nDataSize = uint16_t(a.m_traps[i].m_effectData.size());
    }
    for (size_t i = 0; i < a.m_actors.size(); ++i) {
        CAreaActorRecord& r = a.m_actors[i].m_record;
        r.m_nDataOffset = l.m_actorData[i];
        r.m_nDataSize = uint32_t(a.m_actors[i].m_creatureData.size());
        // Always embedded: the name keeps its other characters behind a "*".
        std::string name(r.m_creature.View());
        // "ORC1" becomes "*RC1". An empty name has no first character to replace, so it becomes
        // the marker alone.
        if (name.empty()) name = "*";
        else name[0] = '*';
        r.m_creature.AssignView(name);
    }
    // The pools have to be complete before any record is written, because placing a run also
    // stores its first index and count in the owner's record.
    std::vector<CAreaVertex> vertices;
    PlaceRuns(a.m_containers, vertices);
    PlaceRuns(a.m_doors, vertices);
    PlaceRuns(a.m_regions, vertices);
    PlaceRuns(a.m_tiledObjects, vertices);
    std::vector<CStoredItemRecord> items;
    for (SAreaContainer& c : a.m_containers) {
        c.m_record.SetRunFirst(CContainerRecord::kItems, uint32_t(items.size()));
        c.m_record.SetRunCount(CContainerRecord::kItems, uint32_t(c.m_items.size()));
        items.insert(items.end(), c.m_items.begin(), c.m_items.end());
    }

    // From here on the order is the one PlanLayout used: the fixed part, the explored mask, then
    // the sections, with the trap and creature data just ahead of the records that point at them.
    CByteWriter w;
    a.m_header.Write(w);
    a.m_songs.Write(w);
    w.Bytes(a.m_restInterruptions.data(), a.m_restInterruptions.size());
    w.Bytes(a.m_explored);
    for (const SAreaTrap& t : a.m_traps) w.Bytes(t.m_effectData);
    WriteRecords(w, a.m_traps);
    WriteAll(w, a.m_staticAnimations);
    WriteRecords(w, a.m_tiledObjects);
    WriteAll(w, a.m_ambientSounds);
    WriteAll(w, a.m_spawnPoints);
    for (const SAreaActor& actor : a.m_actors) w.Bytes(actor.m_creatureData);
    WriteRecords(w, a.m_actors);
    WriteAll(w, vertices);
    WriteRecords(w, a.m_doors);
    WriteRecords(w, a.m_regions);
    WriteAll(w, items);
    WriteRecords(w, a.m_containers);
    WriteAll(w, a.m_variables);
    WriteAll(w, a.m_entrances);
    WriteAll(w, a.m_mapNotes);
    // Catches a plan and a write sequence that have drifted apart, or a record that writes a
    // different size from the one in the section table. It compares the total alone, so two
    // sections swapped in just one of the places would go unnoticed.
    if (w.Size() != l.m_nSize) {
        if (error) *error = "area image: the layout and the written bytes disagree";
        return false;
    }
    out = w.Take();
    return true;
}
