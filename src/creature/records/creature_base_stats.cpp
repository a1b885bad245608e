/*
 * Converts a creature's stored statistics between an object and a packed record without padding,
 * and gives access to single values or byte ranges by record offset. One ordered walk over the
 * fields drives it all: callers pass a lambda that picks the encoding from the field's type, and
 * those that need an offset add up field sizes as they go. The whole-array conversions go through
 * the stream reader and writer, while the byte-range view builds its bytes straight from the
 * fields. A compile-time sum ties the walk to the declared record size.
 */
#include "creature/records/creature_base_stats.h"

#include <cstring>
#include <type_traits>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"

namespace {

// One field list serves reading and writing, so the two cannot drift apart.
template <class TStats, class TVisitor>
constexpr void VisitFields(TStats& s, TVisitor&& v) {
    // The order of these calls is the record layout: moving a line shifts the offsets of the
    // fields between its old and new place.
    v(s.m_nNameStrRef);
    v(s.m_nTooltipStrRef);
    v(s.m_nFlags);
    v(s.m_nXPValue);
    v(s.m_nXP);
    v(s.m_nGold);
    v(s.m_nStateFlags);
    v(s.m_nHitPoints);
    v(s.m_nMaxHitPoints);
    v(s.m_nAnimationId);
    // Arrays are visited element by element, so each element has its own offset and can be reached
    // singly by offset and width.
    for (auto& c : s.m_colors) v(c);
    v(s.m_nEffectVersion);
    v(s.m_resSmallPortrait);
    v(s.m_resLargePortrait);
    v(s.m_nReputation);
    v(s.m_nHideInShadows);
    v(s.m_nNaturalArmorClass);
    v(s.m_nArmorClass);
    v(s.m_nACCrushingMod);
    v(s.m_nACMissileMod);
    v(s.m_nACPiercingMod);
    v(s.m_nACSlashingMod);
    v(s.m_nTHAC0);
    v(s.m_nNumberOfAttacks);
    v(s.m_nSaveVsDeath);
    v(s.m_nSaveVsWands);
    v(s.m_nSaveVsPolymorph);
    v(s.m_nSaveVsBreath);
    v(s.m_nSaveVsSpell);
    v(s.m_nResistFire);
    v(s.m_nResistCold);
    v(s.m_nResistElectricity);
    v(s.m_nResistAcid);
    v(s.m_nResistMagic);
    v(s.m_nResistMagicFire);
    v(s.m_nResistMagicCold);
    v(s.m_nResistSlashing);
    v(s.m_nResistCrushing);
    v(s.m_nResistPiercing);
    v(s.m_nResistMissile);
    v(s.m_nDetectIllusion);
    v(s.m_nSetTraps);
    v(s.m_nLore);
    v(s.m_nLockPicking);
    v(s.m_nMoveSilently);
    v(s.m_nFindTraps);
    v(s.m_nPickPockets);
    v(s.m_nFatigue);
    v(s.m_nIntoxication);
    v(s.m_nLuck);
    for (auto& b : s.m_kept6E) v(b);
    v(s.m_nStoredStatByte);
    v(s.m_nItemSlotCount);
    v(s.m_bDifficultyApplied);
    v(s.m_nTranslucency);
    v(s.m_nMurderIncrement);
    v(s.m_nJoinReputation);
    v(s.m_nLeaveReputation);
    v(s.m_nTurnUndeadLevel);
    v(s.m_nTracking);
    for (auto& d : s.m_derivedCopy) v(d);
    v(s.m_nGoodIncrement);
    v(s.m_nLawIncrement);
    v(s.m_nLadyIncrement);
    v(s.m_nFaction);
    v(s.m_nTeam);
    for (auto& b : s.m_kept91) v(b);
    v(s.m_nAuraFlags);
    v(s.m_nFacingTestValue);
    v(s.m_nExtraFlags);
    for (auto& b : s.m_kept9A) v(b);
    for (auto& r : s.m_soundSet) v(r);
    v(s.m_nLevel1);
    v(s.m_nLevel2);
    v(s.m_nLevel3);
    v(s.m_nSex);
    v(s.m_nSTR);
    v(s.m_nSTRExtra);
    v(s.m_nINT);
    v(s.m_nWIS);
    v(s.m_nDEX);
    v(s.m_nCON);
    v(s.m_nCHR);
    v(s.m_nMorale);
    v(s.m_nMoraleBreak);
    v(s.m_nHatedRace);
    v(s.m_nMoraleRecoveryTime);
    v(s.m_nKit);
    v(s.m_resOverrideScript);
    v(s.m_resClassScript);
    v(s.m_resRaceScript);
    v(s.m_resGeneralScript);
    v(s.m_resDefaultScript);
}

// A resource name counts as its stored characters, whatever the size of the object that holds
// them.
template <class T>
constexpr size_t FieldSize() {
    if constexpr (std::is_same_v<T, CResourceName>) return CResourceName::kLength;
    else return sizeof(T);
}

// Evaluated at compile time, so the statistics type must stay constructible in a constant
// expression.
constexpr size_t LaidOutSize() {
    size_t total = 0;
    CCreatureBaseStats stats;
    VisitFields(stats, [&](auto& f) { total += FieldSize<std::remove_cvref_t<decltype(f)>>(); });
    return total;
}

}  // namespace

