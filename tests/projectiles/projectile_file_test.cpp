// The projectile resource: the writer checked by an independent reader, the engine's reader over
// whole, short and missing resources, and the catalog's side.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "resources/catalog_fixture.h"
#include "core/types/text_string.h"
#include "projectiles/projectile_file.h"
#include "resources/catalog/resource_catalog.h"
#include "support/tool_run.h"
#include "writers/projectile_writer.h"
#include "support/test_paths.h"

namespace test {
namespace {

using FieldMap = std::map<std::string, std::string>;

// The offset becomes the map key both sides must share, printed as uppercase hex without leading
// zeros: 0x0A gives "0xA" and 0x10C gives "0x10C". The longest result, eight digits after the
// prefix, fits the 16 characters.
std::string Hex(int offset) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", offset);
    return text;
}

// The parameter is a reference to an array of exactly seven, so passing an array of another length
// does not compile. std::to_string prints each byte as a number, not a character: 40 to 46 come
// out as "40,41,42,43,44,45,46".
std::string Seven(const uint8_t (&v)[7]) {
    std::string text;
    for (int i = 0; i < 7; ++i) text += (i ? "," : "") + std::to_string(v[i]);
    return text;
}

// The record's fields as the independent reader prints them, by offset.
FieldMap Fields(const CProjectileFile& p) {
    FieldMap m;
    // The int64_t parameter holds signed fields and 32-bit unsigned ones alike without changing
    // them, so -12 stays "-12" and 0x80000041 prints as "2147483713". One-byte fields also print
    // as numbers.
    const auto n = [&](int offset, int64_t v) { m[Hex(offset)] = std::to_string(v); };
    const auto r = [&](int offset, const CResourceName& v) { m[Hex(offset)] = v.GetText().c_str(); };
    // The keys start at 0x08 because the first eight bytes are the signature, which is tested
    // separately.
    n(0x08, p.m_nType), n(0x0A, p.m_nSpeed), n(0x0C, p.m_nFlags), r(0x10, p.m_travelSound);
    r(0x18, p.m_arrivalSound), r(0x20, p.m_launchVisual), n(0x28, p.m_nPaletteValue), n(0x2A, p.m_nWidth);
    n(0x2C, p.m_nExtFlags), n(0x30, p.m_nStringRef), n(0x34, p.m_nGlowColor), n(0x38, p.m_nGlowSpeed);
    n(0x3A, p.m_nScreenShake), n(0x3C, p.m_nIdsValue1), n(0x3E, p.m_nIdsType1), n(0x40, p.m_nIdsValue2);
    n(0x42, p.m_nIdsType2), r(0x44, p.m_extraResource1), r(0x4C, p.m_extraResource2), n(0x54, p.m_nAngleStepMin);
    n(0x56, p.m_nAngleStepMax), n(0x58, p.m_nMotionMin), n(0x5A, p.m_nMotionMax), n(0x5C, p.m_nUnused5C);
    n(0x5E, p.m_nUnused5E), n(0x60, p.m_nRadiusMin), n(0x62, p.m_nRadiusMax);
    n(0x100, p.m_nBamFlags), r(0x104, p.m_mainAnimation), r(0x10C, p.m_shadowAnimation);
    n(0x114, p.m_nMainSequence), n(0x115, p.m_nShadowSequence), n(0x116, p.m_nSpotIntensity);
    n(0x118, p.m_nSpotWidth), n(0x11A, p.m_nSpotHeight), r(0x11C, p.m_paletteBitmap);
    // A run of seven bytes takes one entry under the offset of its first byte. It covers 0x124 to
    // 0x12A, which is why the next field is at 0x12B.
    m[Hex(0x124)] = Seven(p.m_colorRanges);
    n(0x12B, p.m_nSmokePeriod);
    m[Hex(0x12C)] = Seven(p.m_smokeColors);
    n(0x133, p.m_nDirectionCount), n(0x134, p.m_nSmokeAnimation), r(0x136, p.m_trail1), r(0x13E, p.m_trail2);
    r(0x146, p.m_trail3), n(0x14E, p.m_nTrailPeriod1), n(0x150, p.m_nTrailPeriod2), n(0x152, p.m_nTrailPeriod3);
    n(0x154, p.m_nTrailFlags), n(0x158, p.m_nParticleCount);
    n(0x200, p.m_nAreaFlags), n(0x202, p.m_nRayCount), n(0x204, p.m_nTriggerRadius), n(0x206, p.m_nExplosionRadius);
    r(0x208, p.m_explosionSound), n(0x210, p.m_nExplosionDelay), n(0x212, p.m_nFragmentAnimation);
    n(0x214, p.m_nSecondaryProjectile), n(0x216, p.m_nTriggerCount), n(0x217, p.m_nExplosionKind);
    n(0x218, p.m_nExplosionColor), n(0x21A, p.m_nExplosionProjectile), r(0x21C, p.m_explosionAnimation);
    // The second spread animation is stored before the first; swapping these two offsets to look
    // tidy would break the comparison with the independent reader.
    n(0x224, p.m_nConeWidth), r(0x228, p.m_spreadAnimation2), r(0x230, p.m_spreadAnimation1);
    r(0x238, p.m_spreadSound), n(0x240, p.m_nExtAreaFlags), n(0x244, p.m_nDiceCount), n(0x246, p.m_nDiceSides);
    n(0x248, p.m_nSpreadMultiplier), n(0x24A, p.m_nSpreadDivisor);
    return m;
}

// Every field a value of its own, the signed ones negative, at the top of their ranges where the
// width matters.
CProjectileFile Sample() {
    CProjectileFile p;
    p.m_nType = 3, p.m_nSpeed = -12, p.m_nFlags = 0x80000041, p.m_travelSound = CResourceName("PROTRAV");
    p.m_arrivalSound = CResourceName("PROARRV"), p.m_launchVisual = CResourceName("PROLNCH1");
    // 0xFFFE would show up as -2 if a reader took these two bytes as signed, while the width
    // beside it must come back as -3.
    p.m_nPaletteValue = 0xFFFE, p.m_nWidth = -3, p.m_nExtFlags = 0xF2000008, p.m_nStringRef = -77;
    p.m_nGlowColor = 0x00A0B0C0, p.m_nGlowSpeed = 11, p.m_nScreenShake = 0x0503, p.m_nIdsValue1 = 21;
    p.m_nIdsType1 = 2, p.m_nIdsValue2 = 22, p.m_nIdsType2 = 5, p.m_extraResource1 = CResourceName("PROX1");
    p.m_extraResource2 = CResourceName("PROX2"), p.m_nAngleStepMin = -30, p.m_nAngleStepMax = 31;
    p.m_nMotionMin = 1, p.m_nMotionMax = 2, p.m_nUnused5C = 0x5C5C, p.m_nUnused5E = 0x5E5E;
    p.m_nRadiusMin = -45, p.m_nRadiusMax = 46;
    p.m_nBamFlags = 0xC3F, p.m_mainAnimation = CResourceName("PROMAIN"), p.m_shadowAnimation = CResourceName("PROSHAD");
    p.m_nMainSequence = 250, p.m_nShadowSequence = 7, p.m_nSpotIntensity = 300, p.m_nSpotWidth = -9;
    p.m_nSpotHeight = 10, p.m_paletteBitmap = CResourceName("PROPALET");
    // The smoke colors run from 200 to 206, above 127, so a reader that treated them as signed
    // bytes would print negative numbers.
    for (int i = 0; i < 7; ++i) p.m_colorRanges[i] = uint8_t(40 + i), p.m_smokeColors[i] = uint8_t(200 + i);
    p.m_nSmokePeriod = 5, p.m_nDirectionCount = 16, p.m_nSmokeAnimation = 0xC123;
    p.m_trail1 = CResourceName("PROTR1"), p.m_trail2 = CResourceName("PROTR2"), p.m_trail3 = CResourceName("PROTR3");
    p.m_nTrailPeriod1 = 3, p.m_nTrailPeriod2 = 4, p.m_nTrailPeriod3 = 0xFFFF, p.m_nTrailFlags = 0x12345678;
    p.m_nParticleCount = -1;
    p.m_nAreaFlags = 0x8001, p.m_nRayCount = 9, p.m_nTriggerRadius = 256, p.m_nExplosionRadius = 512;
    p.m_explosionSound = CResourceName("PROBOOM"), p.m_nExplosionDelay = 100, p.m_nFragmentAnimation = 0x1234;
    p.m_nSecondaryProjectile = 77, p.m_nTriggerCount = 255, p.m_nExplosionKind = 6, p.m_nExplosionColor = 129;
    p.m_nExplosionProjectile = 300, p.m_explosionAnimation = CResourceName("PROEXPL"), p.m_nConeWidth = 359;
    p.m_spreadAnimation2 = CResourceName("PROSPR2"), p.m_spreadAnimation1 = CResourceName("PROSPR1");
    p.m_spreadSound = CResourceName("PROSPRS"), p.m_nExtAreaFlags = 0xFEDCBA98, p.m_nDiceCount = 4;
    p.m_nDiceSides = 6, p.m_nSpreadMultiplier = 3, p.m_nSpreadDivisor = 2;
    return p;
}

class ProjectileFileTest : public CatalogTest {
protected:
    // The independent reader's fields of the bytes, or {"missing": ""}.
    FieldMap Independent(const std::vector<uint8_t>& bytes) {
        // The same file name serves each call, so the bytes of one check replace those of the
        // last; the output is parsed into a map before returning.
        Install("check.pro", Text(bytes));
        const std::string out =
            RunOutput("python3 " + Quote(test::SourceDir() + "/tests/projectiles/pro_reader.py") + " " +
                      Quote(InstallPath("check.pro")));
        FieldMap m;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            const size_t space = line.find(' ');
            // Splits at the first space only, so "0xA -12" becomes key "0xA" with value "-12". A
            // line without a space becomes a key with an empty value.
            m[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
        }
        return m;
    }
};

TEST_F(ProjectileFileTest, WriterRoundTripCheckedByAnIndependentReader) {
    const CProjectileFile sample = Sample();
    const std::vector<uint8_t> bytes = WriteProjectileFile(sample);
    // Asserted, not just expected, because the checks below index into the bytes at fixed offsets.
    ASSERT_EQ(bytes.size(), CProjectileFile::kSize);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "PRO V1.0");
    const FieldMap expected = Fields(sample);
    const FieldMap independent = Independent(bytes);
    // Equal sizes, together with finding each expected offset in the loop, mean that neither side
    // has a field the other lacks.
    ASSERT_EQ(independent.size(), expected.size());
    for (const auto& [offset, value] : expected) EXPECT_EQ(independent.at(offset), value) << offset;
    // Nothing but the fields: the gaps stay zero.
    for (size_t i : {size_t(0x64), size_t(0xFF), size_t(0x15A), size_t(0x1FF), size_t(0x219), size_t(0x226)})
        EXPECT_EQ(bytes[i], 0) << std::hex << i;

    // Reading back comes after the independent check, since a writer and reader that shared the
    // same mistake would still agree with each other.
    CProjectileFile read;
    ASSERT_TRUE(read.Read(bytes));
    EXPECT_EQ(Fields(read), expected);
}

TEST_F(ProjectileFileTest, ShortResourcesReadZerosAndTinyOnesAreMissing) {
    const std::vector<uint8_t> whole = WriteProjectileFile(Sample());
    // Eight bytes are the signature alone and are still refused; nine, the first size in the next
    // loop, is the smallest accepted here.
    for (size_t size : {size_t(0), size_t(7), size_t(8)}) {
        CProjectileFile record;
        // A marker that differs from the -12 in the bytes, so a refused read that still wrote the
        // field would be noticed.
        record.m_nSpeed = 99;
        EXPECT_FALSE(record.Read(std::span<const uint8_t>(whole.data(), size))) << size;
        EXPECT_EQ(record.m_nSpeed, 99) << "left as it was";
        EXPECT_EQ(Independent(std::vector<uint8_t>(whole.begin(), whole.begin() + long(size))).count("missing"), 1u);
    }
    // Cut inside the header, inside a field, at each section and just short of the end: the
    // engine reads what the independent reader reads with zeros after the end.
    for (size_t size : {size_t(9), size_t(0x2D), size_t(0x100), size_t(0x108), size_t(0x200), size_t(0x24B)}) {
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(size));
        // Starts from a filled record so that a field beyond the cut shows its old value unless
        // Read sets it to zero.
        CProjectileFile record = Sample();
        ASSERT_TRUE(record.Read(cut)) << size;
        EXPECT_EQ(Fields(record), Independent(cut)) << std::hex << size;
    }
    CProjectileFile record;
    // The cut at 0x2D keeps the whole width at 0x2A and one byte of the flags at 0x2C. The low
    // byte is stored first, so 0xF2000008 reads as 0x08.
    ASSERT_TRUE(record.Read(std::vector<uint8_t>(whole.begin(), whole.begin() + 0x2D)));
    EXPECT_EQ(record.m_nWidth, -3);
    EXPECT_EQ(record.m_nExtFlags, 0x08u) << "the low byte only";
    EXPECT_EQ(record.m_nBamFlags, 0u);
    // A longer resource is cut at the record's size.
    std::vector<uint8_t> longer = whole;
    // The padding is 0xEE rather than zero, so any of it reaching a field would change the
    // comparison.
    longer.resize(0x400, 0xEE);
    // The record still holds the short read, so this also shows the zeroed fields being filled
    // again.
    ASSERT_TRUE(record.Read(longer));
    EXPECT_EQ(Fields(record), Fields(Sample()));
}