bool CCreatureBaseStats::Read(CByteReader& reader) {
    // Checked before the walk, so a short record leaves the fields as they were instead of half
    // filled; the reader is moved to its end.
    if (reader.Remaining() < kSize) {
        reader.Seek(reader.Size());
        return reader.Fail("stored statistics cut short");
    }
    VisitFields(*this, [&](auto& f) {
        using T = std::remove_cvref_t<decltype(f)>;
        if constexpr (std::is_same_v<T, CResourceName>) {
            char name[CResourceName::kLength];
            reader.Bytes(name, sizeof name);
            // The view carries an explicit length because a name that fills the field has no
            // terminator.
            f = CResourceName(std::string_view(name, sizeof name));
        } else if constexpr (sizeof(T) == 1) {
            reader.Bytes(&f, 1);
        } else if constexpr (std::is_same_v<T, int16_t>) {
            reader.I16(f);
        } else if constexpr (std::is_same_v<T, uint16_t>) {
            reader.U16(f);
        } else {
            // Whatever is not a name, one byte or 16 bits wide lands here, so a new field of
            // another width needs its own branch, here and in Write.
            reader.U32(f);
        }
    });
    return !reader.Failed();
}

namespace {

// Calls act on the numeric field that starts at the offset and has the width.
template <class TStats, class TAct>
bool AtField(TStats& stats, size_t offset, size_t width, TAct&& act) {
    size_t at = 0;
    bool found = false;
    VisitFields(stats, [&](auto& f) {
        using T = std::remove_cvref_t<decltype(f)>;
        if constexpr (!std::is_same_v<T, CResourceName>) {
            // Start and width must both match: asking for 2 bytes at the start of a 4-byte field
            // finds nothing.
            if (!found && at == offset && sizeof(T) == width) {
                act(f);
                found = true;
            }
        }
        // Names advance the offset too, though they can't be matched; skipping them would misplace
        // the fields that follow.
        at += FieldSize<T>();
    });
    return found;
}

}  // namespace

// Going through the unsigned type of the same width prevents sign extension: a signed byte of -1
// gives 255, not 0xFFFFFFFF. When no field matches, value is left untouched.
bool CCreatureBaseStats::ReadFieldAt(size_t offset, size_t width, uint32_t& value) const {
    return AtField(*this, offset, width, [&](const auto& f) {
        using T = std::remove_cvref_t<decltype(f)>;
        value = uint32_t(std::make_unsigned_t<T>(f));
    });
}

// Keeps only the low bits that fit: 0x1FF written to a one-byte field stores 0xFF, which reads as
// -1 if the field is signed.
bool CCreatureBaseStats::WriteFieldAt(size_t offset, size_t width, uint32_t value) {
    return AtField(*this, offset, width, [&](auto& f) {
        using T = std::remove_cvref_t<decltype(f)>;
        f = T(std::make_unsigned_t<T>(value));
    });
}

// The branches must pair with those in Read, or the fields after a mismatch would be read from the
// wrong offsets.
void CCreatureBaseStats::Write(CByteWriter& writer) const {
    VisitFields(*this, [&](const auto& f) {
        using T = std::remove_cvref_t<decltype(f)>;
        if constexpr (std::is_same_v<T, CResourceName>) writer.Bytes(f.Bytes(), CResourceName::kLength);
        else if constexpr (sizeof(T) == 1) writer.Bytes(&f, 1);
        else if constexpr (std::is_same_v<T, int16_t>) writer.I16(f);
        else if constexpr (std::is_same_v<T, uint16_t>) writer.U16(f);
        else writer.U32(f);
    });
}

void CCreatureBaseStats::RecordBytesAt(size_t offset, std::span<uint8_t> out) const {
    // Bytes asked for beyond the end of the record match no field and stay zero.
    std::fill(out.begin(), out.end(), uint8_t(0));
    size_t at = 0;
    VisitFields(*this, [&](const auto& f) {
        using T = std::remove_cvref_t<decltype(f)>;
        constexpr size_t size = FieldSize<T>();
        // Takes fields that overlap the range even partly. With offset 10 and 4 bytes wanted, a
        // 4-byte field at 8 supplies its last two bytes to out[0] and out[1].
        if (at + size > offset && at < offset + out.size()) {
            // The field's bytes as Write lays them out: a name's eight, else little-endian.
            uint8_t bytes[CResourceName::kLength] = {};
            if constexpr (std::is_same_v<T, CResourceName>) {
                std::memcpy(bytes, f.Bytes(), size);
            } else {
                // Widening a negative value sets the upper bits, but only the field's own bytes
                // are copied: a 16-bit -2 gives FE FF.
                const uint32_t v = uint32_t(f);
                for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(v >> (8 * i));
            }
            for (size_t i = 0; i < size; ++i)
                if (at + i >= offset && at + i < offset + out.size()) out[at + i - offset] = bytes[i];
        }
        at += size;
    });
}

std::array<uint8_t, CCreatureBaseStats::kSize> CCreatureBaseStats::ToBytes() const {
    CByteWriter writer;
    Write(writer);
    std::array<uint8_t, kSize> out{};
    // Copies a fixed count, relying on Write to produce at least kSize bytes.
    std::memcpy(out.data(), writer.Data().data(), kSize);
    return out;
}

bool CCreatureBaseStats::FromBytes(const uint8_t (&bytes)[kSize]) {
    CByteReader reader(std::span<const uint8_t>(bytes, kSize));
    return Read(reader);
}

// Catches a field added, dropped or resized in the walk, but not two fields of equal size that
// were swapped.
static_assert(LaidOutSize() == CCreatureBaseStats::kSize, "stored statistics are 616 bytes");