TEST_F(ProjectileFileTest, TheCatalogServesTheResource) {
    const std::vector<uint8_t> whole = WriteProjectileFile(Sample());
    Install("override/PROFULL.pro", Text(whole));
    Install("override/PROTINY.pro", "PRO V1.0");
    // Sixteen bytes end just after the flags at 0x0C, so type, speed and flags are complete and
    // all later fields lie past the end.
    Install("override/PROSHORT.pro", Text(std::vector<uint8_t>(whole.begin(), whole.begin() + 0x10)));
    // The resources are installed before this call and looked up only after it.
    dimmInit();
    CProjectileFile record;
    ASSERT_TRUE(ReadProjectileResource(CResourceName("PROFULL"), record));
    EXPECT_EQ(Fields(record), Fields(Sample()));
    // One filled record goes through both failures, a resource that is present but too short and a
    // name that does not exist, and must come out of both unchanged.
    CProjectileFile untouched = Sample();
    EXPECT_FALSE(ReadProjectileResource(CResourceName("PROTINY"), untouched));
    EXPECT_FALSE(ReadProjectileResource(CResourceName("NOSUCH"), untouched));
    EXPECT_EQ(Fields(untouched), Fields(Sample()));
    // The record still carries the full resource's values, so the zero expected below for
    // m_nBamFlags, which was 0xC3F, proves that old contents are cleared.
    ASSERT_TRUE(ReadProjectileResource(CResourceName("PROSHORT"), record));
    EXPECT_EQ(record.m_nSpeed, -12);
    EXPECT_EQ(record.m_nFlags, 0x80000041u);
    EXPECT_EQ(record.m_nBamFlags, 0u);

    CProjectileFileRef holder;
    holder.SetName(CResourceName("PROFULL"));
    EXPECT_EQ(holder.GetName(), CResourceName("PROFULL"));
    // A name with no resource behind it leaves the holder with the empty name, not with the one it
    // held before.
    holder.SetName(CResourceName("NOSUCH"));
    EXPECT_EQ(holder.GetName(), CResourceName());
}

}  // namespace
}  // namespace test
